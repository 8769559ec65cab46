/*
 * Computes each teacher's due and actual teaching over a date range. weekdayTable folds the main
 * timetable into per-teacher, per-weekday counts and weights. computeWorkload adds those up over
 * every date as due and copies them to actual. It then walks each substitution row over the dates
 * it applies to, where Substitutions takes away whoever held the class cell and credits the row's
 * teacher. A record per date, class and slot lets a later row on the same cell undo exactly what
 * an earlier one credited.
 */
#include "stats/workload.h"

#include "store/database.h"
#include "tmpkb/tmp_tasks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace qv::stats {

namespace {

using namespace std::chrono;

// Values of a damaged file may not fit an int32: clamp rather than wrap.
int32_t asInt(const store::Statement& st, int col)
{
    const auto v = st.getInt(col);
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t weightOf(const std::vector<int32_t>& weights, int k)
{
    // Subject ids outside the weight table, including negative ones, weigh kDefaultWeight.
    return k >= 0 && static_cast<size_t>(k) < weights.size() ? weights[static_cast<size_t>(k)] : kDefaultWeight;
}

// A half lesson weighs half its subject, truncated toward zero: weight 15 gives 7.
int32_t halfWeight(int32_t weight) { return weight / 2; }

// Counts and weighted values of one teacher's lessons on one weekday of the main timetable.
struct DayLoad {
    int32_t count = 0, weight = 0;
};

// [teacher][weekday 1..7]
std::vector<std::array<DayLoad, 8>> weekdayTable(const engine::TimetableModel& m, const std::vector<int32_t>& weights)
{
    std::vector<std::array<DayLoad, 8>> table(static_cast<size_t>(m.TeaOldNum) + 1);
    auto subjectWeight = [&](int32_t d) { return weightOf(weights, m.RenkeKe[static_cast<size_t>(d)]); };
    for (int t = 1; t <= m.TeaOldNum; ++t)
        for (int s = 1; s <= m.slotCount(); ++s) {
            // A lone main entry counts as a whole lesson. Two demands in the slot count as one
            // lesson of two halves, each at half weight: weights 15 and 10 give 7 + 5 = 12. A
            // demand paired with kVacantHalf on either side counts as one half. Other combinations
            // count nothing.
            const int32_t main = m.Renke_T(t, s), half = m.Renke_T2(t, s);
            DayLoad& e = table[static_cast<size_t>(t)][static_cast<size_t>(m.weekdayOfSlot(s))];
            if (main >= 0 && half == engine::kEmptyCell) {
                e.count += engine::kWholeUnits;
                e.weight += subjectWeight(main);
            } else if (main >= 0 && half >= 0) {
                e.count += engine::kWholeUnits;
                e.weight += halfWeight(subjectWeight(main)) + halfWeight(subjectWeight(half));
            } else if (main >= 0 && half == engine::kVacantHalf) {
                e.count += engine::kHalfUnits;
                e.weight += halfWeight(subjectWeight(main));
            } else if (main == engine::kVacantHalf && half >= 0) {
                e.count += engine::kHalfUnits;
                e.weight += halfWeight(subjectWeight(half));
            }
        }
    return table;
}

// Who holds a class cell on one date once substitutions changed it. The first occupant is a
// whole lesson (teacher id > 0) or the first half (< 0); the second is always a half (< 0);
// 0 is nobody. Each keeps the weighted value it was credited with, so that it gives back
// exactly that when a later task replaces it.
struct ChangeRecord {
    int32_t first = 0, firstWeight = 0;
    int32_t second = 0, secondWeight = 0;
};

enum class Mode { Whole = 0, FirstHalf = 1, SecondHalf = 2 };

class Substitutions {
public:
    Substitutions(const engine::TimetableModel& m, const std::vector<int32_t>& weights, Workload& w)
        : m_(m), weights_(weights), w_(w)
    {
    }

    void apply(const SubstitutionRow& row, int64_t dateIndex)
    {
        const int c = row.theban;
        const int s = m_.slotOf(row.theday, row.thejie);
        if (!m_.validClass(c) || s == 0)
            return;
        const Mode x = row.ishalf == 1 ? Mode::FirstHalf : row.ishalf == 2 ? Mode::SecondHalf : Mode::Whole;
        // A row without a teacher or a subject removes the lesson: it credits nobody.
        const bool credits = row.thetea >= 1 && row.theke >= 1;
        const int32_t M = credits ? row.thetea : 0;
        const int32_t kWeight = weightOf(weights_, row.theke);

        // A mixed-radix key: with MaxBanID 20 and slotCols 50, date 2, class 3 and slot 4 give
        // (2×21+3)×50+4 = 2254. Keys stay distinct while the class is within 0..MaxBanID and the
        // slot is below slotCols.
        const uint64_t key = (static_cast<uint64_t>(dateIndex) * static_cast<uint64_t>(m_.MaxBanID + 1) +
                              static_cast<uint64_t>(c)) * static_cast<uint64_t>(m_.slotCols()) +
                             static_cast<uint64_t>(s);
        const auto found = records_.find(key);
        const bool changed = found != records_.end();
        // This is either the existing record or a fresh zeroed one inserted by operator[].
        ChangeRecord& r = changed ? found->second : records_[key];

        // The first change of a cell on a date removes the main timetable's occupants. Later
        // changes remove what the recorded change credited, so nothing is subtracted twice.
        if (changed)
            takeAwayRecorded(r, x);
        else
            takeAwayMain(c, s, x);

        const int32_t d = m_.Renke_B(c, s), e = m_.Renke_B2(c, s);
        switch (x) {
        case Mode::Whole:
            add(M, engine::kWholeUnits, kWeight);
            r.first = M;
            r.firstWeight = kWeight;
            r.second = 0;
            r.secondWeight = 0;
            break;
        case Mode::FirstHalf:
            add(M, engine::kHalfUnits, halfWeight(kWeight));
            r.first = -M;
            r.firstWeight = halfWeight(kWeight);
            // On a first change, the untouched second half of the main cell is remembered as the
            // second occupant, so a later whole or second-half row can take it away. A whole main
            // lesson was taken away entirely, so no second occupant is set.
            if (!changed && e >= 0) {
                r.second = -teacherOf(e);
                r.secondWeight = halfWeight(weightOfDemand(e));
            }
            break;
        case Mode::SecondHalf:
            add(M, engine::kHalfUnits, halfWeight(kWeight));
            r.second = -M;
            r.secondWeight = halfWeight(kWeight);
            // A recorded whole lesson was already taken away in full by takeAwayRecorded, so the
            // first occupant is cleared.
            if (r.first > 0)
                r.first = 0;
            // The first half of a split main cell is remembered. A whole main lesson was removed
            // entirely, which leaves the first half empty.
            if (!changed && d >= 0 && e != engine::kEmptyCell) {
                r.first = -teacherOf(d);
                r.firstWeight = halfWeight(weightOfDemand(d));
            }
            break;
        }
    }

private:
    int32_t teacherOf(int32_t d) const { return m_.RenkeTea[static_cast<size_t>(d)]; }
    int32_t weightOfDemand(int32_t d) const { return weightOf(weights_, m_.RenkeKe[static_cast<size_t>(d)]); }

    void add(int32_t t, int32_t units, int32_t weight)
    {
        // Teacher 0, from a row that removes a lesson, and ids outside the staff are ignored; this
        // is how such a row credits nobody.
        if (t < 1 || t > m_.TeaOldNum)
            return;
        TeacherWorkload& tw = w_.teachers[static_cast<size_t>(t)];
        tw.actual += units;
        tw.actualWeight += weight;
    }

    // The cell has not been changed on this date: the main timetable's lessons go.
    void takeAwayMain(int c, int s, Mode x)
    {
        const int32_t d = m_.Renke_B(c, s), e = m_.Renke_B2(c, s);
        if (d >= 0 && e == engine::kEmptyCell) {
            // A whole lesson goes whole, whichever half the row replaces.
            add(teacherOf(d), -engine::kWholeUnits, -weightOfDemand(d));
            return;
        }
        if (d >= 0 && x != Mode::SecondHalf)
            add(teacherOf(d), -engine::kHalfUnits, -halfWeight(weightOfDemand(d)));
        if (e >= 0 && x != Mode::FirstHalf)
            add(teacherOf(e), -engine::kHalfUnits, -halfWeight(weightOfDemand(e)));
    }

    // An earlier task changed the cell on this date: what it credited goes.
    void takeAwayRecorded(const ChangeRecord& r, Mode x)
    {
        // A positive first is a whole lesson and a negative one a half; abs gives the teacher id,
        // and 0 reaches add as nobody.
        auto takeFirst = [&] { add(std::abs(r.first), r.first > 0 ? -engine::kWholeUnits : -engine::kHalfUnits, -r.firstWeight); };
        auto takeSecond = [&] { add(std::abs(r.second), -engine::kHalfUnits, -r.secondWeight); };
        switch (x) {
        case Mode::Whole:
            takeFirst();
            takeSecond();
            break;
        case Mode::FirstHalf: takeFirst(); break;
        case Mode::SecondHalf:
            // A half replacing the second half removes a recorded whole lesson; otherwise it
            // removes only the recorded second half.
            if (r.first > 0)
                takeFirst();
            else
                takeSecond();
            break;
        }
    }

    const engine::TimetableModel& m_;
    const std::vector<int32_t>& weights_;
    Workload& w_;
    std::unordered_map<uint64_t, ChangeRecord> records_;  // by (date index, class, slot)
};

}  // namespace

std::optional<Date> parseDate(std::string_view text)
{
    int parts[3] = {};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // The text needs exactly three dash-separated fields of 1 to 4 characters. from_chars must
        // consume each field wholly, so spaces or extra parts fail.
        const size_t stop = i < 2 ? text.find('-', at) : text.size();
        if (stop == std::string_view::npos || stop == at || stop - at > 4)
            return std::nullopt;
        const char* b = text.data() + at;
        const auto r = std::from_chars(b, text.data() + stop, parts[i]);
        if (r.ec != std::errc() || r.ptr != text.data() + stop)
            return std::nullopt;
        at = stop + 1;
    }
    const year_month_day ymd{year{parts[0]}, month{static_cast<unsigned>(parts[1])}, day{static_cast<unsigned>(parts[2])}};
    // Each part must be at least 1, and ymd.ok() rejects days the calendar lacks, such as
    // 2026-2-30.
    if (parts[0] < 1 || parts[1] < 1 || parts[2] < 1 || !ymd.ok())
        return std::nullopt;
    return sys_days{ymd};
}

std::string dateText(Date d)
{
    const year_month_day ymd{d};
    return std::to_string(static_cast<int>(ymd.year())) + "-" + std::to_string(static_cast<unsigned>(ymd.month())) + "-" +
           std::to_string(static_cast<unsigned>(ymd.day()));
}

// iso_encoding gives Monday 1 through Sunday 7.
int weekdayId(Date d) { return static_cast<int>(weekday{d}.iso_encoding()); }

namespace {

tmpkb::Date civil(Date d)
{
    const year_month_day ymd{d};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

Date asDays(tmpkb::Date d)
{
    return sys_days{year_month_day{year{d.year}, month{static_cast<unsigned>(d.month)}, day{static_cast<unsigned>(d.day)}}};
}

}  // namespace

std::vector<SubstitutionRow> substitutionRows(store::Database& db, Date from, Date to)
{
    // The temporary timetables resolve each task's base chain; every row counts under the dates
    // of the task that covers the range.
    std::vector<SubstitutionRow> rows;
    for (const tmpkb::CoveringTask& c : tmpkb::tasksCovering(db, civil(from), civil(to)))
        for (const tmpkb::DiffRow& r : c.rows)
            rows.push_back({r.theday, r.thejie, r.theban, r.thetea, r.theke, r.ishalf, asDays(*c.task.begin), asDays(*c.task.end)});
    return rows;
}

std::vector<int32_t> loadSubjectWeights(store::Database& db)
{
    std::vector<int32_t> weights;
    auto st = db.prepare("select kemuid, kemuqz from kemubd");
    while (st.step()) {
        const int32_t k = asInt(st, 0);
        if (k < 1 || k > 100000)
            continue;  // a damaged id never sizes the table
        if (weights.size() <= static_cast<size_t>(k))
            weights.resize(static_cast<size_t>(k) + 1, kDefaultWeight);
        // asInt clamps stored values into int32. A null weight, or an id skipped but covered by
        // the resize fill, weighs kDefaultWeight.
        weights[static_cast<size_t>(k)] = st.isNull(1) ? kDefaultWeight : asInt(st, 1);
    }
    return weights;
}

int32_t Workload::totalDue() const
{
    int32_t sum = 0;
    for (const TeacherWorkload& t : teachers)
        sum += t.due;
    return sum;
}

int32_t Workload::totalActual() const
{
    int32_t sum = 0;
    for (const TeacherWorkload& t : teachers)
        sum += t.actual;
    return sum;
}

Workload computeWorkload(const engine::TimetableModel& m, const std::vector<int32_t>& weights, Date from, Date to,
                         const std::vector<SubstitutionRow>& rows)
{
    Workload w;
    w.teachers.resize(static_cast<size_t>(m.TeaOldNum) + 1);
    // A reversed range yields every teacher at zero.
    if (to < from)
        return w;

    const auto table = weekdayTable(m, weights);
    // Due grows day by day: a range holding two Mondays adds the Monday values twice.
    for (Date d = from; d <= to; d += days{1}) {
        const auto wd = static_cast<size_t>(weekdayId(d));
        for (int t = 1; t <= m.TeaOldNum; ++t) {
            TeacherWorkload& tw = w.teachers[static_cast<size_t>(t)];
            tw.due += table[static_cast<size_t>(t)][wd].count;
            tw.dueWeight += table[static_cast<size_t>(t)][wd].weight;
        }
    }
    // Actual starts equal to due; the substitutions only move it from there.
    for (TeacherWorkload& tw : w.teachers) {
        tw.actual = tw.due;
        tw.actualWeight = tw.dueWeight;
    }

    Substitutions subs(m, weights, w);
    for (const SubstitutionRow& row : rows) {
        if (row.theday < 1 || row.theday > 7)
            continue;
        // Clips the row's task dates to the requested range.
        const Date first = std::max(from, row.begin), last = std::min(to, row.end);
        if (last < first)
            continue;
        // Counts the days from the clipped start to the row's weekday. A start on Wednesday (3)
        // and theday 1 give (1−3+7)%7 = 5, the next Monday.
        const int offset = (row.theday - weekdayId(first) + 7) % 7;
        for (Date d = first + days{offset}; d <= last; d += days{7})
            subs.apply(row, (d - from).count() + 1);
    }
    return w;
}

}  // namespace qv::stats
