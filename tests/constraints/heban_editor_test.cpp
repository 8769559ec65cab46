/*
 * Tests the merged-class editor. loadHebanEditor reads renkebd assignments from the School
 * database into a HebanEditor, and tickStatus judges a set of ticked entries by their position in
 * the editor. mergeTicked and splitGroup change groups only in memory, and confirmGroups writes
 * them back, renumbering heban and removing lessons. Each test builds its own School, so no
 * database state is shared between tests.
 */
#include "constraints/heban_editor.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using constraints::HebanEditor;

namespace {

// Four classes; teacher 1 teaches 语文 4 lessons in classes 1, 2 and 3 lessons in class 3,
// teacher 2 语文 in class 4 (4 lessons); class 1 also has a 2.5-lesson 数学 with teacher 1.
struct School : test::SchoolFile {
    School() : SchoolFile({1, 2, 3, 4, 5}, 4, 3, 0)
    {
        addGrade(1, "初一");
        for (int c = 1; c <= 4; ++c)
            addClass(c, 1, "初一" + std::to_string(c) + "班");
        addSubject(1, "语文");
        addSubject(2, "数学");
        addTeacher(1, "王一");
        addTeacher(2, "李二");
        // The last argument is the lesson count in tenths: 40 is 4 lessons, 30 is 3 and 25 is 2.5.
        // Entries 0–3 are the four 语文 rows and 4–5 the two 数学 rows.
        addAssignment(1, 1, 1, 40);
        addAssignment(1, 2, 1, 40);
        addAssignment(1, 3, 1, 30);
        addAssignment(2, 4, 1, 40);
        addAssignment(1, 1, 2, 25);
        addAssignment(1, 2, 2, 25);
    }
};

}  // namespace

TEST(MergedClasses, TickStatusTexts)
{
    School s;
    HebanEditor e = constraints::loadHebanEditor(s.db());
    ASSERT_EQ(constraints::candidatesOf(e, 1), (std::vector<int>{0, 1, 2, 3}));
    struct Case {
        std::vector<int> ticked;
        const char* text;
        bool red, canMerge;
    };
    // Traced reasons: {0,2} has 4 against 3 lessons, {0,3} has teachers 1 and 2, {0,4} has 4
    // against 2.5 in the same class 1, and {4,5} are half lessons. Every refusal is red, while
    // zero or one tick is only a prompt.
    for (const Case& c : std::vector<Case>{
             {{}, "←勾选合班班级", false, false},
             {{0}, "←至少选两个班", false, false},
             {{4}, "至少选择两个班\n半节课不能合班", true, false},
             {{0, 1}, "符合条件\n可以合班", false, true},
             {{0, 2}, "节数不一致", true, false},
             {{0, 3}, "非同一教师", true, false},
             {{0, 4}, "节数不一致\n同班不需合班\n半节课不能合班", true, false},
             {{4, 5}, "半节课不能合班", true, false},
         }) {
        const auto st = constraints::tickStatus(e, c.ticked);
        EXPECT_EQ(st.text, c.text);
        EXPECT_EQ(st.red, c.red) << c.text;
        EXPECT_EQ(st.canMerge, c.canMerge) << c.text;
    }
}

TEST(MergedClasses, MergeThenSplitRestoresTheAssignments)
{
    School s;
    // Group 7 has this as its only member; the loaded editor drops it, and the count of 7 rows
    // below is the six School rows plus this one.
    s.addAssignment(2, 1, 2, 30, 7);  // a lone member of an old group, repaired away
    HebanEditor e = constraints::loadHebanEditor(s.db());
    // mergeTicked returns the new group's index in e.list.groups; until the split, the merged
    // entries 0 and 1 are no longer candidates.
    const size_t g = constraints::mergeTicked(e, {0, 1});
    EXPECT_EQ(constraints::groupCaption(e, e.list.groups[g]), "语文：王一（初一1班、初一2班）");
    EXPECT_EQ(constraints::candidatesOf(e, 1), (std::vector<int>{2, 3}));
    constraints::splitGroup(e, g);
    EXPECT_EQ(constraints::candidatesOf(e, 1), (std::vector<int>{0, 1, 2, 3}));
    // Splitting every group, including those built at load, leaves no row with a non-zero heban
    // after confirming.
    for (size_t i = 0; i < e.list.groups.size(); ++i)
        constraints::splitGroup(e, i);
    constraints::confirmGroups(s.db(), e);
    EXPECT_EQ(s.db().queryInt("select count(*) from renkebd where heban<>0"), 0);
    EXPECT_EQ(s.db().queryInt("select count(*) from renkebd"), 7);
}

TEST(MergedClasses, ConfirmNumbersGroupsAndDropsTheNewMembersLessons)
{
    School s;
    s.addLesson(1, 1, 1, 1, 1);
    s.addLesson(1, 2, 2, 1, 1);
    s.addLesson(1, 3, 3, 1, 1);
    // The two 2.5-lesson 数学 rows share heban 5, so the editor loads them as exactly one group.
    s.db().exec("update renkebd set heban=5 where teaid=1 and keid=2");  // an old group of two half lessons
    HebanEditor e = constraints::loadHebanEditor(s.db());
    ASSERT_EQ(e.list.groups.size(), 1u);
    constraints::mergeTicked(e, {0, 1});
    const auto result = constraints::confirmGroups(s.db(), e);
    EXPECT_TRUE(result.lessonsDropped);
    EXPECT_TRUE(result.repaired);  // half lessons leave their old group
    // The newly merged 语文 pair is stored as heban 2, and no row ends with heban 1.
    EXPECT_EQ(s.db().queryInt("select count(*) from renkebd where heban=2"), 2);
    EXPECT_EQ(s.db().queryInt("select count(*) from renkebd where heban=1"), 0);
    EXPECT_EQ(s.db().queryInt("select count(*) from kechenbd"), 1);
    // Of the three lessons, only class 3's is left; the lessons of classes 1 and 2, the new
    // group's members, were removed.
    EXPECT_EQ(s.db().queryInt("select theban from kechenbd"), 3);

    // Opened again, the group is an old one: confirming keeps the lessons and numbers it 1.
    s.addLesson(2, 1, 1, 1, 1);
    s.addLesson(2, 1, 2, 1, 1);
    e = constraints::loadHebanEditor(s.db());
    const auto again = constraints::confirmGroups(s.db(), e);
    EXPECT_FALSE(again.lessonsDropped);
    // The reloaded 语文 group is now old, so confirming renumbers it to 1 and keeps all three
    // lessons: 1 plus the 2 added.
    EXPECT_EQ(s.db().queryInt("select count(*) from renkebd where heban=1"), 2);
    EXPECT_EQ(s.db().queryInt("select count(*) from kechenbd"), 3);
}
