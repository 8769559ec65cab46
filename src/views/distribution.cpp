/*
 * Counts, for every teacher and every subject, the lessons in each period and on each taught day.
 * countDistribution builds a per-slot vector for each row, and countRow folds it into period
 * columns, day columns and a total.
 */
#include "views/distribution.h"

#include "text/index.h"

namespace qv::views {

namespace {

DistributionRow countRow(const TimetableModel& m, std::string name, const std::vector<int32_t>& perSlot)
{
    const int P = m.periodsPerDay();
    // counts holds P period columns followed by theDay day columns.
    DistributionRow row{std::move(name), 0, std::vector<int32_t>(at(P + m.theDay), 0)};
    for (int s = 1; s <= m.slotCount(); ++s) {
        // With 8 periods a day, a slot in period 3 of day 2 adds to counts[2] and counts[9].
        row.counts[at(m.SlotPeriod[at(s)] - 1)] += perSlot[at(s)];
        row.counts[at(P + m.SlotDay[at(s)] - 1)] += perSlot[at(s)];
        row.total += perSlot[at(s)];
    }
    return row;
}

}  // namespace

Distribution countDistribution(const TimetableModel& m, const LessonGrids& g)
{
    Distribution out;
    out.captions.push_back("合计");
    for (int p = 1; p <= m.periodsPerDay(); ++p)
        out.captions.push_back(m.JieName[at(p)]);
    for (int d = 1; d <= m.theDay; ++d)
        out.captions.push_back(dayName(m, d));

    std::vector<int32_t> perSlot(at(m.slotCols()));
    for (int t = 1; t <= m.TeaOldNum; ++t) {
        for (int s = 1; s <= m.slotCount(); ++s)
            perSlot[at(s)] = g.Renke_T(t, s) >= 0 ? 1 : 0;
        out.rows.push_back(countRow(m, nameOf(m.TeaName, t), perSlot));
    }
    std::vector<std::vector<int32_t>> bySubject(at(m.KemuOldNum + 1), std::vector<int32_t>(at(m.slotCols()), 0));
    for (int c = 1; c <= m.MaxBanID; ++c)
        for (int s = 1; s <= m.slotCount(); ++s)
            if (const int32_t d = g.Renke_B(c, s); d >= 0 && m.validSubject(m.RenkeKe[at(d)]))
                bySubject[at(m.RenkeKe[at(d)])][at(s)]++;
    for (int k = 1; k <= m.KemuOldNum; ++k)
        out.rows.push_back(countRow(m, nameOf(m.KemuName, k), bySubject[at(k)]));
    return out;
}

std::string distributionCellText(int32_t count, bool isTotal)
{
    return isTotal || count >= 1 ? std::to_string(count) : std::string();
}

}  // namespace qv::views
