// A reader run in a child process: its values come back whole, its refusals keep their words,
// and its death or hang is a refusal, never the end of the program.

#include "sheets/isolated_read.h"
#include "sheets/sheet_error.h"
#include "sheets/workbook_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

using namespace qv::sheets;

namespace {

std::string refusal(const std::function<Workbook()>& read)
{
    try {
        readIsolated(read);
    } catch (const SheetError& e) {
        return e.what();
    }
    return {};
}

TEST(IsolatedRead, bringsBackEverySheetValueAndMerge)
{
    Workbook book;
    Sheet& a = book.addSheet("课表");
    a.setText(1, 1, "语文\n王明");
    a.setText(2, 3, std::string(40000, 'x'));
    a.setNumber(3, 2, -2.5);
    a.merge({1, 1, 2, 2});
    book.addSheet("空表");
    Sheet& c = book.addSheet("名单");
    c.setText(1048576, 16384, "末格");

    const Workbook back = readIsolated([&book] { return book; });
    ASSERT_EQ(back.sheetCount(), 3u);
    EXPECT_EQ(back.sheet(0).name(), "课表");
    EXPECT_EQ(back.sheet(0).value(1, 1), "语文\n王明");
    EXPECT_EQ(back.sheet(0).value(2, 3).size(), 40000u);
    EXPECT_EQ(back.sheet(0).find(3, 2)->kind, Cell::Kind::Number);
    EXPECT_EQ(back.sheet(0).find(3, 2)->number, -2.5);
    EXPECT_EQ(back.sheet(0).merges(), (std::vector<CellRange>{{1, 1, 2, 2}}));
    EXPECT_EQ(back.sheet(1).cells().size(), 0u);
    EXPECT_EQ(back.sheet(2).value(1048576, 16384), "末格");
}

TEST(IsolatedRead, aRefusalKeepsItsMessageAndAnythingElseIsADamagedFile)
{
    try {
        readIsolated([]() -> Workbook { throw SheetError("无法读取电子表格文件：文件中没有工作表。", "detail"); });
        FAIL();
    } catch (const SheetError& e) {
        EXPECT_STREQ(e.what(), "无法读取电子表格文件：文件中没有工作表。");
        EXPECT_EQ(e.detail(), "详细信息：detail");  // labelled once, not again on the way back
    }
    const std::string damaged = "无法读取电子表格文件：文件不完整或已损坏。";
    EXPECT_EQ(refusal([]() -> Workbook { throw std::out_of_range("cell"); }), damaged);
    EXPECT_EQ(refusal([]() -> Workbook { std::abort(); }), damaged);
    EXPECT_EQ(refusal([]() -> Workbook { std::_Exit(3); }), damaged);
}

TEST(IsolatedRead, aReaderThatTakesTooLongIsStoppedAndRefused)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        readIsolated([]() -> Workbook {
            for (;;)
                ::pause();
        }, 1);
        FAIL();
    } catch (const SheetError& e) {
        EXPECT_STREQ(e.what(), "无法读取电子表格文件：文件不完整或已损坏。");
        EXPECT_EQ(e.detail(), "详细信息：读取超过1秒");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A file on which the .xls library reads past a buffer of its own (found by fuzzing): refused,
// whatever the library does in the child.
TEST(IsolatedRead, anXlsFileThatTheLibraryMisreadsIsRefused)
{
    try {
        readWorkbook(std::string(QV_SHEETS_DATA) + "/overread.xls");
        FAIL() << "read";
    } catch (const SheetError& e) {
        EXPECT_STREQ(e.what(), "无法读取电子表格文件：文件不完整或已损坏。");
    }
}

}  // namespace
