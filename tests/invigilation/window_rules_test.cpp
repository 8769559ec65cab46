/*
 * Checks the text and tick rules behind the invigilation windows: the teacher picker, the grade
 * and duty lines, the exam columns, name search, and the progress reports of runAssignment. In the
 * fixture, teacher 1 watches subject 1 and teacher 2 watches subject 3, each in one of grade 1's
 * two rooms of two places.
 */
#include "jiankao_fixture.h"

#include <gtest/gtest.h>

namespace qv::invigilation {
namespace {

using test::setExam;
using test::smallSchool;

TEST(PickerTicks, ARoomForOneSwapsTheTickAFullerRoomRefusesOneTooMany)
{
    std::vector<int> ticked{4};
    // A room with one place swaps the old tick for the new one.
    EXPECT_EQ(tickCandidate(ticked, 5, 1), TickResult::Replaced);
    EXPECT_EQ(ticked, std::vector<int>{5});

    ticked = {4};
    EXPECT_EQ(tickCandidate(ticked, 5, 2), TickResult::Taken);
    // A room with more places takes ticks until it is full, then refuses the next one and leaves
    // the list as it was.
    EXPECT_EQ(tickCandidate(ticked, 6, 2), TickResult::Full);
    EXPECT_EQ(ticked, (std::vector<int>{4, 5}));
    EXPECT_EQ(roomFullMessage(2), "该试室只需2人监考，2人已满");
}

TEST(PickerTexts, InfoLineNamesTheTicksOrSaysNoneChosen)
{
    EXPECT_EQ(pickerInfo(2, {}), "该试室需2名监考教师，选择时在前面打上“√”。\n(未选择)");
    EXPECT_EQ(pickerInfo(2, {"王明", "李华"}), "该试室需2名监考教师，选择时在前面打上“√”。\n(已选择: 王明 李华)");
    EXPECT_EQ(pickerCaption(7), "选择监考教师（共7人符合）");
}

// Two rooms of two for grade 1; teacher 1 already watches room 1, teacher 2 room 2.
struct WindowFixture : ::testing::Test {
    School school = smallSchool(2, 3, 4);
    Plan plan;
    void SetUp() override
    {
        addRoom(plan, 1, "一室", 2);
        addRoom(plan, 1, "二室", 2);
        setExam(plan, 1, 3, 1, "14:00", "16:00");
        setExam(plan, 1, 1, 1, "09:00", "11:00");
        plan.slotsAt(1, 1, 1)[0] = 1;
        plan.slotsAt(1, 3, 2)[0] = 2;
        recountDuties(plan, school.teacherCount());
    }
};

TEST_F(WindowFixture, PickerDutiesMoveWithTheTicks)
{
    const Place cell{1, 1, 1};
    // The result is the teacher's duty count if the ticks were accepted. Teacher 1 has this cell,
    // teacher 2 has one duty elsewhere plus this tick, and teacher 3 has none.
    EXPECT_EQ(pickerDuties(plan, cell, {1}, 1), 1) << "kept: unchanged";
    EXPECT_EQ(pickerDuties(plan, cell, {}, 1), 0) << "unticked: one less";
    EXPECT_EQ(pickerDuties(plan, cell, {2}, 2), 2) << "ticked here as well";
    EXPECT_EQ(pickerDuties(plan, cell, {}, 3), 0);
}

TEST_F(WindowFixture, GradeListAndHeadLineTexts)
{
    EXPECT_EQ(gradeExamsText(plan, school, 1), "科1,科3") << "subject order, not time order";
    EXPECT_EQ(gradeRoomsText(plan, 1), "一室,二室");
    EXPECT_EQ(gradeExamsText(plan, school, 2), "");
    EXPECT_EQ(gradeRoomsText(plan, 2), "");
    // The two filled places give two duties; marking one cell unwatched leaves one.
    EXPECT_EQ(dutyHeadLine(plan), "教师监考情况(共2节次)");
    markNoInvigilation(plan, {1, 1, 1}, school.teacherCount());
    EXPECT_EQ(dutyHeadLine(plan), "教师监考情况(共1节次)");
}

TEST_F(WindowFixture, ExamColumnsShowUnsetValuesAsBlanks)
{
    // An unset exam and a clock of -1 show as their separators alone.
    EXPECT_EQ(examDateText(Exam{}), "-　-");
    EXPECT_EQ(examClockText(-1), ":");
    const Exam& e = *plan.exam(1, 1);
    EXPECT_EQ(examDateText(e), "2026-06-01");
    EXPECT_EQ(examClockText(e.start), "09:00");
}

TEST(TeacherFind, NextNameAfterTheSelectionWrappingOnce)
{
    const std::vector<std::string> names{"王明", "李华", "王芳"};
    // The search starts after the selected row and wraps once, so the selected row comes last. A
    // selection of -1 starts at the top. An empty search finds nothing.
    EXPECT_EQ(findByName(names, "王", -1), 0);
    EXPECT_EQ(findByName(names, "王", 0), 2);
    EXPECT_EQ(findByName(names, "王", 2), 0) << "wraps to the top";
    EXPECT_EQ(findByName(names, "华", 1), 1) << "the selected row itself comes last";
    EXPECT_EQ(findByName(names, "赵", 0), -1);
    EXPECT_EQ(findByName(names, "", 0), -1);
}

TEST_F(WindowFixture, RunReportsProgressOncePerGrade)
{
    std::vector<std::pair<int, int>> heard;
    runAssignment(plan, school, 7, [&](int done, int total) { heard.emplace_back(done, total); });
    // Each call reports the grades done out of the total. Grade 2 has no room but still counts.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

}  // namespace
}  // namespace qv::invigilation
