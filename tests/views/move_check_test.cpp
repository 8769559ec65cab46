/*
 * Checks what the views decide while a lesson is dragged or placed by hand. ShowMvKe_B,
 * ShowMvKe_ALL and ShowMvKe_T mark the week's slots for a lesson dragged in the class,
 * whole-school and teacher views. ShowAddKe_B and ShowAddKe_T do the same for a holding-area tile.
 * Each returns DragTargets with status, message and picture arrays indexed by slot number. TeaToJ,
 * TeaAddR, clickPlaceable, placeChoices and sourceGroupLocked each answer a single question before
 * an edit. Most cases are table rows on makeSchool's week, and each row carries a setup that
 * changes the school before the check.
 */
#include "views/move_check.h"

#include "view_school.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace qv::views {
namespace {

using engine::LessonPart;
using engine::TimetableModel;
using test::slot;

// Week: slots 1..4 are 星期一 第1..4节, 5..8 星期二 (periods 1, 2 morning; 3, 4 afternoon).
//   class 1: 语文/张三 at 1 and 2, 数学/李四 at 3, half 美术/王五 at 6
//   class 2: 数学/李四 at 1, merged 美术/王五 (with class 3) at 4, 语文/张三 at 5, merged 美术/张三 at 8
//   class 3: merged 美术/王五 at 4, 数学/王五 at 7, merged 美术/张三 at 8
// and a half 美术/李四 of class 1 not yet placed (demand 10).
void makeSchool(TimetableModel& m)
{
    // The entries are numbered by position, as the trailing comments show, and placements refer to
    // them by that demand index.
    test::makeViewSchool(m, {{1, 1, 1, 60},     // 0
                             {1, 2, 2, 40},     // 1
                             {2, 1, 1, 40},     // 2
                             {2, 2, 2, 40},     // 3
                             {2, 3, 3, 20, 1},  // 4
                             {3, 3, 3, 20, 1},  // 5
                             {1, 3, 3, 5},      // 6
                             {3, 3, 2, 40},     // 7
                             {2, 1, 3, 20, 2},  // 8
                             {3, 1, 3, 20, 2},  // 9
                             {1, 2, 3, 5}});    // 10
    m.placeWhole(0, 1);
    m.placeWhole(0, 2);
    m.placeWhole(1, 3);
    m.PaiHalf(6, 6, LessonPart::HalfFirst);
    m.placeWhole(3, 1);
    m.placeWhole(4, 4);
    m.joinGroup(5, 4, 0);
    m.placeWhole(2, 5);
    m.placeWhole(8, 8);
    m.joinGroup(9, 8, 0);
    m.placeWhole(7, 7);
    // Room entries are looked up by index, so one entry is added at index 1 after an empty index
    // 0.
    m.Rooms.resize(2);
    m.Rooms[1] = {1, "机房", 1, 1};
}

// One row of a drag table: the class, the dragged slot and the target slot, plus the status and
// message expected at that target after setup has run.
struct DragCase {
    const char* name;
    std::function<void(TimetableModel&)> setup;
    int cls, from, to;
    TargetStatus status;
    std::string message;
};

// Test names show the case, not the bytes of the struct.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

// Setup for rows that check the school exactly as makeSchool builds it.
void nothing(TimetableModel&) {}

// Each row is one drag in the class view, checked at a single target slot.
class ClassDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(ClassDrag, StatusAndMessage)
{
    TimetableModel m;
    makeSchool(m);
    // Setup runs after the school is built and before the check, so it can add marks, locks or
    // placements.
    GetParam().setup(m);
    const DragTargets t = ShowMvKe_B(m, m.grids(), GetParam().cls, GetParam().from);
    EXPECT_EQ(t.status[static_cast<size_t>(GetParam().to)], GetParam().status);
    EXPECT_EQ(t.message[static_cast<size_t>(GetParam().to)], GetParam().message);
}

// The same source can meet each outcome. A lesson of the same assignment is Same and the source
// itself is None. A busy teacher, a fixed activity or a merged clash is Refused, and a soft rule
// gives Caution with its reason.
const DragCase kClassDrags[] = {
    {"SameAssignment", nothing, 1, 1, 2, TargetStatus::Same, "同一任课，不需调动。"},
    {"SourceItselfIsNone", nothing, 1, 1, 1, TargetStatus::None, ""},
    {"TeacherBusyInAnotherClass", nothing, 1, 1, 5, TargetStatus::Refused, "张三在星期二第1节有课。"},
    {"TargetTeacherBusyAtSource", nothing, 1, 1, 3, TargetStatus::Refused, "李四在星期一第1节有课。"},
    {"SwapWithinTheClass", nothing, 1, 2, 3, TargetStatus::Allowed, "与数学调换。"},
    {"ToAnEmptySlot", nothing, 1, 2, 7, TargetStatus::Allowed, ""},
    {"NeverSlotIsACaution", [](TimetableModel& m) { m.TeshuKe.set(1, 1, 7, engine::kMarkNever); }, 1, 2, 7,
     TargetStatus::Caution, "语文在星期二第3节设置为“不排”。"},
    {"TeacherNeverSlot", [](TimetableModel& m) { m.TeshuTea(1, 7) = engine::kMarkNever; }, 1, 2, 7,
     TargetStatus::Caution, "张三在星期二第3节设置为“不排”。"},
    {"LeavingAMustSlot", [](TimetableModel& m) { m.TeshuKe.set(1, 1, 2, engine::kMarkMust); }, 1, 2, 7,
     TargetStatus::Caution, "语文在该节被设置为“一定排”，最好不要随便移动。"},
    {"RoomFull",
     [](TimetableModel& m) {
         // With rooms switched on and the subject sent to room 1, class 3's lesson of the same
         // subject already at slot 7 fills the room.
         m.RoomsOn = true;
         m.roomid[2] = 1;
     },
     1, 3, 7, TargetStatus::Caution, "数学受公共场室限制，“机房”已满。"},
    {"RoomIgnoredWithTheSwitchOff", [](TimetableModel& m) { m.roomid[2] = 1; }, 1, 3, 7, TargetStatus::Allowed, ""},
    {"SchoolWideSubjectLimit", [](TimetableModel& m) { m.maxjie[2] = 1; }, 1, 3, 7, TargetStatus::Caution,
     "数学全校同时上课会超出1节。"},
    {"TeacherPeriodMaximumCountsItsSubjectOnly",
     [](TimetableModel& m) { m.CondTeacherPeriod.AtMost(2, 1) = 1; }, 1, 3, 5, TargetStatus::Caution,
     "李四在第1节限制最多排1节数。"},
    {"ClassWeekdayNever", [](TimetableModel& m) { m.CondClassDay.Exact.set(1, 2, 2, -1); }, 1, 3, 5,
     TargetStatus::Caution, "数学在星期二设置为“不排”。"},
    {"ExclusivePartnerTeaching", [](TimetableModel& m) { m.TeacherPartner[1] = 3; }, 1, 2, 7, TargetStatus::Caution,
     "与王五老师互斥，该老师此节课正好有课。"},
    {"SubjectsKeptOffOneDay", [](TimetableModel& m) { m.ExclusivePairs = {1, 2}; }, 1, 3, 4, TargetStatus::Caution,
     "数学与语文不排在同一天，星期一已有语文。"},
    {"SubjectNeverDirectlyAfter", [](TimetableModel& m) { m.AdjacencyPairs = {2, 1}; }, 1, 2, 4, TargetStatus::Caution,
     "语文不能紧接排在数学之后。"},
    {"FixedActivity",
     [](TimetableModel& m) {
         // Marking class 1's slot 7 with a fixed activity refuses the move, and the message does
         // not use the activity's name.
         m.GudinNames.push_back("班会");
         m.GudinKe(1, 7) = 1;
     },
     1, 2, 7, TargetStatus::Refused, "免任课"},
    {"LockedTargetTeacherDisables", [](TimetableModel& m) { m.TeacherLock[1] = 1; }, 1, 2, 3, TargetStatus::None, ""},
    {"TwoMergedLessons", nothing, 2, 4, 8, TargetStatus::Refused, "因两边都是合班课，会涉及太多班级，不能互调。"},
    {"MergedSourceWithALockedClass", [](TimetableModel& m) { m.ClassLock[3] = 1; }, 2, 4, 6, TargetStatus::Refused,
     "调动的合班课中存在被锁定的班级。"},
    {"LockedClassOutsideTheGroupHasNoEffect", [](TimetableModel& m) { m.ClassLock[1] = 1; }, 2, 4, 2,
     TargetStatus::Caution, "调换合班课会同时影响到多个班级，请慎重。"},
    {"MergedTeacherBusy", nothing, 2, 4, 6, TargetStatus::Refused, "王五在星期二第2节有课。"},
    {"HalfOntoAVacantHalf", [](TimetableModel& m) { m.PaiHalf(10, 8, LessonPart::HalfFirst); }, 1, 6, 8,
     TargetStatus::Allowed, "合并两个半节。"},
    {"HalfOntoAWholeLesson", nothing, 1, 6, 2, TargetStatus::Allowed, ""},
};

// Each row becomes its own test, named after the row's name field.
INSTANTIATE_TEST_SUITE_P(Cases, ClassDrag, ::testing::ValuesIn(kClassDrags),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole-school view uses its own rows. A merged move to a free slot gets a general caution,
// and a fixed activity in another class of the group refuses the move.
class WholeDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(WholeDrag, StatusAndMessage)
{
    TimetableModel m;
    makeSchool(m);
    GetParam().setup(m);
    const DragTargets t = ShowMvKe_ALL(m, m.grids(), GetParam().cls, GetParam().from);
    EXPECT_EQ(t.status[static_cast<size_t>(GetParam().to)], GetParam().status);
    EXPECT_EQ(t.message[static_cast<size_t>(GetParam().to)], GetParam().message);
}

const DragCase kWholeDrags[] = {
    {"SameAssignment", nothing, 1, 1, 2, TargetStatus::Same, "同一任课，不需调动。"},
    {"TeacherBusyInAnotherClass", nothing, 1, 1, 5, TargetStatus::Refused, "张三在星期二第1节有课。"},
    {"SwapWithinTheRow", nothing, 1, 2, 3, TargetStatus::Allowed, "与数学调换。"},
    {"EmptyTargetOfAPlainLessonIsNoMergedCaution", nothing, 1, 2, 7, TargetStatus::Allowed, ""},
    {"NeverSlotIsACaution", [](TimetableModel& m) { m.TeshuKe.set(1, 1, 7, engine::kMarkNever); }, 1, 2, 7,
     TargetStatus::Caution, "语文在星期二第3节设置为“不排”。"},
    {"FixedActivity",
     [](TimetableModel& m) {
         m.GudinNames.push_back("班会");
         m.GudinKe(1, 7) = 1;
     },
     1, 2, 7, TargetStatus::Refused, "免任课"},
    {"FixedActivityInAnotherClassOfTheGroup",
     [](TimetableModel& m) {
         // The fixed activity is in class 3, the partner of class 2's merged lesson, not in the
         // dragged class.
         m.GudinNames.push_back("班会");
         m.GudinKe(3, 2) = 1;
     },
     2, 4, 2, TargetStatus::Refused, "免任课"},
    {"LockedTeacherDisables", [](TimetableModel& m) { m.TeacherLock[1] = 1; }, 1, 2, 3, TargetStatus::None, ""},
    {"MergedTeacherBusy", nothing, 2, 4, 6, TargetStatus::Refused, "王五在星期二第2节有课。"},
    {"MergedToAFreeSlot", nothing, 2, 4, 2, TargetStatus::Caution, "涉及合班课，请慎重。"},
    {"MergedWithALockedClass", [](TimetableModel& m) { m.ClassLock[3] = 1; }, 2, 4, 2, TargetStatus::Refused,
     "调动的合班课中存在被锁定的班级。"},
    {"HalfOntoHalf", [](TimetableModel& m) { m.PaiHalf(10, 8, LessonPart::HalfFirst); }, 1, 6, 8,
     TargetStatus::Allowed, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WholeDrag, ::testing::ValuesIn(kWholeDrags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveCheck, WholeSchoolTargetColours)
{
    TimetableModel m;
    makeSchool(m);
    m.TeacherLock[1] = 1;  // 李四 (0-based): the 数学 at 3 cannot be swapped
    // Colours are read from the target statuses of class 1's lesson dragged from slot 2.
    const DragTargets t = ShowMvKe_ALL(m, m.grids(), 1, 2);
    EXPECT_EQ(wholeTargetColour(t, 2), 0u);         // the source keeps its colour
    EXPECT_EQ(wholeTargetColour(t, 1), 0xADADADu);  // same assignment
    EXPECT_EQ(wholeTargetColour(t, 3), 0xEDC521u);  // locked teacher
    EXPECT_EQ(wholeTargetColour(t, 7), 0x6D9F2Bu);  // allowed
    // Hover colours depend on the allowed flag; only one member of each pair is checked here.
    EXPECT_EQ(wholeHoverColours(true).target, 0xA2CA00u);
    EXPECT_EQ(wholeHoverColours(false).source, 0xFB0000u);
}

TEST(MoveCheck, PlaceByClickListsTheClassTilesWithTheirReasons)
{
    TimetableModel m;
    makeSchool(m);
    // Slot 5 is free in class 1, so a click may place there. placeChoices lists the class-1 tiles,
    // each with the reason it cannot go there, or empty text when it can.
    EXPECT_TRUE(clickPlaceable(m, m.grids(), 1, 5));
    const std::vector<PlaceChoice> choices = placeChoices(m, m.grids(), 1, 5);
    ASSERT_FALSE(choices.empty());
    bool sawBusy = false, sawHalf = false;
    for (const PlaceChoice& c : choices) {
        // Demand 0's teacher already teaches class 2 at slot 5, while demand 10 is the unplaced
        // half and fits.
        if (c.tile.demand == 0) {
            EXPECT_EQ(c.refusal, "张三在星期二第1节有课。");
            sawBusy = true;
        }
        if (c.tile.demand == 10) {
            EXPECT_TRUE(c.tile.half);
            EXPECT_EQ(c.refusal, "");
            sawHalf = true;
        }
    }
    EXPECT_TRUE(sawBusy && sawHalf);
    // A locked class refuses clicks, and so does a slot whose teacher is locked.
    m.ClassLock[1] = 1;
    EXPECT_FALSE(clickPlaceable(m, m.grids(), 1, 5));
    m.ClassLock[1] = 0;
    m.TeacherLock[1] = 1;  // 李四 teaches class 1's lesson at 3
    EXPECT_FALSE(clickPlaceable(m, m.grids(), 1, 3));
}

TEST(MoveCheck, TrimmedMessageEndsWithOneFullStop)
{
    // The trailing separator and line break are cut, and the last separator becomes a full stop; a
    // message that already ends in one is kept.
    EXPECT_EQ(trimmedMessage("甲；\n乙；\n"), "甲；\n乙。");
    EXPECT_EQ(trimmedMessage("有课；"), "有课。");
    EXPECT_EQ(trimmedMessage("不要互调。"), "不要互调。");  // no line break: nothing is cut off
    EXPECT_EQ(trimmedMessage(""), "");
    EXPECT_EQ(cautionQuestion("甲。"), "甲。\n真的要调课？");
}

TEST(MoveCheck, HoldingAreaRefusesWhileTheMergedSourceHasALockedClass)
{
    TimetableModel m;
    makeSchool(m);
    // Demand 4 is merged over classes 2 and 3, so locking class 1 changes nothing and locking
    // class 3 does.
    EXPECT_FALSE(sourceGroupLocked(m, 4));
    m.ClassLock[1] = 1;
    EXPECT_FALSE(sourceGroupLocked(m, 4));
    m.ClassLock[3] = 1;
    EXPECT_TRUE(sourceGroupLocked(m, 4));
    const DragTargets t = ShowMvKe_B(m, m.grids(), 2, 4);
    // Every slot except the source carries the lock refusal, whatever it would otherwise show.
    for (int n = 1; n <= m.slotCount(); ++n) {
        if (n != 4) {
            EXPECT_EQ(t.message[static_cast<size_t>(n)], "调动的合班课中存在被锁定的班级。") << n;
        }
    }
}

TEST(MoveCheck, ClassTileTargets)
{
    TimetableModel m;
    makeSchool(m);
    // For a tile of demand 1, slot 3 holds the same assignment and slot 1 clashes with its
    // teacher's lesson in class 2. Slot 2 offers a swap and slot 7 is free.
    const DragTargets t = ShowAddKe_B(m, m.grids(), 1, false);  // 数学/李四, one lesson left
    EXPECT_EQ(t.status[3], TargetStatus::Same);
    EXPECT_EQ(t.message[1], "李四在星期一第1节有课。");
    EXPECT_EQ(t.status[2], TargetStatus::Allowed);
    EXPECT_EQ(t.message[2], "与语文调换。");
    EXPECT_EQ(t.status[7], TargetStatus::Allowed);
    EXPECT_EQ(t.message[7], "");
    // accepts is false for a Same target and true for an Allowed one.
    EXPECT_FALSE(t.accepts(3));
    EXPECT_TRUE(t.accepts(7));

    // A merged tile may not swap with another merged lesson, and it gets a caution on single-class
    // or free slots.
    const DragTargets merged = ShowAddKe_B(m, m.grids(), 8, false);  // 美术/张三 of classes 2 and 3
    EXPECT_EQ(merged.message[4], "此处是合班课位置，因涉及多个班而不能调换。");
    EXPECT_EQ(merged.status[6], TargetStatus::Caution);
    EXPECT_EQ(merged.message[6], "调换合班课会同时影响到多个班级，请慎重。");
    EXPECT_EQ(merged.status[7], TargetStatus::Caution);
}

TEST(MoveCheck, TeacherDragTargets)
{
    TimetableModel m;
    makeSchool(m);
    DragTargets t = ShowMvKe_T(m, m.grids(), 1, 1);  // 张三's 语文 of class 1 on Monday 1
    EXPECT_EQ(t.status[2], TargetStatus::Same);
    // Slot 5 swaps with class 2's lesson of the same teacher, and slot 8 holds a merged lesson of
    // that teacher.
    EXPECT_EQ(t.status[5], TargetStatus::Allowed);
    EXPECT_EQ(t.message[5], "与一年2班语文调换。");
    EXPECT_EQ(t.status[8], TargetStatus::Caution);
    EXPECT_EQ(t.message[8], "你现在调动的是合班课，会影响多个班级和教师，请慎重。");

    // When the class owning the target lesson is locked, the target is disabled and shows a lock
    // picture.
    m.ClassLock[2] = 1;
    t = ShowMvKe_T(m, m.grids(), 1, 1);
    EXPECT_EQ(t.status[5], TargetStatus::None);
    EXPECT_EQ(t.picture[5], TargetPicture::Lock);
    m.ClassLock[2] = 0;

    // Locking the dragged lesson's own class adds a warning to its targets, as at the free slot 7.
    m.ClassLock[1] = 1;
    t = ShowMvKe_T(m, m.grids(), 1, 1);
    EXPECT_EQ(t.message[7], "会影响已锁定的一年1班。");
}

TEST(MoveCheck, TeacherViewSwapRules)
{
    TimetableModel m;
    makeSchool(m);
    // 李四 moving 数学 of class 1 from 3 to 7 would bring class 1's nothing back; moving 数学 of
    // class 2 from 1 to 4 meets the merged lesson of class 2 there.
    EXPECT_EQ(TeaToJ(m, m.grids(), 2, 3, 7), "");
    // An empty string lets the move through; any other string is the reason it is refused.
    EXPECT_EQ(TeaToJ(m, m.grids(), 2, 1, 4), "会影响到其他合班课，涉及范围太广。若一定要调至此处，请先清空原位再调入。");
    m.TeacherLock[0] = 1;  // 张三: class 2's 语文 at 5 stands in the way of 李四's move 1 -> 5
    EXPECT_EQ(TeaToJ(m, m.grids(), 2, 1, 5), "会影响已锁定的张三。");
    m.TeacherLock[0] = 0;
    // Moving 张三's merged 美术 (classes 2, 3) from 8 onto 张三's 语文 of class 2 at 5:
    // class 3 holds nothing at 5, class 2's 语文 goes to 8; no other teacher is touched.
    EXPECT_EQ(TeaToJ(m, m.grids(), 1, 8, 5), "");
    // 张三 from 1 to 3: class 1's 数学 (李四) at 3 goes to 1, where 李四 teaches class 2.
    EXPECT_EQ(TeaToJ(m, m.grids(), 1, 1, 3), "会影响到李四其它班的课，不能调。");
}

TEST(MoveCheck, TeacherTileTargets)
{
    TimetableModel m;
    makeSchool(m);
    const DragTargets t = ShowAddKe_T(m, m.grids(), 2, false);  // 语文/张三 of class 2
    // Slot 1 is held by another teacher in class 2, and slot 5 is the tile's own place. Slot 2
    // swaps with the same teacher's class-1 lesson, and slot 4 holds the merged lesson.
    EXPECT_EQ(t.message[1], "此位置已被李四占用，不能调，请先调好李四的课。");
    EXPECT_EQ(t.status[5], TargetStatus::Same);
    EXPECT_EQ(t.status[2], TargetStatus::Allowed);
    EXPECT_EQ(t.message[2], "与一年1班语文调换。");
    EXPECT_EQ(t.message[4], "存在合班课，涉及范围太大，若一定要调至此处，请先将合班课移开。");
}

TEST(MoveCheck, HalfTileInTheTeacherView)
{
    TimetableModel m;
    makeSchool(m);
    // 李四's half 美术 of class 1 next to 王五's half at 6: fits the vacant second half.
    EXPECT_EQ(TeaAddR(m, m.grids(), 10, 6, true), "");
    // Once the second half is taken, the same tile can no longer join the half at slot 6.
    m.PaiHalf(10, 6, LessonPart::HalfSecond);
    EXPECT_EQ(TeaAddR(m, m.grids(), 10, 6, true), "半节已满，无法合并。");
}

}  // namespace
}  // namespace qv::views
