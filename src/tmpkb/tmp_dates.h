#pragma once
// Dates of temporary timetables as values: a civil date, stored as ISO text ("2026-03-09") in
// the datetime columns, compared as dates and never pasted into SQL text.

#include <compare>
#include <optional>
#include <string>

namespace qv::tmpkb {

struct Date {
    int year = 1970, month = 1, day = 1;
    auto operator<=>(const Date&) const = default;
};

// "2026-03-09"; a stored value with a time after the date ("2026-03-09 10:00:00") reads as its
// date. Anything else is no date.
std::optional<Date> parseIsoDate(const std::string& text);
std::string isoDate(Date d);
// Monday 1 .. Sunday 7, as the weekday codes of the timetable.
int weekdayOf(Date d);
Date today();
// "2026-03-09 14:05:00", the local time now, for chntime.
std::string nowStamp();

// "yyyy年m月d日" and "m月d日" of the task list; "yyyy.mm.dd" of the notice's validity.
std::string longDate(Date d);
std::string shortDate(Date d);
std::string dottedDate(Date d);
// The task list's period: "yyyy年m月d日～m月d日"; empty without both dates.
std::string periodText(const std::optional<Date>& from, const std::optional<Date>& to);

// The two date pickers stay ordered: the picker not moved follows the one moved.
struct DateRange {
    Date from, to;
};
DateRange fromChanged(DateRange r);  // the start date was set: a later start pulls the end along
DateRange toChanged(DateRange r);    // the end date was set: an earlier end pulls the start along

}  // namespace qv::tmpkb
