/*
 * Checks hand edits of the shown timetable and the history that undoes and redoes them. The edit
 * calls rewrite the class rows Renke_B/Renke_B2, the teacher rows Renke_T/Renke_T2 and the placed
 * counts Paied in shownGrids. These calls are ChnBanJ, ChnTeaJ, the _Tmp variants that place
 * holding-area tiles, and MvKbToTmp. The model's loaded grids stay as they were. Most edits push a
 * level onto m.History, but ClearJie writes into the current level instead. undoEdit and redoEdit
 * move through the history, and changedTimetables compares the shown grids with the loaded ones.
 */
#include "views/edit_history.h"
#include "views/manual_edit.h"

#include "view_school.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::views {
namespace {

using engine::LessonPart;

// class 1: 语文/张三 (0) at 1 and 2, 数学/李四 (1) at 3, half 美术/王五 (6) at 6
// class 2: 数学/李四 (3) at 1, merged 美术/王五 (4, with 5 of class 3) at 4, 语文/张三 (2) at 5
// class 3: merged 美术/王五 at 4; a half 美术/李四 of class 1 (7) is not placed.
class Edits : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::makeViewSchool(m, {{1, 1, 1, 60},
                                 {1, 2, 2, 40},
                                 {2, 1, 1, 40},
                                 {2, 2, 2, 40},
                                 {2, 3, 3, 20, 1},
                                 {3, 3, 3, 20, 1},
                                 {1, 3, 3, 5},
                                 {1, 2, 3, 5}});
        m.placeWhole(0, 1);
        m.placeWhole(0, 2);
        m.placeWhole(1, 3);
        m.PaiHalf(6, 6, LessonPart::HalfFirst);
        m.placeWhole(3, 1);
        m.placeWhole(4, 4);
        // joinGroup adds demand 5 to the merged lesson that demand 4 already holds at slot 4, so
        // classes 2 and 3 both have it there.
        m.joinGroup(5, 4, 0);
        m.placeWhole(2, 5);
    }
    // g reads the grids the edits write to, while m's own Renke_B and grids() keep the state as
    // loaded.
    const LessonGrids& g() const { return shownGrids(m); }
    engine::TimetableModel m;
};

TEST_F(Edits, WholeLessonToAnEmptySlotTakesItsTeacherAlong)
{
    ChnBanJ(m, 1, 2, 7);
    // One move makes one history level.
    EXPECT_EQ(m.History.AtdoNum, 1);
    EXPECT_EQ(m.History.HistoryPage[1], 10001);
    EXPECT_EQ(g().Renke_B(1, 7), 0);
    EXPECT_EQ(g().Renke_T(1, 7), 0);
    EXPECT_EQ(g().Renke_B(1, 2), -1);
    EXPECT_EQ(g().Renke_T(1, 2), -1);
    // Paied counts units, so two placed lessons of ten units each stay at 20 after a move.
    EXPECT_EQ(g().Paied(0), 20);
    EXPECT_EQ(m.Renke_B(1, 2), 0);  // the loaded grids stay
}

TEST_F(Edits, SwapOfTwoTeachersLessons)
{
    // Moving onto another teacher's lesson swaps the two lessons, and each teacher's row follows
    // its own lesson.
    ChnBanJ(m, 1, 2, 3);
    EXPECT_EQ(g().Renke_B(1, 2), 1);
    EXPECT_EQ(g().Renke_B(1, 3), 0);
    EXPECT_EQ(g().Renke_T(2, 2), 1);
    EXPECT_EQ(g().Renke_T(2, 3), -1);
    EXPECT_EQ(g().Renke_T(1, 3), 0);
    EXPECT_EQ(g().Renke_T(1, 2), -1);
}

TEST_F(Edits, HalfFillsTheVacantTwinAndLeavesTheSourceEmpty)
{
    m.PaiHalf(7, 8, LessonPart::HalfFirst);
    // Demand 7's half sits first at slot 8, so the moved half fills the second half. The teacher
    // row shows -2 for the first half while the second half holds demand 6.
    ChnBanJ(m, 1, 6, 8);
    EXPECT_EQ(g().Renke_B(1, 8), 7);
    EXPECT_EQ(g().Renke_B2(1, 8), 6);
    EXPECT_EQ(g().Renke_T2(3, 8), 6);
    EXPECT_EQ(g().Renke_T(3, 8), -2);
    EXPECT_EQ(g().Renke_B(1, 6), -1);
    EXPECT_EQ(g().Renke_B2(1, 6), -1);
    EXPECT_EQ(g().Renke_T(3, 6), -1);
    EXPECT_EQ(g().Renke_T2(3, 6), -1);
}

TEST_F(Edits, MergedLessonMovesInEveryClassOfItsGroup)
{
    // Moving class 2's copy moves the merged lesson in class 3 too, and the partner's placed count
    // stays at 10.
    ChnBanJ(m, 2, 4, 2);
    EXPECT_EQ(g().Renke_B(2, 2), 4);
    EXPECT_EQ(g().Renke_B(3, 2), 5);
    EXPECT_EQ(g().Renke_T(3, 2), 4);
    EXPECT_EQ(g().Renke_B(2, 4), -1);
    EXPECT_EQ(g().Renke_B(3, 4), -1);
    EXPECT_EQ(g().Renke_T(3, 4), -1);
    EXPECT_EQ(g().Paied(5), 10);
}

TEST_F(Edits, TeacherSwapCarriesTheClassesOtherLessons)
{
    // The teacher's own lessons at slots 1 and 5 swap. Class 2's lesson at slot 1 goes to 5 along
    // with its teacher, so no class ends with two lessons in one slot.
    ChnTeaJ(m, 1, 1, 5);
    EXPECT_EQ(m.History.HistoryPage[1], 20001);
    EXPECT_EQ(g().Renke_B(1, 5), 0);
    EXPECT_EQ(g().Renke_B(1, 1), -1);
    EXPECT_EQ(g().Renke_B(2, 1), 2);
    EXPECT_EQ(g().Renke_B(2, 5), 3);
    EXPECT_EQ(g().Renke_T(1, 1), 2);
    EXPECT_EQ(g().Renke_T(1, 5), 0);
    EXPECT_EQ(g().Renke_T(2, 5), 3);
    EXPECT_EQ(g().Renke_T(2, 1), -1);
}

TEST_F(Edits, WholeTileOnAnOccupiedSlotSendsTheOccupantToTheHoldingArea)
{
    // Demand 1's tile goes on slot 2, and the occupant, demand 0, returns to the holding area.
    // Demand 0's count drops from 20 to 10 and demand 1's rises to 20.
    ChnBanJ_Tmp(m, 1, 1, false, 2);
    EXPECT_EQ(g().Renke_B(1, 2), 1);
    EXPECT_EQ(g().Renke_T(2, 2), 1);
    EXPECT_EQ(g().Renke_T(1, 2), -1);
    EXPECT_EQ(g().Paied(0), 10);
    EXPECT_EQ(g().Paied(1), 20);
}

TEST_F(Edits, HalfTileBesideAHalf)
{
    // A half tile placed beside the half at slot 6 becomes its second half, and a half counts as 5
    // units.
    ChnBanJ_Tmp(m, 1, 7, true, 6);
    EXPECT_EQ(g().Renke_B(1, 6), 6);
    EXPECT_EQ(g().Renke_B2(1, 6), 7);
    EXPECT_EQ(g().Renke_T2(2, 6), 7);
    EXPECT_EQ(g().Renke_T(2, 6), -2);
    EXPECT_EQ(g().Paied(7), 5);
}

TEST_F(Edits, MergedLessonToTheHoldingAreaLeavesEveryClass)
{
    // Sending class 3's merged lesson away empties the slot in both classes and sets both placed
    // counts to zero.
    MvKbToTmp(m, TimetableKind::Class, 3, 4);
    EXPECT_EQ(m.History.HistoryPage[1], 10003);
    EXPECT_EQ(g().Renke_B(2, 4), -1);
    EXPECT_EQ(g().Renke_B(3, 4), -1);
    EXPECT_EQ(g().Renke_T(3, 4), -1);
    EXPECT_EQ(g().Paied(4), 0);
    EXPECT_EQ(g().Paied(5), 0);
    // And back from a tile of the group.
    ChnTeaJ_Tmp(m, 3, 4, false, 7);
    EXPECT_EQ(g().Renke_B(2, 7), 4);
    EXPECT_EQ(g().Renke_B(3, 7), 5);
    EXPECT_EQ(g().Renke_T(3, 7), 4);
    EXPECT_EQ(g().Paied(5), 10);
}

TEST_F(Edits, ClearJieWritesTheCurrentLevel)
{
    // Clearing the half at slot 6 empties both halves and the teacher row, and the level count
    // stays at 0.
    ClearJie(m, 1, 1, 6, 0);
    EXPECT_EQ(m.History.AtdoNum, 0);
    EXPECT_EQ(g().Renke_B(1, 6), -1);
    EXPECT_EQ(g().Renke_B2(1, 6), -1);
    EXPECT_EQ(g().Renke_T(3, 6), -1);
    EXPECT_EQ(g().Paied(6), 0);
    // A last argument of 2 clears only the second half, so the whole lesson at slot 1 stays.
    ClearJie(m, 2, 1, 1, 2);  // the second twin only: nothing there
    EXPECT_EQ(g().Renke_B(1, 1), 0);
}

TEST_F(Edits, ClearJieGoesWithTheLevelItWasMadeOn)
{
    ChnBanJ(m, 1, 2, 7);
    // The clear joins the level of the move before it. One undo reverts both, leaving the shown
    // grids equal to the loaded ones, and one redo applies both again.
    ClearJie(m, 1, 1, 3, 0);
    EXPECT_EQ(g().Renke_B(1, 3), -1);
    undoEdit(m);
    EXPECT_EQ(g().Renke_B(1, 3), 1);
    EXPECT_EQ(g().Renke_T(2, 3), 1);
    EXPECT_EQ(g().Renke_B(1, 2), 0);
    EXPECT_EQ(g(), m.grids());
    redoEdit(m);
    EXPECT_EQ(g().Renke_B(1, 3), -1);
    EXPECT_EQ(g().Renke_B(1, 7), 0);
    EXPECT_EQ(g().Paied(1), 0);
}

TEST_F(Edits, LockAllLocksClassesUnlockAllClearsTeachersToo)
{
    setLocked(m, TimetableKind::Teacher, 2, true);
    // lockAll sets the lock of classes 1 to 3 (index 0 stays unused) and leaves teacher locks as
    // they were; unlockAll clears both kinds.
    lockAll(m);
    EXPECT_EQ(m.ClassLock, (std::vector<uint8_t>{0, 1, 1, 1}));
    EXPECT_TRUE(m.teacherLocked(2));
    EXPECT_FALSE(m.teacherLocked(1));
    unlockAll(m);
    EXPECT_EQ(m.ClassLock, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(m.teacherLocked(2));
}

TEST_F(Edits, ChangedTimetablesAgainstTheLoadedGrids)
{
    EXPECT_TRUE(changedTimetables(m).empty());
    ChnBanJ(m, 1, 2, 7);
    // One move changes one class and one teacher. The keys are B or T followed by the number, and
    // the class comes first.
    const auto list = changedTimetables(m);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "B1");
    EXPECT_EQ(list[0].name, "一年1班");
    EXPECT_EQ(list[1].key, "T1");
    undoEdit(m);
    EXPECT_TRUE(changedTimetables(m).empty());
}

TEST_F(Edits, HundredAndOneEditsThenHundredUndosAndRedos)
{
    std::vector<LessonGrids> after;  // grids after each edit
    for (int i = 0; i < 101; ++i) {
        // Even edits move slot 2's lesson out to 7 or 8 and odd edits move it back: edit 0 goes 2
        // to 7, edit 1 goes 7 to 2, edit 2 goes 2 to 8 and edit 3 goes 8 to 2.
        const int from = i % 2 == 0 ? 2 : 7 + (i / 2) % 2, to = i % 2 == 0 ? 7 + (i / 2) % 2 : 2;
        ChnBanJ(m, 1, from, to);
        after.push_back(g());
    }
    // After 101 levels the history index wraps to 0 and the oldest level moves to 1, so only 100
    // undos are available.
    EXPECT_EQ(m.History.AtdoNum, 0);
    EXPECT_EQ(m.History.Oldest, 1);
    for (int k = 1; k <= 100; ++k) {
        // Each undo returns the same history code that the edits were recorded with, and restores
        // the grids as they were after the previous edit.
        EXPECT_EQ(undoEdit(m), 10001);
        ASSERT_EQ(g(), after[static_cast<size_t>(100 - k)]) << k;
    }
    EXPECT_FALSE(canUndo(m));
    EXPECT_EQ(undoEdit(m), 0);
    for (int k = 1; k <= 100; ++k) {
        EXPECT_EQ(redoEdit(m), 10001);
        ASSERT_EQ(g(), after[static_cast<size_t>(k)]) << k;
    }
    EXPECT_FALSE(canRedo(m));
}

TEST_F(Edits, AnEditAfterUndoDropsTheRedo)
{
    ChnBanJ(m, 1, 2, 7);
    ChnBanJ(m, 1, 7, 8);
    undoEdit(m);
    EXPECT_TRUE(canRedo(m));
    // A new edit after an undo drops the redo: the first move stays, the undone move is gone, and
    // the new move is in place.
    ChnBanJ(m, 1, 3, 4);
    EXPECT_FALSE(canRedo(m));
    EXPECT_EQ(g().Renke_B(1, 7), 0);
    EXPECT_EQ(g().Renke_B(1, 4), 1);
}

}  // namespace
}  // namespace qv::views
