/*
 * Checks TimetableModel's slot numbering and weekday maps, the cell rules for whole and half
 * lessons, moves, merged-group membership, history levels, the demand lookup and unitsText. Most
 * tests set up the week by hand with setWeek, fill the demand arrays directly and call
 * allocateGrids, so only WeekdayMapsFromStoredDays reads a data file.
 */
#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

namespace qv::engine {
namespace {

void setWeek(TimetableModel& m, std::initializer_list<int> weekdays, int mor, int aft, int nig)
{
    // Taught weekdays are numbered 1, 2, ... in the order given and stored in both maps;
    // JieAtWhere then rebuilds the slot tables from these counts.
    m.theDay = 0;
    m.WeektoDay.fill(0);
    for (int w : weekdays) {
        ++m.theDay;
        m.DayToWeek[static_cast<size_t>(m.theDay)] = w;
        m.WeektoDay[static_cast<size_t>(w)] = m.theDay;
        m.DaySel[static_cast<size_t>(w)] = true;
    }
    m.mor = mor;
    m.aft = aft;
    m.nig = nig;
    m.JieAtWhere();
}

TEST(Slots, NumberingPartsAndAdjacency)
{
    TimetableModel m;
    setWeek(m, {1, 2, 3, 4, 5}, 4, 3, 0);
    // 4 + 3 + 0 = 7 periods a day and 7 × 5 = 35 slots, plus sentinels 0 and 36 on day 0.
    EXPECT_EQ(m.periodsPerDay(), 7);
    EXPECT_EQ(m.slotCount(), 35);
    ASSERT_EQ(m.SlotDay.size(), 37u);
    EXPECT_EQ(m.SlotDay[0], 0);
    EXPECT_EQ(m.SlotDay[36], 0);
    // Slot 8 is (2 - 1) × 7 + 1, which is Tuesday period 1.
    EXPECT_EQ(m.SlotDay[8], 2);
    EXPECT_EQ(m.SlotPeriod[8], 1);
    EXPECT_EQ(m.slotOf(2, 1), 8);
    // Periods 1 to 4 are part 1 and periods 5 to 7 are part 2.
    EXPECT_EQ(m.SlotPart[4], 1);
    EXPECT_EQ(m.SlotPart[5], 2);
    EXPECT_EQ(m.SlotPart[7], 2);
    EXPECT_EQ(m.SlotPart[35], 2);
    EXPECT_TRUE(m.adjacent(3, 4));
    EXPECT_FALSE(m.adjacent(4, 5));  // noon break
    EXPECT_TRUE(m.adjacent(6, 5));
    EXPECT_FALSE(m.adjacent(7, 8));  // next day
    EXPECT_FALSE(m.adjacent(35, 36));  // sentinel
    // slotOf returns 0 for a period beyond P, for an untaught weekday and for a weekday outside 1
    // to 7.
    EXPECT_EQ(m.slotOf(1, 8), 0);  // beyond P would land in the next day
    EXPECT_EQ(m.slotOf(6, 1), 0);  // not taught
    EXPECT_EQ(m.slotOf(0, 1), 0);
    EXPECT_EQ(m.slotOf(8, 1), 0);

    // With parts of 2, 2 and 2, period 5 opens part 3, so 4 and 5 are not adjacent but 5 and 6
    // are.
    setWeek(m, {1}, 2, 2, 2);
    EXPECT_EQ(m.SlotPart[5], 3);
    EXPECT_FALSE(m.adjacent(4, 5));
    EXPECT_TRUE(m.adjacent(5, 6));
}

TEST(Slots, WeekdayMapsFromStoredDays)
{
    // Stored weekdays 6, 1 and 3 are numbered in weekday order (1 → 1, 3 → 2, 6 → 3), and parts of
    // 3 and 2 give P = 5.
    test::SchoolFile f({6, 1, 3}, 3, 2, 0);
    TimetableModel m;
    loadWeekAndClasses(f.db(), m);
    EXPECT_EQ(m.theDay, 3);
    const std::array<int32_t, 8> weekToDay{0, 1, 0, 2, 0, 0, 3, 0};
    EXPECT_EQ(m.WeektoDay, weekToDay);
    EXPECT_EQ(m.DayToWeek[1], 1);
    EXPECT_EQ(m.DayToWeek[2], 3);
    EXPECT_EQ(m.DayToWeek[3], 6);
    EXPECT_TRUE(m.DaySel[6]);
    EXPECT_FALSE(m.DaySel[2]);
    const int P = m.periodsPerDay();
    // Saturday period 2 is slot 2 × 5 + 2 = 12.
    EXPECT_EQ(m.slotOf(6, 2), 2 * P + 2);
    EXPECT_EQ(m.weekdayOfSlot(2 * P + 2), 6);
    EXPECT_EQ(m.SlotPeriod[static_cast<size_t>(2 * P + 2)], 2);
    // A period with no stored name gets a default name.
    EXPECT_EQ(m.JieName[3], "第3节");
}

// Class 1 has demands 0 (teacher 1) and 1 (teacher 2); class 2 has demand 2 (teacher 2).
struct HalfFixture : ::testing::Test {
    TimetableModel m;
    void SetUp() override
    {
        // Two days of 2 + 1 periods give 6 slots; demands 0 and 1 have 5 units each and are half
        // lessons, while demand 2 is whole.
        setWeek(m, {1, 2}, 2, 1, 0);
        m.MaxBanID = 2;
        m.TeaOldNum = 2;
        m.KemuOldNum = 3;
        m.RenKeNum = 3;
        m.RenkeBan = {1, 1, 2};
        m.RenkeTea = {1, 2, 2};
        m.RenkeKe = {1, 2, 3};
        m.RenkeJieshu = {5, 5, 10};
        m.RenkeHeban = {0, 0, 0};
        m.allocateGrids();
    }
    std::pair<int32_t, int32_t> cls(int c, int s) const { return {m.Renke_B(c, s), m.Renke_B2(c, s)}; }
    std::pair<int32_t, int32_t> tea(int t, int s) const { return {m.Renke_T(t, s), m.Renke_T2(t, s)}; }
};

TEST_F(HalfFixture, HalfLessonStateTable)
{
    const int s = 2;
    using P = std::pair<int32_t, int32_t>;
    // An empty cell pair reads (-1, -1), and a first half alone reads (d, -2); the teacher's pair
    // mirrors it.
    ASSERT_EQ(m.HalfSpace_1or2(0, s), LessonPart::HalfFirst);
    m.PaiHalf(0, s, *m.HalfSpace_1or2(0, s));
    EXPECT_EQ(cls(1, s), P(0, -2));
    EXPECT_EQ(tea(1, s), P(0, -2));
    EXPECT_EQ(m.Paied(0), 5);

    // Demand 1 (same class, teacher 2 free): only the second half is left.
    ASSERT_EQ(m.HalfSpace_1or2(1, s), LessonPart::HalfSecond);
    m.PaiHalf(1, s, LessonPart::HalfSecond);
    // With both halves taken, class 1 reads (0, 1) and teacher 2 reads (-2, 1), so no half is left
    // for demand 1.
    EXPECT_EQ(cls(1, s), P(0, 1));
    EXPECT_EQ(tea(2, s), P(-2, 1));
    EXPECT_EQ(m.HalfSpace_1or2(1, s), std::nullopt);

    // Cancelling the first leaves (-2, e); cancelling the other restores (-1, -1).
    m.CancelPai(0, s, LessonPart::HalfFirst);
    EXPECT_EQ(cls(1, s), P(-2, 1));
    EXPECT_EQ(tea(1, s), P(-1, -1));
    EXPECT_EQ(m.Paied(0), 0);
    m.CancelPai(1, s, LessonPart::HalfSecond);
    EXPECT_EQ(cls(1, s), P(-1, -1));
    EXPECT_EQ(tea(2, s), P(-1, -1));
    EXPECT_EQ(m.Paied(1), 0);
}

TEST_F(HalfFixture, SecondHalfNeedsTheTeachersSecondHalfFree)
{
    const int s = 3;
    // Teacher 2 teaches a whole lesson of class 2 at s; class 1 has a first-half lesson there.
    m.placeWhole(2, s);
    m.PaiHalf(0, s, LessonPart::HalfFirst);
    // Teacher 2's whole lesson blocks the second half even though class 1's second half is free.
    EXPECT_EQ(m.HalfSpace_1or2(1, s), std::nullopt);
    m.CancelPai(2, s, LessonPart::Whole);
    EXPECT_EQ(m.HalfSpace_1or2(1, s), LessonPart::HalfSecond);
    EXPECT_EQ(m.Paied(2), 0);
    // A teacher busy with a first-half lesson elsewhere still offers the second half.
    m.CancelPai(0, s, LessonPart::HalfFirst);
    // Demand 2 is set to 5 units so that it can be placed as a half.
    m.RenkeJieshu[2] = 5;
    m.PaiHalf(2, s, LessonPart::HalfFirst);
    EXPECT_EQ(m.HalfSpace_1or2(1, s), LessonPart::HalfSecond);
}

TEST_F(HalfFixture, WholeCancelClearsRankButHalfKeepsIt)
{
    // Cancelling a whole lesson clears the slot's rank, while cancelling a half leaves it.
    m.placeWhole(2, 4, 77);
    m.CancelPai(2, 4, LessonPart::Whole);
    EXPECT_EQ(m.RankGrid(2, 4), 0);
    EXPECT_EQ(m.Renke_B(2, 4), -1);
    m.PaiHalf(0, 4, LessonPart::HalfFirst, 55);
    m.CancelPai(0, 4, LessonPart::HalfFirst);
    EXPECT_EQ(m.RankGrid(1, 4), 55);
}

TEST_F(HalfFixture, MovesKeepRankAndCountersAndRefuseTakenSlots)
{
    using P = std::pair<int32_t, int32_t>;
    // moveLesson(d, from, to) refuses a target where the teacher is busy and a source that holds
    // no lesson of d.
    m.placeWhole(2, 1, 70);
    m.placeWhole(1, 3, 0);  // teacher 2 is busy at 3
    EXPECT_FALSE(m.moveLesson(2, 1, 3));
    EXPECT_FALSE(m.moveLesson(2, 2, 4)) << "no lesson of demand 2 at 2";
    ASSERT_TRUE(m.moveLesson(2, 1, 4));
    EXPECT_EQ(cls(2, 1), P(-1, -1));
    EXPECT_EQ(tea(2, 4), P(2, -1));
    // The rank moves with the lesson and the source's rank goes to 0; Paied is unchanged.
    EXPECT_EQ(m.RankGrid(2, 4), 70);
    EXPECT_EQ(m.RankGrid(2, 1), 0);
    EXPECT_EQ(m.Paied(2), 10);

    // A half lesson moves into the half that is free where it lands.
    m.PaiHalf(0, 2, LessonPart::HalfFirst, 40);
    // Demand 1's first half at slot 5 leaves only the second half there for demand 0.
    m.PaiHalf(1, 5, LessonPart::HalfFirst, 0);
    ASSERT_TRUE(m.moveLesson(0, 2, 5));
    EXPECT_EQ(cls(1, 2), P(-1, -1));
    EXPECT_EQ(cls(1, 5), P(1, 0));
    EXPECT_EQ(tea(1, 5), P(-2, 0));
    EXPECT_EQ(m.Paied(0), 5);
    EXPECT_EQ(m.partAt(0, 5), LessonPart::HalfSecond);
}

TEST_F(HalfFixture, GroupMembersTakeTheirClassCellOnly)
{
    // Joining a group fills only the class cell and leaves the teacher grid empty, while setting
    // Paied and the rank; leaving undoes all three.
    m.joinGroup(0, 2, 33);
    EXPECT_EQ(cls(1, 2), std::make_pair(0, -1));
    EXPECT_EQ(tea(1, 2), std::make_pair(-1, -1));
    EXPECT_EQ(m.Paied(0), 10);
    EXPECT_EQ(m.RankGrid(1, 2), 33);
    m.leaveGroup(0, 2);
    EXPECT_EQ(cls(1, 2), std::make_pair(-1, -1));
    EXPECT_EQ(m.Paied(0), 0);
    EXPECT_EQ(m.RankGrid(1, 2), 0);
}

TEST_F(HalfFixture, HistoryLevelsCopyGridsAndCounters)
{
    m.placeWhole(2, 1);
    // Level 0 is filled by hand, and CopyUndoArr(0, 1) creates level 1 as a copy of it.
    m.historyLevel(0) = m.grids();
    EXPECT_EQ(m.historyLevelIfMade(1), nullptr);
    m.CopyUndoArr(0, 1);
    LessonGrids& one = m.historyLevel(1);
    EXPECT_EQ(one.Renke_B(2, 1), 2);
    EXPECT_EQ(one.Paied(2), 10);
    // An edit on level 1 leaves level 0 and the model's own grids alone.
    m.CancelPai(one, 2, 1, LessonPart::Whole);
    // The CancelPai overload that takes grids edits only those grids.
    EXPECT_EQ(one.Renke_B(2, 1), -1);
    EXPECT_EQ(m.historyLevel(0).Renke_B(2, 1), 2);
    EXPECT_EQ(m.Renke_B(2, 1), 2);
    // Copying to level 100 creates that level.
    m.CopyUndoArr(1, 100);
    EXPECT_EQ(m.historyLevel(100), one);
    // FreeKbData drops every level and resets AtdoNum.
    m.FreeKbData();
    EXPECT_EQ(m.historyLevelIfMade(0), nullptr);
    EXPECT_EQ(m.History.AtdoNum, 0);
}

TEST(Demands, LookupStaysSmallForManyTeachers)
{
    TimetableModel m;
    setWeek(m, {1, 2, 3, 4, 5}, 4, 4, 2);
    m.MaxBanID = 60;
    m.TeaOldNum = 1000;
    m.KemuOldNum = 500;
    // There are 60 × 1000 × 500 possible triples; set and get still work at the far corner, unset
    // triples read -1, and setting -1 clears an entry.
    m.setBTKtoRenkeid(60, 1000, 500, 7);
    m.setBTKtoRenkeid(1, 1, 1, 0);
    EXPECT_EQ(m.BTKtoRenkeid(60, 1000, 500), 7);
    EXPECT_EQ(m.BTKtoRenkeid(1, 1, 1), 0);
    EXPECT_EQ(m.BTKtoRenkeid(60, 999, 500), -1);
    EXPECT_EQ(m.BTKtoRenkeid(1, 1000, 1), -1);
    m.setBTKtoRenkeid(1, 1, 1, -1);
    EXPECT_EQ(m.BTKtoRenkeid(1, 1, 1), -1);
}

TEST(Units, ShortestDecimalForm)
{
    // Units are tenths, printed in the shortest decimal form without a trailing .0, so 350 prints
    // 35 and 5 prints 0.5.
    EXPECT_EQ(unitsText(350), "35");
    EXPECT_EQ(unitsText(35), "3.5");
    EXPECT_EQ(unitsText(5), "0.5");
    EXPECT_EQ(unitsText(-10), "-1");
    EXPECT_EQ(unitsText(0), "0");
}

}  // namespace
}  // namespace qv::engine
