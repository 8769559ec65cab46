/*
 * Checks how exported workbooks are named and what three base-data workbooks hold, each built from
 * a SchoolFile with hand-written rows. It also checks that the command-line export writes the same
 * cells as the direct build.
 */
#include "export/basedata_export.h"
#include "school_fixture.h"
#include "sheets/export_names.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ExportNames, ProposedAndChosen)
{
    using namespace std::chrono;
    // The date follows as year.month.day without padding, then two spaces and hour.minute.
    EXPECT_EQ(sheets::proposedName("科目节数 数据", {2026y / March / 5, 9, 7}), "科目节数 数据2026.3.5  9.7");
    // Only a lowercase .xls is replaced and .xlsx is kept; any other ending, uppercase .XLS
    // included, gets .xlsx appended.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/X.XLS", "/a/X.XLS.xlsx"}, {"/a/X.xls", "/a/X.xlsx"}, {"/a/X", "/a/X.xlsx"}, {"/a/X.xlsx", "/a/X.xlsx"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(sheets::chosenWorkbookPath(chosen), written) << chosen;
}

TEST(BaseDataExport, LessonCountsHaveTheGradesThenTheTrailingColumns)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addGrade(1, "初一");
    f.addGrade(2, "初二");
    f.addGrade(3, "初三");
    f.addClass(1, 1);
    f.addClass(2, 1);
    f.addClass(3, 2);
    f.addClass(4, 3);
    f.addSubject(1, "语文", 2, 1);
    f.addSubject(2, "数学");
    // Rows read subject, class, units. 语文 has 50 for class 1 and 40 for class 2, both in 初一, so
    // that cell lists "5,4"; one 初三 class with 35 gives "3.5"; 数学 has no 初二 row, so its cell stays
    // empty.
    f.db().exec("insert into kemujieshu values(1,1,50),(1,2,40),(1,3,50),(1,4,35),(2,1,40),(2,2,40)");
    f.db().exec("update setting set setVar='0' where setName='场室'");
    const sheets::Workbook book = exporting::lessonCountsBook(basedata::loadSubjectPage(f.db()));
    const sheets::Sheet& s = book.sheet(0);
    // The header text must match exactly, including the full-width space after 同科上限 and the line
    // breaks.
    const std::vector<std::string> header{"科目", "初一", "初二", "初三", "同科上限　", "两节课\n连堂次数", "需要同级\n进度一致"};
    for (size_t c = 0; c < header.size(); ++c)
        EXPECT_EQ(s.value(1, static_cast<int>(c) + 1), header[c]);
    EXPECT_EQ(s.value(2, 1), "语文");
    EXPECT_EQ(s.value(2, 2), "5,4");  // the classes of 初一 differ
    EXPECT_EQ(s.value(2, 3), "5");
    EXPECT_EQ(s.value(2, 4), "3.5");
    EXPECT_EQ(s.value(3, 2), "4");
    EXPECT_EQ(s.value(3, 3), "");
}

TEST(BaseDataExport, AssignmentsGiveANameAloneOrPairsInDemandOrder)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addGrade(1, "初一");
    f.addClass(1, 1, "1班");
    f.addClass(2, 1, "2班");
    f.addSubject(1, "语文");
    f.addSubject(2, "数学");
    f.addTeacher(1, "王");
    f.addTeacher(2, "李");
    f.addTeacher(3, "张");
    f.db().exec("insert into kemujieshu values(1,1,50),(1,2,50),(2,1,40),(2,2,40)");
    f.addAssignment(1, 1, 1, 50);
    f.addAssignment(2, 2, 1, 30);
    f.addAssignment(3, 2, 1, 20);
    f.addAssignment(2, 1, 2, 25);
    // In 语文 for class 1, 王 alone teaches all 50 units and shows by name only. Class 2 splits 30
    // and 20, listed 李 then 张 in demand order with each share. In 数学 for class 1, 李 teaches 25 of
    // 40 units and so comes with 2.5.
    const sheets::Workbook book = exporting::assignmentBook(exporting::loadAssignmentData(f.db()));
    const sheets::Sheet& s = book.sheet(0);
    EXPECT_EQ(s.value(1, 1), "科目");
    EXPECT_EQ(s.value(1, 2), "1班");
    EXPECT_EQ(s.value(1, 3), "2班");
    EXPECT_EQ(s.value(2, 1), "语文");
    EXPECT_EQ(s.value(3, 1), "数学");
    EXPECT_EQ(s.value(2, 2), "王");
    EXPECT_EQ(s.value(2, 3), "李,3,张,2");
    EXPECT_EQ(s.value(3, 2), "李,2.5");
    EXPECT_EQ(s.value(3, 3), "");
}

TEST(BaseDataExport, GroupsAreColumnsOfTheirMembers)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addTeacher(1, "王");
    f.addTeacher(2, "李");
    f.addTeacher(3, "张");
    f.db().exec("insert into Z_Tea values(1,'语文组'),(2,'空组'),(3,'数学组')");
    // Member rows are entered 2 then 1 and come out 李 then 王; the empty group 2 leaves no column,
    // so 数学组 moves to column 2.
    f.db().exec("insert into Z_TeaMD values(1,2),(1,1),(3,3)");
    const sheets::Workbook book = exporting::groupsBook(f.db(), basedata::GroupKind::Teacher);
    const sheets::Sheet& s = book.sheet(0);
    EXPECT_EQ(s.value(1, 1), "语文组");
    EXPECT_EQ(s.value(2, 1), "李");
    EXPECT_EQ(s.value(3, 1), "王");
    EXPECT_EQ(s.value(1, 2), "数学组");  // a group without members does not appear
    EXPECT_EQ(s.value(2, 2), "张");

}

TEST(BaseDataExport, TheCommandLineWritesWhatTheWindowsWrite)
{
    test::TempDir dir;
    const std::string data = dir.file("s.dat"), out = dir.file("任课数据");
    ASSERT_EQ(test::runCli("demo " + test::shellQuote(data) + " --size small").exitCode, 0);
    const auto run = test::runCli("export " + test::shellQuote(data) + " --kind assignments --out " + test::shellQuote(out));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The output path had no extension, so the written file is that path plus .xlsx.
    const sheets::Workbook book = sheets::readWorkbook(out + ".xlsx");
    store::DataFile file;
    ASSERT_TRUE(file.open(data).ok());
    const sheets::Workbook direct = exporting::assignmentBook(exporting::loadAssignmentData(file.db()));
    for (int r = 1; r <= direct.sheet(0).lastRow(); ++r)
        for (int c = 1; c <= direct.sheet(0).lastColumn(); ++c)
            EXPECT_EQ(book.sheet(0).value(r, c), direct.sheet(0).value(r, c)) << r << "," << c;
    file.close();
    // An unknown kind exits with code 2.
    EXPECT_EQ(test::runCli("export " + test::shellQuote(data) + " --kind nonsense --out x").exitCode, 2);
}
