/*
 * Tests the class page's loading, checking and saving on small schools built with SchoolFile, the
 * grade and class name fillers, and the merged-class repair. A save renumbers grades and classes
 * in page order, and the tests read the tables back to see that rows in kemujieshu, renkebd,
 * kechenbd, gudinbd and teshuke follow their class to its new banid or go with it. Each class's
 * rows carry a marker, such as 10 × its old id as units, to trace them. A refused insert shows a
 * failed save throwing DbError, leaving no transaction open and nothing changed.
 */
#include "basedata/class_page.h"
#include "basedata/heban_repair.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using basedata::ClassPage;

namespace {

// The first column of every row as text, in query order; empty when no row matches.
std::vector<std::string> column(store::Database& db, const std::string& sql)
{
    std::vector<std::string> out;
    auto st = db.prepare(sql);
    while (st.step())
        out.push_back(st.getText(0));
    return out;
}

}  // namespace

TEST(ClassSave, ReorderingClassesKeepsEveryRowWithItsClass)
{
    test::SchoolFile f({1, 2}, 2, 0, 0);
    f.addGrade(1, "初一");
    for (int c = 1; c <= 4; ++c)
        f.addClass(c, 1, "初一" + std::to_string(c) + "班");
    f.addSubject(1, "语文");
    for (int c = 1; c <= 4; ++c) {
        f.addTeacher(c);
        // Class c gets 10 × c units in renkebd and kemujieshu, so after the save a unit count
        // tells which old class a row belongs to.
        f.addAssignment(c, c, 1, 10 * c);
        f.db().exec("insert into kemujieshu values(1,?,?)", c, 10 * c);
        // The lesson's period c % 2 + 1 is 2 for classes 1 and 3 and 1 for classes 2 and 4, a
        // second marker read back through thejie.
        f.addLesson(1, c % 2 + 1, c, c, 1);
        f.addFixed(2, 1, c, "班会" + std::to_string(c));
        f.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1,?,1,1,3)", c);
    }

    ClassPage page = basedata::loadClassPage(f.db());
    auto& cls = page.grades[0].classes;
    // 4 3 1 2, with one renamed to a name holding a quote.
    cls = {cls[3], cls[2], cls[0], cls[1]};
    // cls[1] is old class 3; the renamed text must come back unchanged when the page is loaded
    // again.
    cls[1].name = "初一3'班";
    // An empty result means the page has no problem and may be saved.
    ASSERT_FALSE(basedata::validateClassPage(page));
    basedata::saveClassPage(f.db(), page);

    // banids follow page order, so banid 1 to 4 now hold old classes 4, 3, 1, 2.
    EXPECT_EQ(column(f.db(), "select banname from banbd order by banid"),
              (std::vector<std::string>{"初一4班", "初一3'班", "初一1班", "初一2班"}));
    // Every dependent row still names the class it was made for: units were 10 × old id.
    const std::map<int, int> oldOf{{1, 4}, {2, 3}, {3, 1}, {4, 2}};
    for (auto [now, old] : oldOf) {
        EXPECT_EQ(f.db().queryInt("select jieshu from kemujieshu where banid=?", now), 10 * old);
        EXPECT_EQ(f.db().queryInt("select jieshu from renkebd where banid=?", now), 10 * old);
        EXPECT_EQ(f.db().queryInt("select thejie from kechenbd where theban=?", now), old % 2 + 1);
        EXPECT_EQ(column(f.db(), "select gudinname from gudinbd where theban=" + std::to_string(now)),
                  std::vector<std::string>{"班会" + std::to_string(old)});
        EXPECT_EQ(f.db().queryInt("select count(*) from teshuke where banid=?", now), 1);
    }
    EXPECT_EQ(basedata::loadClassPage(f.db()).grades[0].classes[1].name, "初一3'班");
}

TEST(ClassSave, NewGradeTakesFirstFreeNumber)
{
    ClassPage page;
    page.grades = {{1001, "a", {}}, {1003, "b", {}}};
    // With 1001 and 1003 taken, 1002 is the first free number; addGrade appends at index 2,
    // returns that index and gives the grade one class.
    EXPECT_EQ(basedata::newGradeNumber(page), 1002);
    EXPECT_EQ(basedata::addGrade(page), 2);
    EXPECT_EQ(page.grades[2].number, 1002);
    EXPECT_EQ(page.grades[2].classes.size(), 1u);
}

TEST(ClassSave, NewClassCopiesTheFixedSlotsAndCountsOfItsGradesLastClass)
{
    test::SchoolFile f({1, 2}, 3, 0, 0);
    f.addGrade(1, "初一");
    f.addClass(1, 1, "1班");
    f.addClass(2, 1, "2班");
    f.addSubject(1);
    f.addSubject(2);
    f.db().exec("insert into kemujieshu values(1,1,20),(1,2,30),(2,2,45)");
    f.addFixed(1, 3, 2, "班会");
    f.addFixed(2, 3, 2, "劳动");

    ClassPage page = basedata::loadClassPage(f.db());
    page.grades[0].classes.push_back({"3班", 0});
    const int g = basedata::addGrade(page);
    page.grades[static_cast<size_t>(g)].name = "初二";
    page.grades[static_cast<size_t>(g)].classes[0].name = "初二1班";
    // The new 3班 must take 2班's two fixed rows under a single gudinid and 2班's counts, 30 for
    // subject 1 and 45 for subject 2, not 1班's 20.
    basedata::saveClassPage(f.db(), page);

    EXPECT_EQ(f.db().queryInt("select count(*) from gudinbd where theban=3"), 2);
    EXPECT_EQ(f.db().queryInt("select count(distinct gudinid) from gudinbd where theban=3"), 1);
    EXPECT_EQ(f.db().queryInt("select jieshu from kemujieshu where banid=3 and kemuid=1"), 30);
    EXPECT_EQ(f.db().queryInt("select jieshu from kemujieshu where banid=3 and kemuid=2"), 45);
    // The class of the new grade starts empty.
    EXPECT_EQ(f.db().queryInt("select jiid from banbd where banid=4"), 2);
    EXPECT_EQ(f.db().queryInt("select count(*) from gudinbd where theban=4"), 0);
    EXPECT_EQ(f.db().queryInt("select count(*) from kemujieshu where banid=4"), 0);
}

TEST(ClassSave, DeletedClassAndGradeTakeTheirRows)
{
    test::SchoolFile f({1}, 4, 0, 0);
    f.addGrade(1, "初一");
    f.addGrade(2, "初二");
    f.addClass(1, 1, "1班");
    f.addClass(2, 1, "2班");
    f.addClass(3, 2, "3班");
    f.addSubject(1);
    f.addTeacher(1);
    for (int c = 1; c <= 3; ++c) {
        f.db().exec("insert into kemujieshu values(1,?,10)", c);
        f.addAssignment(1, c, 1, 10);
        f.addLesson(1, c, c, 1, 1);
        f.addFixed(1, 4, c, "x");
    }

    ClassPage page = basedata::loadClassPage(f.db());
    page.grades[0].classes.erase(page.grades[0].classes.begin());  // 1班
    std::swap(page.grades[0], page.grades[1]);                       // 初二 first
    basedata::saveClassPage(f.db(), page);

    EXPECT_EQ(column(f.db(), "select jiname from jibd order by jiid"), (std::vector<std::string>{"初二", "初一"}));
    EXPECT_EQ(column(f.db(), "select banname from banbd order by banid"), (std::vector<std::string>{"3班", "2班"}));
    for (const char* table : {"kemujieshu", "renkebd", "gudinbd"})
        EXPECT_EQ(f.db().queryInt(std::string("select count(*) from ") + table), 2) << table;
    // Lessons were at period c for class c: old class 3, now banid 1, keeps period 3, class 2
    // keeps banid 2 and period 2, and period 1 went with 1班.
    EXPECT_EQ(f.db().queryInt("select theban from kechenbd where thejie=3"), 1);
    EXPECT_EQ(f.db().queryInt("select theban from kechenbd where thejie=2"), 2);
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd where thejie=1"), 0);

    // Removing the last grade's only class removes the grade with it.
    page = basedata::loadClassPage(f.db());
    page.grades.erase(page.grades.begin());
    basedata::saveClassPage(f.db(), page);
    // 初一 was jiid 2 and becomes 1 once 初二 is gone, as the joined name and number show.
    EXPECT_EQ(column(f.db(), "select jiname||jiid from jibd"), std::vector<std::string>{"初一1"});
}

std::string repeat(const std::string& s, int n)
{
    // n copies of s; an n of 0 or less gives an empty string.
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(ClassSave, ValidationStopsAtTheFirstProblem)
{
    // grade and cls are the indexes the problem points at; cls is -1 when the grade's own name is
    // at fault.
    struct Case {
        std::vector<basedata::GradeGroup> grades;
        std::string message;
        int grade, cls;
    };
    // Each case holds one problem, or earlier ones are reported first: 未命名 年级 wins over its
    // unnamed class, and the second 1班, at grade 1 class 1, is the one reported as a duplicate.
    const std::vector<Case> cases = {
        {{{1, "", {{"1班", 1}}}}, "年级名称不能为空白", 0, -1},
        // Limits count characters: 255 Chinese characters fit, 256 do not.
        {{{1, "初一", {{"1班", 1}}}, {2, repeat("级", 256), {{"2班", 2}}}},
         "年级名称最多255个字", 1, -1},
        {{{1, "初一", {{repeat("班", 255), 1}, {repeat("班", 256), 0}}}}, "班级名称最多255个字", 0, 1},
        {{{1, "初一", {{"1班", 1}, {"", 0}}}}, "班级名称不能为空白", 0, 1},
        {{{1, "未命名 年级", {{"未命名 班级", 0}}}}, "请填好年级名称", 0, -1},
        {{{1, "初一", {{"未命名 班级", 0}}}}, "请填好班级名称（可以批量填充）", 0, 0},
        {{{1, "初一", {{"1班", 1}}}, {2, "初二", {{"2班", 2}, {"1班", 3}}}}, "班级名称不能重复，请修正。", 1, 1},
    };
    for (const Case& c : cases) {
        ClassPage page{c.grades};
        const auto problem = basedata::validateClassPage(page);
        ASSERT_TRUE(problem) << c.message;
        EXPECT_EQ(problem->message, c.message);
        EXPECT_EQ(problem->grade, c.grade);
        EXPECT_EQ(problem->cls, c.cls);
    }
}

TEST(ClassSave, FailedSaveChangesNothing)
{
    test::SchoolFile f({1}, 4, 0, 0);
    f.addGrade(1, "初一");
    f.addClass(1, 1, "1班");
    f.addClass(2, 1, "2班");
    // The swap and the added class both need inserts into banbd, so the save fails after it has
    // begun.
    f.db().execScript("create trigger refuse before insert on banbd begin select raise(abort, 'refused'); end;");

    ClassPage page = basedata::loadClassPage(f.db());
    std::swap(page.grades[0].classes[0], page.grades[0].classes[1]);
    page.grades[0].classes.push_back({"3班", 0});
    EXPECT_THROW(basedata::saveClassPage(f.db(), page), store::DbError);
    EXPECT_FALSE(f.db().inTransaction());
    EXPECT_EQ(column(f.db(), "select banname from banbd order by banid"), (std::vector<std::string>{"1班", "2班"}));
}

TEST(ClassFill, NamesFollowGradeAndOrdinal)
{
    ClassPage page;
    page.grades = {{1, "x", {{"a", 1}, {"b", 2}}}, {2, "y", {{"c", 3}}}, {3, "z", {{"d", 4}}},
                   {4, "w", {}}};
    // Only grades with classes are named, the first getting the highest year, so the classless w
    // keeps its name.
    basedata::fillGradeNames(page, basedata::GradeFill::Chu, 2026);
    EXPECT_EQ(page.grades[2].name, "初一");
    EXPECT_EQ(page.grades[3].name, "w");
    // A class name is its grade name, the opening text, its ordinal in the grade and the closing
    // text: the second class of 初三 becomes 初三(2)班.
    basedata::fillClassNames(page, "(", ")班");
    EXPECT_EQ(page.grades[0].classes[1].name, "初三(2)班");
    EXPECT_EQ(page.grades[1].classes[0].name, "初二(1)班");
    EXPECT_EQ(basedata::gradeFillNames(basedata::GradeFill::College, 3, 2026),
              (std::vector<std::string>{"2024级    专业", "2025级    专业", "2026级    专业"}));
}

TEST(MergedRepair, MemberWithOtherUnitsLeavesAndItsSharedLessonsGo)
{
    test::SchoolFile f({1}, 4, 0, 0);
    f.addSchool(4, 1, 1);
    // Group 1: classes 1, 2, 3 with 40, 40, 50; group 2: a half-lesson member.
    f.addAssignment(1, 1, 1, 40, 1);
    f.addAssignment(1, 2, 1, 40, 1);
    f.addAssignment(1, 3, 1, 50, 1);
    f.addAssignment(1, 4, 1, 25, 2);
    // A merged placement of classes 1..3 at Monday 1, class 4 alone at Monday 2.
    for (int c = 1; c <= 3; ++c)
        f.addLesson(1, 1, c, 1, 1);
    f.addLesson(1, 2, 4, 1, 1);

    // Class 3's 50 units differ from the 40 of classes 1 and 2, so it leaves group 1 and its
    // shared lesson goes; class 4, alone in group 2, ends with heban 0 while keeping its lesson.
    EXPECT_TRUE(basedata::ClearErrHeban(f.db()));
    EXPECT_EQ(f.db().queryInt("select heban from renkebd where banid=3"), 0);
    EXPECT_EQ(f.db().queryInt("select heban from renkebd where banid=1"), 1);
    EXPECT_EQ(f.db().queryInt("select heban from renkebd where banid=4"), 0);
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd where thejie=1"), 2);
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd where theban=3"), 0);
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd where theban=4"), 1);
    // A second call finds nothing left to repair and returns false.
    EXPECT_FALSE(basedata::ClearErrHeban(f.db()));
}
