/*
 * Converts between the timetable's plain Date struct and the dates library's chrono year/month/day
 * value, so every parse, format and weekday call goes through that library. The two range helpers
 * keep from no later than to by moving whichever date was not set.
 */
#include "tmpkb/tmp_dates.h"

#include "text/dates.h"

namespace qv::tmpkb {

namespace {

dates::Date ymd(Date d)
{
    return dates::Date{std::chrono::year{d.year}, std::chrono::month{static_cast<unsigned>(d.month)},
                       std::chrono::day{static_cast<unsigned>(d.day)}};
}

Date fromYmd(dates::Date d)
{
    return {static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
            static_cast<int>(static_cast<unsigned>(d.day()))};
}

}  // namespace

std::optional<Date> parseIsoDate(const std::string& text)
{
    // Only a space or 'T' may follow the ten date characters, so "2026-03-09 10:00:00" reads as
    // its date while "2026-03-091" is no date; text of ten characters or fewer goes to parseIso
    // whole.
    if (text.size() > 10 && text[10] != ' ' && text[10] != 'T')
        return std::nullopt;
    const auto d = dates::parseIso(std::string_view(text).substr(0, 10));
    if (!d)
        return std::nullopt;
    return fromYmd(*d);
}

std::string isoDate(Date d) { return dates::iso(ymd(d)); }

int weekdayOf(Date d) { return dates::weekday(ymd(d)); }

Date today() { return fromYmd(dates::today()); }

std::string nowStamp() { return dates::stampSeconds(dates::localNow()); }

std::string longDate(Date d) { return dates::longCn(ymd(d)); }

std::string shortDate(Date d) { return dates::monthDay(ymd(d)); }

std::string dottedDate(Date d) { return dates::dotted(ymd(d)); }

std::string periodText(const std::optional<Date>& from, const std::optional<Date>& to)
{
    if (!from || !to)
        return {};
    return longDate(*from) + "～" + shortDate(*to);
}

DateRange fromChanged(DateRange r)
{
    // For example, from 2026-03-12 with to 2026-03-09 gives a range of 2026-03-12 to 2026-03-12.
    if (r.from > r.to)
        r.to = r.from;
    return r;
}

DateRange toChanged(DateRange r)
{
    if (r.to < r.from)
        r.from = r.to;
    return r;
}

}  // namespace qv::tmpkb
