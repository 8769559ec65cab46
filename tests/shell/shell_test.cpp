/*
 * Tests for the shell's pure logic, checked against the data file's presence flags. welcomeState
 * is run on all 64 flag combinations and compared with a chain of prerequisites. toolRefusal is
 * checked for the text each tool gives when its data is missing. helpTopic and windowCaption are
 * checked for fixed strings, and the pages() and tools() tables are checked for enum order, unique
 * names and names that resolve through pageByName. The helper flags lets a test name a combination
 * by a single number.
 */
#include "shell/page_table.h"
#include "shell/welcome.h"

#include <set>

#include <gtest/gtest.h>

using namespace qv::shell;
using qv::store::PresenceFlags;

namespace {

// Bit 1 is classes, 2 days, 4 lesson counts, 8 teachers, 16 assignments and 32 timetable. For
// example, flags(15) sets classes, days, lesson counts and teachers, but not assignments or
// timetable.
PresenceFlags flags(int bits)
{
    PresenceFlags f;
    f.HasClasses = bits & 1;
    f.HasDays = bits & 2;
    f.HasLessonCounts = bits & 4;
    f.HasTeachers = bits & 8;
    f.HasAssignments = bits & 16;
    f.HasTimetable = bits & 32;
    return f;
}

}  // namespace

TEST(WelcomeState, EveryCombinationOfFlags)
{
    // 64 is 2 to the sixth, so this loop visits each combination of the six flags exactly once.
    for (int bits = 0; bits < 64; ++bits) {
        const PresenceFlags f = flags(bits);
        const WelcomeState w = welcomeState(f);
        // Each expected value needs all the earlier ones, so days without classes count as
        // missing. For example, bits 2 gives c and d both false. HasTeachers is left out of the
        // chain and matters only for clearShown[4].
        const bool c = f.HasClasses, d = c && f.HasDays, l = d && f.HasLessonCounts, a = l && f.HasAssignments,
                   t = a && f.HasTimetable;
        SCOPED_TRACE(bits);
        // Step 1 is enabled whatever the flags are, and step 6 follows the same condition as step
        // 5.
        EXPECT_TRUE(w.stepEnabled[1]);
        EXPECT_EQ(w.stepEnabled[2], c);
        EXPECT_EQ(w.stepEnabled[3], d);
        EXPECT_EQ(w.stepEnabled[4], l);
        EXPECT_EQ(w.stepEnabled[5], a);
        EXPECT_EQ(w.stepEnabled[6], a);
        EXPECT_EQ(w.clearShown[1], c);
        EXPECT_EQ(w.clearShown[2], d);
        EXPECT_EQ(w.clearShown[3], l);
        EXPECT_EQ(w.clearShown[4], l && f.HasTeachers);
        EXPECT_FALSE(w.clearShown[5]);
        EXPECT_EQ(w.clearShown[6], t);
        EXPECT_EQ(w.notScheduledShown, !t);
        // The text follows the first missing raw flag in the order classes, days, lesson counts,
        // assignments, timetable, and teachers never picks a message. For example, bits 1|4
        // (classes and counts but no days) expects the days message.
        const char* expected = !f.HasClasses         ? "说明：请设置班级。"
                               : !f.HasDays          ? "说明：请设置课时。"
                               : !f.HasLessonCounts  ? "说明：请设置科目节数。"
                               : !f.HasAssignments   ? "说明：请设置教师任课。"
                               : !f.HasTimetable     ? "说明：未排课，点击“开始排课”进行自动排课。"
                                                     : "说明：打开课程表，可以进行手工调课、打印课程表或导出至EXCEL或WPS。";
        EXPECT_EQ(w.statusText, expected);
    }
}

TEST(Tools, RefusedWithoutTheirData)
{
    PresenceFlags classesAndDays = flags(1 | 2);
    // flags(1|2) has no lesson counts, so pre-placement is refused. Timetable import passes with
    // classes and days, and flags(1), which has no days, is refused.
    EXPECT_EQ(toolRefusal(Tool::PrePlacement, classesAndDays), "必须将班级、课时、科目设置好之后，才能进行预排");
    EXPECT_EQ(toolRefusal(Tool::TimetableImport, classesAndDays), "");
    EXPECT_EQ(toolRefusal(Tool::TimetableImport, flags(1)),
              "至少要先将班级、课时节数设置好，才可以从EXCEL或WPS反导入总课程表。");
    // Rooms and merged classes give an empty refusal even with no flags set.
    EXPECT_EQ(toolRefusal(Tool::Rooms, flags(0)), "");
    EXPECT_EQ(toolRefusal(Tool::MergedClasses, flags(0)), "");
    // flags(15) lacks only assignments and timetable and is refused. flags(16), which holds
    // nothing but assignments, passes.
    EXPECT_EQ(toolRefusal(Tool::CustomConditions, flags(15)), "请将班级、科目、教师设置好之后再进入。");
    EXPECT_EQ(toolRefusal(Tool::CustomConditions, flags(16)), "");
    // flags(31) has everything except the timetable and is refused. flags(32), which holds only
    // the timetable, passes.
    EXPECT_EQ(toolRefusal(Tool::Workload, flags(31)), "课程表未排，不能计算工作量。");
    EXPECT_EQ(toolRefusal(Tool::Workload, flags(32)), "");
    EXPECT_EQ(toolRefusal(Tool::Invigilation, flags(15)), "至少要完成班级、科目、教师任课的录入才能制作监考表。");
}

TEST(Pages, HelpTopics)
{
    EXPECT_EQ(helpTopic(Page::Welcome, false), "0");
    EXPECT_EQ(helpTopic(Page::TeacherList, false), "4");
    EXPECT_EQ(helpTopic(Page::Assignments, false), "4_n");
    EXPECT_EQ(helpTopic(Page::Timetable, false), "6");
    EXPECT_EQ(helpTopic(Page::WholeTimetable, true), "23");
    // The caption is the program name, four spaces, then the data file path in parentheses.
    EXPECT_EQ(windowCaption("/a/db.dat"), "Quorvex1.0    (/a/db.dat)");
}

TEST(PageTable, RowsInEnumOrderWithUniqueNamesAndBoundCommands)
{
    std::set<std::string_view> names;
    // Row i must hold the page whose enum value is i, so the table can be indexed by enum value.
    ASSERT_EQ(pages().size(), static_cast<size_t>(kPageCount));
    for (int i = 0; i < kPageCount; ++i) {
        const PageInfo& p = pages()[static_cast<size_t>(i)];
        SCOPED_TRACE(std::string(p.caption));
        EXPECT_EQ(static_cast<int>(p.page), i);
        // insert returns false for a name already seen, which fails the test on a duplicate.
        EXPECT_TRUE(names.insert(p.name).second);
        Page found{};
        // Every name in the table must resolve back to its own page.
        ASSERT_TRUE(pageByName(p.name, found));
        EXPECT_EQ(found, p.page);
        // A menu item is a separator exactly when its text is empty.
        for (const MenuItem& m : p.menu)
            EXPECT_EQ(m.command == Command::Separator, m.text.empty());
    }
    Page none{};
    EXPECT_FALSE(pageByName("nosuchpage", none));
    ASSERT_EQ(tools().size(), static_cast<size_t>(kToolCount));
    for (int i = 0; i < kToolCount; ++i) {
        const ToolInfo& t = tools()[static_cast<size_t>(i)];
        EXPECT_EQ(static_cast<int>(t.tool), i);
        // A tool that needs nothing has no refusal text, and any tool with needs has one.
        EXPECT_EQ(t.needs == Needs::Nothing, t.refusal.empty()) << t.caption;
    }
}

TEST(PageTable, ScreenshotNamesStayAsTheyAre)
{
    // These are the fixed names that screenshots are saved under, each paired with the page it
    // must still open.
    const std::pair<const char*, Page> cases[] = {
        {"welcome", Page::Welcome},       {"classes", Page::Classes},         {"periods", Page::Periods},
        {"subjects", Page::Subjects},     {"teachers", Page::TeacherList},    {"assignments", Page::Assignments},
        {"scheduling", Page::Scheduling}, {"timetable", Page::Timetable},     {"kball", Page::WholeTimetable},
        {"rkall", Page::WholeAssignments},
    };
    for (const auto& [name, page] : cases) {
        Page found{};
        EXPECT_TRUE(pageByName(name, found)) << name;
        EXPECT_EQ(found, page) << name;
    }
}
