/*
 * Tests a bounded history of page codes. add() does not repeat the current entry, and after going
 * back it inserts after the current entry without dropping the entries ahead. back() and forward()
 * walk the history, and a full ring drops its oldest entries. The codes also split into class
 * pages and teacher pages by numeric range.
 */
#include "views/page_history.h"

#include <gtest/gtest.h>

namespace qv::views {
namespace {

TEST(PageHistory, ShowingAfterGoingBackKeepsTheForwardEntry)
{
    PageHistory h;
    EXPECT_FALSE(h.canBack());
    EXPECT_FALSE(h.canForward());
    EXPECT_TRUE(h.add(10003));
    EXPECT_TRUE(h.add(10005));
    EXPECT_FALSE(h.add(10005));  // the entry already current
    // Only one entry lies behind 10005, so one step back reaches the oldest entry.
    EXPECT_EQ(h.back(), 10003);
    EXPECT_FALSE(h.canBack());
    // Adding while 10005 is still ahead inserts 20002 between 10003 and 10005, so the order
    // becomes 10003, 20002, 10005.
    EXPECT_TRUE(h.add(20002));
    EXPECT_TRUE(h.canForward());
    EXPECT_EQ(h.forward(), 10005);
    EXPECT_FALSE(h.canForward());
    EXPECT_EQ(h.back(), 20002);
    EXPECT_EQ(h.back(), 10003);
    // With nothing left behind, back() returns 0 rather than repeating the oldest code.
    EXPECT_EQ(h.back(), 0);
}

TEST(PageHistory, TheRingDropsTheOldestEntries)
{
    PageHistory h;
    for (int i = 1; i <= 250; ++i)
        h.add(10000 + i);
    int steps = 0;
    int32_t last = h.current();
    while (h.canBack()) {
        last = h.back();
        ++steps;
    }
    EXPECT_EQ(steps, PageHistory::kSize - 2);  // 100 entries are kept, the current one included
    // The oldest kept entry is the one `steps` places before the last added: 10250 − steps.
    EXPECT_EQ(last, 10000 + 250 - steps);
    while (h.canForward())
        last = h.forward();
    EXPECT_EQ(last, 10250);

    // Inserting into a full ring keeps every entry ahead.
    for (int i = 0; i < 10; ++i)
        h.back();
    h.add(20001);
    int ahead = 0;
    while (h.canForward()) {
        last = h.forward();
        ++ahead;
    }
    EXPECT_EQ(ahead, 10);
    EXPECT_EQ(last, 10250);
}

TEST(PageHistory, EntriesNameClassesAndTeachers)
{
    // These cases show the split. Codes 10001..20000 are classes with id code − 10000 (20000 →
    // 10000), codes above 20000 are teachers with id code − 20000 (20001 → 1), and 10000 and 0
    // name no page.
    EXPECT_EQ(pageKind(10001), PageKind::Class);
    EXPECT_EQ(pageKind(20000), PageKind::Class);
    EXPECT_EQ(pageId(20000), 10000);
    EXPECT_EQ(pageKind(20001), PageKind::Teacher);
    EXPECT_EQ(pageId(20001), 1);
    EXPECT_EQ(pageKind(10000), PageKind::None);
    EXPECT_EQ(pageKind(0), PageKind::None);
}

}  // namespace
}  // namespace qv::views
