/*
 * Tests reading of workbook parts. Zip archives are built by hand with zipparts::makeZip from the
 * workbook, relationship and sheet parts below, then read through readWorkbook; the tests check
 * each cell value or the error message. A second group drives readSplit directly through
 * splitRead. It feeds a part in chunks of many sizes and checks two things: that the handed
 * batches plus the rest rebuild the document, and that ill-formed input throws BadXml. The last
 * test checks that values read from a file, out of order or repeated, answer like cells set by
 * hand, also after a read in a child process through readIsolated.
 */
#include "sheets/isolated_read.h"
#include "sheets/sheet_error.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "sheets/xml_stream.h"
#include "support/temp_dir.h"
#include "zip_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace qv::sheets;

namespace {

// The smallest workbook part: one sheet, 表1, bound through r:id rId1 to the relationship in kRels.
// Every archive here reuses it, so an archive without a sheet1 part gives the sheet-not-found
// case.
const std::string kWorkbookXml =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="表1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Maps rId1 to worksheets/sheet1.xml, resolved against the workbook part's folder, so the archive
// entry that is read is xl/worksheets/sheet1.xml.
const std::string kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";

// Wraps cell markup in a namespaced worksheet with a single row element numbered 1, so cells
// without an r attribute fall into row 1.
std::string sheetXml(const std::string& cells)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           "<sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>";
}

// The message of the error reading `path` gives; empty when it read.
std::string readError(const std::string& path)
{
    try {
        readWorkbook(path);
        // Reached only when the read did not throw; an exception other than SheetError is not
        // caught here and fails the test.
        return {};
    } catch (const SheetError& e) {
        return e.what();
    }
}

}  // namespace

TEST(WorkbookReader, ReadsPartsOtherProgramsWrite)
{
    qv::test::TempDir dir;
    const std::string path = dir.file("other.xlsx");
    // Item 0 is plain text; item 1 has two runs and an rPh phonetic run whose text must not be
    // read.
    const std::string sst = R"(<sst xmlns="x"><si><t>语文</t></si><si><r><t>数</t></r><r><t>学</t></r>)"
                            R"(<rPh><t>すう</t></rPh></si></sst>)";
    // A1 points at shared item 1. The unaddressed second cell follows A1 into B1, and C1, never
    // given, must read empty.
    ASSERT_TRUE(zipparts::makeZip(
        path, {{"xl/workbook.xml", kWorkbookXml},
               {"xl/_rels/workbook.xml.rels", kRels},
               {"xl/sharedStrings.xml", sst},
               {"xl/worksheets/sheet1.xml",
                sheetXml(R"(<c r="A1" t="s"><v>1</v></c><c t="s"><v>0</v></c><c r="D1" t="inlineStr"><is><t>英语</t></is></c>)"
                         R"(<c r="E1"><v>2.5</v></c><c r="F1" t="b"><v>1</v></c><c r="G1" t="str"><f>A1</f><v>数学</v></c>)")}}));
    const Workbook book = readWorkbook(path);
    const Sheet& s = book.sheet(0);
    EXPECT_EQ(s.name(), "表1");
    EXPECT_EQ(s.value(1, 1), "数学");  // runs joined, phonetic hint left out
    EXPECT_EQ(s.value(1, 2), "语文");  // no address: the next column
    EXPECT_EQ(s.value(1, 3), "");
    EXPECT_EQ(s.value(1, 4), "英语");
    EXPECT_EQ(s.value(1, 5), "2.5");
    // A t="b" cell holding 1 reads as TRUE.
    EXPECT_EQ(s.value(1, 6), "TRUE");
    // For a t="str" formula cell the cached value is read, not the formula text A1.
    EXPECT_EQ(s.value(1, 7), "数学");
}

TEST(WorkbookReader, DamagedFilesGiveAClearErrorAndNoCrash)
{
    qv::test::TempDir dir;
    Workbook good;
    good.addSheet("a").setText(1, 1, std::string(5000, 'x'));
    const std::string whole = dir.file("whole.xlsx");
    writeXlsx(good, whole);
    const std::string bytes = qv::test::readFileBytes(whole);
    // Half the bytes of a valid archive; the zip library refuses it, and its message is the detail
    // checked at the end.
    qv::test::writeFileBytes(dir.file("truncated.xlsx"), bytes.substr(0, bytes.size() / 2));

    // Workbook and relationships only: the sheet part they point to is absent.
    ASSERT_TRUE(zipparts::makeZip(dir.file("nosheet.xlsx"),
                                 {{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRels}}));
    // 40000 characters in one inline string, past the 32767 the expected message names.
    ASSERT_TRUE(zipparts::makeZip(dir.file("longcell.xlsx"),
                                 {{"xl/workbook.xml", kWorkbookXml},
                                  {"xl/_rels/workbook.xml.rels", kRels},
                                  {"xl/worksheets/sheet1.xml",
                                   sheetXml("<c r=\"B1\" t=\"inlineStr\"><is><t>" + std::string(40000, 'y') +
                                            "</t></is></c>")}}));
    // 120 MB of one letter packs into a few hundred kilobytes.
    ASSERT_TRUE(zipparts::makeZip(dir.file("bomb.xlsx"), {{"xl/workbook.xml", kWorkbookXml},
                                                         {"xl/_rels/workbook.xml.rels", kRels},
                                                         {"xl/worksheets/sheet1.xml", std::string(120u << 20, 'a')}}));
    // The sheet part ends inside an open tag.
    ASSERT_TRUE(zipparts::makeZip(dir.file("badxml.xlsx"), {{"xl/workbook.xml", kWorkbookXml},
                                                           {"xl/_rels/workbook.xml.rels", kRels},
                                                           {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row"}}));
    // XFE is one column past XFD, the last column (16384), so the address is refused.
    ASSERT_TRUE(zipparts::makeZip(dir.file("badref.xlsx"),
                                 {{"xl/workbook.xml", kWorkbookXml},
                                  {"xl/_rels/workbook.xml.rels", kRels},
                                  {"xl/worksheets/sheet1.xml", sheetXml(R"(<c r="XFE1" t="s"><v>0</v></c>)")}}));
    // Shared index 7 in an archive with no shared strings part at all.
    ASSERT_TRUE(zipparts::makeZip(dir.file("badshared.xlsx"),
                                 {{"xl/workbook.xml", kWorkbookXml},
                                  {"xl/_rels/workbook.xml.rels", kRels},
                                  {"xl/worksheets/sheet1.xml", sheetXml(R"(<c r="A1" t="s"><v>7</v></c>)")}}));
    // Eight header bytes and 600 filler bytes under an .xls name, so the .xls path reads it and
    // refuses it as damaged.
    qv::test::writeFileBytes(dir.file("bad.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x07'));
    // Plain text under an .xlsx name is not a zip and is refused as no workbook.
    qv::test::writeFileBytes(dir.file("text.xlsx"), "name,count\n");

    // Each message must contain the common prefix, checked first, and its own phrase somewhere in
    // what().
    const std::pair<const char*, const char*> cases[] = {
        {"truncated.xlsx", "文件不是有效的EXCEL文件，或已损坏。请在电子表格程序中打开它，另存为"},
        {"nosheet.xlsx", "找不到工作表“表1”。"},
        {"longcell.xlsx", "单元格B1的内容超过32767个字符。"},
        {"bomb.xlsx", "文件解压后超过100MB"},
        {"badxml.xlsx", "部分已损坏。"},
        {"badref.xlsx", "单元格位置“XFE1”无效。"},
        {"badshared.xlsx", "引用的文字不存在。"},
        {"bad.xls", "文件不完整或已损坏。"},
        {"text.xlsx", "这不是EXCEL或WPS的工作簿文件。"},
        {"missing.xlsx", "文件不存在或无法打开。"},
    };
    for (const auto& [file, message] : cases) {
        const std::string error = readError(dir.file(file));
        EXPECT_NE(error.find("无法读取电子表格文件："), std::string::npos) << file << ": " << error;
        EXPECT_NE(error.find(message), std::string::npos) << file << ": " << error;
    }
    // The untouched archive must read, so each failure above comes from its damage and not from
    // writeXlsx.
    EXPECT_EQ(readError(whole), "");
    // The zip library's words only as the detail, under its label.
    try {
        // If this read did not throw nothing is checked here; the loop above has already required
        // an error for this file.
        readWorkbook(dir.file("truncated.xlsx"));
    } catch (const SheetError& e) {
        // rfind with position 0 is a prefix test.
        EXPECT_EQ(e.detail().rfind("详细信息：zip: ", 0), 0u) << e.detail();
    }
}

// Escapes as spreadsheet programs write them, in shared strings, inline strings and formula
// results; each <t> of a rich text on its own.
TEST(WorkbookReader, DecodesEscapesOfCellTexts)
{
    // An escape is _x, four hex digits and _. A high and a low surrogate join into one four-byte
    // character, a lone surrogate becomes U+FFFD, and U+0000 is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"张_x0041_三", "张A三"},
        {"语文_x000D_", "语文\r"},
        {"a_x000D__x000A_b", "a\r\nb"},
        {"_x005F_x0041_", "_x0041_"},  // an escaped underscore: the rest is literal
        {"_x005f__x004a_", "_J"},      // hex digits of either case
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"_xD83D_x", "\xEF\xBF\xBD" "x"},  // a lone surrogate
        {"_xDE00_", "\xEF\xBF\xBD"},
        {"a_x0000_b", "ab"},
        {"_x41_ _X0041_ _x004G_ _x0041", "_x41_ _X0041_ _x004G_ _x0041"},  // no escapes
    };
    std::string sst = "<sst>", cells;
    int col = 0;
    // Stored text i goes into column i+1 three times: row 1 through shared item i, row 2 as an
    // inline string, row 3 as a str cell's value. All three must decode alike.
    for (const auto& [stored, read] : cases) {
        sst += std::string("<si><t>") + stored + "</t></si>";
        const std::string n = std::to_string(col);
        // Addresses name rows 1 to 3 although every cell sits in the one row element, so the row
        // is taken from each cell's r.
        cells += "<c r=\"" + cellAddress(1, col + 1) + "\" t=\"s\"><v>" + n + "</v></c>";
        cells += "<c r=\"" + cellAddress(2, col + 1) + "\" t=\"inlineStr\"><is><t>" + stored + "</t></is></c>";
        cells += "<c r=\"" + cellAddress(3, col + 1) + "\" t=\"str\"><v>" + stored + "</v></c>";
        ++col;
    }
    // The last shared item, index col, splits _x0041_ across two runs; only the third run holds a
    // whole escape.
    sst += "<si><r><t>_x00</t></r><r><t>41_</t></r><r><t>_x0042_</t></r></si></sst>";
    cells += R"(<c r="A4" t="s"><v>)" + std::to_string(col) + "</v></c>";
    qv::test::TempDir dir;
    const std::string path = dir.file("escapes.xlsx");
    // Built without sheetXml, so this worksheet element has no namespace, and it must still read.
    ASSERT_TRUE(zipparts::makeZip(path, {{"xl/workbook.xml", kWorkbookXml},
                                         {"xl/_rels/workbook.xml.rels", kRels},
                                         {"xl/sharedStrings.xml", sst},
                                         {"xl/worksheets/sheet1.xml",
                                          R"(<worksheet><sheetData><row r="1">)" + cells + "</row></sheetData></worksheet>"}}));
    const Workbook book = readWorkbook(path);
    const Sheet& s = book.sheet(0);
    col = 0;
    for (const auto& [stored, read] : cases) {
        ++col;
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(s.value(row, col), read) << stored << " in row " << row;
    }
    EXPECT_EQ(s.value(4, 1), "_x0041_B");  // an escape cut by a run's border is none
}

namespace {

// What a split reading of `xml` hands over, read `chunk` bytes at a time: the batches' children
// as XML, then the rest.
std::string splitRead(const std::string& xml, size_t chunk, const XmlSplit& split)
{
    size_t at = 0;
    // Hands out at most chunk bytes per call, fewer near the end, and 0 once xml is exhausted.
    const auto read = [&](char* buf, size_t size) {
        const size_t n = std::min({size, chunk, xml.size() - at});
        std::copy_n(xml.data() + at, n, buf);
        at += n;
        return n;
    };
    std::ostringstream out;
    pugi::xml_document rest;
    // Each batch is a node whose children are printed raw, followed by | to mark where the batch
    // ended. rest is what is left of the document once the batches are taken out of it.
    readSplit(read, split, [&](pugi::xml_node items) {
        for (pugi::xml_node n : items.children())
            n.print(out, "", pugi::format_raw);
        out << '|';
    }, rest);
    out << "REST:";
    rest.print(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace

// The batches and the rest together are the document, whatever the reads cut: markup split
// between reads, comments, CDATA and quoted values holding what would end a row, prefixes.
TEST(XmlSplit, BatchesAndRestAreTheWholePartWhereverTheReadsEnd)
{
    // The text of row 1, the comment, the quoted attribute, the CDATA and the processing
    // instruction each hold </x:row> or >, which a byte scanner could take as markup.
    const std::string rows = R"(<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>a&lt;/x:row&gt;</x:t></x:is></x:c></x:row>)"
                             R"(<!-- </x:row></x:sheetData> --><x:row r="2" spans="1:2" x:note='a>b"c'><x:c r="B2"><x:v>2</x:v></x:c>)"
                             R"(<x:c r="C2" t="str"><x:v><![CDATA[</x:row>]]></x:v></x:c></x:row><?pi </x:row>?><x:row r="3"/>)";
    // A DOCTYPE with an internal entity precedes the root, and every element carries the x:
    // prefix, while the split names sheetData bare.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE w [<!ENTITY e "x">]>)"
                            R"(<x:worksheet xmlns:x="urn:x"><x:dimension ref="A1:C3"/><x:sheetData>)" +
                            rows + R"(</x:sheetData><x:mergeCells><x:mergeCell ref="A1:B1"/></x:mergeCells></x:worksheet>)";
    // One read of the whole part is the reference each smaller chunk size must reproduce byte for
    // byte.
    const std::string whole = splitRead(xml, xml.size(), {"sheetData", 1});
    // The last row closes the last batch. The rest keeps an emptied sheetData and the mergeCells
    // after it.
    EXPECT_NE(whole.find(R"(<x:row r="3"/>|REST:)"), std::string::npos) << whole;
    EXPECT_NE(whole.find(R"(<x:sheetData/>)"), std::string::npos) << whole;
    EXPECT_NE(whole.find(R"(<x:mergeCell ref="A1:B1"/>)"), std::string::npos) << whole;
    EXPECT_NE(whole.find(R"(<x:v><![CDATA[</x:row>]]></x:v>)"), std::string::npos) << whole;
    for (size_t chunk : {1, 2, 3, 7, 64})
        EXPECT_EQ(splitRead(xml, chunk, {"sheetData", 1}), whole) << chunk;

    // Many rows come in several batches, each of whole rows, in order.
    std::string many = "<sst>";
    for (int i = 0; i < 60000; ++i)
        many += "<si><t>" + std::to_string(i) + "</t></si>";
    many += "</sst>";
    // With depth 0 the root sst itself is the container, so its si children are batched.
    const std::string read = splitRead(many, 4096, {"sst", 0});
    EXPECT_GT(std::count(read.begin(), read.end(), '|'), 1);
    std::string joined = read;
    std::erase(joined, '|');
    // substr drops the 5 bytes of <sst> and the 6 of </sst> (5 + 6 = 11), leaving exactly the
    // children, and the rest is an empty sst.
    EXPECT_TRUE(joined == many.substr(5, many.size() - 11) + "REST:<sst/>");  // not printed: 1 MB
}

TEST(XmlSplit, IllFormedPartsAreRefusedWhereverTheyBreak)
{
    const char* const bad[] = {
        "<w><sheetData><row><c></row></c></sheetData></w>",  // crossed inside a row
        "<w><sheetData><row></row></w>",                      // the container closed as another
        "<w><sheetData><row></row>",                          // cut short
        "<w><sheetData><row><c r=\"A1\"</row></sheetData></w>",
        "<w><sheetData></sheetData></w></w>",
        "<w><sheetData><row><!-- never ended </row></sheetData></w>",
        "<w><sheetData><row/><x><y></x></sheetData></w>",
    };
    // Each break must throw wherever the reads fall: one byte at a time, five, or the whole part
    // in a single read.
    for (const char* xml : bad)
        for (size_t chunk : {1, 5, 1000})
            EXPECT_THROW(splitRead(xml, chunk, {"sheetData", 1}), BadXml) << xml << " by " << chunk;

    // A row built to exhaust memory as a tree of nodes.
    std::string wide = "<w><sheetData><row>";
    // kMaxElementsPerChild + 1 empty cells in one row, one past the limit.
    for (size_t i = 0; i <= kMaxElementsPerChild; ++i)
        wide += "<c/>";
    EXPECT_THROW(splitRead(wide + "</row></sheetData></w>", 65536, {"sheetData", 1}), BadXml);
}

// A part in UTF-16 is read whole, as spreadsheet programs may write it.
TEST(XmlSplit, AWidePartIsReadWhole)
{
    // Two leading bytes, then each ASCII byte followed by a zero byte, form the UTF-16 version of
    // utf8.
    const std::string utf8 = "<w><sheetData><row r=\"1\"/></sheetData></w>";
    std::string utf16 = "\xFF\xFE";
    for (char c : utf8) {
        utf16 += c;
        utf16 += '\0';
    }
    // The part is one batch, and the rest is the full document in UTF-8, so the row appears in
    // both.
    EXPECT_EQ(splitRead(utf16, 3, {"sheetData", 1}), R"(<row r="1"/>|REST:<w><sheetData><row r="1"/></sheetData></w>)");
}

// Values kept compactly come back as the file gave them: out of order, twice for one cell (the
// later stays), after a shared string longer than a block of the store; a cell set afterwards
// wins; copies share them; a reading in a child process brings them back.
TEST(WorkbookReader, ReadValuesAnswerLikeCells)
{
    // The first shared string is 3u << 20 = 3,145,728 bytes; items 1 and 2 follow it.
    const std::string sst = "<sst><si><t>" + std::string(3u << 20, 'z') + "</t></si><si><t>后</t></si><si><t>前</t></si></sst>";
    qv::test::TempDir dir;
    const std::string path = dir.file("order.xlsx");
    ASSERT_TRUE(zipparts::makeZip(
        path, {{"xl/workbook.xml", kWorkbookXml},
               {"xl/_rels/workbook.xml.rels", kRels},
               {"xl/sharedStrings.xml", sst},
               {"xl/worksheets/sheet1.xml",
                R"(<worksheet><sheetData><row r="3"><c r="C3"><v>7</v></c><c r="B3" t="s"><v>2</v></c></row>)"
                R"(<row r="1"><c r="A1" t="s"><v>2</v></c><c r="A1" t="s"><v>1</v></c></row></sheetData></worksheet>)"}}));
    const Workbook book = readWorkbook(path);
    // A copy, so the setText below must leave book's own sheet unchanged.
    Sheet s = book.sheet(0);
    EXPECT_EQ(s.value(1, 1), "后");
    EXPECT_EQ(s.value(3, 2), "前");
    EXPECT_EQ(s.value(3, 3), "7");
    EXPECT_EQ(s.value(2, 1), "");
    // Both limits come from C3, the farthest cell read.
    EXPECT_EQ(s.lastRow(), 3);
    EXPECT_EQ(s.lastColumn(), 3);
    s.setText(1, 1, "改");
    EXPECT_EQ(s.value(1, 1), "改");
    EXPECT_EQ(book.sheet(0).value(1, 1), "后");

    // The lambda runs in the child; the compactly kept values must come back to the parent intact.
    const Workbook child = readIsolated([&] { return readXlsx(path); });
    EXPECT_EQ(child.sheet(0).value(1, 1), "后");
    EXPECT_EQ(child.sheet(0).value(3, 3), "7");
}
