/*
 * Checks the list imports one at a time on sheets built with sheetOf, whose rows start at row 1,
 * column 1. It covers text cleaning, grades with their classes, lesson counts per grade, rooms,
 * and teacher groups written straight to the data file. The page imports report how many entries
 * they added, and the group import returns its message text.
 */
#include "basedata/rooms_groups.h"
#include "export/basedata_export.h"
#include "import/list_imports.h"
#include "school_fixture.h"
#include "sheet_rows.h"

#include <gtest/gtest.h>

using namespace qv;
using test::sheetOf;

TEST(ListImports, CleaningRemovesBlanksOfBothWidthsAndLineBreaks)
{
    // Half-width blanks, the full-width blank and CR/LF all go, inside the text as well as at its
    // ends.
    EXPECT_EQ(importing::cleaned(" 语　文\r\n "), "语文");
    EXPECT_EQ(importing::cleaned("数学"), "数学");
}

TEST(ListImports, GradesAndClassesAreAddedAfterThePagesOwn)
{
    basedata::ClassPage page;
    page.grades.push_back({1, "初一", {{"1班", 1}}});
    // Row 1 names one grade per column and the rows below list its classes. 初二 gets three, and 初三
    // gets only the x after three blanks; added counts the two new grades.
    const auto sheet = sheetOf({{"初二", "初三"}, {"1班", ""}, {"2班", ""}, {"3班", ""}, {"", "x"}});
    EXPECT_EQ(importing::importGradesAndClasses(sheet, page).added, 2);
    ASSERT_EQ(page.grades.size(), 3u);
    EXPECT_EQ(page.grades[1].name, "初二");
    // New grades are numbered 1001 and 1002 in column order, and new classes carry banid 0.
    EXPECT_EQ(page.grades[1].number, 1001);
    EXPECT_EQ(page.grades[1].classes.size(), 3u);
    EXPECT_EQ(page.grades[1].classes[2].name, "3班");
    EXPECT_EQ(page.grades[1].classes[2].banid, 0);
    EXPECT_EQ(page.grades[2].number, 1002);
    // Blank cells are skipped, not the end of the column.
    ASSERT_EQ(page.grades[2].classes.size(), 1u);
    EXPECT_EQ(page.grades[2].classes[0].name, "x");
}

TEST(ListImports, LessonCountsFillMatchedGradesAndAddMissingSubjects)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addGrade(1, "初一");
    f.addGrade(2, "初二");
    f.addGrade(3, "初三");
    // Classes 1 and 2 are in 初一, 3 is in 初二 and 4 is in 初三, and 语文 has 50 units in each.
    f.addClass(1, 1);
    f.addClass(2, 1);
    f.addClass(3, 2);
    f.addClass(4, 3);
    f.addSubject(1, "语文");
    f.db().exec("insert into kemujieshu values(1,1,50),(1,2,50),(1,3,50),(1,4,50)");
    basedata::SubjectPage page = basedata::loadSubjectPage(f.db());
    // The sheet has no column for 初二.
    const auto sheet = sheetOf({{"科目", "初一", "初三"}, {"语 文", "4,3", "6"}, {"物理", "2", "3.5"}, {"", "9"}});
    EXPECT_EQ(importing::importLessonCounts(sheet, page).added, 1);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].units, (std::vector<int>{40, 30, 50, 60}));
    EXPECT_EQ(page.rows[1].name, "物理");
    EXPECT_TRUE(page.rows[1].isNew);
    EXPECT_EQ(page.rows[1].units, (std::vector<int>{20, 20, 0, 35}));

    // What the export writes, the import reads back.
    const sheets::Workbook exported = exporting::lessonCountsBook(page);
    // Freshly loaded, this page lacks the unsaved 物理, so the exported sheet adds it again, and
    // both rows must come out with the same units.
    basedata::SubjectPage again = basedata::loadSubjectPage(f.db());
    importing::importLessonCounts(exported.sheet(0), again);
    ASSERT_EQ(again.rows.size(), 2u);
    EXPECT_EQ(again.rows[0].units, page.rows[0].units);
    EXPECT_EQ(again.rows[1].units, page.rows[1].units);
}

TEST(ListImports, RoomsTakeWholeNumbersOrOne)
{
    std::vector<basedata::RoomRow> rooms{{"机房", "2", "1", 1}};
    // The header row is skipped. 操场's x and 1.5 are not whole numbers and become 1, the row with
    // no name adds nothing, and new rooms get roomid 0.
    const auto sheet = sheetOf({{"名称", "个数", "容量"}, {"实验室", "3", "2"}, {"操场", "x", "1.5"}, {""}});
    EXPECT_EQ(importing::importRooms(sheet, rooms).added, 2);
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_EQ(rooms[1].name, "实验室");
    EXPECT_EQ(rooms[1].num, "3");
    EXPECT_EQ(rooms[1].size, "2");
    EXPECT_EQ(rooms[2].num, "1");
    EXPECT_EQ(rooms[2].size, "1");
    EXPECT_EQ(rooms[2].roomid, 0);
}

TEST(ListImports, GroupsReplaceTheStoredOnesAndReportWhatDidNotMatch)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addTeacher(1, "王");
    f.addTeacher(2, "李");
    f.addTeacher(3, "王");  // the same name twice
    f.addTeacher(4, "O'Neil");
    f.db().exec("insert into Z_Tea values(1,'旧组')");
    f.db().exec("insert into Z_TeaMD values(1,2)");
    ASSERT_TRUE(importing::groupsExist(f.db(), basedata::GroupKind::Teacher));

    // Three rows by 28 columns: row 1 names one group per column from A to AB, and rows 2 and 3
    // list members. 王 matches two teachers and both join, O'Neil's quote survives the match, and
    // the unmatched 赵 and 钱 are reported with column letter and row number.
    std::vector<std::vector<std::string>> rows(3, std::vector<std::string>(28));
    rows[0][0] = "语文组";
    rows[1][0] = "王";
    rows[2][0] = "O'Neil";
    for (int c = 1; c < 28; ++c)
        rows[0][static_cast<size_t>(c)] = "组" + std::to_string(c + 1);
    rows[1][25] = "李";
    rows[2][25] = "赵";  // column Z, row 3
    rows[1][27] = "钱";  // column AB, row 2
    const std::string message = importing::importGroups(f.db(), sheetOf(rows), basedata::GroupKind::Teacher);
    EXPECT_EQ(message,
              "导入完成\r\n\r\n原数据中存在重名教师：王\r\n(重名教师均导入于教师分组中，如不需要手动从分组中移除。)"
              "\r\n\r\n无对应名称：赵(Z3),钱(AB2)\r\n(如果确定原数据中已存在对应名称，请检查导入的表格中是否在对应位置误加"
              "了空格之类的特殊字符)");
    EXPECT_EQ(f.db().queryInt("select count(*) from Z_Tea"), 28);
    // ZId 1 goes to the first column's group, 语文组; the old group 旧组 no longer exists.
    EXPECT_EQ(f.db().queryInt("select count(*) from Z_TeaMD where ZId=1"), 3);  // both 王 and O'Neil
    EXPECT_FALSE(f.db().hasRow("select 1 from Z_Tea where ZMC='旧组'"));
    EXPECT_EQ(importing::importGroups(f.db(), sheetOf({{"A"}, {"李"}}), basedata::GroupKind::Teacher), "导入完成");
}
