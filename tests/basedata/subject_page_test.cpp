/*
 * Tests the subject page: lesson counts typed as text, per-class and per-grade count cells,
 * adjusting assignments and stored lessons to new counts, and the full subject save. Counts are
 * kept as units of a tenth, so 3.5 lessons is 35. saveSubjectPage renumbers subjects by row order
 * and carries every table that refers to a subject id onto the new numbers. The Assignments
 * fixture gives class 1 one teacher with 30 units and splits class 2 between two teachers at 20
 * each. Validation reports the first problem with its row, and a failing save leaves the database
 * as it was.
 */
#include "basedata/subject_page.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using basedata::SubjectPage;

TEST(SubjectCounts, TypedCountsBecomeUnits)
{
    struct Case {
        const char* typed;
        const char* shown;
        int units;
    };
    // Any nonzero fraction becomes .5: 3.7, 2.3 and 12.01 show as 3.5, 2.5 and 12.5. A trailing
    // point is kept, and unitsOf multiplies by ten, so "3." is 30 and "" is 0.
    for (const Case& c : std::vector<Case>{{"3.7", "3.5", 35}, {"2.3", "2.5", 25}, {"2.5", "2.5", 25},
                                           {"4", "4", 40}, {"3.", "3.", 30}, {"", "", 0}, {"12.01", "12.5", 125}}) {
        EXPECT_EQ(basedata::normaliseCount(c.typed), c.shown) << c.typed;
        EXPECT_EQ(basedata::unitsOf(basedata::normaliseCount(c.typed)), c.units) << c.typed;
    }
    // Typing rules: digits and one point only, no leading point, and a lone leading 0 may only be
    // followed by a point.
    EXPECT_FALSE(basedata::acceptsCountChar("", '.'));
    EXPECT_FALSE(basedata::acceptsCountChar("", '0'));
    EXPECT_FALSE(basedata::acceptsCountChar("0", '5'));
    EXPECT_TRUE(basedata::acceptsCountChar("0", '.'));
    EXPECT_FALSE(basedata::acceptsCountChar("2.", '.'));
    EXPECT_FALSE(basedata::acceptsCountChar("2", 'a'));
    EXPECT_TRUE(basedata::acceptsCountChar("2", '0'));
}

TEST(SubjectCounts, GradeCellAppliesToEveryClassOfTheGrade)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 3, 0);
    f.addGrade(1, "初一");
    f.addGrade(2, "初二");
    f.addClass(1, 1);
    f.addClass(2, 1);
    f.addClass(3, 2);
    f.addSubject(1, "语文");
    f.addFixed(1, 1, 2, "班会");
    f.db().exec("insert into kemujieshu values(1,1,20),(1,2,30)");

    SubjectPage page = basedata::loadSubjectPage(f.db());
    auto& row = page.rows[0];
    // Classes 1 and 2 hold 20 and 30 units, so the grade cell lists both counts. Grade 2's only
    // class has none and shows empty.
    EXPECT_EQ(basedata::gradeCellText(page, row, 1), "2,3");
    EXPECT_EQ(basedata::gradeCellText(page, row, 2), "");
    EXPECT_EQ(basedata::applyClassText(row, 0, "3"), std::optional<std::string>("3"));
    EXPECT_EQ(basedata::gradeCellText(page, row, 1), "3");
    // Text listing two counts is not taken as a grade value and returns an empty optional. A valid
    // value comes back normalised and is stored per class, here index 2.
    EXPECT_FALSE(basedata::applyGradeText(page, row, 1, "2,3"));
    EXPECT_EQ(basedata::applyGradeText(page, row, 2, "3.7"), std::optional<std::string>("3.5"));
    EXPECT_EQ(row.units[2], 35);

    EXPECT_EQ(page.classes[0].capacity, 35);
    // The two capacities differ by one, in line with the single fixed slot added.
    EXPECT_EQ(page.classes[1].capacity, 34);
    auto summary = basedata::gradeSummary(page, 1);
    EXPECT_EQ(summary.totals, "3");
    EXPECT_EQ(summary.capacities, "35,34");
    EXPECT_FALSE(summary.over);
    basedata::applyGradeText(page, row, 1, "35");
    // A count of 35 for the grade exceeds the capacity of 34, so the grade and the page report
    // over capacity.
    EXPECT_TRUE(basedata::gradeSummary(page, 1).over);
    EXPECT_TRUE(page.overCapacity());
}

namespace {

struct Assignments : test::SchoolFile {
    Assignments() : SchoolFile({1, 2, 3, 4, 5}, 4, 4, 0)
    {
        addSchool(2, 2, 3);
        db().exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(0,1,1,1,30,0)");
        db().exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(0,2,2,1,20,0)");
        db().exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(0,3,2,1,20,0)");
    }
};

}  // namespace

TEST(SubjectSave, AssignmentsFollowTheNewCounts)
{
    Assignments a;
    a.db().exec("insert into kemujieshu values(1,1,40),(1,2,10)");
    // Class 1's single assignment simply takes the new 40. Class 2 must drop from 40 to 10:
    // teacher 2's 20 is removed whole, and the remaining 10 is cut from teacher 3, leaving 10.
    basedata::adjustAssignments(a.db());
    EXPECT_EQ(a.db().queryInt("select jieshu from renkebd where banid=1"), 40);
    EXPECT_EQ(a.db().queryInt("select count(*) from renkebd where banid=2"), 1);
    EXPECT_EQ(a.db().queryInt("select teaid from renkebd where banid=2"), 3);
    EXPECT_EQ(a.db().queryInt("select jieshu from renkebd where banid=2"), 10);
}

TEST(SubjectSave, StoredLessonsBeyondTheCountGoLatestFirst)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 0, 0);
    f.addSchool(2, 1, 1);
    f.addFixed(1, 4, 1, "班会");
    // Class 1: five lessons, one of them on its fixed slot (never counted); count lowered to 3.
    for (int day = 1; day <= 5; ++day)
        f.addLesson(day, 1, 1, 1, 1);
    f.addLesson(1, 4, 1, 1, 1);
    // Class 2: two alternate-week halves of one lesson.
    f.addLesson(2, 2, 2, 1, 1, 1);
    f.addLesson(2, 2, 2, 1, 1, 2);
    f.db().exec("insert into kemujieshu values(1,1,30),(1,2,10)");

    // A count of 30 allows three lessons for class 1. Of the five counted ones, days 4 and 5 are
    // deleted, and the lesson on the fixed slot stays. Class 2's two alternate-week halves count
    // as one lesson, so both survive a count of 10.
    basedata::trimLessons(f.db());
    auto st = f.db().prepare("select group_concat(theday) from (select theday from kechenbd where theban=1 and "
                             "thejie=1 order by theday)");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), "1,2,3");
    EXPECT_TRUE(f.db().hasRow("select 1 from kechenbd where theban=1 and thejie=4"));
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd where theban=2"), 2);
}

TEST(SubjectSave, RenumbersKeepsMarksAndBringsAssignmentsInLine)
{
    Assignments a;
    a.db().exec("insert into kemujieshu values(1,1,30),(1,2,40),(2,1,20)");
    a.addLesson(1, 1, 1, 1, 1);
    a.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1,null,1,1,3)");
    a.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1,2,2,3,2)");
    a.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(2,1,6,2,1)");  // untaught day
    a.db().exec("update kemubd set kemuqz=7 where kemuid=1");
    // An exam plan avoiding subject 1 (no cascading link: the save carries it).
    a.db().exec("insert into JianKao_List(JianKaoID, JianKaoName) values(1, '期中')");
    a.db().exec("insert into JianKao_RulerXorKe(kemuid, JianKaoID) values(1, 1)");

    SubjectPage page = basedata::loadSubjectPage(a.db());
    // Swapping rows gives subject 1 the number 2 on save, and the added row becomes 3.
    std::swap(page.rows[0], page.rows[1]);  // subject 1 moves to second place
    page.rows[1].name = "语'文";
    page.rows[1].lianpai = "2";
    page.rows[1].jdyz = true;
    auto& added = basedata::addSubjectRow(page);
    added.name = "新\"科";
    added.units = {50, 0};
    ASSERT_EQ(added.number, 3);
    ASSERT_FALSE(basedata::validateSubjectPage(page));
    basedata::saveSubjectPage(a.db(), page);

    EXPECT_EQ(a.db().queryInt("select kemuid from kemubd where kemuname='语''文'"), 2);
    // Fields not on the row, such as kemuqz, travel with the subject to its new id.
    EXPECT_EQ(a.db().queryInt("select kemuqz from kemubd where kemuid=2"), 7);
    EXPECT_EQ(a.db().queryInt("select lianpai*10+jdyz from kemubd where kemuid=2"), 21);
    EXPECT_EQ(a.db().queryInt("select kemuid from kemubd where kemuname='新\"科'"), 3);
    // The exam-plan link has no cascade, so the save itself rewrites it to the new id.
    EXPECT_EQ(a.db().queryInt("select kemuid from JianKao_RulerXorKe"), 2);
    EXPECT_EQ(a.db().queryInt("select count(*) from renkebd where keid=2"), 3);
    EXPECT_EQ(a.db().queryInt("select theke from kechenbd"), 2);
    // The whole-school mark stays one row; the class mark and the untaught-day mark stay too.
    EXPECT_TRUE(a.db().hasRow("select 1 from teshuke where kemuid=2 and banid is null and theday=1 and thejie=1 "
                              "and teshu=3"));
    EXPECT_TRUE(a.db().hasRow("select 1 from teshuke where kemuid=2 and banid=2 and theday=2 and thejie=3 and teshu=2"));
    EXPECT_TRUE(a.db().hasRow("select 1 from teshuke where kemuid=1 and banid=1 and theday=6 and thejie=2"));
    // The whole-school mark stays a single row rather than one per class. The day 6 mark of old
    // subject 2 moves to id 1, giving three rows in all.
    EXPECT_EQ(a.db().queryInt("select count(*) from teshuke"), 3);
    // Class 2 now has 4 lessons of subject 2 over two assignments of 2.
    EXPECT_EQ(a.db().queryInt("select sum(jieshu) from renkebd where banid=2 and keid=2"), 40);

    SubjectPage again = basedata::loadSubjectPage(a.db());
    EXPECT_EQ(again.rows[1].name, "语'文");
    // Each mark is listed in day and period order, each preceded by a space.
    EXPECT_EQ(basedata::marksSummary(again, again.rows[1]), " 星期一第1节(不排) 星期二第3节(一定排)");

    // Deleting a subject takes its counts, assignments, lessons and marks.
    again.rows.erase(again.rows.begin() + 1);
    basedata::saveSubjectPage(a.db(), again);
    EXPECT_EQ(a.db().queryInt("select count(*) from kemubd"), 2);
    EXPECT_EQ(a.db().queryInt("select count(*) from renkebd"), 0);
    EXPECT_EQ(a.db().queryInt("select count(*) from kechenbd"), 0);
    // Only the mark of the remaining subject is left.
    EXPECT_EQ(a.db().queryInt("select count(*) from teshuke"), 1);
    EXPECT_EQ(a.db().queryInt("select count(*) from JianKao_RulerXorKe"), 0);
}

TEST(SubjectSave, DuplicateNamesRefusedAndFailureRollsBack)
{
    Assignments a;
    SubjectPage page = basedata::loadSubjectPage(a.db());
    page.rows[1].name = page.rows[0].name;
    auto problem = basedata::validateSubjectPage(page);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->message, "科目名称重复，请修正。");
    // A repeated name is reported at the later row.
    EXPECT_EQ(problem->row, 1);
    page.rows[1].name.clear();
    EXPECT_EQ(basedata::validateSubjectPage(page)->message, "科目名称不能为空白");
    page.rows[1].name = std::string(256, 'k');
    EXPECT_EQ(basedata::validateSubjectPage(page)->message, "科目名称、简称最多255个字");
    page.rows[1].name = "科2";
    page.rows[1].name2 = std::string(256, 'k');
    // The 255 limit applies to the short name too.
    EXPECT_EQ(basedata::validateSubjectPage(page)->row, 1);

    page = basedata::loadSubjectPage(a.db());
    std::swap(page.rows[0], page.rows[1]);
    page.rows[0].units = {10, 10};
    a.db().execScript("create trigger refuse before insert on teshuke begin select raise(abort, 'refused'); end;");
    page.rows[0].marks.assign(3, basedata::MarkGrid{});
    // Setting one mark forces the save to insert into teshuke, where the trigger aborts it.
    page.rows[0].marks[1].at(1, 1) = 1;
    EXPECT_THROW(basedata::saveSubjectPage(a.db(), page), store::DbError);
    // The save throws DbError, and everything written before the insert is undone: assignments,
    // names and counts are unchanged.
    EXPECT_EQ(a.db().queryInt("select count(*) from renkebd"), 3);
    EXPECT_EQ(a.db().queryInt("select kemuid from kemubd where kemuname='科1'"), 1);
    EXPECT_EQ(a.db().queryInt("select count(*) from kemujieshu"), 0);
}

TEST(SubjectRows, NewNumbersAndShortNames)
{
    SubjectPage page;
    page.KemuOldNum = 499;
    page.rows.resize(499);
    for (int i = 0; i < 499; ++i)
        page.rows[static_cast<size_t>(i)].number = i + 1;
    EXPECT_EQ(basedata::addSubjectRow(page).number, 500);
    // Numbers stop at 500. The next row gets 0, and validation then reports a problem.
    EXPECT_EQ(basedata::addSubjectRow(page).number, 0);
    EXPECT_TRUE(basedata::validateSubjectPage(page));

    SubjectPage small;
    for (const char* name : {"语文", "数学"})
        basedata::addSubjectRow(small).name = name;
    // LastChar takes the last whole UTF-8 character of the name, and Number uses the row's number.
    basedata::fillShortNames(small, basedata::ShortNameFill::LastChar);
    EXPECT_EQ(small.rows[1].name2, "学");
    basedata::fillShortNames(small, basedata::ShortNameFill::Number);
    EXPECT_EQ(small.rows[1].name2, "2");
}
