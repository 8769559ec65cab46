/*
 * Checks masterSheet and teacherSheet, which lay out a plan as workbooks. The layout is read on
 * the built sheet (row heights, column widths, alignment), and the cell text is read after a round
 * trip through an xlsx file in a temporary folder. The fixture's plan mixes a two-place room, an
 * unwatched room, a clash left by hand and a grade with no room.
 */
#include "jiankao_fixture.h"

#include "invigilation/jiankao_sheets.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::invigilation {
namespace {

using test::setExam;

// Grade 1 sits subject 2 on day 3 and subject 1 on day 4; rooms 甲 (two places) and 乙.
struct SheetPlan : ::testing::Test {
    School school = test::smallSchool(2, 2, 3);
    Plan plan;
    void SetUp() override
    {
        addRoom(plan, 1, "甲", 2);
        addRoom(plan, 1, "乙");
        setExam(plan, 1, 1, 4, "09:00", "11:00");
        setExam(plan, 1, 2, 3, "14:00", "15:30");
        setExam(plan, 2, 1, 5, "08:00", "08:45");  // grade 2 uses no room
        plan.slotsAt(1, 1, 1) = {1, 2, 0};
        plan.slotsAt(1, 1, 2) = {kNoInvigilation, 0, 0};
        plan.slotsAt(1, 2, 1) = {1, 0, 0};
        plan.slotsAt(1, 2, 2) = {1, 0, 0};  // a clash left by hand: still a duty
        recountDuties(plan, 3);
    }
    // Writes the book to out.xlsx in the fixture's folder and reads it back, so the checks see
    // what a reader of the file would see.
    sheets::Workbook readBack(const sheets::Workbook& book)
    {
        const std::string path = dir.file("out.xlsx");
        sheets::writeXlsx(book, path);
        return sheets::readWorkbook(path);
    }
    test::TempDir dir;
};

TEST_F(SheetPlan, MasterSheetListsEarlierDatesFirst)
{
    const auto book = masterSheet(plan, school);
    ASSERT_TRUE(book);
    const sheets::Sheet& written = book->sheet(0);
    EXPECT_EQ(written.rowHeight(3), 55);
    EXPECT_EQ(written.columnWidth(1), 24);
    EXPECT_EQ(written.columnWidth(3), 10);
    EXPECT_EQ(written.find(2, 1)->format.hAlign, sheets::HAlign::Center);
    const sheets::Workbook back = readBack(*book);
    const sheets::Sheet& s = back.sheet(0);
    EXPECT_EQ(s.value(1, 1), "监考安排表(注：由于监考表差异较大，打印前最好先调整或另制表模。)");
    EXPECT_EQ(s.value(2, 1), "初1");
    EXPECT_EQ(s.value(2, 2), "甲");
    EXPECT_EQ(s.value(2, 3), "乙");
    // Subject 2 on day 3 is listed before subject 1 on day 4, even though its subject number is
    // higher.
    EXPECT_EQ(s.value(3, 1), "科2\n6月3日   14:00～15:30");
    // Room 甲 has two places and only one is filled, so an empty line follows the name.
    EXPECT_EQ(s.value(3, 2), "师1\n");
    EXPECT_EQ(s.value(4, 1), "科1\n6月4日   09:00～11:00");
    EXPECT_EQ(s.value(4, 2), "师1\n师2");
    EXPECT_EQ(s.value(4, 3), "xx");
    // Grade 2 sits an exam in no room: its block is its name and exam labels only.
    EXPECT_EQ(s.value(6, 1), "初2");
    EXPECT_EQ(s.value(7, 1), "科1\n6月5日   08:00～08:45");
    EXPECT_EQ(s.lastRow(), 7);
}

TEST_F(SheetPlan, NoExamNoMasterSheet)
{
    // Once no exam is ticked, no workbook is made at all.
    for (auto& [key, e] : plan.exams)
        e.examined = false;
    EXPECT_FALSE(masterSheet(plan, school));
}

TEST_F(SheetPlan, TeacherSheetOneRowPerTeacherInScanOrder)
{
    const sheets::Workbook book = teacherSheet(plan, school);
    EXPECT_EQ(book.sheet(0).rowHeight(4), 65);
    EXPECT_EQ(book.sheet(0).columnWidth(6), 14);
    const sheets::Workbook back = readBack(book);
    const sheets::Sheet& s = back.sheet(0);
    EXPECT_EQ(s.value(2, 1), "教师");
    EXPECT_EQ(s.value(2, 2), "节数\n合计");
    EXPECT_EQ(s.value(2, 3), "监考时间\n合计(分)");
    EXPECT_EQ(s.value(3, 1), "师1");
    EXPECT_EQ(s.value(3, 2), "3");
    EXPECT_EQ(s.value(3, 3), "300") << "120 + 90 + 90 minutes";
    // The duty columns follow the order in which the plan is scanned: subject 1 room 1, then
    // subject 2 in rooms 1 and 2. The clash shows up as two identical columns.
    EXPECT_EQ(s.value(3, 4), "初1\n科1\n6月4日\n09:00～11:00");
    EXPECT_EQ(s.value(3, 5), "初1\n科2\n6月3日\n14:00～15:30");
    EXPECT_EQ(s.value(3, 6), "初1\n科2\n6月3日\n14:00～15:30");
    EXPECT_EQ(s.value(4, 1), "师2");
    EXPECT_EQ(s.value(4, 2), "1");
    EXPECT_EQ(s.value(4, 3), "120");
    EXPECT_EQ(s.value(5, 1), "") << "teacher 3 has no duty";
}

}  // namespace
}  // namespace qv::invigilation
