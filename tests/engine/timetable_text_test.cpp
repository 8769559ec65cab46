/*
 * Builds a one-class, one-day model by hand and checks its class and teacher timetables as text: a
 * fixed activity, a half lesson in the second half, a whole lesson, and how names read from a file
 * are cleaned up.
 */
#include "engine/timetable_text.h"

#include <gtest/gtest.h>

namespace qv::engine {
namespace {

TEST(TimetableText, HalvesFixedSlotsAndWidths)
{
    EXPECT_EQ(displayWidth("ab"), 2u);
    // Each of the two CJK characters counts as two columns and each ASCII character as one: 2 + 2
    // + 3 = 7.
    EXPECT_EQ(displayWidth("语文(A)"), 7u);

    TimetableModel m;
    m.theDay = 1;
    m.DayToWeek[1] = 3;
    m.WeektoDay[3] = 1;
    m.mor = 2;
    m.aft = 1;
    m.JieAtWhere();
    m.MaxBanID = 1;
    m.TeaOldNum = 2;
    m.KemuOldNum = 2;
    m.BanName = {"", "一班"};
    m.TeaName = {"", "甲", "乙"};
    m.KemuName = {"", "美术", "音乐"};
    m.RenKeNum = 2;
    m.RenkeBan = {1, 1};
    m.RenkeTea = {1, 2};
    m.RenkeKe = {1, 2};
    m.RenkeJieshu = {5, 10};
    m.RenkeHeban = {0, 0};
    m.indexDemands();
    m.allocateGrids();
    m.GudinKe.assign(2, m.slotCols(), 0);
    m.GudinNames = {"", "劳动"};
    m.GudinKe(1, 1) = 1;
    // Demand 0 (美术, teacher 甲) fills only the second half of slot 2, so the first half prints as
    // "-".
    m.PaiHalf(0, 2, LessonPart::HalfSecond);
    m.placeWhole(1, 3);

    const std::string cls = timetableText(m, TimetableOf::Class, 1);
    EXPECT_NE(cls.find("星期三"), std::string::npos) << cls;
    EXPECT_NE(cls.find("劳动"), std::string::npos) << cls;
    EXPECT_NE(cls.find("-/美术(甲)"), std::string::npos) << cls;
    EXPECT_NE(cls.find("音乐(乙)"), std::string::npos) << cls;
    const std::string tea = timetableText(m, TimetableOf::Teacher, 1);
    EXPECT_NE(tea.find("教师 甲 课程表"), std::string::npos) << tea;
    EXPECT_NE(tea.find("-/美术(一班)"), std::string::npos) << tea;
    // The class's fixed activity does not appear on its teacher's table.
    EXPECT_EQ(tea.find("劳动"), std::string::npos) << tea;

    // Names from a file: an empty class name shows as its number, line breaks as spaces.
    m.BanName[1] = "";
    m.KemuName[2] = "音\n乐";
    m.TeaName[1] = "甲\r\n";
    const std::string named = timetableText(m, TimetableOf::Teacher, 1);
    // The name "甲\r\n" becomes 甲 followed by two spaces, and the usual separator adds the third.
    EXPECT_NE(named.find("教师 甲   课程表\n"), std::string::npos) << named;
    EXPECT_NE(named.find("-/美术(1)"), std::string::npos) << named;
    EXPECT_TRUE(timetableText(m, TimetableOf::Class, 1).starts_with("1 课程表\n"));
    EXPECT_NE(timetableText(m, TimetableOf::Class, 1).find("音 乐(乙)"), std::string::npos);
    for (const std::string& grid : {named, timetableText(m, TimetableOf::Class, 1)}) {
        size_t lines = 0;
        for (char c : grid)
            lines += c == '\n';
        EXPECT_EQ(lines, 7u) << grid;  // title, header, rule, two morning rows, rule, afternoon: no extra
    }
}

}  // namespace
}  // namespace qv::engine
