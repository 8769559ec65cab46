#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "sheets/workbook.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "support/temp_dir.h"
#include "zip_parts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qv::sheets;

TEST(CellAddress, ColumnsAndRanges)
{
    const std::tuple<int, int, const char*> cases[] = {
        {1, 1, "A1"}, {3, 26, "Z3"}, {12, 27, "AA12"}, {1, 52, "AZ1"}, {7, 703, "AAA7"}, {1048576, 16384, "XFD1048576"},
    };
    for (const auto& [row, col, text] : cases) {
        EXPECT_EQ(cellAddress(row, col), text);
        const auto r = parseRange(text);
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(r->top, row);
        EXPECT_EQ(r->left, col);
    }
    EXPECT_EQ(parseRange("a3:a5"), (CellRange{3, 1, 5, 1}));
    EXPECT_EQ(parseRange("C5:A2"), (CellRange{2, 1, 5, 3}));
    for (const char* bad : {"", "A", "3", "A0", "XFE1", "A1048577", "A1:", "1A", "A-1"})
        EXPECT_FALSE(parseRange(bad)) << bad;
}

TEST(Sheet, ValuesFormatsAndLimits)
{
    Workbook book;
    Sheet& s = book.addSheet("课表");
    EXPECT_EQ(s.value(4, 4), "");  // an empty cell reads as the empty text
    s.setNumber(1, 1, 3);
    s.setNumber(1, 2, 3.5);
    s.setText(2, 1, "语文");
    EXPECT_EQ(s.value(1, 1), "3");
    EXPECT_EQ(s.value(1, 2), "3.5");
    s.borderAround({1, 1, 2, 2}, Line::Medium);
    EXPECT_EQ(s.find(1, 1)->format.edges, (std::array{Line::Medium, Line::Medium, Line::None, Line::None}));
    EXPECT_EQ(s.find(2, 2)->format.edges, (std::array{Line::None, Line::None, Line::Medium, Line::Medium}));
    EXPECT_THROW(s.setText(0, 1, "x"), std::out_of_range);
    EXPECT_THROW(s.setText(1, kMaxColumns + 1, "x"), std::out_of_range);
    s.merge({1, 1, 2, 2});
    s.merge({2, 2, 3, 3});  // overlaps: takes the old one's place
    EXPECT_EQ(s.merges(), std::vector<CellRange>{(CellRange{2, 2, 3, 3})});
}

TEST(Sheet, LinesCrossTheCellsBetweenTheCorners)
{
    struct Case {
        CellRange range;
        Diagonal dir;
        std::vector<std::pair<int, int>> crossed;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, Diagonal::Down, {{1, 1}}},
        {{1, 1, 2, 2}, Diagonal::Down, {{1, 1}, {2, 2}}},
        {{1, 1, 2, 2}, Diagonal::Up, {{2, 1}, {1, 2}}},
        {{1, 1, 2, 4}, Diagonal::Down, {{1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {{1, 1, 3, 1}, Diagonal::Down, {{1, 1}, {2, 1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        Sheet s("s");
        s.addLine(c.range, c.dir);
        for (int r = c.range.top; r <= c.range.bottom; ++r)
            for (int k = c.range.left; k <= c.range.right; ++k) {
                const bool want = std::find(c.crossed.begin(), c.crossed.end(), std::pair{r, k}) != c.crossed.end();
                EXPECT_EQ(s.find(r, k)->format.diagonal == c.dir, want) << r << "," << k;
            }
    }
}

TEST(Workbook, SheetNamesAreValidAndUnique)
{
    Workbook book;
    EXPECT_EQ(book.addSheet().name(), "Sheet1");
    EXPECT_EQ(book.addSheet("a/b:c").name(), "a_b_c");
    EXPECT_EQ(book.addSheet("a/b:c").name(), "a_b_c (2)");
    const std::string longName(40, 'x');
    EXPECT_EQ(book.addSheet(longName).name(), std::string(31, 'x'));
    Sheet& first = book.sheet(0);
    first.setText(1, 1, "周一");
    first.setBold({1, 1, 1, 1});
    first.page().orientation = Orientation::Landscape;
    Sheet& copy = book.copySheet(0, 0);
    EXPECT_EQ(copy.name(), "Sheet1 (2)");
    EXPECT_EQ(book.sheet(1).name(), "Sheet1 (2)");
    EXPECT_TRUE(book.sheet(1).find(1, 1)->format.bold);
    EXPECT_EQ(book.sheet(1).page().orientation, Orientation::Landscape);
}

TEST(XlsxWriter, WritesWhatTheReaderAndSpreadsheetsSee)
{
    qv::test::TempDir dir;
    Workbook book;
    Sheet& s = book.addSheet("初一(1)班");
    s.setText(1, 1, "初一(1)班课程表");
    s.merge({1, 1, 1, 6});
    s.setFont({1, 1, 1, 6}, "宋体", 18);
    s.setText(2, 1, "节次");
    s.addLine({2, 1, 2, 1}, Diagonal::Down);
    s.setText(3, 1, "上午");
    s.setVerticalText({3, 1, 3, 1});
    s.setText(3, 2, "语文(王)");
    s.setRunFont(3, 2, {3, 3, "", 8, false});
    s.setNumber(4, 2, 2);
    s.setNumber(5, 2, 3.5);
    s.setFormula(6, 2, "=SUM(B4:B5)");
    s.setBorders({2, 1, 6, 6}, Line::Thin);
    s.setColumnWidth(1, 6);
    s.setRowHeight(3, 40);
    s.page().paper = Paper::A3;
    s.page().orientation = Orientation::Landscape;
    s.page().fitToOnePage = true;
    s.page().centerHorizontally = true;
    book.addSheet("第二页").setText(1, 1, "x");
    const std::string path = dir.file("out.xlsx");
    writeXlsx(book, path);

    const Workbook back = readWorkbook(path);
    ASSERT_EQ(back.sheetCount(), 2u);
    const Sheet& r = back.sheet(0);
    EXPECT_EQ(r.name(), "初一(1)班");
    EXPECT_EQ(r.value(1, 1), "初一(1)班课程表");
    EXPECT_EQ(r.value(3, 2), "语文(王)");  // runs joined
    EXPECT_EQ(r.value(4, 2), "2");
    EXPECT_EQ(r.value(5, 2), "3.5");
    EXPECT_EQ(r.value(1, 2), "");
    EXPECT_EQ(r.merges(), std::vector<CellRange>{(CellRange{1, 1, 1, 6})});
    EXPECT_EQ(back.sheet(1).value(1, 1), "x");

    const std::string sheetXml = zipparts::zipPart(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheetXml.find("<f>SUM(B4:B5)</f>"), std::string::npos);
    EXPECT_NE(sheetXml.find("paperSize=\"8\""), std::string::npos);
    EXPECT_NE(sheetXml.find("orientation=\"landscape\""), std::string::npos);
    EXPECT_NE(sheetXml.find("fitToPage=\"1\""), std::string::npos);
    EXPECT_NE(sheetXml.find("horizontalCentered=\"1\""), std::string::npos);
    EXPECT_NE(sheetXml.find("ht=\"40\""), std::string::npos);
    const std::string styles = zipparts::zipPart(path, "xl/styles.xml");
    EXPECT_NE(styles.find("textRotation=\"255\""), std::string::npos);  // stacked letters
    EXPECT_NE(styles.find("diagonalDown=\"1\""), std::string::npos);
    EXPECT_NE(styles.find("宋体"), std::string::npos);
    EXPECT_NE(zipparts::zipPart(path, "xl/sharedStrings.xml").find("<sz val=\"8\"/>"), std::string::npos);
}

TEST(XlsxWriter, AFailedSaveSaysSoAndLeavesNothingHalfWritten)
{
    qv::test::TempDir dir;
    Workbook book;
    book.addSheet().setText(1, 1, "x");
    // The chosen name is a folder: the rename cannot put the workbook there.
    const std::string target = dir.file("taken");
    std::filesystem::create_directory(target);
    try {
        writeXlsx(book, target);
        FAIL() << "no error";
    } catch (const SheetError& e) {
        EXPECT_STREQ(e.what(), "无法保存EXCEL文件。");
    }
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no part file left
    EXPECT_THROW(writeXlsx(book, dir.file("no/such/folder/out.xlsx")), SheetError);
}

TEST(Launcher, ExportsFollowTheSheetsFolderAndFindNoProgramOnAnEmptyPath)
{
    qv::test::TempDir dir;
    EXPECT_EQ(withXlsxSuffix("/a/课表.xls"), "/a/课表.xlsx");
    EXPECT_EQ(withXlsxSuffix("/a/课表"), "/a/课表.xlsx");
    EXPECT_EQ(withXlsxSuffix("/a/b.xlsx"), "/a/b.xlsx");

    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("QUORVEX_SHEETS_DIR", dir.file("sheets").c_str(), 1);
    EXPECT_EQ(exportPath("课程表.xlsx"), dir.file("sheets") + "/课程表.xlsx");
    EXPECT_EQ(showWorkbook(dir.file("sheets/课程表.xlsx")), ShowResult::Kept);
    ::unsetenv("QUORVEX_SHEETS_DIR");
    ::setenv("PATH", dir.path().c_str(), 1);
    EXPECT_FALSE(findSpreadsheetProgram());
    EXPECT_EQ(showWorkbook("x.xlsx"), ShowResult::NoProgram);
    EXPECT_FALSE(printWorkbook("x.xlsx"));
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(startDetached({dir.file("missing-program")}));
    EXPECT_TRUE(startDetached({"true"}));
}
