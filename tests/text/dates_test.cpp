/*
 * Checks the qv::dates helpers in three ways. parseIso must accept only a complete YYYY-MM-DD text
 * that names a real calendar day. The formatting functions must write fixed text shapes. The day
 * arithmetic must carry across month and year ends. Each table-driven case streams its input on
 * failure, so a broken row names itself.
 */
#include "text/dates.h"

#include <gtest/gtest.h>

namespace qv::dates {
namespace {

using namespace std::chrono;

TEST(Dates, onlyAWholeIsoTextOfARealDayIsADate)
{
    // Each input is paired with an expected optional: a Date for valid text, and nullopt for
    // impossible days, unpadded fields, surrounding spaces, a sign, other separators or a trailing
    // time.
    const struct {
        const char* text;
        std::optional<Date> want;
    } cases[] = {
        {"2026-03-09", 2026y / March / 9},
        {"2024-02-29", 2024y / February / 29},  // leap year
        {"2000-02-29", 2000y / February / 29},  // leap by the 400-year rule
        {"1900-02-29", std::nullopt},           // no leap by the 100-year rule
        {"2026-02-30", std::nullopt},
        {"2026-04-31", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"2026-01-00", std::nullopt},
        {"2026-3-9", std::nullopt},
        {"2026-03-9 ", std::nullopt},
        {" 2026-03-09", std::nullopt},
        {"+026-03-09", std::nullopt},
        {"2026/03/09", std::nullopt},
        {"2026-03-09 10:15:00", std::nullopt},
        {"", std::nullopt},
    };
    // Streaming c.text names the failing row, since EXPECT_EQ alone would print only the two
    // optionals.
    for (const auto& c : cases)
        EXPECT_EQ(parseIso(c.text), c.want) << c.text;
}

TEST(Dates, writtenFormsAndTheirRoundTrip)
{
    const Date d = 2026y / March / 9;
    EXPECT_EQ(iso(d), "2026-03-09");
    // Parsing what iso writes must give back the same Date, so the two stay inverse.
    EXPECT_EQ(parseIso(iso(d)), d);
    EXPECT_EQ(dotted(d), "2026.03.09");
    EXPECT_EQ(longCn(2026y / December / 31), "2026年12月31日");
    EXPECT_EQ(monthDay(d), "3月9日");
    // The expected texts show that the fields after the date are hour, minute and second, so 9, 7,
    // 3 become 09:07:03.
    const LocalTime t{2026y / March / 5, 9, 7, 3};
    EXPECT_EQ(stampSeconds(t), "2026-03-05 09:07:03");
    EXPECT_EQ(stampMinutes(t), "2026-03-05 09:07");
    EXPECT_EQ(stampCompact(t), "20260305_090703");
    // stampLoose drops the leading zeros of month, day, hour and minute and puts two spaces
    // between date and time.
    EXPECT_EQ(stampLoose(t), "2026.3.5  9.7");
}

TEST(Dates, dayArithmeticCrossesMonthsAndYears)
{
    // weekday counts Monday as 1 through Sunday as 7, so 9 and 15 March 2026 are the two ends of
    // one week.
    EXPECT_EQ(weekday(2026y / March / 9), 1);   // a Monday
    EXPECT_EQ(weekday(2026y / March / 15), 7);  // a Sunday
    EXPECT_EQ(addDays(2024y / February / 28, 1), 2024y / February / 29);
    EXPECT_EQ(addDays(2026y / January / 1, -1), 2025y / December / 31);
    // Day numbers count 1970-01-01 as day 0, and fromDayNumber must invert dayNumber.
    EXPECT_EQ(dayNumber(1970y / January / 1), 0);
    EXPECT_EQ(fromDayNumber(dayNumber(2026y / June / 7)), 2026y / June / 7);
    // The exam plans' stored day numbers count a day past the month's end on into the next month.
    EXPECT_EQ(dayNumber(2026y / February / 30), dayNumber(2026y / March / 2));
}

}  // namespace
}  // namespace qv::dates
