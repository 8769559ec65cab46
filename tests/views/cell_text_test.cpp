/*
 * Checks what the view layer shows for a single timetable cell on a small school built by
 * makeViewSchool: its text under the name options, its picture, and whether it is enabled or
 * draggable. It also checks the corner caption, the text of room cells, and findTimetableEntry's
 * lookup by name or initials. Each test places lessons on m directly and reads the cells back
 * through shownGrids, so the fixture's lesson numbering in SetUp is what the cases refer to.
 */
#include "views/cell_text.h"
#include "views/finder.h"

#include "view_school.h"

#include <gtest/gtest.h>

namespace qv::views {
namespace {

using engine::LessonPart;
using test::slot;

class CellText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0: 语文 张三 class 1; 1: 数学 李四 class 1 (half); 2: 美术 王五 class 1 (half);
        // 3, 4: 美术 王五 merged group 7 for classes 2 and 3.
        test::makeViewSchool(m, {{1, 1, 1, 20}, {1, 2, 2, 5}, {1, 3, 3, 5}, {2, 3, 3, 10, 7}, {3, 3, 3, 10, 7}});
    }
    // Calls shownGrids afresh each time, so cells reflect placements made after SetUp.
    const LessonGrids& g() const { return shownGrids(m); }
    engine::TimetableModel m;
};

TEST_F(CellText, WholeLessonTextFollowsTheNameOptions)
{
    m.placeWhole(0, slot(1, 1));
    // From the cases, the first flag adds the subject and the second the teacher; with both off
    // the text is empty.
    struct Case {
        NameOptions opt;
        const char* text;
    } cases[] = {
        {{true, true}, "语文\n（张三）"},
        {{true, false}, "语文"},
        {{false, true}, "张三"},
        {{false, false}, ""},
    };
    for (const auto& c : cases) {
        const CellView v = classCell(m, g(), 1, slot(1, 1), c.opt);
        EXPECT_EQ(v.text, c.text);
        EXPECT_TRUE(v.draggable);
        EXPECT_EQ(v.picture, CellPicture::Normal);
    }
    EXPECT_EQ(teacherCell(m, g(), 1, slot(1, 1), {}).text, "语文\n（一年1班）");
}

TEST_F(CellText, HalfTwinsKeepTheirLines)
{
    m.PaiHalf(1, slot(1, 2), LessonPart::HalfFirst);  // (d, -2): second line empty
    m.PaiHalf(2, slot(2, 1), LessonPart::HalfSecond);  // (-2, e): first line empty
    m.PaiHalf(1, slot(2, 2), LessonPart::HalfFirst);
    m.PaiHalf(2, slot(2, 2), LessonPart::HalfSecond);  // both halves
    EXPECT_EQ(classCell(m, g(), 1, slot(1, 2), {}).text, "数学(李四)\n");
    EXPECT_EQ(classCell(m, g(), 1, slot(2, 1), {}).text, "\n美术(王五)");
    EXPECT_EQ(classCell(m, g(), 1, slot(2, 2), {}).text, "数学(李四)\n美术(王五)");
    // With subjects off, each half line keeps only its teacher.
    EXPECT_EQ(classCell(m, g(), 1, slot(2, 2), {false, true}).text, "李四\n王五");
    EXPECT_EQ(classCell(m, g(), 1, slot(2, 2), {}).picture, CellPicture::Half);
    EXPECT_EQ(teacherCell(m, g(), 3, slot(2, 1), {true, false}).text, "\n美术");
}

TEST_F(CellText, FixedActivitiesAndEmptyCells)
{
    // Value 1 names a fixed activity whose cell shows no text and is disabled; value 2 shows its
    // name and cannot be dragged.
    m.GudinNames = {"", "无课", "自习"};
    m.GudinKe(1, slot(1, 3)) = 1;
    m.GudinKe(1, slot(1, 4)) = 2;
    const CellView none = classCell(m, g(), 1, slot(1, 3), {});
    EXPECT_EQ(none.text, "");
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(none.picture, CellPicture::Fixed);
    const CellView study = classCell(m, g(), 1, slot(1, 4), {});
    EXPECT_EQ(study.text, "自习");
    EXPECT_FALSE(study.draggable);
    const CellView empty = classCell(m, g(), 1, slot(2, 4), {});
    EXPECT_EQ(empty.text, "");
    EXPECT_FALSE(empty.hasLesson);
    EXPECT_FALSE(empty.draggable);
    EXPECT_TRUE(empty.enabled);
    // A class lock turns even a fixed cell's picture into Lock.
    m.ClassLock[1] = 1;
    EXPECT_EQ(classCell(m, g(), 1, slot(1, 4), {}).picture, CellPicture::Lock);
}

TEST_F(CellText, LocksComeFromTheRowOrTheOtherParty)
{
    m.placeWhole(0, slot(1, 1));
    // A lock on the teacher also locks the class's cell, and a class lock locks the teacher's
    // cell.
    m.TeacherLock[0] = 1;  // 张三
    CellView v = classCell(m, g(), 1, slot(1, 1), {});
    EXPECT_EQ(v.picture, CellPicture::Lock);
    EXPECT_FALSE(v.draggable);
    m.TeacherLock[0] = 0;
    m.ClassLock[1] = 1;
    EXPECT_EQ(teacherCell(m, g(), 1, slot(1, 1), {}).picture, CellPicture::Lock);
    m.ClassLock[1] = 0;
    EXPECT_TRUE(teacherCell(m, g(), 1, slot(1, 1), {}).draggable);
}

TEST_F(CellText, MergedLessonsNameTheGroup)
{
    m.placeWhole(3, slot(1, 1));
    m.joinGroup(4, slot(1, 1), 0);
    EXPECT_EQ(classCell(m, g(), 2, slot(1, 1), {}).text, "美术(合班)\n（王五）");
    // "一年2班" and "一年3班" lose 年 and 班: "一2/一3".
    EXPECT_EQ(mergedClassList(m, g(), 3, slot(1, 1)), "一2/一3");
    EXPECT_EQ(teacherCell(m, g(), 3, slot(1, 1), {}).text, "美术(合班)\n（一2/一3）");
}

TEST_F(CellText, CornerCountsOccupiedSlots)
{
    // Class 2 has no placements yet, so it counts 0.
    EXPECT_EQ(cornerText(m, g(), TimetableKind::Class, 2), "一年2班 0节");
    m.placeWhole(0, slot(1, 1));
    m.PaiHalf(1, slot(1, 2), LessonPart::HalfFirst);
    m.PaiHalf(2, slot(1, 2), LessonPart::HalfSecond);
    // Two lessons sharing slot (1,2) as halves count as one slot, so the total is 2.
    EXPECT_EQ(cornerText(m, g(), TimetableKind::Class, 1), "一年1班 2节");
    EXPECT_EQ(cornerText(m, g(), TimetableKind::Teacher, 1), "张三 1节");
}

TEST_F(CellText, RoomCellsListTheClassesOfItsSubjects)
{
    m.Rooms.resize(2);
    m.Rooms[1].roomname = "美术室";
    // Lesson 3 is put in room 1; lesson 4, joined to its group, appears under the same room.
    m.roomid[3] = 1;
    m.placeWhole(3, slot(1, 1));
    m.joinGroup(4, slot(1, 1), 0);
    EXPECT_EQ(roomCellText(m, g(), 1, slot(1, 1), {}), "美术 一年2班\n美术 一年3班");
    EXPECT_EQ(roomCellText(m, g(), 1, slot(1, 1), {false, true}), "一年2班\n一年3班");
    EXPECT_EQ(roomCellText(m, g(), 2, slot(1, 1), {}), "");  // no such room
    EXPECT_EQ(cornerText(m, g(), TimetableKind::Room, 1), "美术室");
}

TEST_F(CellText, ATemporaryTimetableMarksChangedCells)
{
    m.setSpareDemands(true);
    m.placeWhole(0, slot(1, 1));
    // Level 1 starts as a copy of the current grids. The lesson is then moved from slot (1,1) to
    // (1,2) in that level only.
    engine::LessonGrids& level = m.historyLevel(1);
    level = m.grids();
    m.History.AtdoNum = 1;
    m.CancelPai(level, 0, slot(1, 1), LessonPart::Whole);
    m.placeWhole(level, 0, slot(1, 2));
    EXPECT_EQ(classCell(m, shownGrids(m), 1, slot(1, 2), {}).picture, CellPicture::Changed);
    // With spare demands off, the same cell shows Normal.
    m.setSpareDemands(false);
    EXPECT_EQ(classCell(m, shownGrids(m), 1, slot(1, 2), {}).picture, CellPicture::Normal);
}

TEST(Finder, NamesAndInitials)
{
    const std::vector<std::string> names{"李四", "张三", "赵少"};
    // Initials match in either case, and a single character matches inside a name. Empty or
    // unmatched text gives -1.
    EXPECT_EQ(findTimetableEntry(names, "ZS"), 1);
    EXPECT_EQ(findTimetableEntry(names, "zs"), 1);
    EXPECT_EQ(findTimetableEntry(names, "少"), 2);
    EXPECT_EQ(findTimetableEntry(names, ""), -1);
    EXPECT_EQ(findTimetableEntry(names, "查找教师"), -1);
    EXPECT_EQ(findTimetableEntry(names, "王"), -1);
}

}  // namespace
}  // namespace qv::views
