/*
 * Parses and formats dates held as std::chrono::year_month_day, and reads the local clock. The
 * formatters go through the small accessors y, m and dd and use fixed-size snprintf buffers. Day
 * arithmetic converts to sys_days and back, so it crosses month and year ends. localTime is the
 * one place that calls localtime_r, and every stamp formats the LocalTime it returns.
 */
#include "text/dates.h"

#include <cstdio>

namespace qv::dates {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;

namespace {

int y(Date d) { return static_cast<int>(d.year()); }
unsigned m(Date d) { return static_cast<unsigned>(d.month()); }
unsigned dd(Date d) { return static_cast<unsigned>(d.day()); }

// An empty view counts as digits. parseIso only passes fixed, non-empty slices.
bool digits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// There is no overflow check. parseIso hands over at most four digits, so the largest value is
// 9999.
unsigned number(std::string_view s)
{
    unsigned n = 0;
    for (char c : s)
        n = n * 10 + static_cast<unsigned>(c - '0');
    return n;
}

}  // namespace

std::optional<Date> parseIso(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text.substr(0, 4)) ||
        !digits(text.substr(5, 2)) || !digits(text.substr(8, 2)))
        return std::nullopt;
    // Month and day go in unchecked, and ok() then rejects month 13, day 00 or the 30th of
    // February.
    const Date d{year{static_cast<int>(number(text.substr(0, 4)))}, month{number(text.substr(5, 2))},
                 day{number(text.substr(8, 2))}};
    if (!d.ok())
        return std::nullopt;
    return d;
}

std::string iso(Date d)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y(d), m(d), dd(d));
    return buf;
}

std::string dotted(Date d)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d.%02u.%02u", y(d), m(d), dd(d));
    return buf;
}

std::string longCn(Date d) { return std::to_string(y(d)) + "年" + monthDay(d); }

std::string monthDay(Date d) { return std::to_string(m(d)) + "月" + std::to_string(dd(d)) + "日"; }

// iso_encoding gives 1 for Monday through 7 for Sunday.
int weekday(Date d) { return static_cast<int>(std::chrono::weekday{sys_days{d}}.iso_encoding()); }

// Through sys_days, the 27th of a 28-day February plus 3 days is the 2nd of March. A negative n
// counts back.
Date addDays(Date d, int n) { return Date{sys_days{d} + days{n}}; }

// The epoch day gives 0 and the day after it 1. Earlier days are negative.
int dayNumber(Date d) { return static_cast<int>(sys_days{d}.time_since_epoch().count()); }

Date fromDayNumber(int n) { return Date{sys_days{days{n}}}; }

LocalTime localTime(std::time_t t)
{
    std::tm tm{};
    // localtime_r is the POSIX reentrant form: it fills the local tm without shared static
    // storage.
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1.
    return {Date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                 day{static_cast<unsigned>(tm.tm_mday)}},
            tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime localNow() { return localTime(std::time(nullptr)); }

std::string stampSeconds(const LocalTime& t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d", iso(t.date).c_str(), t.hour, t.minute, t.second);
    return buf;
}

std::string stampMinutes(const LocalTime& t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s %02d:%02d", iso(t.date).c_str(), t.hour, t.minute);
    return buf;
}

std::string stampCompact(const LocalTime& t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u_%02d%02d%02d", y(t.date), m(t.date), dd(t.date), t.hour, t.minute,
                  t.second);
    return buf;
}

std::string stampLoose(const LocalTime& t)
{
    // std::to_string adds no leading zeros.
    return std::to_string(y(t.date)) + "." + std::to_string(m(t.date)) + "." + std::to_string(dd(t.date)) + "  " +
           std::to_string(t.hour) + "." + std::to_string(t.minute);
}

}  // namespace qv::dates
