/*
 * Tests the date and task-list helpers used by temporary timetable tasks. It covers reading stored
 * date text, writing weekday, period and dotted texts, keeping the two range pickers in order,
 * picking a new task id and laying out the chart of tasks by their base. Unlike the strict parser,
 * parseIsoDate also accepts a trailing time after a space, but it still rejects any other trailing
 * characters.
 */
#include "tmpkb/tmp_dates.h"
#include "tmpkb/tmp_tasks.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qv::tmpkb {
namespace {

TEST(TmpDates, storedTextReadsAsADateOrAsNone)
{
    // Text carrying SQL reads as none like any other malformed value, so it never reaches a query
    // as a date.
    const struct {
        const char* text;
        std::optional<Date> want;
    } cases[] = {
        {"2026-03-09", Date{2026, 3, 9}},
        {"2026-03-09 10:15:00", Date{2026, 3, 9}},
        {"2024-02-29", Date{2024, 2, 29}},
        {"2026-02-29", std::nullopt},
        {"2026-3-9", std::nullopt},
        {"", std::nullopt},
        {"2026-03-09x", std::nullopt},
        {"'; drop table kechenbd_list; --", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIsoDate(c.text), c.want) << c.text;
    EXPECT_EQ(isoDate({2026, 3, 9}), "2026-03-09");
}

TEST(TmpDates, weekdaysAndTextsOfTheTaskList)
{
    EXPECT_EQ(weekdayOf({2026, 3, 9}), 1);   // a Monday
    EXPECT_EQ(weekdayOf({2026, 3, 15}), 7);  // a Sunday
    // The period text names the year only once, on the start date; a missing start gives empty
    // text.
    EXPECT_EQ(periodText(Date{2026, 3, 9}, Date{2026, 4, 1}), "2026年3月9日～4月1日");
    EXPECT_EQ(periodText(std::nullopt, Date{2026, 4, 1}), "");
    EXPECT_EQ(dottedDate({2026, 3, 9}), "2026.03.09");
}

TEST(TmpDates, thePickerNotMovedFollowsTheOneMoved)
{
    // a comes before b, so each braced pair below is a (from, to) range that is either in order or
    // reversed.
    const Date a{2026, 3, 9}, b{2026, 3, 20};
    EXPECT_EQ(fromChanged({b, a}).to, b);  // start set after the end: the end moves along
    EXPECT_EQ(fromChanged({a, b}).to, b);
    EXPECT_EQ(toChanged({b, a}).from, a);  // end set before the start: the start moves along
    EXPECT_EQ(toChanged({a, b}).from, a);
}

TEST(TmpTasks, aNewIdIsTheFirstGap)
{
    const struct {
        std::vector<int32_t> ids;
        int32_t want;
    } cases[] = {{{}, 1}, {{1, 2, 3, 4}, 5}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 3, 4}, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(firstFreeTaskId(c.ids), c.want);
}

TEST(TmpTasks, theChartPutsEachTaskRightOfItsBaseAndFurtherOnesBelow)
{
    auto task = [](int32_t id, int32_t parent) {
        TmpTask t;
        t.tmpkbid = id;
        t.parentid = parent;
        return t;
    };
    // 1 and 4 on the main timetable, 2 and 3 on 1, 5 on a task that is gone.
    const auto places = chartLayout({task(1, 0), task(2, 1), task(3, 1), task(4, 0), task(5, 9)});
    // Each tuple is (id, x, y). Root 0 sits at (10, 10), tasks on the main timetable at x 155 and
    // their children at x 297. Rows step down by 100, so 3 at y 110 pushes 4 to y 210, and 5,
    // whose parent 9 is absent, follows at y 310.
    const std::vector<std::tuple<int32_t, int, int>> want = {
        {0, 10, 10}, {1, 155, 10}, {2, 297, 10}, {3, 297, 110}, {4, 155, 210}, {5, 155, 310}};
    ASSERT_EQ(places.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(std::make_tuple(places[i].id, places[i].x, places[i].y), want[i]) << i;
}

}  // namespace
}  // namespace qv::tmpkb
