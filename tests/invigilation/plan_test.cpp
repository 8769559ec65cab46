/*
 * Checks that a Plan written by savePlan comes back whole from loadPlan, and covers the numbering,
 * naming, renaming and deleting of stored plans, plus loading the school's teaching. The PlanFile
 * fixture builds a small school file, and samplePlan fills a plan that touches every stored part:
 * rooms, exam times, slots, rules, avoided subjects and teacher flags. The later tests use a plan
 * held only in memory. They check the rules the dialogs apply: room deletion and checks, exam time
 * checks, the avoidance mode, teacher flags, importing rooms from a sheet, and the date and clock
 * helpers.
 */
#include "jiankao_fixture.h"
#include "school_fixture.h"

#include "sheets/workbook.h"
#include "store/database.h"

#include <gtest/gtest.h>

namespace qv::invigilation {
namespace {

using test::setExam;

// Two grades, subjects 1..2, teachers 1..3, one class per grade.
struct PlanFile : ::testing::Test {
    test::SchoolFile file{{1, 2, 3, 4, 5}, 4, 4, 0};
    void SetUp() override
    {
        file.addGrade(1, "初一");
        file.addGrade(2, "初二");
        file.addClass(1, 1, "初一1班");
        file.addClass(2, 2, "初二1班");
        file.addSubject(1, "语文");
        file.addSubject(2, "数学");
        for (int t = 1; t <= 3; ++t)
            file.addTeacher(t, "师" + std::to_string(t));
        // The last number reads back as tenths of a lesson: 50 gives "5节" and 45 gives "4.5节" in
        // SchoolSummaryAndTeaching, both under teacher 1 and subject 1, once for each class.
        file.addAssignment(1, 1, 1, 50);
        file.addAssignment(1, 2, 1, 45);
    }
    store::Database& db() { return file.db(); }
    int count(const std::string& table)
    {
        return static_cast<int>(db().queryInt("select count(*) from " + table));
    }
    // Room numbers are 1-based in the order addRoom is called. Rooms 1 and 2 serve grade 1 and
    // room 3 serves grade 2; room 1 alone is given two places. The afternoon exam is set before
    // the morning one so that examsByStart has an order to sort.
    Plan samplePlan()
    {
        Plan plan;
        plan.name = "期中考试";
        addRoom(plan, 1, "一室", 2);
        addRoom(plan, 1, "二室");
        addRoom(plan, 2, "三室");
        setExam(plan, 1, 2, 3, "14:00", "16:00");
        setExam(plan, 1, 1, 3, "09:00", "11:00");
        setExam(plan, 2, 1, 4, "09:00", "11:00");
        plan.slotsAt(1, 1, 1) = {2, 3, 0};
        plan.slotsAt(1, 2, 2) = {kNoInvigilation, 0, 0};
        plan.slotsAt(2, 1, 3) = {3, 0, 0};
        plan.rules = {4, 0, 1, 1, 0, 1, 0, 1, 0};
        plan.avoidSubjects = {2};
        plan.teacherFlags = {{1, kFlagNever}, {2, kFlagMust}};
        // Duties are counted per teacher over the three teachers, and slot 0 of the result is not
        // used. Teacher 2 has one place and teacher 3 has two, in rooms 1 and 3. The
        // kNoInvigilation mark counts for nobody, which gives {0, 0, 1, 2}.
        recountDuties(plan, 3);
        return plan;
    }
};

TEST_F(PlanFile, SaveAndLoadGiveThePlanBack)
{
    Plan plan = samplePlan();
    // The first save of an unnumbered plan gets number 1 and clears the changed mark.
    EXPECT_EQ(savePlan(db(), plan), 1);
    EXPECT_FALSE(plan.changed);
    const Plan back = loadPlan(db(), 1, 3);
    EXPECT_EQ(back.name, "期中考试");
    ASSERT_EQ(back.roomCount(), 3);
    EXPECT_EQ(back.rooms[0].name, "一室");
    EXPECT_EQ(back.rooms[0].teaNum, 2);
    EXPECT_EQ(back.usedRooms(1), (std::vector<int>{1, 2}));
    EXPECT_EQ(back.usedRooms(2), (std::vector<int>{3}));
    EXPECT_EQ(back.slotsOf(1, 1, 1), (Slots{2, 3, 0}));
    EXPECT_EQ(back.slotsOf(1, 2, 2)[0], kNoInvigilation);
    EXPECT_EQ(back.slotsOf(2, 1, 3), (Slots{3, 0, 0}));
    EXPECT_EQ(back.exam(1, 2)->start, 14 * 60);
    EXPECT_EQ(back.exam(1, 2)->date, dayNumber(2026, 6, 3));
    // The nine rule entries, the avoided subject and both flags must survive the round trip
    // unchanged.
    EXPECT_EQ(back.rules, plan.rules);
    EXPECT_EQ(back.avoidSubjects, (std::vector<int>{2}));
    EXPECT_EQ(back.teacherFlags, plan.teacherFlags);
    EXPECT_EQ(back.duties, (std::vector<int>{0, 0, 1, 2}));
    // Both grade 1 exams fall on day 3, so start time alone decides: subject 1 at 09:00 comes
    // before subject 2 at 14:00.
    EXPECT_EQ(back.examsByStart(1), (std::vector<int>{1, 2}));
    // Exams numbered in grade then subject order; no row for an empty room.
    EXPECT_EQ(db().queryInt("select SelJiKeId from JianKao_SelJiKe where jiid = 2 and kemuid = 1"), 3);
    // The four rows match the four non-zero slot entries: teachers 2 and 3 in room 1, the mark in
    // room 2 and teacher 3 in room 3.
    EXPECT_EQ(count("JianKao_Tea"), 4);
}

// Deleting room 2 moves room 3 down to number 2 together with its grade 2 slots. The second save
// must drop the first save's rows rather than add to them: one plan row, two rooms and one row for
// each of the nine rules.
TEST_F(PlanFile, ResavingReplacesEveryRow)
{
    Plan plan = samplePlan();
    savePlan(db(), plan);
    deleteRoom(plan, 2);
    plan.slotsAt(1, 1, 1) = {3, 0, 0};
    savePlan(db(), plan);
    EXPECT_EQ(count("JianKao_List"), 1);
    EXPECT_EQ(count("JianKao_Room"), 2);
    EXPECT_EQ(count("JianKao_Ruler"), 9);
    const Plan back = loadPlan(db(), 1, 3);
    EXPECT_EQ(back.rooms[1].name, "三室");
    EXPECT_EQ(back.usedRooms(2), (std::vector<int>{2}));
    EXPECT_EQ(back.slotsOf(2, 1, 2), (Slots{3, 0, 0}));
    EXPECT_EQ(back.slotsOf(1, 1, 1), (Slots{3, 0, 0}));
}

// The second save must fail as a whole. After the throw, the stored slots and all three rooms are
// still those of the first save.
TEST_F(PlanFile, AFailedSaveLeavesTheStoredPlan)
{
    Plan plan = samplePlan();
    savePlan(db(), plan);
    plan.slotsAt(1, 1, 1) = {99, 0, 0};  // no such teacher: the link refuses the row
    EXPECT_THROW(savePlan(db(), plan), store::DbError);
    const Plan back = loadPlan(db(), 1, 3);
    EXPECT_EQ(back.slotsOf(1, 1, 1), (Slots{2, 3, 0}));
    EXPECT_EQ(count("JianKao_Room"), 3);
}

// With plans 1, 2 and 4 stored, the lowest unused number is 3. Saving with id 4 writes over plan
// 4. The clone takes 3, and the next new plan gets 5 because the gap is now filled. The clone's
// JianKao_Tea rows are exactly half the table, so every row of plan 4 is copied once.
TEST_F(PlanFile, NewPlansAndClonesTakeTheFirstGap)
{
    for (int id : {1, 2, 4})
        db().exec("insert into JianKao_List(JianKaoID, JianKaoName, CrtTime, ChnTime) values(?, ?, '2026-01-01', "
                  "'2026-01-02')", id, "表" + std::to_string(id));
    EXPECT_EQ(freePlanNumber(db()), 3);
    Plan plan = samplePlan();
    plan.id = 4;
    savePlan(db(), plan);
    EXPECT_EQ(clonePlan(db(), 4), 3);
    EXPECT_EQ(db().queryInt("select count(*) from JianKao_Tea where JianKaoID = 3"), count("JianKao_Tea") / 2);
    const Plan copy = loadPlan(db(), 3, 3);
    EXPECT_EQ(copy.name, "期中考试 副本");
    EXPECT_EQ(copy.slotsOf(1, 1, 1), (Slots{2, 3, 0}));
    EXPECT_EQ(copy.rules, plan.rules);
    Plan fresh;
    fresh.name = "新";
    EXPECT_EQ(savePlan(db(), fresh), 5);
}

// Each "考" is three bytes in UTF-8. The clone keeps the first 47 characters (47 * 3 bytes) and
// adds " 副本", which comes back to 50 characters. A new name of 51 characters throws instead of
// being cut.
TEST_F(PlanFile, NamesStayWithinFiftyCharacters)
{
    std::string longName;
    for (int i = 0; i < 50; ++i)
        longName += "考";
    Plan plan = samplePlan();
    plan.name = longName;
    savePlan(db(), plan);
    const int copy = clonePlan(db(), 1);
    const std::string name = loadPlan(db(), copy, 3).name;
    EXPECT_EQ(name, std::string(longName, 0, 47 * 3) + " 副本");
    EXPECT_THROW(renamePlan(db(), 1, longName, longName + "x"), std::invalid_argument);
}

TEST_F(PlanFile, RenameAndDelete)
{
    Plan plan = samplePlan();
    savePlan(db(), plan);
    // An unchanged name or an empty one is refused with false and is not written.
    EXPECT_FALSE(renamePlan(db(), 1, "期中考试", "期中考试"));
    EXPECT_FALSE(renamePlan(db(), 1, "期中考试", ""));
    EXPECT_TRUE(renamePlan(db(), 1, "期中考试", "期末"));
    EXPECT_EQ(listPlans(db()).at(0).name, "期末");
    // Deleting the only plan must empty every one of the eight plan tables listed below.
    deletePlan(db(), 1);
    for (const char* table : {"JianKao_List", "JianKao_Room", "JianKao_Ruler", "JianKao_RulerTeaIsPai",
                              "JianKao_RulerXorKe", "JianKao_SelJiKe", "JianKao_SelRoom", "JianKao_Tea"})
        EXPECT_EQ(count(table), 0) << table;
}

TEST_F(PlanFile, SchoolSummaryAndTeaching)
{
    const School school = loadSchool(db());
    EXPECT_EQ(school.teacherCount(), 3);
    // Teacher 2 has no assignment, so their summary is empty rather than absent.
    EXPECT_EQ(school.teachingSummary[1], "  [初一1班\"语文\"5节]    [初二1班\"语文\"4.5节]");
    EXPECT_EQ(school.teachingSummary[2], "");
    // teaches holds (grade, subject) pairs, one for each class taught.
    EXPECT_EQ(school.teaches[1], (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
}

// ---- the dialogs' rules, on the plan in memory ----

TEST(Rooms, DeletingRenumbersLaterRoomsWithTheirAssignments)
{
    // rooms is 0-based, while slotsAt, setUse and uses take 1-based room numbers, so rooms[1] is
    // room 2. Room 3's slots and its unticked use for grade 1 must both move with it to number 2.
    Plan plan;
    for (int r = 1; r <= 4; ++r)
        addRoom(plan, 1, "室" + std::to_string(r));
    setExam(plan, 1, 1, 1, "09:00", "10:00");
    plan.slotsAt(1, 1, 3) = {7, 0, 0};
    plan.slotsAt(1, 1, 4) = {8, 0, 0};
    plan.setUse(1, 3, false);
    deleteRoom(plan, 2);
    ASSERT_EQ(plan.roomCount(), 3);
    EXPECT_EQ(plan.rooms[1].name, "室3");
    EXPECT_EQ(plan.slotsOf(1, 1, 2), (Slots{7, 0, 0}));
    EXPECT_EQ(plan.slotsOf(1, 1, 3), (Slots{8, 0, 0}));
    EXPECT_FALSE(plan.uses(1, 2));
    EXPECT_TRUE(plan.uses(1, 3));
}

TEST(Rooms, CountsAndChecks)
{
    // Three places is the most a room can have.
    EXPECT_EQ(cappedTeaNum(5), 3);
    EXPECT_EQ(cappedTeaNum(2), 2);
    // Count text is at most two digits and digits only.
    EXPECT_TRUE(acceptsCountText("12"));
    EXPECT_FALSE(acceptsCountText("123"));
    EXPECT_FALSE(acceptsCountText("1a"));
    Plan plan;
    addRoom(plan, 1, "甲");
    addRoom(plan, 1, "");
    // checkRooms reports the first failing room by its 1-based number. It returns nothing once
    // every room has a name and a count of at least one.
    EXPECT_EQ(checkRooms(plan)->room, 2);
    EXPECT_STREQ(checkRooms(plan)->message.c_str(), kRoomNameMissing);
    plan.rooms[1] = {"乙", 0};
    EXPECT_STREQ(checkRooms(plan)->message.c_str(), kRoomCountMissing);
    plan.rooms[1].teaNum = 1;
    EXPECT_FALSE(checkRooms(plan));
}

TEST(Exams, TimesAreCheckedAndCopied)
{
    Plan plan;
    setExam(plan, 1, 1, 1, "09:00", "09:00");
    // The check allows an end equal to the start and refuses only an end before it.
    EXPECT_FALSE(checkExams(plan)) << "an end equal to the start passes";
    setExam(plan, 1, 2, 1, "09:00", "08:59");
    EXPECT_STREQ(checkExams(plan)->message.c_str(), kExamTimeReversed);
    // A date of 0 counts as a missing time even when both clocks are set; 540 and 600 are 09:00
    // and 10:00 in minutes.
    plan.exams[{1, 2}] = Exam{true, 0, 540, 600};
    EXPECT_STREQ(checkExams(plan)->message.c_str(), kExamTimeMissing);
    // An exam that is not ticked is not checked at all.
    plan.exams[{1, 2}].examined = false;
    EXPECT_FALSE(checkExams(plan));
    // The time goes to every grade in the list, but grade 3's exam stays unticked.
    copyExamTimeToAllGrades(plan, 1, 1, {1, 2, 3});
    EXPECT_EQ(plan.exam(3, 1)->start, 540);
    EXPECT_FALSE(plan.examined(3, 1)) << "ticks stay";
    EXPECT_EQ(setAllGradesCaption("语文"), "设全校的“语文”均为此考试时间");
}

TEST(Rules, AvoidanceUnticksThePreferencesItContradicts)
{
    struct Case {
        int mode;
        std::array<int, 9> after;
    };
    const Case cases[] = {
        {0, {0, 1, 1, 1, 1, 1, 1, 1, 1}}, {1, {1, 1, 1, 1, 1, 1, 0, 1, 0}}, {2, {2, 1, 0, 1, 1, 1, 1, 1, 0}},
        {3, {3, 1, 1, 1, 1, 1, 1, 1, 0}}, {4, {4, 1, 1, 1, 1, 1, 1, 1, 1}}, {5, {5, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    // The first entry takes the mode. Modes 1, 2, 3 and 5 clear entry 8. Mode 1 also clears entry
    // 6 and mode 2 also clears entry 2. Modes 0 and 4 leave every preference ticked.
    for (const Case& c : cases) {
        std::array<int, 9> rules{9, 1, 1, 1, 1, 1, 1, 1, 1};
        setAvoidMode(rules, c.mode);
        EXPECT_EQ(rules, c.after) << c.mode;
    }
}

TEST(Rules, ATeacherHasOneFlagAtATime)
{
    Plan plan;
    // A flag set for listed teachers replaces any other flag they held, so teacher 2 moves from
    // must to never. Applying a flag with an empty list removes it from everyone who held it.
    applyTeacherFlags(plan, kFlagMust, {1, 2});
    applyTeacherFlags(plan, kFlagNever, {2, 3});
    EXPECT_EQ(plan.teacherFlags, (std::map<int, int>{{1, kFlagMust}, {2, kFlagNever}, {3, kFlagNever}}));
    applyTeacherFlags(plan, kFlagMust, {});
    EXPECT_EQ(plan.teacherFlags, (std::map<int, int>{{2, kFlagNever}, {3, kFlagNever}}));
}

TEST(Import, ExamRoomsFromASheet)
{
    // Row 1 is the header and is skipped. A count that is not a number ("两") gives one place. The
    // blank row 5 does not end the list.
    sheets::Sheet sheet("Sheet1");
    sheet.setText(1, 1, "试室");
    sheet.setText(2, 1, "第1试室");
    sheet.setText(2, 2, "2");
    sheet.setText(3, 1, "第2试室");
    sheet.setText(3, 2, "两");
    sheet.setText(4, 1, "第3试室");
    sheet.setText(6, 1, "\xE3\x80\x80第4试室 ");  // after a blank row; blanks around the name go
    Plan plan;
    addRoom(plan, 1, "旧");
    // The four imported rooms are added after the existing room, and all of them are set as used
    // by grade 2, which gives rooms 2 to 5.
    EXPECT_EQ(importExamRooms(sheet, plan, 2), 4);
    ASSERT_EQ(plan.roomCount(), 5);
    EXPECT_EQ(plan.rooms[1].teaNum, 2);
    EXPECT_EQ(plan.rooms[2].teaNum, 1);
    EXPECT_EQ(plan.rooms[3].name, "第3试室");
    EXPECT_EQ(plan.rooms[4].name, "第4试室");
    EXPECT_EQ(plan.usedRooms(2), (std::vector<int>{2, 3, 4, 5}));
}

TEST(Import, ExamRoomCountsAreClampedToOneToThree)
{
    // Zero and negative counts become 1. Anything above 3 becomes 3, including a number too large
    // for an int.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"-2", 1}, {"3", 3}, {"4", 3}, {"256", 3}, {"99999999999", 3}};
    sheets::Sheet sheet("Sheet1");
    sheet.setText(1, 1, "试室");
    int row = 2;
    for (const auto& [count, expected] : cases) {
        sheet.setText(row, 1, "试室" + std::to_string(row));
        sheet.setText(row++, 2, count);
    }
    Plan plan;
    ASSERT_EQ(importExamRooms(sheet, plan, 1), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(plan.rooms[i].teaNum, cases[i].second) << cases[i].first;
}

TEST(Dates, RoundTrip)
{
    EXPECT_EQ(isoDate(dayNumber(2026, 6, 7)), "2026-06-07");
    EXPECT_EQ(parseIsoDate("2010-01-01"), dayNumber(2010, 1, 1));
    EXPECT_EQ(parseIsoDate("x"), 0);
    // Only the clock part of a date-time is read: 8 * 60 + 5 = 485 minutes. "24:00" is out of
    // range and gives -1. An unreadable date gives 0.
    EXPECT_EQ(parseClock("2026-06-07 08:05:00"), 485);
    EXPECT_EQ(parseClock("24:00"), -1);
    EXPECT_EQ(monthDayText(dayNumber(2026, 6, 7)), "6月7日");
}

}  // namespace
}  // namespace qv::invigilation
