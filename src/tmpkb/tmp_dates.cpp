#include "tmpkb/tmp_dates.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qv::tmpkb {

namespace {

std::chrono::year_month_day ymd(Date d)
{
    return std::chrono::year_month_day{std::chrono::year{d.year}, std::chrono::month{static_cast<unsigned>(d.month)},
                                       std::chrono::day{static_cast<unsigned>(d.day)}};
}

std::tm localNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

std::optional<Date> parseIsoDate(const std::string& text)
{
    int y = 0, m = 0, d = 0, used = 0;
    if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) != 3 || used != 10)
        return std::nullopt;
    if (text.size() > 10 && text[10] != ' ' && text[10] != 'T')
        return std::nullopt;
    const Date out{y, m, d};
    if (!ymd(out).ok())
        return std::nullopt;
    return out;
}

std::string isoDate(Date d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year % 10000, d.month % 100, d.day % 100);
    return buf;
}

int weekdayOf(Date d)
{
    const std::chrono::weekday w{std::chrono::sys_days{ymd(d)}};
    return static_cast<int>(w.iso_encoding());
}

Date today()
{
    const std::tm tm = localNow();
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string nowStamp()
{
    const std::tm tm = localNow();
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string longDate(Date d)
{
    return std::to_string(d.year) + "年" + std::to_string(d.month) + "月" + std::to_string(d.day) + "日";
}

std::string shortDate(Date d) { return std::to_string(d.month) + "月" + std::to_string(d.day) + "日"; }

std::string dottedDate(Date d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", d.year % 10000, d.month % 100, d.day % 100);
    return buf;
}

std::string periodText(const std::optional<Date>& from, const std::optional<Date>& to)
{
    if (!from || !to)
        return {};
    return longDate(*from) + "～" + shortDate(*to);
}

DateRange fromChanged(DateRange r)
{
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
