#pragma once
// Calendar dates and the local clock for the whole program. A date is a std::chrono civil date;
// the texts below are the forms the data file, the sheets and the windows have always used, so
// they must not change. The local time zone is read in one function, localTime.

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace qv::dates {

using Date = std::chrono::year_month_day;

// Exactly "YYYY-MM-DD" naming a day of the calendar: ten characters, digits and two hyphens;
// "2026-3-9", "2026-02-30", blanks or signs are no date.
std::optional<Date> parseIso(std::string_view text);

std::string iso(Date d);       // "2026-03-09"
std::string dotted(Date d);    // "2026.03.09"
std::string longCn(Date d);    // "2026年3月9日"
std::string monthDay(Date d);  // "3月9日"

// Monday 1 .. Sunday 7, the weekday codes of the timetable.
int weekday(Date d);
Date addDays(Date d, int days);
// Days since 1970-01-01; a day past the month's end counts on into the next month.
int dayNumber(Date d);
Date fromDayNumber(int dayNumber);

struct LocalTime {
    Date date{};
    int hour = 0, minute = 0, second = 0;
};
// The local calendar date and time of a moment: the program's one reading of the time zone.
LocalTime localTime(std::time_t t);
// Now, on the local clock.
LocalTime localNow();
inline Date today() { return localNow().date; }

std::string stampSeconds(const LocalTime& t);  // "2026-03-09 14:05:00"
std::string stampMinutes(const LocalTime& t);  // "2026-03-09 14:05"
std::string stampCompact(const LocalTime& t);  // "20260309_140500", for file names
// "2026.3.5  9.7": numbers without leading zeros, two blanks before the time; proposed names.
std::string stampLoose(const LocalTime& t);

}  // namespace qv::dates
