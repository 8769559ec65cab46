/*
 * Tests the teacher-assignment functions directly on a TeacherPage loaded from a small school
 * file, without any windows. Each test builds a fresh School, loads a page, and then edits demands
 * (renke), counts, roster rows or short names. Edits stay on the in-memory page until
 * saveTeacherPage writes them, so the save tests check the tables afterwards and reload to
 * compare. Counts are held in tenths of a lesson: 50 units is 5 lessons and 25 is 2.5.
 */
#include "basedata/subject_page.h"
#include "school_fixture.h"
#include "teachers/teacher_page.h"
#include "teachers/teacher_save.h"

#include <gtest/gtest.h>

using namespace qv;
using teachers::TeacherPage;

namespace {

// One grade of three classes, subjects 语文 (5 lessons) and 数学 (4), teachers 1..3.
struct School : test::SchoolFile {
    School() : SchoolFile({1, 2, 3, 4, 5}, 4, 3, 0)
    {
        addGrade(1, "初一");
        for (int c = 1; c <= 3; ++c)
            addClass(c, 1, "初一" + std::to_string(c) + "班");
        addSubject(1, "语文");
        addSubject(2, "数学");
        addTeacher(1, "王一");
        addTeacher(2, "李二");
        addTeacher(3, "张三丰");
        // Each short name becomes the first character of the full name, so cell texts read "王",
        // "李" and "张".
        db().exec("update teabd set teaname2=substr(teaname,1,1)");
        // Rows are (subject, class, units): 语文 needs 50 units (5 lessons) and 数学 needs 40 in each
        // of the three classes.
        db().exec("insert into kemujieshu values(1,1,50),(1,2,50),(1,3,50),(2,1,40),(2,2,40),(2,3,40)");
    }
    TeacherPage load() { return teachers::loadTeacherPage(db()); }
    std::string text(const char* sql)
    {
        auto st = db().prepare(sql);
        // Gives the first column of the first row, or an empty string when the query returns no
        // rows.
        return st.step() ? st.getText(0) : std::string();
    }
};

}  // namespace

// Any decimal point counts as a half: the whole part times ten plus five. So "2.2", "2.5" and "2."
// all give 25, and ".5" gives 5. Empty text, letters, or a second point give nullopt.
TEST(TeacherCounts, ConfirmedCountsTakeAHalfForAnyDecimalPoint)
{
    struct Case {
        const char* typed;
        std::optional<int> units;
    };
    for (const Case& c : std::vector<Case>{{"2.2", 25}, {"2.5", 25}, {"2.", 25}, {"3", 30}, {"0", 0}, {".5", 5},
                                           {"", std::nullopt}, {"a", std::nullopt}, {"2.x", std::nullopt},
                                           {"1.2.3", std::nullopt}})
        EXPECT_EQ(basedata::confirmedUnitsOf(c.typed), c.units) << c.typed;
}

TEST(TeacherDemands, PickingFillsTheRemainderThenAsksToReplace)
{
    School s;
    TeacherPage page = s.load();
    // The arguments are teacher, class, then units and subject. Teacher 1 takes 30 of the 50 units
    // of 语文 in class 1, and slot 0 is returned.
    ASSERT_EQ(teachers::addRenke(page, 1, 1, 0, 30, 1), 0);
    // Picking teacher 2 fills only the remaining 20 units, so the cell shows "王,3\n李,2" and is
    // complete.
    EXPECT_EQ(teachers::pickTeacher(page, 2, 1, 1), teachers::PickResult::Added);
    EXPECT_EQ(page.RenkeJieshu[1], 20);
    EXPECT_EQ(teachers::cellText(page, teachers::cellDemands(page, 1, 1), true), "王,3\n李,2");
    EXPECT_EQ(teachers::cellState(page, 1, 1, teachers::cellDemands(page, 1, 1)), teachers::CellState::Complete);

    // The cell is already full, so a further pick only asks to replace and adds nothing, leaving
    // two demands.
    EXPECT_EQ(teachers::pickTeacher(page, 3, 1, 1), teachers::PickResult::AskReplace);
    EXPECT_EQ(page.RenKeNum, 2);
    // Replacing leaves one demand holding the whole 50 units for teacher 3.
    teachers::replaceCellTeacher(page, 3, 1, 1);
    const auto cell = teachers::cellDemands(page, 1, 1);
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_EQ(page.RenkeTea[static_cast<size_t>(cell[0])], 3);
    EXPECT_EQ(page.RenkeJieshu[static_cast<size_t>(cell[0])], 50);
    // The freed slots are taken again before the arrays grow.
    EXPECT_EQ(teachers::addRenke(page, 1, 2, 0, 10, 2), 1);
    // A cell whose subject still needs lessons and that has no demands counts as Incomplete.
    EXPECT_EQ(teachers::cellState(page, 3, 2, {}), teachers::CellState::Incomplete);
}

TEST(TeacherDemands, SummaryAndCountDialog)
{
    School s;
    TeacherPage page = s.load();
    teachers::addRenke(page, 1, 1, 0, 25, 1);
    teachers::addRenke(page, 1, 2, 0, 40, 2);
    // 25 + 40 units give the total "6.5节". A teacher with no demands gets an empty string.
    EXPECT_EQ(teachers::RenKeStr(page, 1), "共6.5节:[初一1班<语文>2.5节];  [初一2班<数学>4节]");
    EXPECT_EQ(teachers::RenKeStr(page, 2), "");
    const auto all = teachers::allRenKeStr(page);
    // allRenKeStr is indexed by teacher number and matches RenKeStr for each teacher.
    EXPECT_EQ(all[1], teachers::RenKeStr(page, 1));
    EXPECT_EQ(all[2], "");

    teachers::addRenke(page, 2, 1, 0, 25, 1);
    // Once teacher 2 also has 2.5 lessons there, the count dialog for class 1 语文 lists both
    // teachers.
    auto rows = teachers::countRows(page, 1, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].count, "2.5");
    rows[0].count = "2";
    rows[1].count = "3.5";
    // 2 + 3.5 = 5.5 lessons exceed the 5 needed, so the message comes back.
    EXPECT_EQ(teachers::applyCounts(page, 1, 1, rows),
              std::optional<std::string>("设置了5.5节，超过了初一1班\"语文\"的节数(5节)"));
    rows[1].count = "x";
    EXPECT_EQ(teachers::applyCounts(page, 1, 1, rows), std::optional<std::string>(teachers::kCountNotNumber));
    EXPECT_EQ(teachers::assignedUnits(page, 1, 1), 50);  // refused counts change nothing
    // "2.2" counts as 2.5, so 2 + 2.5 = 4.5 lessons, or 45 units, are accepted, and half a lesson
    // (5 units) remains.
    rows[1].count = "2.2";
    EXPECT_EQ(teachers::applyCounts(page, 1, 1, rows), std::nullopt);
    EXPECT_EQ(teachers::assignedUnits(page, 1, 1), 45);
    EXPECT_EQ(teachers::remainderUnits(page, 1, 1), 5);
}

TEST(TeacherDemands, LoadMergesEqualRowsAndReadsMarksByWeekday)
{
    School s;
    // The arguments are teacher, class, subject, units and an optional group. The two equal rows
    // merge into one demand of 20 + 30 = 50, and the row for class 2 stays separate, making two
    // demands.
    s.addAssignment(1, 1, 1, 20);
    s.addAssignment(1, 1, 1, 30);
    s.addAssignment(1, 2, 1, 20, 1);
    s.db().exec("insert into teshutea values(2,3,2,1),(2,6,1,2)");  // Saturday is not taught
    TeacherPage page = s.load();
    EXPECT_EQ(page.RenKeNum, 2);
    EXPECT_EQ(page.RenkeJieshu[0], 50);
    // at(day, period) holds the mark stored in the row. Here teacher 2, day 3, period 2 has mark
    // 1.
    EXPECT_EQ(page.TeshuTea[2].at(3, 2), 1);
    EXPECT_EQ(page.TeshuTea[2].at(6, 1), 0);
    EXPECT_TRUE(teachers::hasMarks(page, 2));
    EXPECT_FALSE(teachers::hasMarks(page, 1));
}

TEST(TeacherRoster, NumbersMovesFindsAndFills)
{
    School s;
    TeacherPage page = s.load();
    // addTeacher returns the new row index and gives it the next free number: 4, then 5.
    EXPECT_EQ(teachers::addTeacher(page), 3);
    EXPECT_EQ(page.rows[3], 4);
    EXPECT_EQ(teachers::addTeacher(page), 4);
    EXPECT_EQ(page.rows[4], 5);
    teachers::deleteTeacherRows(page, {3});
    // Deleting the row of number 4 frees that number, so it is offered again.
    EXPECT_EQ(teachers::newTeacherNumber(page), 4);

    // Up on the first row and a drop beyond the end change nothing.
    EXPECT_EQ(teachers::moveTeacherRow(page, 0, -1), -1);
    EXPECT_EQ(teachers::moveTeacherRow(page, 3, 5), -1);
    EXPECT_EQ(teachers::moveTeacherRow(page, 0, 2), 1);  // dropped on row 2: just above it
    EXPECT_EQ(page.rows, (std::vector<int>{2, 1, 3, 5}));
    // Row 3 (number 5) moves to the top. A target of 4, one past the last row, is accepted and
    // moves row 0 to the end at index 3.
    EXPECT_EQ(teachers::moveTeacherRow(page, 3, 0), 0);
    EXPECT_EQ(page.rows, (std::vector<int>{5, 2, 1, 3}));
    EXPECT_EQ(teachers::moveTeacherRow(page, 0, 4), 3);
    EXPECT_EQ(page.rows, (std::vector<int>{2, 1, 3, 5}));

    // After the moves, row 2 holds teacher 3 (张三丰). An empty search finds nothing.
    EXPECT_EQ(teachers::findTeacherRow(page, "zs", -1), 2);
    EXPECT_EQ(teachers::findTeacherRow(page, "王", 1), 1);
    EXPECT_EQ(teachers::findTeacherRow(page, "", -1), -1);

    // The fill returns the previous short names for restoring. NoSurname turns 张三丰 into 三丰, while
    // the two-character 王一 stays whole.
    const auto before = teachers::fillTeacherShortNames(page, teachers::TeacherShortNameFill::NoSurname);
    EXPECT_EQ(page.TeaName2[3], "三丰");
    EXPECT_EQ(page.TeaName2[1], "王一");
    teachers::fillTeacherShortNames(page, teachers::TeacherShortNameFill::Number);
    // Number fill writes the row position plus one: teacher 5 sits at row 3, so it gets "4".
    EXPECT_EQ(page.TeaName2[5], "4");
    teachers::restoreTeacherShortNames(page, before);
    EXPECT_EQ(page.TeaName2[3], "张");
}

// The digit count matches the largest row number: 9 rows give "1".."9", 12 rows "01".."12", and
// 150 rows "001".."150". Each round reloads the unsaved file, so it starts again from three
// teachers.
TEST(TeacherRoster, NumberFillWidthFollowsTheRowCount)
{
    School s;
    for (const auto& [count, first, last] : std::vector<std::tuple<int, std::string, std::string>>{
             {9, "1", "9"}, {12, "01", "12"}, {150, "001", "150"}}) {
        TeacherPage page = s.load();
        while (static_cast<int>(page.rows.size()) < count)
            teachers::addTeacher(page);
        teachers::fillTeacherShortNames(page, teachers::TeacherShortNameFill::Number);
        EXPECT_EQ(page.TeaName2[static_cast<size_t>(page.rows.front())], first);
        EXPECT_EQ(page.TeaName2[static_cast<size_t>(page.rows.back())], last);
    }
}

TEST(TeacherRoster, AddingFailsWhenNoNumberIsFree)
{
    School s;
    TeacherPage page = s.load();
    // addTeacher returns a negative value once kMaxTeachers rows exist. After that,
    // newTeacherNumber reports 0.
    while (teachers::addTeacher(page) >= 0) {
    }
    EXPECT_EQ(page.rows.size(), static_cast<size_t>(teachers::kMaxTeachers));
    EXPECT_EQ(teachers::newTeacherNumber(page), 0);
}

TEST(TeacherListView, RemaindersDragsAndGroups)
{
    School s;
    s.addAssignment(1, 1, 1, 30);
    s.addAssignment(2, 2, 1, 50, 1);
    s.addAssignment(2, 3, 1, 50, 1);
    TeacherPage page = s.load();
    // Class rows head their subject rows. Three classes and four open subjects make 7 rows, and
    // the remainders are 20 + 40 + 40 + 40 = 140 units.
    auto rows = teachers::remainderRows(page);
    // 初一1班: 语文 2, 数学 4; 初一2班: 数学 4; 初一3班: 数学 4.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_TRUE(rows[0].isClass);
    EXPECT_EQ(rows[1].kemuid, 1);
    EXPECT_EQ(rows[1].units, 20);
    EXPECT_EQ(teachers::totalRemainder(rows), 140);

    // Classes 2 and 3 have 语文 filled by the grouped demands, so only 数学 is still open for both.
    EXPECT_EQ(teachers::subjectsOpenFor(page, {2, 3}), std::vector<int>{2});
    // With 0 units, each remainder is filled: 语文 of class 1 goes from 30 to 50, and 数学 of class 2
    // gets its 40. A nonzero count sets exactly that many units.
    teachers::addAssignments(page, 3, {1, 2}, {1, 2}, 0);
    EXPECT_EQ(teachers::assignedUnits(page, 1, 1), 50);
    EXPECT_EQ(teachers::assignedUnits(page, 2, 2), 40);
    teachers::addAssignments(page, 3, {3}, {2}, 25);
    EXPECT_EQ(teachers::assignedUnits(page, 3, 2), 25);

    // Removing one member of a merged group removes the group; a moved demand leaves its group.
    const int member = teachers::cellDemands(page, 2, 1)[0];
    teachers::moveDemandToTeacher(page, teachers::cellDemands(page, 3, 1)[0], 1);
    // The moved demand's group is cleared to 0, so it no longer belongs to the class 2 group.
    EXPECT_EQ(page.RenkeHeban[static_cast<size_t>(teachers::cellDemands(page, 3, 1)[0])], 0);
    teachers::removeDemandWithGroup(page, member);
    EXPECT_TRUE(teachers::cellDemands(page, 2, 1).empty());
    EXPECT_EQ(teachers::cellDemands(page, 3, 1).size(), 1u);

    // Reloading from the unchanged file restores the group, so removing one member empties both
    // cells.
    page = s.load();
    teachers::removeDemandWithGroup(page, teachers::cellDemands(page, 2, 1)[0]);
    EXPECT_TRUE(teachers::cellDemands(page, 3, 1).empty());
}

TEST(TeacherSave, LoweredCountDropsTheLaterStoredLessonsOnly)
{
    School s;
    // Teacher 1 teaches 数学 in class 1 and teacher 2 teaches it in class 2, each with one lesson on
    // days 1 to 4.
    s.addAssignment(1, 1, 2, 40);
    s.addAssignment(2, 2, 2, 40);
    for (int day = 1; day <= 4; ++day) {
        s.addLesson(day, 1, 1, 1, 2);
        s.addLesson(day, 1, 2, 2, 2);
    }
    TeacherPage page = s.load();
    auto rows = teachers::countRows(page, 1, 2);
    rows[0].count = "2";
    // Class 1 数学 is lowered from 4 lessons to 2. The save keeps the two lessons stored first, days
    // 1 and 2 by difid, and leaves class 2's four lessons alone.
    ASSERT_EQ(teachers::applyCounts(page, 1, 2, rows), std::nullopt);
    teachers::saveTeacherPage(s.db(), page);
    EXPECT_EQ(s.text("select group_concat(theday) from (select theday from kechenbd where theban=1 order by difid)"),
              "1,2");
    EXPECT_EQ(s.db().queryInt("select count(*) from kechenbd where theban=2"), 4);
    EXPECT_EQ(s.db().queryInt("select jieshu from renkebd where banid=1"), 20);
}

TEST(TeacherSave, RenumberingKeepsLessonsMarksPairsAndConditionsWithTheirTeacher)
{
    School s;
    s.addAssignment(1, 1, 1, 50);
    s.addAssignment(2, 2, 1, 50);
    s.addAssignment(3, 3, 1, 50);
    s.addLesson(1, 1, 1, 1, 1);
    s.addLesson(1, 2, 2, 2, 1);
    s.addLesson(1, 3, 3, 3, 1);
    s.db().exec("insert into teshutea values(1,1,1,3),(3,2,2,2)");
    s.db().exec("insert into teaman values(1,1),(2,3)");
    s.db().exec("insert into teawife values(1,3),(2,2)");
    s.db().exec("insert into PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) values(3,null,null,3,1,2),"
                "(3,null,null,2,1,2)");
    TeacherPage page = s.load();
    // New order 张三丰, 王一 with a quoted name; 李二 deleted.
    page.TeaName[3] = "张'三丰";
    // After deleting 李二 and moving 张三丰 to the top, the save numbers teachers by row: 张三丰 becomes 1
    // and 王一 becomes 2. Every row that refers to a teacher is renumbered the same way, and rows
    // for 李二 go.
    teachers::deleteTeacherRows(page, {1});
    ASSERT_EQ(teachers::moveTeacherRow(page, 1, 0), 0);
    EXPECT_EQ(teachers::saveTeacherPage(s.db(), page), false);

    EXPECT_EQ(s.text("select group_concat(teaname, ',') from (select teaname from teabd order by teaid)"),
              "张'三丰,王一");
    EXPECT_EQ(s.db().queryInt("select theban from kechenbd where thetea=1"), 3);
    EXPECT_EQ(s.db().queryInt("select theban from kechenbd where thetea=2"), 1);
    EXPECT_EQ(s.db().queryInt("select count(*) from kechenbd"), 2);
    EXPECT_EQ(s.db().queryInt("select banid from renkebd where teaid=1"), 3);
    // Marks move with their teacher: old teacher 3's mark 2 is now under 1, and old teacher 1's
    // mark 3 is now under 2.
    EXPECT_EQ(s.db().queryInt("select teshu from teshutea where teaid=1"), 2);
    EXPECT_EQ(s.db().queryInt("select teshu from teshutea where teaid=2"), 3);
    // Pair 1 (王一 with 张三丰) follows both; pair 2 lost 李二 and goes whole.
    EXPECT_EQ(s.db().queryInt("select man from teaman"), 2);
    EXPECT_EQ(s.db().queryInt("select wife from teawife"), 1);
    EXPECT_EQ(s.db().queryInt("select count(*) from teaman"), 1);
    // The option rows of old teacher 3 become teacher 1, and the row for the deleted teacher 2 is
    // gone.
    EXPECT_EQ(s.db().queryInt("select TeaId from PaiOptDay"), 1);
    EXPECT_EQ(s.db().queryInt("select count(*) from PaiOptDay"), 1);

    // Reloaded, the page shows the same school.
    page = s.load();
    EXPECT_EQ(page.rows, (std::vector<int>{1, 2}));
    EXPECT_EQ(page.TeaName[1], "张'三丰");
    EXPECT_EQ(teachers::RenKeStr(page, 1), "共5节:[初一3班<语文>5节]");
}

TEST(TeacherSave, NewTeachersAndDifidsFollowTheDemands)
{
    School s;
    TeacherPage page = s.load();
    // The new teacher takes the next free number, 4, which is stored as its teaid.
    const int row = teachers::addTeacher(page);
    const int t = page.rows[static_cast<size_t>(row)];
    page.TeaName[static_cast<size_t>(t)] = "新老师";
    teachers::addRenke(page, t, 1, 0, 40, 2);
    teachers::addRenke(page, 1, 2, 0, 0, 2);  // no units: not stored
    teachers::addRenke(page, 2, 3, 0, 40, 2);
    page.TeshuTea[static_cast<size_t>(t)].at(2, 3) = 1;
    teachers::saveTeacherPage(s.db(), page);
    EXPECT_EQ(s.db().queryInt("select teaid from teabd where teaname='新老师'"), 4);
    EXPECT_EQ(s.db().queryInt("select count(*) from renkebd"), 2);
    // Of the two stored demands, teacher 2's demand, added third, is stored with difid 2.
    EXPECT_EQ(s.db().queryInt("select difid from renkebd where teaid=2"), 2);
    // Mark position (day 2, period 3) reads back as 2*10 + 3 = 23.
    EXPECT_EQ(s.db().queryInt("select theday*10+thejie from teshutea where teaid=4"), 23);
}

TEST(TeacherSave, AFailedSaveChangesNothing)
{
    School s;
    s.addAssignment(1, 1, 1, 50);
    s.addLesson(1, 1, 1, 1, 1);
    // The trigger makes the teshutea insert of the save fail. The test expects teachers, demands
    // and lessons all to stay as they were.
    s.db().execScript("create trigger refuse before insert on teshutea begin select raise(abort, 'refused'); end;");
    TeacherPage page = s.load();
    teachers::deleteTeacherRows(page, {0});
    page.TeshuTea[2].at(1, 1) = 1;
    EXPECT_THROW(teachers::saveTeacherPage(s.db(), page), store::DbError);
    EXPECT_EQ(s.db().queryInt("select count(*) from teabd"), 3);
    EXPECT_EQ(s.db().queryInt("select count(*) from renkebd"), 1);
    EXPECT_EQ(s.db().queryInt("select count(*) from kechenbd"), 1);
}
