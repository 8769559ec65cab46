#pragma once
// Publishing: the stored timetable as a static web site a school puts on its intranet (an index,
// a page per class, teacher and room, the whole-school table) with an iCalendar file per class
// and per teacher beside its page. Plain files only, readable without a script; every file name
// is made of ids, never of a name a user typed.

#include "engine/timetable_model.h"
#include "tmpkb/tmp_dates.h"

#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::exporting {

using tmpkb::Date;

// A period's start and end in minutes after midnight.
struct PeriodTime {
    int start = 0, end = 0;
    bool operator==(const PeriodTime&) const = default;
};
// "8:00-8:45" with "-", "–", "—", "~", "～" or "－" between, ":" or "：", ASCII or full-width
// digits, blanks around the parts; the end after the start. Anything else is no time.
std::optional<PeriodTime> readPeriodTime(const std::string& text);

// The dates the calendars recur between, both inclusive.
struct Term {
    Date from, to;
    bool given = true;  // false: the default weeks, which the index says
};
inline constexpr int kDefaultTermWeeks = 20;
// 20 weeks from the coming Monday (the next one when today is a Monday too).
Term defaultTerm(Date today);
// Days from one date to another (negative when `to` is earlier).
int daysBetween(Date from, Date to);
Date addDays(Date d, int days);

struct PublishOptions {
    std::string schoolName;  // the index's heading; the data file's name when nothing better is known
    Term term;
    std::time_t stamp = 0;  // DTSTAMP of every event; 0: now
};

struct PublishResult {
    int pages = 0, calendars = 0;
    std::uintmax_t bytes = 0;
    std::vector<int> untimedPeriods;  // left out of the calendars
    int changedDates = 0;             // dates a temporary timetable changes within the term
};

// Thrown when the folder or a file in it cannot be written; the text is for the user.
struct PublishError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Called after each file with the count written and the total; false stops the run (the files
// written stay).
using PublishStep = std::function<bool(int done, int total)>;

// Writes the site into `dir` (made when missing) from `m`, the stored timetable as
// engine::LoadKechenMin loads it; temporary timetables whose dates fall in the term are read
// from `db` and become the calendars' exceptions. Pages and calendars of classes, teachers and
// rooms that no longer exist are removed from `dir`; no other file there is touched.
PublishResult publishSite(store::Database& db, const engine::TimetableModel& m, const std::string& dir,
                          const PublishOptions& o, const PublishStep& step = {});

// The stored timetable loaded for publishing; false when the school has none.
bool loadStoredTimetable(store::Database& db, engine::TimetableModel& m);

// The file names of the site, all made of ids.
inline constexpr const char* kIndexPage = "index.html";
inline constexpr const char* kWholePage = "school.html";
std::string classPage(int id);
std::string teacherPage(int id);
std::string roomPage(int id);
std::string classCalendar(int id);
std::string teacherCalendar(int id);

inline constexpr const char* kNoTimetable = "课程表未排，不能发布。";

}  // namespace qv::exporting
