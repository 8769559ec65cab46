/*
 * Tests the whole-school timetable view helpers: cell text and colours in class and master grids,
 * highlight cycling, period header trimming, cell sizing, colour lightening, related-panel ids and
 * small-cell shades, and plain-text export of room and whole-school timetables. Each test builds a
 * small school with test::makeViewSchool and places lessons with placeWhole or PaiHalf. It then
 * reads the results through shownGrids. Highlights are resized to the model's subject and teacher
 * counts before any toggling.
 */
#include "views/whole_school.h"

#include "view_school.h"

#include <gtest/gtest.h>

namespace qv::views {
namespace {

using test::slot;

class WholeSchool : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::makeViewSchool(m, {{1, 1, 1, 20}, {1, 2, 2, 5}, {1, 3, 3, 5}});
        // The highlights are sized after the school is built because the sizes come from the
        // model's KemuOldNum and TeaOldNum.
        hl.resize(m.KemuOldNum, m.TeaOldNum);
    }
    // Tests call g() after placing lessons instead of keeping a grid reference from before the
    // placements.
    const LessonGrids& g() const { return shownGrids(m); }
    engine::TimetableModel m;
    Highlights hl;
};

TEST_F(WholeSchool, CellTextsWithFullOrShortNames)
{
    m.placeWhole(0, slot(1, 1));
    m.PaiHalf(1, slot(1, 3), engine::LessonPart::HalfFirst);
    m.PaiHalf(2, slot(2, 3), engine::LessonPart::HalfSecond);
    EXPECT_EQ(wholeCellText(m, g(), 1, slot(1, 1), {true, true, true}), "语文\n张三");
    EXPECT_EQ(wholeCellText(m, g(), 1, slot(1, 1), {false, true, true}), "语\n张");
    EXPECT_EQ(wholeCellText(m, g(), 1, slot(1, 1), {true, false, true}), "张三");
    // A half lesson puts its text on the line of its half: the first half fills the upper line and
    // leaves the lower one empty.
    EXPECT_EQ(wholeCellText(m, g(), 1, slot(1, 3), {false, true, true}), "数学 李四\n");  // no short names
    // The second half does the reverse: the upper line is empty and the text sits below the
    // newline.
    EXPECT_EQ(wholeCellText(m, g(), 1, slot(2, 3), {true, true, false}), "\n美术");
    EXPECT_EQ(masterCellText(m, g(), 1, slot(1, 1), true, true), "语文\n一年1班");
    EXPECT_EQ(masterCellText(m, g(), 2, slot(1, 3), true, true), "数学 一年1班\n");
    EXPECT_EQ(masterCellText(m, g(), 3, slot(2, 3), false, true), "\n一年1班");
}

TEST_F(WholeSchool, ColoursByPartLockAndHighlight)
{
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(0, slot(1, 3));
    EXPECT_EQ(wholeCellColours(m, g(), 1, slot(1, 1), hl).background, 0xDBDBDBu);
    EXPECT_EQ(wholeCellColours(m, g(), 1, slot(1, 3), hl).background, 0xC8C8C8u);
    // Highlighting teacher 1 takes the first ring colour, and a later subject highlight on the
    // same cell overrides it.
    hl.toggleTeacher(1);
    EXPECT_EQ(wholeCellColours(m, g(), 1, slot(1, 1), hl).background, 0x59ACFFu);  // first of the ring
    hl.toggleSubject(1);
    EXPECT_EQ(wholeCellColours(m, g(), 1, slot(1, 1), hl).background, 0xFF4A4Au);  // the subject wins
    hl.toggleSubject(1);  // chosen again: cleared
    EXPECT_EQ(hl.subject(1), 0u);
    hl.toggleTeacher(1);
    // While class 1 is locked, every slot of that class shows the lock colour and ignores hover,
    // whatever is placed there.
    m.ClassLock[1] = 1;
    for (int s = 1; s <= m.slotCount(); ++s) {
        const CellColours c = wholeCellColours(m, g(), 1, s, hl);
        EXPECT_EQ(c.background, 0xF0C000u) << s;
        EXPECT_FALSE(c.reactsToHover) << s;
    }
    // The lock is cleared first so that the fixed-lesson colour and text can show.
    m.ClassLock[1] = 0;
    // Entry 0 is left empty so that index 1 names the fixed lesson. Its name then replaces the
    // cell text even with default flags.
    m.GudinNames = {"", "班会"};
    m.GudinKe(1, slot(2, 4)) = 1;
    EXPECT_EQ(wholeCellColours(m, g(), 1, slot(2, 4), hl).background, 0xADADADu);
    EXPECT_EQ(wholeCellText(m, g(), 1, slot(2, 4), {}), "班会");
    EXPECT_EQ(masterCellColours(m, 1, slot(1, 3)).background, 0xEAEAEAu);
}

TEST_F(WholeSchool, HighlightsTakeTheRingInTurn)
{
    Highlights h;
    h.resize(20, 0);
    // Eleven distinct subjects are toggled, so the eleventh reuses the colour of the first.
    for (int k = 1; k <= 11; ++k)
        h.toggleSubject(k);
    EXPECT_EQ(h.subject(11), h.subject(1));  // wraps after ten
    EXPECT_NE(h.subject(2), h.subject(1));
}

TEST(WholeSchoolHeaders, PeriodNamesSizesAndLighten)
{
    EXPECT_EQ(wholePeriodHeader("第1节"), "第1节");
    EXPECT_EQ(wholePeriodHeader("早读节"), "早读节");
    EXPECT_EQ(wholePeriodHeader("(早读)"), "早读");
    const WholeCellSize z = wholeCellSize(1200, 40, true);
    EXPECT_EQ(z.width, 49);  // trunc(1165 / 41) - 1 = 27, at least 49
    EXPECT_EQ(z.height, 33);
    EXPECT_EQ(z.nameWidth, 50);
    EXPECT_EQ(wholeCellSize(3000, 10, false).width, 268);  // trunc(2965 / 11) - 1
    // Lightening caps each channel at 0xFF, so a near-white colour becomes pure white.
    EXPECT_EQ(lighten(0xF8F8F8, kHoverLighten), 0xFFFFFFu);
    EXPECT_EQ(lighten(0x939393, kHeaderHoverLighten), 0xD3D3D3u);
    // The message must contain the class count it was given.
    EXPECT_NE(tooManyClassesMessage(1001).find("1001"), std::string::npos);
}

TEST(RelatedPanels, TeachersOfAClassAndTheirShades)
{
    engine::TimetableModel m;
    test::makeViewSchool(m, {{1, 2, 1, 20}, {1, 1, 2, 20}, {2, 1, 3, 20}});
    m.placeWhole(1, slot(1, 1));
    m.placeWhole(2, slot(1, 2));
    EXPECT_EQ(relatedIds(m, TimetableKind::Class, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(relatedIds(m, TimetableKind::Teacher, 1), (std::vector<int>{1, 2}));
    const LessonGrids& g = shownGrids(m);
    // Slot (1,1) holds lesson 1, slot (1,2) holds lesson 2 and slot (1,3) holds nothing, which
    // gives the three shades in turn.
    const SmallCell own = smallCell(m, g, TimetableKind::Class, 1, 1, slot(1, 1));
    EXPECT_EQ(own.text, "数");  // no short name: the first character
    EXPECT_EQ(own.shade, SmallCellShade::OwnLesson);
    EXPECT_EQ(smallCell(m, g, TimetableKind::Class, 1, 1, slot(1, 2)).shade, SmallCellShade::OtherLesson);
    EXPECT_EQ(smallCell(m, g, TimetableKind::Class, 1, 1, slot(1, 3)).shade, SmallCellShade::Empty);
}

}  // namespace
}  // namespace qv::views

#include "views/view_text.h"

namespace qv::views {
namespace {

TEST(ViewText, RoomAndWholeSchoolAsText)
{
    engine::TimetableModel m;
    test::makeViewSchool(m, {{1, 1, 1, 20}, {2, 3, 3, 10}, {3, 3, 3, 5}, {3, 2, 2, 5}});
    m.Rooms.resize(2);
    m.Rooms[1].roomname = "美术室";
    // Lesson 3 is assigned to room 1, the art room, so the room timetable lists both classes that
    // take it.
    m.roomid[3] = 1;
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(1, slot(2, 1));
    m.PaiHalf(2, slot(1, 2), engine::LessonPart::HalfSecond);
    const std::string room = roomTimetableText(m, 1);
    EXPECT_NE(room.find("场室 美术室 课程表"), std::string::npos) << room;
    EXPECT_NE(room.find("美术 一年2班"), std::string::npos) << room;
    EXPECT_NE(room.find("美术 一年3班"), std::string::npos) << room;

    const std::string whole = wholeTimetableText(m, {});
    EXPECT_NE(whole.find("语文 张三"), std::string::npos) << whole;
    // The second-half lesson is written with a dash for the empty first half, then a slash.
    EXPECT_NE(whole.find("-/美术 王五"), std::string::npos) << whole;
    EXPECT_NE(whole.find("星期二"), std::string::npos) << whole;

    // Beyond kMaxWholeClasses, the export returns only the too-many-classes message with a
    // newline. BanName is filled so that every class id still has a name.
    m.MaxBanID = kMaxWholeClasses + 1;
    m.BanName.assign(static_cast<size_t>(m.MaxBanID + 1), "班");
    EXPECT_EQ(wholeTimetableText(m, {}), tooManyClassesMessage(kMaxWholeClasses + 1) + "\n");
}

}  // namespace
}  // namespace qv::views
