// The printed pages of workbooks: where pages break, and the PDF of the large sample school's
// class timetables read back with poppler's tools.

#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "print/print_workbook.h"
#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

using namespace qv;
using sheets::CellRange;
using sheets::Line;

const print::GuiSession& gui()
{
    static const print::GuiSession session;
    return session;
}

std::vector<print::PageSlice> pagesOf(const sheets::Workbook& book)
{
    gui();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    return print::pages(book, pdf);
}

// A table of `rows` rows of 30 points under a title row, framed, at `top`.
void table(sheets::Sheet& sh, int top, int rows)
{
    sh.setText(top, 1, "表" + std::to_string(top));
    for (int r = top; r <= top + rows; ++r) {
        sh.setRowHeight(r, 30);
        sh.setText(r, 2, "第" + std::to_string(r) + "行");
    }
    sh.setBorders({top + 1, 1, top + rows, 3}, Line::Thin);
}

struct BreakCase {
    const char* what;
    std::vector<int> tables;  // rows of each table, a blank row after each
    int mergeFrom = 0, mergeTo = 0;  // rows merged in column 3
    std::vector<int> firstRows;      // of each page
    std::vector<int> breaks = {};    // the sheet's own
};

class PageBreaks : public ::testing::TestWithParam<BreakCase> {};

// A4 portrait with the default margins holds 24 rows of 30 points.
TEST_P(PageBreaks, FallBetweenTablesAndOutsideMerges)
{
    const BreakCase& c = GetParam();
    sheets::Workbook book;
    sheets::Sheet& sh = book.addSheet("一");
    int top = 1;
    for (int rows : c.tables) {
        table(sh, top, rows);
        top += rows + 2;
    }
    if (c.mergeFrom > 0)
        sh.merge({c.mergeFrom, 3, c.mergeTo, 3});
    sh.page().rowBreaks = c.breaks;
    std::vector<int> firsts;
    for (const auto& p : pagesOf(book))
        firsts.push_back(p.firstRow);
    EXPECT_EQ(firsts, c.firstRows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Print, PageBreaks,
    ::testing::Values(BreakCase{"one short table: one page", {10}, 0, 0, {1}},
                      // Greedy filling would put the second table's first rows under the first.
                      BreakCase{"two tables that together overflow: each on its page", {15, 15}, 0, 0, {1, 18}},
                      BreakCase{"three that fit two a page", {8, 8, 8}, 0, 0, {1, 21}},
                      // Taller than a page: cut inside, but not through the merged rows 20-30.
                      BreakCase{"a table taller than a page", {50}, 20, 30, {1, 20, 44}},
                      BreakCase{"the sheet's own breaks, then as the rows fit", {8, 15, 8}, 0, 0, {1, 11, 28}, {11}}));

TEST(Print, EverySheetStartsAPageAndFittingShrinksWithoutSplitting)
{
    sheets::Workbook book;
    table(book.addSheet("短"), 1, 3);
    sheets::Sheet& fitted = book.addSheet("一页");
    table(fitted, 1, 60);
    fitted.page().fitToOnePage = true;
    sheets::Sheet& wide = book.addSheet("宽");
    for (int c = 1; c <= 40; ++c)
        wide.setText(1, c, std::to_string(c));
    const auto pages = pagesOf(book);
    ASSERT_EQ(pages.size(), size_t(6));
    EXPECT_EQ(pages[0].sheet, size_t(0));
    EXPECT_EQ(pages[1].sheet, size_t(1));
    EXPECT_EQ(pages[1].lastRow, 61);
    // 40 default columns of 48 points, ten to the 494 points of a portrait A4 page's width.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[size_t(2 + i)].sheet, size_t(2));
        EXPECT_EQ(pages[size_t(2 + i)].firstCol, 1 + 10 * i);
        EXPECT_EQ(pages[size_t(2 + i)].lastCol, 10 + 10 * i);
    }
}

TEST(Print, PdfSuffix)
{
    EXPECT_EQ(print::withPdfSuffix("/a/课程表"), "/a/课程表.pdf");
    EXPECT_EQ(print::withPdfSuffix("/a/b.xlsx"), "/a/b.pdf");
    EXPECT_EQ(print::withPdfSuffix("/a/b.XLS"), "/a/b.pdf");
    EXPECT_EQ(print::withPdfSuffix("/a/b.PDF"), "/a/b.PDF");
    EXPECT_EQ(print::withPdfSuffix("/a/b.v2"), "/a/b.v2.pdf");
}

bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::string withoutSpaces(const std::string& s)
{
    std::string out;
    for (char ch : s)
        if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t')
            out += ch;
    return out;
}

// The large sample school scheduled, its class timetables as a PDF on A4: one page per class with
// its name and the subject of every lesson, every font embedded.
TEST(PrintCli, ClassTimetablesOfTheLargeSchoolAsPdf)
{
    if (!haveTool("pdftotext") || !haveTool("pdffonts"))
        GTEST_SKIP() << "pdftotext or pdffonts is missing (poppler-utils)";
    test::TempDir dir;
    const std::string data = dir.file("school.dat");
    engine::createDemoFile(data, engine::DemoSize::Large, 1);
    const auto scheduled = test::runCli("schedule " + test::shellQuote(data) + " --seed 1 --effort 1");
    ASSERT_EQ(scheduled.exitCode, 0) << scheduled.out;
    const std::string pdf = dir.file("课程表.pdf");
    // Without a display, and without the extension: it is added.
    const auto exported = test::runCli("export " + test::shellQuote(data) + " --kind classes --paper A4 --format pdf --out " +
                                       test::shellQuote(dir.file("课程表")));
    ASSERT_EQ(exported.exitCode, 0) << exported.out;
    EXPECT_NE(exported.out.find(pdf), std::string::npos) << exported.out;

    engine::TimetableModel m;
    {
        store::DataFile file;
        ASSERT_TRUE(file.open(data).ok());
        engine::loadBaseData(file.db(), m);
        engine::LoadKechenMin(file.db(), m);
        file.close();
    }
    std::vector<std::string> pages;
    {
        const std::string text = run("pdftotext -raw -enc UTF-8 " + test::shellQuote(pdf) + " -");
        size_t from = 0;
        for (size_t at = text.find('\f'); at != std::string::npos; from = at + 1, at = text.find('\f', from))
            pages.push_back(withoutSpaces(text.substr(from, at - from)));
    }
    int classes = 0;
    for (int c = 1; c <= m.MaxBanID; ++c)
        classes += m.BanName[static_cast<size_t>(c)].empty() ? 0 : 1;
    ASSERT_EQ(static_cast<int>(pages.size()), classes);
    for (int c = 1; c <= m.MaxBanID; ++c) {
        const std::string& name = m.BanName[static_cast<size_t>(c)];
        if (name.empty())
            continue;
        std::vector<size_t> on;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].find(withoutSpaces(name)) != std::string::npos)
                on.push_back(i);
        ASSERT_EQ(on.size(), size_t(1)) << name << " is on " << on.size() << " pages";
        const std::string& page = pages[on[0]];
        int lessons = 0;
        for (int s = 1; s <= m.slotCount(); ++s)
            for (int32_t lesson : {m.grids().Renke_B(c, s), m.grids().Renke_B2(c, s)}) {
                if (lesson < 0)
                    continue;
                ++lessons;
                const std::string& subject = m.KemuName[static_cast<size_t>(m.RenkeKe[static_cast<size_t>(lesson)])];
                EXPECT_NE(page.find(withoutSpaces(subject)), std::string::npos) << name << " slot " << s << ": " << subject;
            }
        EXPECT_GT(lessons, 30) << name;
    }

    // Below the two header lines, one line per font: each embedded.
    const std::string fonts = run("pdffonts " + test::shellQuote(pdf));
    std::vector<std::string> lines;
    for (size_t from = 0, at; (at = fonts.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(fonts.substr(from, at - from));
    ASSERT_GT(lines.size(), size_t(2)) << fonts;
    const size_t emb = lines[0].find("emb");
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(emb, 3), "yes") << lines[i];
}

TEST(PrintCli, RefusesAnUnknownFormat)
{
    test::TempDir dir;
    const auto r = test::runCli("export " + test::shellQuote(dir.file("x.dat")) + " --kind classes --format docx --out " +
                                test::shellQuote(dir.file("x")));
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("--format is xlsx or pdf"), std::string::npos) << r.out;
}

}  // namespace
