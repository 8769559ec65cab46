#pragma once
// Teacher workload over a range of dates: the lessons the main timetable gives each teacher
// ("应上"), the lessons taught once the dated substitution tasks are laid over it ("实上"), both
// as counts in lesson units and weighted by subject weights (tenths).

#include "engine/timetable_model.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::stats {

using Date = std::chrono::sys_days;

// "2026-05-04" (also "2026-5-4"); nullopt for anything else or a day the calendar lacks.
std::optional<Date> parseDate(std::string_view text);
// "2026-5-4": year-month-day without leading zeros, as titles and file names show a date.
std::string dateText(Date d);
// 1 Monday .. 7 Sunday, as weekdays are stored.
int weekdayId(Date d);

// One stored difference row of a temporary timetable, with the date range of the task it is
// counted under.
struct SubstitutionRow {
    int32_t theday = 0, thejie = 0, theban = 0, thetea = 0, theke = 0, ishalf = 0;
    Date begin{}, end{};
};

// The difference rows of every task whose date range meets [from, to], tasks in the order they
// start (a later start overrides). A task derived from another brings its base chain: the
// oldest ancestor's rows first, then each descendant's, its own last, all under its own dates.
// Tasks without a date range never count.
std::vector<SubstitutionRow> substitutionRows(store::Database& db, Date from, Date to);

// Subject weights in tenths by subject id; a subject without a stored weight weighs 10.
inline constexpr int32_t kDefaultWeight = 10;
std::vector<int32_t> loadSubjectWeights(store::Database& db);

struct TeacherWorkload {
    int32_t due = 0, dueWeight = 0;        // by the main timetable
    int32_t actual = 0, actualWeight = 0;  // with the substitutions
    bool operator==(const TeacherWorkload&) const = default;
};

struct Workload {
    std::vector<TeacherWorkload> teachers;  // [1..TeaOldNum]; index 0 unused
    int32_t totalDue() const;
    int32_t totalActual() const;
};

// The workload of every teacher over [from, to] (from <= to) from the model's four grids (the
// main timetable), the subject weights (by subject id) and the rows of substitutionRows. Rows
// outside the school's classes, weekdays or periods change nothing.
Workload computeWorkload(const engine::TimetableModel& m, const std::vector<int32_t>& weights, Date from, Date to,
                         const std::vector<SubstitutionRow>& rows);

}  // namespace qv::stats
