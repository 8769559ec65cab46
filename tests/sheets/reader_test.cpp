#include "sheets/sheet_error.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "support/temp_dir.h"
#include "zip_parts.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv::sheets;

namespace {

const std::string kWorkbookXml =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="表1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const std::string kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";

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
    const std::string sst = R"(<sst xmlns="x"><si><t>语文</t></si><si><r><t>数</t></r><r><t>学</t></r>)"
                            R"(<rPh><t>すう</t></rPh></si></sst>)";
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
    EXPECT_EQ(s.value(1, 6), "TRUE");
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
    qv::test::writeFileBytes(dir.file("truncated.xlsx"), bytes.substr(0, bytes.size() / 2));

    ASSERT_TRUE(zipparts::makeZip(dir.file("nosheet.xlsx"),
                                 {{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRels}}));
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
    ASSERT_TRUE(zipparts::makeZip(dir.file("badxml.xlsx"), {{"xl/workbook.xml", kWorkbookXml},
                                                           {"xl/_rels/workbook.xml.rels", kRels},
                                                           {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row"}}));
    ASSERT_TRUE(zipparts::makeZip(dir.file("badref.xlsx"),
                                 {{"xl/workbook.xml", kWorkbookXml},
                                  {"xl/_rels/workbook.xml.rels", kRels},
                                  {"xl/worksheets/sheet1.xml", sheetXml(R"(<c r="XFE1" t="s"><v>0</v></c>)")}}));
    ASSERT_TRUE(zipparts::makeZip(dir.file("badshared.xlsx"),
                                 {{"xl/workbook.xml", kWorkbookXml},
                                  {"xl/_rels/workbook.xml.rels", kRels},
                                  {"xl/worksheets/sheet1.xml", sheetXml(R"(<c r="A1" t="s"><v>7</v></c>)")}}));
    qv::test::writeFileBytes(dir.file("bad.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x07'));
    qv::test::writeFileBytes(dir.file("text.xlsx"), "name,count\n");

    const std::pair<const char*, const char*> cases[] = {
        {"truncated.xlsx", "文件不完整或已损坏。"},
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
    EXPECT_EQ(readError(whole), "");
}
