/*
 * Tests the in-memory workbook model and what is written from it. It covers cell addresses and
 * ranges, cell values, formats, merges and diagonal lines, and sheet naming and copying. writeXlsx
 * output is checked both by reading it back with readWorkbook and by searching the raw parts that
 * zipparts extracts. The export and launcher tests steer exportFolder, writeExport and the
 * launcher functions through QUORVEX_HOME, QUORVEX_SHEETS_DIR and PATH in the process environment,
 * pointing them at folders under a TempDir; Env restores a variable when its scope ends.
 */
#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "sheets/workbook.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "support/temp_dir.h"
#include "zip_parts.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace qv::sheets;

// Columns count in bijective base 26: 26 is Z, 27 is AA, 52 is AZ, and 703 = 676 + 26 + 1 is AAA.
// 16384 and 1048576 are the last column and row.
TEST(CellAddress, ColumnsAndRanges)
{
    const std::tuple<int, int, const char*> cases[] = {
        {1, 1, "A1"}, {3, 26, "Z3"}, {12, 27, "AA12"}, {1, 52, "AZ1"}, {7, 703, "AAA7"}, {1048576, 16384, "XFD1048576"},
    };
    for (const auto& [row, col, text] : cases) {
        EXPECT_EQ(cellAddress(row, col), text);
        // A single address parses as a range; only its top-left corner is checked here.
        const auto r = parseRange(text);
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(r->top, row);
        EXPECT_EQ(r->left, col);
    }
    // Column letters may be lower case.
    EXPECT_EQ(parseRange("a3:a5"), (CellRange{3, 1, 5, 1}));
    // Corners in any order become top-left and bottom-right: C5:A2 gives rows 2 to 5, columns 1 to
    // 3.
    EXPECT_EQ(parseRange("C5:A2"), (CellRange{2, 1, 5, 3}));
    // Refused: empty, no row, no column, row 0, a column past XFD, a row past 1048576, a dangling
    // colon, digits first, a sign.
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
    // Only outer sides get the line: the top-left cell has the first two edge entries set, the
    // bottom-right cell the last two.
    EXPECT_EQ(s.find(1, 1)->format.edges, (std::array{Line::Medium, Line::Medium, Line::None, Line::None}));
    EXPECT_EQ(s.find(2, 2)->format.edges, (std::array{Line::None, Line::None, Line::Medium, Line::Medium}));
    // Rows and columns start at 1; either outside its range throws std::out_of_range.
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
    // The line crosses each cell it passes through from corner to corner. Over 2 rows and 4
    // columns, Down crosses (1,1), (1,2), then (2,3), (2,4). Up starts at the bottom-left.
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
                // Every cell of the range is checked, so cells the line misses must not carry the
                // diagonal.
                EXPECT_EQ(s.find(r, k)->format.diagonal == c.dir, want) << r << "," << k;
            }
    }
}

TEST(Workbook, SheetNamesAreValidAndUnique)
{
    Workbook book;
    EXPECT_EQ(book.addSheet().name(), "Sheet1");
    // Slash and colon are replaced by underscores.
    EXPECT_EQ(book.addSheet("a/b:c").name(), "a_b_c");
    // A name already taken gets " (2)".
    EXPECT_EQ(book.addSheet("a/b:c").name(), "a_b_c (2)");
    const std::string longName(40, 'x');
    // Names are cut to 31 characters.
    EXPECT_EQ(book.addSheet(longName).name(), std::string(31, 'x'));
    // The outer quotes are dropped, control characters become _, and the invalid byte becomes
    // U+FFFD.
    EXPECT_EQ(book.addSheet("'初一\x01(1)\t\xFF'").name(), "初一_(1)_\xEF\xBF\xBD");
    Sheet& first = book.sheet(0);
    first.setText(1, 1, "周一");
    first.setBold({1, 1, 1, 1});
    first.page().orientation = Orientation::Landscape;
    // The copy gets a fresh name, lands at index 1, and carries cell formats and page settings.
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
    // Given with a leading = and a cached result of 5.5; the part must store the formula without
    // the =.
    s.setFormula(6, 2, "=SUM(B4:B5)", 5.5);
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
    // A3 must be written as paperSize 8.
    EXPECT_NE(sheetXml.find("paperSize=\"8\""), std::string::npos);
    EXPECT_NE(sheetXml.find("orientation=\"landscape\""), std::string::npos);
    EXPECT_NE(sheetXml.find("fitToPage=\"1\""), std::string::npos);
    EXPECT_NE(sheetXml.find("horizontalCentered=\"1\""), std::string::npos);
    EXPECT_NE(sheetXml.find("ht=\"40\""), std::string::npos);
    const std::string styles = zipparts::zipPart(path, "xl/styles.xml");
    EXPECT_NE(styles.find("textRotation=\"255\""), std::string::npos);  // stacked letters
    EXPECT_NE(styles.find("diagonalDown=\"1\""), std::string::npos);
    EXPECT_NE(styles.find("宋体"), std::string::npos);
    // The 8-point run font must appear in the shared strings part, where rich-text runs are
    // written.
    EXPECT_NE(zipparts::zipPart(path, "xl/sharedStrings.xml").find("<sz val=\"8\"/>"), std::string::npos);
}

namespace {

// What a strict XML parser refuses and pugixml lets pass: bytes that are no UTF-8, and
// characters outside XML's (C0 controls other than tab, line feed and carriage return;
// U+FFFE, U+FFFF). Empty when the part is fine, else where it breaks.
std::string xmlCharFault(const std::string& xml)
{
    for (size_t i = 0; i < xml.size();) {
        const auto c = static_cast<unsigned char>(xml[i]);
        // The lead byte sets the length: below 0x80 one byte, C2 to DF two, E0 to EF three, F0 to
        // F4 four. C0, C1, continuation bytes and F5 upward get 0 and fail.
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > xml.size())
            return "bad byte at " + std::to_string(i);
        // The lead byte keeps 7 - n payload bits: for n = 3, 0x7F >> 3 is 0x0F, four bits.
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(xml[i + k]);
            if ((b & 0xC0) != 0x80)
                return "bad byte at " + std::to_string(i + k);
            cp = (cp << 6) | (b & 0x3F);
        }
        // Two-byte overlong forms are already excluded by C2 being the lowest lead; three- and
        // four-byte ones are caught by value.
        const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp == 0xFFFE || cp == 0xFFFF ||
            (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r'))
            return "character " + std::to_string(cp) + " at " + std::to_string(i);
        i += n;
    }
    return {};
}

}  // namespace

// Whatever bytes a name holds, every part of the workbook is well-formed XML and each text reads
// back as it was given (bytes that are no UTF-8 as U+FFFD).
TEST(XlsxWriter, AnyTextGivesWellFormedPartsAndReadsBack)
{
    const std::pair<std::string, std::string> cases[] = {
        {"语文\r", "语文\r"},
        {"张\x01三\x1F", "张\x01三\x1F"},
        {"a\tb\nc", "a\tb\nc"},
        {"_x0041_ and _x005F_", "_x0041_ and _x005F_"},  // escapes written literally stay literal
        {"__x000D__", "__x000D__"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"bad\xFF\xC0\xAF utf8\xE4\xB8", "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD utf8\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80 surrogate", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate"},
        {"\xEF\xBF\xBE nonchar", "\xEF\xBF\xBE nonchar"},
        {"<&>\"'", "<&>\"'"},
    };
    Workbook book;
    Sheet& s = book.addSheet("文本");
    int row = 0;
    for (const auto& [text, read] : cases) {
        ++row;
        s.setText(row, 1, text);                   // a shared string
        s.setText(row, 2, "粗" + text);            // a rich text: its runs written by hand
        s.setRunFont(row, 2, {1, 1, "", 0, true});
        s.setText(row, 3, text);                   // the top-left cell of a merge
        s.merge({row, 3, row, 4});
        // The font name also carries a control character and the case's text, so the styles part
        // is tested too.
        s.setFont({row, 1, row, 1}, "宋体\x02" + text, 10);
    }
    // The formula holds a control character and an invalid byte.
    s.setFormula(row + 1, 1, "=LEN(\"\x03\xFF\")", 2);
    Sheet& named = book.addSheet("x");
    named.setName("班\x05级\xFF");  // past the workbook's own check, as a caller may
    named.setText(1, 1, "x");
    // A sheet renamed to sheet3, then a new Sheet3, which differs from it only in case.
    book.addSheet("SHEET3").setName("sheet3");
    book.addSheet("Sheet3");

    qv::test::TempDir dir;
    const std::string path = dir.file("texts.xlsx");
    writeXlsx(book, path);
    // Every part must both load in pugixml and pass the stricter character check.
    for (const std::string& part : zipparts::zipPartNames(path)) {
        const std::string xml = zipparts::zipPart(path, part);
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size())) << part;
        EXPECT_EQ(xmlCharFault(xml), "") << part;
    }
    const Workbook back = readWorkbook(path);
    ASSERT_EQ(back.sheetCount(), 4u);
    row = 0;
    for (const auto& [text, read] : cases) {
        ++row;
        EXPECT_EQ(back.sheet(0).value(row, 1), read) << row;
        EXPECT_EQ(back.sheet(0).value(row, 2), "粗" + read) << row;
        EXPECT_EQ(back.sheet(0).value(row, 3), read) << row;
    }
    EXPECT_EQ(back.sheet(1).name(), "班_级\xEF\xBF\xBD");
    EXPECT_EQ(back.sheet(1).value(1, 1), "x");
    EXPECT_EQ(back.sheet(2).name(), "sheet3");
    EXPECT_EQ(back.sheet(3).name(), "Sheet4");  // the library tells names apart ignoring case
}

TEST(XlsxWriter, AFailedSaveSaysWhatToDoWithTheLibrarysWordsAsDetail)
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
        EXPECT_EQ(std::string(e.what()).rfind("无法保存EXCEL文件。\n请确认", 0), 0u) << e.what();
        EXPECT_EQ(e.detail().rfind("详细信息：cannot rename to", 0), 0u) << e.detail();
    }
    // The folder survives the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no part file left

    // The library's report goes into the detail, not onto the terminal.
    testing::internal::CaptureStderr();
    try {
        writeXlsx(book, dir.file("no/such/folder/out.xlsx"));
        ADD_FAILURE() << "no error";
    } catch (const SheetError& e) {
        // text() carries the detail on a line of its own after the message.
        EXPECT_NE(e.text().find("\n详细信息：workbook_close(): Error creating"), std::string::npos) << e.text();
        EXPECT_EQ(e.text().find("[ERROR]"), std::string::npos) << e.text();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

// Sets an environment variable for its own lifetime. The destructor puts back the earlier value,
// or unsets the variable if it had none.
struct Env {
    Env(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~Env()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(Exports, ASecondExportOfTheSameNameGoesBesideTheFirst)
{
    qv::test::TempDir dir;
    const Env home("QUORVEX_HOME", dir.file("home"));
    ::unsetenv("QUORVEX_SHEETS_DIR");
    const std::string folder = exportFolder();
    EXPECT_EQ(folder, dir.file("home") + "/导出");
    // The created folder must have owner read, write and execute only.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    // A part a killed export left, one of a writer at work now, and files that only look alike.
    namespace fs = std::filesystem;
    // The stale files get a write time an hour old; the .e part below keeps the current time, like
    // a writer still at work.
    const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {".调课通知.xlsx.part123.xlsx", ".a.part77.xlsx", "b.part1.xlsx", ".c.partx.xlsx", ".d.part9.xls"}) {
        qv::test::writeFileBytes(folder + "/" + name, "x");
        fs::last_write_time(folder + "/" + name, earlier);
    }
    qv::test::writeFileBytes(folder + "/.e.xlsx.part555.xlsx", "now");

    Workbook first, second;
    first.addSheet().setText(1, 1, "first");
    second.addSheet().setText(1, 1, "second");
    const std::string a = writeExport(first, "调课通知.xlsx");
    // The same name again gets " (2)", then " (3)".
    const std::string b = writeExport(second, "调课通知.xlsx");
    const std::string c = writeExport(second, "调课通知.xlsx");
    EXPECT_EQ(a, folder + "/调课通知.xlsx");
    EXPECT_EQ(b, folder + "/调课通知 (2).xlsx");
    EXPECT_EQ(c, folder + "/调课通知 (3).xlsx");
    EXPECT_EQ(readWorkbook(a).sheet(0).value(1, 1), "first");
    EXPECT_EQ(readWorkbook(b).sheet(0).value(1, 1), "second");

    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the two old dot-named .NAME.partDIGITS.xlsx files are gone. b lacks the leading dot, c
    // has no digits, d ends in .xls, and e is recent.
    EXPECT_EQ(left, (std::vector<std::string>{".c.partx.xlsx", ".d.part9.xls", ".e.xlsx.part555.xlsx", "b.part1.xlsx",
                                              "调课通知 (2).xlsx", "调课通知 (3).xlsx", "调课通知.xlsx"}));

    // QUORVEX_SHEETS_DIR takes every export, under the same rule.
    const Env sheetsDir("QUORVEX_SHEETS_DIR", dir.file("sheets"));
    EXPECT_EQ(writeExport(first, "x.xlsx"), dir.file("sheets") + "/x.xlsx");
    EXPECT_EQ(writeExport(first, "x.xlsx"), dir.file("sheets") + "/x (2).xlsx");
}

TEST(Exports, AFolderOfAnotherKindIsRefused)
{
    qv::test::TempDir dir;
    const Env home("QUORVEX_HOME", dir.file("home"));
    ::unsetenv("QUORVEX_SHEETS_DIR");
    std::filesystem::create_directories(dir.file("home"));
    // A regular file where the export folder should be.
    qv::test::writeFileBytes(dir.file("home/导出"), "a file where the folder should be");
    try {
        writeExport(Workbook(), "x.xlsx");
        FAIL() << "no error";
    } catch (const SheetError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("无法保存EXCEL文件。\n导出文件夹", 0), 0u) << e.what();
    }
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
    EXPECT_EQ(exportFolder(), dir.file("sheets"));
    // A path inside the sheets folder reports Kept.
    EXPECT_EQ(showWorkbook(dir.file("sheets/课程表.xlsx")), ShowResult::Kept);
    ::unsetenv("QUORVEX_SHEETS_DIR");
    ::setenv("PATH", dir.path().c_str(), 1);
    EXPECT_FALSE(findSpreadsheetProgram());
    EXPECT_EQ(showWorkbook("x.xlsx"), ShowResult::NoProgram);
    EXPECT_FALSE(printWorkbook("x.xlsx"));
    ::setenv("PATH", savedPath.c_str(), 1);
    // A missing program reports failure; true, found again on the restored PATH, starts.
    EXPECT_FALSE(startDetached({dir.file("missing-program")}));
    EXPECT_TRUE(startDetached({"true"}));
}
