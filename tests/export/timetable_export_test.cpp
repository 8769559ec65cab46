/*
 * Checks the spreadsheet export of per-class, per-teacher and per-room timetables and of the
 * whole-school sheets. A fixture model of three classes is set up, lessons are placed on it, and
 * workbooks are built from options; most are written as xlsx and read back before cell values,
 * merges and page setup are checked. Further tests cover text fitting on a scheduled demo school,
 * the condensing of room cells, stored print settings, a reverse reading of the filled template
 * and the export command.
 */
#include "export/timetable_export.h"
#include "school_fixture.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "sheets/text_fit.h"
#include "sheets/workbook_reader.h"
#include "store/datafile.h"
#include "sheets/xlsx_writer.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "view_school.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace qv::exporting {
namespace {

using engine::LessonPart;
using sheets::CellRange;
using test::slot;

bool hasMerge(const sheets::Sheet& s, CellRange r)
{
    const auto& m = s.merges();
    // The range must match a merge exactly; a merge that only contains it does not count.
    return std::find(m.begin(), m.end(), r) != m.end();
}

// The workbook as a user's spreadsheet program would see it: written, then read back.
sheets::Workbook roundTrip(const sheets::Workbook& book)
{
    // The workbook is loaded fully from the file, so it stays usable after the temporary folder is
    // removed at return.
    test::TempDir dir;
    const std::string path = dir.file("book.xlsx");
    sheets::writeXlsx(book, path);
    return sheets::readWorkbook(path);
}

class TimetableExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0: 语文 张三 class 1; 1: 数学 李四 class 1; 2: 美术 王五 class 1;
        // 3, 4: 美术 王五 merged group 7 for classes 2 and 3.
        test::makeViewSchool(m, {{1, 1, 1, 20}, {1, 2, 2, 5}, {1, 3, 3, 5}, {2, 3, 3, 10, 7}, {3, 3, 3, 10, 7}});
        o.subtitle = "2025至2026学年度第二学期";
        o.subjectFont = o.otherFont = o.titleFont = "宋体";
    }
    // The grids are read from the model each time, so placements made in a test show up in later
    // exports.
    const engine::LessonGrids& g() const { return m.grids(); }
    // Targets every class of the fixture: three here, named 一年1班 to 一年3班.
    std::vector<TableTarget> classes() const { return allTargets(m, TimetableKind::Class); }
    engine::TimetableModel m;
    // Starts with no public times, so no break rows or columns appear unless a test fills it.
    PublicTimes pt;
    TableOptions o;
};

TEST_F(TimetableExport, PapersSetSheetsOrientationAndWhereTheSecondTableStands)
{
    // Three classes give three sheets with one table each, or two sheets when a paper pairs two
    // tables per sheet.
    struct Case {
        const char* paper;
        GridShape shape;
        sheets::Paper size;
        sheets::Orientation orientation;
        size_t sheets;
        int zoom;
    } cases[] = {
        {"A4", GridShape::DayRows, sheets::Paper::A4, sheets::Orientation::Landscape, 3, 100},
        {"A4L", GridShape::DayRows, sheets::Paper::A4, sheets::Orientation::Portrait, 2, 70},
        {"A4L", GridShape::PeriodRows, sheets::Paper::A4, sheets::Orientation::Portrait, 2, 50},
        {"A5", GridShape::PeriodRows, sheets::Paper::A5, sheets::Orientation::Landscape, 3, 100},
        {"A42", GridShape::DayRows, sheets::Paper::A4, sheets::Orientation::Portrait, 3, 100},
        {"A4L2", GridShape::DayRows, sheets::Paper::A4, sheets::Orientation::Landscape, 2, 70},
        {"A4L2", GridShape::PeriodRows, sheets::Paper::A4, sheets::Orientation::Landscape, 2, 70},
        {"A52", GridShape::PeriodRows, sheets::Paper::A5, sheets::Orientation::Portrait, 3, 100},
    };
    m.placeWhole(0, slot(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + (c.shape == GridShape::DayRows ? " 每日一行" : " 每节一行"));
        o.paper = c.paper;
        o.shape = c.shape;
        const sheets::Workbook book = *timetableWorkbook(m, g(), pt, o, classes());
        ASSERT_EQ(book.sheetCount(), c.sheets);
        for (size_t i = 0; i < book.sheetCount(); ++i) {
            const sheets::PageSetup& p = book.sheet(i).page();
            EXPECT_EQ(p.paper, c.size);
            EXPECT_EQ(p.orientation, c.orientation);
            EXPECT_TRUE(p.fitToOnePage);
            EXPECT_EQ(p.zoom, c.zoom);
        }
        const sheets::Workbook back = roundTrip(book);
        const sheets::Sheet& first = back.sheet(0);
        EXPECT_EQ(first.value(1, 1), "课　　程　　表\n2025至2026学年度第二学期");
        EXPECT_TRUE(hasMerge(first, {1, 1, 1, 5}));
        EXPECT_EQ(first.value(2, 5), "一年1班");
        // Both fixture shapes are five columns wide and end with the note on row 8.
        const bool dayRows = c.shape == GridShape::DayRows;
        EXPECT_EQ(dayRows ? first.value(6, 2) : first.value(4, 4), "语文\n(张三)");
        if (c.sheets == 2) {
            // A portrait paired sheet puts the second table below, starting at row 10. A landscape
            // one puts it to the right, starting at column 7.
            const bool under = c.orientation == sheets::Orientation::Portrait;
            const int r = under ? 9 : 0, col = under ? 0 : 6;
            EXPECT_EQ(first.name(), "一年1班;一年2班");
            EXPECT_EQ(first.value(r + 2, col + 5), "一年2班");
            EXPECT_TRUE(hasMerge(first, {r + 1, col + 1, r + 1, col + 5}));
            // The third class opens the second sheet; its lower or right table stays empty.
            const sheets::Sheet& second = back.sheet(1);
            EXPECT_EQ(second.name(), "一年3班");
            // On the last sheet the unpaired table's place stays blank, but the sheet still gets
            // the title.
            EXPECT_EQ(second.value(r + 2, col + 5), "");
            EXPECT_EQ(second.value(r + 1, col + 1), first.value(1, 1));
        } else {
            EXPECT_EQ(back.sheet(2).name(), "一年3班");
        }
    }
}

TEST_F(TimetableExport, PairingRestartsWithEachList)
{
    o.paper = "A4L";
    std::vector<TableTarget> targets = classes();
    // On A4L classes 1 and 2 share a sheet and class 3 stands alone. The teacher then opens a new
    // sheet instead of filling class 3's empty place.
    targets.push_back({TimetableKind::Teacher, 2});
    const sheets::Workbook book = *timetableWorkbook(m, g(), pt, o, targets);
    ASSERT_EQ(book.sheetCount(), 3u);
    EXPECT_EQ(book.sheet(1).name(), "一年3班");
    EXPECT_EQ(book.sheet(2).name(), "李四");
}

TEST_F(TimetableExport, PublicTimesAndBlocksInDayRows)
{
    // Five periods, four in the morning; breaks after period 2 and after period 4 (noon).
    m.mor = 4;
    m.aft = 1;
    m.JieAtWhere();
    m.allocateGrids();
    m.GudinKe.assign(m.MaxBanID + 1, m.slotCols(), 0);
    // Public times are indexed by the position after a period, 0 to 5 for five periods. Index 2 is
    // after period 2, and index 4 is the noon break after period 4.
    pt.assign(6, std::nullopt);
    pt[2] = PublicTime{"课间操", "9:40～10:00"};
    pt[4] = PublicTime{"午休", "12:00～14:00"};
    for (bool times : {false, true}) {
        SCOPED_TRACE(times ? "times" : "no times");
        o.shape = GridShape::DayRows;
        o.showTimes = times;
        const sheets::Sheet s = roundTrip(*timetableWorkbook(m, g(), pt, o, {{TimetableKind::Class, 1}})).sheet(0);
        EXPECT_TRUE(hasMerge(s, {1, 1, 1, 8}));  // 1 + 5 periods + 2 breaks
        // The morning label spans columns 2 to 6: periods 1 and 2, the break, then periods 3 and
        // 4. So period 3 is in column 5.
        EXPECT_EQ(s.value(3, 2), "上　　午");
        EXPECT_TRUE(hasMerge(s, {3, 2, 3, 6}));
        EXPECT_EQ(s.value(3, 7), "下　　午");  // the noon break opens the afternoon
        EXPECT_TRUE(hasMerge(s, {3, 7, 3, 8}));
        EXPECT_EQ(s.value(4, 5), "第3节");
        for (int c = 1; c <= 8; ++c)
            EXPECT_NE(s.value(3, c), "晚　　习");
        // With times, row 4 shows the break's time and its name is merged over rows 6 and 7.
        // Without times, the name fills rows 4 to 7, and the period heads merge rows 4 and 5 where
        // the time row would be.
        if (times) {
            EXPECT_EQ(s.value(4, 4), "9:40～10:00");
            EXPECT_EQ(s.value(6, 4), "课间操");
            EXPECT_TRUE(hasMerge(s, {6, 4, 7, 4}));
        } else {
            EXPECT_EQ(s.value(4, 4), "课间操");
            EXPECT_TRUE(hasMerge(s, {4, 4, 7, 4}));
            EXPECT_TRUE(hasMerge(s, {4, 5, 5, 5}));
        }
    }
    // Period rows: breaks are rows; the afternoon label starts at the noon row.
    o.shape = GridShape::PeriodRows;
    o.showTimes = false;
    const sheets::Sheet s = roundTrip(*timetableWorkbook(m, g(), pt, o, {{TimetableKind::Class, 1}})).sheet(0);
    // Rows run: period 1 at 4, period 2 at 5, break at 6, periods 3 and 4 at 7 and 8, noon at 9
    // and period 5 at 10. So the afternoon label covers rows 9 and 10.
    EXPECT_EQ(s.value(4, 2), "1");
    EXPECT_EQ(s.value(6, 2), "课间操");
    EXPECT_TRUE(hasMerge(s, {6, 2, 6, 5}));
    EXPECT_EQ(s.value(9, 1), "下\n\n午");
    EXPECT_TRUE(hasMerge(s, {9, 1, 10, 1}));
}

TEST_F(TimetableExport, CellTexts)
{
    m.placeWhole(0, slot(1, 1));
    m.PaiHalf(1, slot(1, 2), LessonPart::HalfFirst);
    m.PaiHalf(2, slot(1, 2), LessonPart::HalfSecond);
    m.placeWhole(3, slot(2, 1));
    // Lesson 4 joins lesson 3's group at Tuesday period 1, so classes 2 and 3 share that 美术
    // lesson.
    m.joinGroup(4, slot(2, 1), 0);
    // Entry 0 is the "no activity" value of the fixed-activity grid, so names start at index 1.
    m.GudinNames = {"", "升旗", "无课"};
    m.GudinKe(1, slot(2, 3)) = 1;
    m.GudinKe(1, slot(2, 4)) = 2;
    const TableTarget c1{TimetableKind::Class, 1}, c2{TimetableKind::Class, 2}, t3{TimetableKind::Teacher, 3};
    struct Case {
        bool subject, other;
        TableTarget t;
        int slot;
        const char* text;
    } cases[] = {
        {true, true, c1, slot(1, 1), "语文\n(张三)"},
        {true, false, c1, slot(1, 1), "语文"},
        {false, true, c1, slot(1, 1), "张三"},
        {false, false, c1, slot(1, 1), ""},
        {true, true, c1, slot(1, 2), "数学(李四)\n美术(王五)"},
        {false, true, c1, slot(1, 2), "李四\n王五"},
        {true, true, c2, slot(2, 1), "美术\n(王五)(合)"},
        {true, true, t3, slot(2, 1), "美术\n一2;一3"},
        {false, true, t3, slot(2, 1), "一2;一3"},
        {true, false, t3, slot(2, 1), "美术(合)"},
        {true, true, t3, slot(1, 2), "\n美术(一年1班)"},
        {true, true, c1, slot(2, 3), "升旗"},
        {true, true, c1, slot(2, 4), ""},  // "无课" stays empty
    };
    for (const Case& c : cases) {
        o.showSubject = c.subject;
        o.showOther = c.other;
        EXPECT_EQ(tableCell(m, g(), o, c.t, c.slot).text, c.text) << c.text;
    }
    // Both parts in differing fonts: the subject's characters take the subject font.
    o.showSubject = o.showOther = true;
    o.otherFont = "黑体";
    o.otherSize = 9;
    const ExportCell cell = tableCell(m, g(), o, c1, slot(1, 1));
    ASSERT_EQ(cell.runs.size(), 2u);
    EXPECT_EQ(cell.runs[0], (sheets::FontRun{1, 2, "宋体", 16, false}));
    EXPECT_EQ(cell.runs[1], (sheets::FontRun{3, 5, "黑体", 9, false}));
    // Cells holding two halves get no font runs and are written in a single font.
    EXPECT_TRUE(tableCell(m, g(), o, c1, slot(1, 2)).runs.empty());  // halves are written plain
    // Teacher counts: a whole lesson 1, each half 0.5.
    EXPECT_EQ(teacherLessonCount(m, g(), 3), "1.5");
    o.teacherCounts = true;
    EXPECT_EQ(tableName(m, g(), o, t3), "王五(1.5节)");
}

// Every lesson cell of every table, on every paper and in both shapes, holds its text as the
// fonts a reader's machine has draw it: set smaller where needed, down to the smallest size.
TEST(TimetableExportFit, EveryLessonCellFitsItsBoxOrIsAtTheSmallestSize)
{
    test::TempDir dir;
    const std::string path = dir.file("school.tqx");
    engine::createDemoFile(path, engine::DemoSize::Medium, 3);
    store::DataFile file;
    // The demo school is created and scheduled, then reloaded from the file, so stored names and
    // public times match a real use.
    ASSERT_TRUE(file.open(path).ok());
    engine::scheduleWithStoredOptions(file.db(), 3);
    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    engine::LoadKeChenData(file.db(), m);
    sheets::TextMeasure measure;
    int lessonCells = 0, smaller = 0;
    for (GridShape shape : {GridShape::DayRows, GridShape::PeriodRows})
        for (const Paper& paper : papers()) {
            TableOptions o;
            o.shape = shape;
            o.paper = paper.code;
            o.subjectFont = "楷体";
            o.otherFont = o.titleFont = "宋体";
            o.showTimes = true;
            TimetableBook book(m, m.grids(), loadPublicTimes(file.db(), m.periodsPerDay()), o);
            for (TimetableKind kind : {TimetableKind::Class, TimetableKind::Teacher, TimetableKind::Room})
                for (const TableTarget& t : allTargets(m, kind))
                    book.add(t);
            const sheets::Workbook wb = book.finish();
            for (size_t i = 0; i < wb.sheetCount(); ++i) {
                const sheets::Sheet& sh = wb.sheet(i);
                for (int r = 1; r <= sh.lastRow(); ++r)
                    for (int c = 1; c <= sh.lastColumn(); ++c) {
                        const sheets::Cell* cell = sh.find(r, c);
                        // Lesson cells: wrapped, on their own, in the area's font.
                        if (!cell || cell->text.empty() || !cell->format.wrap || cell->format.fontSize < 8 ||
                            std::any_of(sh.merges().begin(), sh.merges().end(),
                                        [&](const CellRange& g) { return g.contains(r, c); }))
                            continue;
                        ++lessonCells;
                        const sheets::CellText text{cell->text, cell->format.fontName, cell->format.fontSize, cell->runs};
                        const double w = sheets::columnPoints(sh.columnWidth(c)), h = sheets::rowPoints(sh.rowHeight(r));
                        // A cell at the smallest fit size, in its format and in all its runs, may
                        // still overflow; the test accepts that as the floor.
                        bool floor = cell->format.fontSize <= sheets::kSmallestFitSize;
                        for (const sheets::FontRun& run : cell->runs)
                            floor = floor && run.size <= sheets::kSmallestFitSize;
                        smaller += cell->format.fontSize < 16 ? 1 : 0;  // the area's size: 16 points
                        EXPECT_TRUE(sheets::fits(measure, text, w, h) || floor)
                            << paper.code << " sheet " << sh.name() << " row " << r << " col " << c << ": " << cell->text;
                    }
            }
        }
    EXPECT_GT(lessonCells, 1000);
    EXPECT_GT(smaller, 0);  // the long subject names of the sample were set smaller somewhere
}

TEST(TimetableExportFit, ARoomOfThreeOrMoreClassesNamesEachSubjectOnce)
{
    // Three or more classes sharing a subject collapse into the subject on one line and the
    // classes, without their trailing 班, joined by 、 below. Two lines are left as they are.
    // Subjects keep their first-appearance order.
    struct Case {
        const char* in;
        bool both;
        const char* out;
    } cases[] = {
        {"信息技术 高一(1)班\n信息技术 高一(2)班", true, "信息技术 高一(1)班\n信息技术 高一(2)班"},
        {"信息技术 高一(1)班\n信息技术 高一(2)班\n信息技术 高二(3)班", true, "信息技术\n高一(1)、高一(2)、高二(3)"},
        {"信息技术 高一(1)班\n通用技术 高一(2)班\n通用技术 高二(3)班", true, "信息技术\n高一(1)\n通用技术\n高一(2)、高二(3)"},
        {"高一(1)班\n高一(2)班\n高二(3)班", false, "高一(1)、高一(2)、高二(3)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roomCellLines(c.in, c.both), c.out) << c.in;
}

TEST(PrintSettingsTest, StoredInOneRowAndLongTextsKeepTheirOldValue)
{
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    PrintSettings s = loadPrintSettings(f.db());
    // A fresh school has no settings row until the first save.
    EXPECT_FALSE(s.hasRow);
    s.fontName1 = "仿宋";
    s.fontSize1 = 14;
    s.paper = "A4L2";
    s.timeHead = "第一学期";
    s.bottomText = "备注";
    s.paperAll = "A4";
    savePrintSettings(f.db(), s);
    // A 256-character title is not stored, and the earlier value comes back. The other fields of
    // the same save still update, as bottomText shows.
    s.timeHead = std::string(256, 'x');
    s.bottomText = "新备注";
    savePrintSettings(f.db(), s);
    EXPECT_EQ(f.db().queryInt("select count(*) from PrintSetting"), 1);
    const PrintSettings back = loadPrintSettings(f.db());
    EXPECT_TRUE(back.hasRow);
    EXPECT_EQ(back.fontName1, "仿宋");
    EXPECT_EQ(back.fontSize1, 14);
    EXPECT_EQ(back.paper, "A4L2");
    EXPECT_EQ(back.timeHead, "第一学期");
    EXPECT_EQ(back.bottomText, "新备注");
    EXPECT_EQ(back.paperAll, "A4");
    // A stored code that is none of the six gives the first paper.
    EXPECT_STREQ(paperOf("B5").code, "A4");
    using namespace std::chrono;
    // A date in May belongs to the second term of the school year that began the previous autumn.
    // A date in September opens the first term of a new year.
    EXPECT_EQ(schoolYearText(2026y / May / 1), "2025至2026学年度第二学期");
    EXPECT_EQ(schoolYearText(2026y / September / 1), "2026至2027学年度第一学期");
}

class WholeExport : public TimetableExport {
protected:
    WholeOptions whole(bool teachers = false)
    {
        WholeOptions w;
        w.teachers = teachers;
        w.subjectFont = w.otherFont = w.titleFont = "宋体";
        // The whole-school tests export classes 1, 2 and 3.
        w.objects = {1, 2, 3};
        return w;
    }
};

TEST_F(WholeExport, ShapeOneHeadersAndTheTemplateKeepsFullNames)
{
    m.placeWhole(0, slot(1, 1));
    const sheets::Sheet s = roundTrip(wholeSchoolBook(m, g(), pt, whole())).sheet(0);
    EXPECT_EQ(s.value(1, 1), "总课程表");
    // Each day heading spans its four period columns, and the half-day row splits them two and
    // two.
    EXPECT_EQ(s.value(3, 2), "星期一");
    EXPECT_TRUE(hasMerge(s, {3, 2, 3, 5}));
    EXPECT_EQ(s.value(3, 6), "星期二");
    EXPECT_EQ(s.value(4, 2), "上午");
    EXPECT_EQ(s.value(4, 4), "下午");
    EXPECT_EQ(s.value(5, 4), "3");
    EXPECT_EQ(s.value(6, 1), "一年1班");
    EXPECT_EQ(s.value(6, 2), "语文\n张三");
    WholeOptions t = whole();
    t.templateMode = true;
    t.withLessons = false;
    const sheets::Sheet e = roundTrip(wholeSchoolBook(m, g(), pt, t)).sheet(0);
    // Template mode writes its own title and note, uses full period names and leaves the lesson
    // cells empty.
    EXPECT_EQ(e.value(1, 1), kTemplateTitle);
    EXPECT_EQ(e.value(2, 1), kTemplateNote);
    EXPECT_EQ(e.value(5, 4), "第3节");
    EXPECT_EQ(e.value(6, 2), "");
}

TEST_F(WholeExport, CellsFollowNamesFilterAndFixedActivities)
{
    m.placeWhole(0, slot(1, 1));
    m.PaiHalf(1, slot(1, 2), LessonPart::HalfFirst);
    m.PaiHalf(2, slot(1, 2), LessonPart::HalfSecond);
    m.GudinNames = {"", "班会", "无课"};
    m.GudinKe(1, slot(2, 3)) = 1;
    m.GudinKe(1, slot(2, 4)) = 2;
    WholeOptions w = whole();
    EXPECT_EQ(wholeCell(m, g(), w, 1, slot(1, 1)).text, "语文\n张三");
    // Halves are written one per line, as subject and teacher separated by a space.
    EXPECT_EQ(wholeCell(m, g(), w, 1, slot(1, 2)).text, "数学 李四\n美术 王五");
    w.subjectFull = w.otherFull = false;
    EXPECT_EQ(wholeCell(m, g(), w, 1, slot(1, 1)).text, "语\n张");
    // Ticks are indexed by subject id, so index 1 is 语文 and index 0 is not used.
    w.subjects = {false, false, true, true};  // 语文 not ticked
    EXPECT_EQ(wholeCell(m, g(), w, 1, slot(1, 1)).text, "");
    // Fixed activities are hidden unless fixedNames is set.
    EXPECT_EQ(wholeCell(m, g(), w, 1, slot(2, 3)).text, "");
    w.fixedNames = true;
    EXPECT_EQ(wholeCell(m, g(), w, 1, slot(2, 3)).text, "班会");
    EXPECT_EQ(wholeCell(m, g(), w, 1, slot(2, 4)).text, "");  // "无课" stays empty
    // Labels of the form 第N节 shrink to N unless full names are asked for; other labels stay as
    // they are.
    EXPECT_EQ(wholePeriodLabel("第3节", false), "3");
    EXPECT_EQ(wholePeriodLabel("早读", false), "早读");
    EXPECT_EQ(wholePeriodLabel("第3节", true), "第3节");
}

TEST_F(WholeExport, TeacherTotalsAndTheOtherShapes)
{
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(1, slot(1, 2));
    WholeOptions w = whole(true);
    const sheets::Sheet s = roundTrip(wholeSchoolBook(m, g(), pt, w)).sheet(0);
    EXPECT_EQ(s.value(1, 1), "总任课表");
    // Columns 2 to 9 hold the eight slots, and column 10 the teacher's total.
    EXPECT_EQ(s.value(3, 10), "节数\n合计");
    EXPECT_EQ(s.value(6, 10), "1");   // 张三
    // The three teachers take rows 6 to 8, and row 9 counts busy teachers in each slot.
    EXPECT_EQ(s.value(9, 2), "1");    // slot 1: one teacher busy
    EXPECT_EQ(s.value(9, 10), "2");   // grand total
    w.subjects = {false, false, true, true};
    // The total follows the subject ticks. 张三 teaches only 语文, which is unticked, so the total is
    // 0.
    EXPECT_EQ(teacherTotal(m, g(), w, 1), 0);

    // Shape 2: objects across; a hundred of them on A4 get the narrowest columns.
    WholeOptions two = whole();
    two.shape = WholeShape::ObjectColumns;
    two.paper = "A4";
    two.objects.assign(100, 1);
    const sheets::Workbook b2 = wholeSchoolBook(m, g(), pt, two);
    // Three label columns come first, so the hundred objects occupy columns 4 to 103.
    EXPECT_EQ(b2.sheet(0).columnWidth(4), 2);
    EXPECT_EQ(b2.sheet(0).columnWidth(103), 2);
    EXPECT_EQ(b2.sheet(0).page().paper, sheets::Paper::A4);
    const sheets::Sheet s2 = roundTrip(b2).sheet(0);
    EXPECT_EQ(s2.value(3, 4), "一年1班");
    EXPECT_EQ(s2.value(4, 1), "星期一");
    EXPECT_EQ(s2.value(4, 4), "语文\n张三");

    // Shape 3: four blocks a band; the fifth object opens the second band.
    WholeOptions three = whole();
    three.shape = WholeShape::Blocks;
    three.objects = {2, 3, 2, 3, 1};
    const sheets::Sheet s3 = roundTrip(wholeSchoolBook(m, g(), pt, three)).sheet(0);
    // Each block is four columns wide, so the second object, class 3, is at column 5.
    EXPECT_EQ(s3.value(1, 5), "一年3班");  // place 1 starts at column D + 3
    // A band is periodsPerDay + 3 rows, 7 here, so the second band starts at row 8.
    EXPECT_EQ(s3.value(8, 1), "一年1班");  // band 1 starts at row P + 4
    EXPECT_EQ(s3.value(9, 2), "星期一");
    EXPECT_EQ(s3.value(10, 1), "第1节");
    EXPECT_EQ(s3.value(10, 2), "语文\n张三");

    // Many bands: each page starts at the first row of a band, never inside a block.
    three.objects.assign(60, 1);
    const sheets::Workbook many = wholeSchoolBook(m, g(), pt, three);
    // The same band height as above: three head rows plus one row per period.
    const int bandRows = m.periodsPerDay() + 3;
    const std::vector<int>& breaks = many.sheet(0).page().rowBreaks;
    ASSERT_FALSE(breaks.empty());
    for (size_t i = 0; i < breaks.size(); ++i) {
        EXPECT_EQ((breaks[i] - 1) % bandRows, 0) << breaks[i];
        EXPECT_EQ(breaks[i] - 1, static_cast<int>(i + 1) * (breaks[0] - 1));  // the same number of bands a page
    }
    EXPECT_LT(breaks.back(), 15 * bandRows);  // 15 bands of four
}

// The reverse import's reading of a sheet, as far as a round trip needs it.
struct ImportedLesson {
    // A cell holds either one subject and its teacher, or two halves. Only in the second case are
    // subject2 and teacher2 filled.
    std::string subject, teacher, subject2, teacher2;
    bool operator==(const ImportedLesson&) const = default;
};

// Finds the day heading row among rows 1 to 4, then maps each lesson column to its slot. For each
// day it scans right from column 2 for the day name, then for each period's stored name two rows
// lower, stopping at column 200. Rows are read from the first one under the heads until column 1
// is empty. Cells without a line break are skipped as empty.
std::map<std::pair<std::string, int>, ImportedLesson> readTemplate(const sheets::Sheet& s,
                                                                  const engine::TimetableModel& m)
{
    int h = 0;
    for (int r = 1; r <= 4 && !h; ++r)
        if (s.value(r, 2).rfind("星期", 0) == 0)
            h = r;
    EXPECT_NE(h, 0);
    std::map<int, int> colSlot;
    for (int d = 1; d <= m.theDay; ++d) {
        int c = 2;
        while (c < 200 && s.value(h, c) != views::dayName(m, d))
            ++c;
        for (int k = 1; k <= m.periodsPerDay(); ++k) {
            // The scan goes on from the day's column, so each period takes the first matching name
            // to the right of the previous one.
            while (c < 200 && s.value(h + 2, c) != m.JieName[static_cast<size_t>(k)])
                ++c;
            colSlot[c] = m.slotOfOrdinal(d, k);
        }
    }
    std::map<std::pair<std::string, int>, ImportedLesson> out;
    for (int r = h + 3; !s.value(r, 1).empty(); ++r)
        for (auto [c, slot] : colSlot) {
            const std::string t = s.value(r, c);
            const size_t br = t.find('\n');
            if (br == std::string::npos)
                continue;
            const size_t blank = t.find(' ');
            ImportedLesson l;
            // A space before the line break marks the two-halves form. For example "数学 李四\n美术 王五"
            // gives both pairs, while "语文\n张三" takes the single form.
            if (blank != std::string::npos && blank + 1 < br) {
                l.subject = t.substr(0, blank);
                l.teacher = t.substr(blank + 1, br - blank - 1);
                const std::string rest = t.substr(br + 1);
                const size_t b2 = rest.find(' ');
                l.subject2 = rest.substr(0, b2);
                l.teacher2 = b2 == std::string::npos ? "" : rest.substr(b2 + 1);
            } else {
                l.subject = t.substr(0, br);
                l.teacher = t.substr(br + 1);
            }
            out[{s.value(r, 1), slot}] = l;
        }
    return out;
}

TEST_F(WholeExport, TheFilledTemplateReadsBackAsTheTimetable)
{
    // Renaming period 2 makes the reader match periods by their stored names rather than by
    // position.
    m.JieName[2] = "早读";
    m.placeWhole(0, slot(1, 1));
    m.PaiHalf(1, slot(1, 2), LessonPart::HalfFirst);
    m.PaiHalf(2, slot(1, 2), LessonPart::HalfSecond);
    m.placeWhole(3, slot(2, 4));
    m.joinGroup(4, slot(2, 4), 0);
    WholeOptions t = whole();
    t.templateMode = true;
    t.subjectFull = false;  // the template writes full names whatever the window says
    const auto read = readTemplate(roundTrip(wholeSchoolBook(m, g(), pt, t)).sheet(0), m);
    const std::map<std::pair<std::string, int>, ImportedLesson> want{
        {{"一年1班", slot(1, 1)}, {"语文", "张三", "", ""}},
        {{"一年1班", slot(1, 2)}, {"数学", "李四", "美术", "王五"}},
        {{"一年2班", slot(2, 4)}, {"美术", "王五", "", ""}},
        {{"一年3班", slot(2, 4)}, {"美术", "王五", "", ""}},
    };
    EXPECT_EQ(read, want);
}

}  // namespace
}  // namespace qv::exporting

namespace qv::exporting {
namespace {

// The command writes what the windows write, from the stored timetable and print settings.
TEST(TimetableExportCli, KindsIdsPapersAndRefusals)
{
    test::TempDir dir;
    const std::string data = dir.file("s.dat");
    {
        // The fixture school is built in its own scope and copied out, so the command reads a
        // closed file.
        test::SchoolFile f({1, 2, 3, 4, 5}, 2, 2, 0);
        f.addGrade(1, "初一");
        f.addClass(1, 1, "1班");
        f.addClass(2, 1, "2班");
        f.addClass(3, 1, "3班");
        f.addSubject(1, "语文");
        f.addTeacher(1, "张三");
        f.addAssignment(1, 1, 1, 10);
        f.addLesson(1, 1, 1, 1, 1);
        std::filesystem::copy_file(f.path(), data);
    }
    auto run = [&](const std::string& args, const std::string& out) {
        return test::runCli("export " + test::shellQuote(data) + " " + args + " --out " + test::shellQuote(out));
    };
    const std::string tables = dir.file("tables.xlsx");
    // With A4L and three class ids, classes 1 and 2 share the first sheet and class 3 takes the
    // second.
    auto r = run("--kind classes --ids 1,2,3 --paper A4L --shape day", tables);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    sheets::Workbook book = sheets::readWorkbook(tables);
    ASSERT_EQ(book.sheetCount(), 2u);
    EXPECT_EQ(book.sheet(0).name(), "1班;2班");
    EXPECT_EQ(book.sheet(0).value(6, 2), "语文\n(张三)");

    const std::string blank = dir.file("blank.xlsx");
    ASSERT_EQ(run("--kind template --empty", blank).exitCode, 0);
    book = sheets::readWorkbook(blank);
    EXPECT_EQ(book.sheet(0).value(1, 1), kTemplateTitle);
    EXPECT_EQ(book.sheet(0).value(6, 2), "");
    // The template lists classes from row 6, so class 3 is at row 8.
    EXPECT_EQ(book.sheet(0).value(8, 1), "3班");

    const std::string whole = dir.file("whole.xlsx");
    ASSERT_EQ(run("--kind whole --mode teacher --paper A4", whole).exitCode, 0);
    EXPECT_EQ(sheets::readWorkbook(whole).sheet(0).value(1, 1), "总任课表");

    // Each refusal exits with 2: an unknown paper, A5 for the whole-school export, a non-numeric
    // id and an id with no class.
    EXPECT_EQ(run("--kind classes --paper B5", tables).exitCode, 2);
    EXPECT_EQ(run("--kind whole --paper A5", tables).exitCode, 2);
    EXPECT_EQ(run("--kind classes --ids 1,x", tables).exitCode, 2);
    EXPECT_EQ(run("--kind classes --ids 9", tables).exitCode, 2);
}

}  // namespace
}  // namespace qv::exporting
