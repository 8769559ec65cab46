// The last, wider search: every leftover in every slot, the move taking out fewest lessons,
// a short tabu, and the best timetable seen kept only where it keeps every rule it kept.

#include "internal/completion_internal.h"

#include <limits>

namespace qv::engine::completion_internal {

int32_t Completion::groupHolder(int32_t x, int J) const
{
    const int32_t h = m_.Renke_T(m_.RenkeTea[at(x)], J);
    if (h < 0 || m_.RenkeHeban[at(h)] != m_.RenkeHeban[at(x)] || m_.Renke_T2(m_.RenkeTea[at(x)], J) != kEmptyCell)
        return -1;
    for (int32_t d : m_.groupDemands(m_.RenkeHeban[at(x)])) {
        const int cd = m_.RenkeBan[at(d)];
        if (m_.classExcluded(cd) || m_.Renke_B(cd, J) != d || m_.Renke_B2(cd, J) != kEmptyCell ||
            m_.RankGrid(cd, J) > kImmovableRank)
            return -1;
    }
    return h;
}

void Completion::takeOut(int32_t x, int J, std::vector<Taken>& taken)
{
    if (!m_.merged(x)) {
        taken.push_back({x, J, m_.RankGrid(m_.RenkeBan[at(x)], J), true});
        m_.CancelPai(x, J, LessonPart::Whole);
        return;
    }
    for (int32_t d : m_.groupDemands(m_.RenkeHeban[at(x)])) {
        taken.push_back({d, J, m_.RankGrid(m_.RenkeBan[at(d)], J), d == x});
        if (d == x)
            m_.CancelPai(d, J, LessonPart::Whole);
        else
            m_.leaveGroup(d, J);
    }
}

void Completion::putBack(const std::vector<Taken>& taken)
{
    for (const Taken& t : taken)
        if (t.holder)
            m_.placeWhole(t.d, t.J, t.rank);
    for (const Taken& t : taken)
        if (!t.holder)
            m_.joinGroup(t.d, t.J, t.rank);
}

bool Completion::markedNever(int32_t R, int J) const
{
    const int c = m_.RenkeBan[at(R)], t = m_.RenkeTea[at(R)], k = m_.RenkeKe[at(R)];
    return m_.teshuTea(t, J) == kMarkNever || m_.teshuKe(k, c, J) == kMarkNever || m_.teshuKe(k, 0, J) == kMarkNever;
}

bool Completion::groupAgrees(int32_t d) const
{
    const auto& members = m_.groupDemands(m_.RenkeHeban[at(d)]);
    return std::all_of(members.begin(), members.end(), [&](int32_t e) {
        return !m_.classExcluded(m_.RenkeBan[at(e)]) && m_.remainingUnits(e) == m_.remainingUnits(d);
    });
}

std::vector<int32_t> Completion::wholeLeftovers() const
{
    std::vector<int32_t> out;
    for (int32_t d : m_.demandsInRunOrder())
        if (!m_.classExcluded(m_.RenkeBan[at(d)]) && m_.remainingUnits(d) > 0 && m_.remainingUnits(d) % kWholeUnits == 0 &&
            (!m_.merged(d) || groupAgrees(d)))
            out.push_back(d);
    return out;
}

template <class Asked>
std::vector<std::pair<int32_t, int>> Completion::refusedLessons(Asked asked)
{
    std::vector<std::pair<int32_t, int>> out;
    std::vector<Taken> taken;
    for (int s = 1; s <= m_.slotCount(); ++s)
        for (int c = 1; c <= m_.MaxBanID; ++c) {
            const int32_t x = m_.Renke_B(c, s);
            if (!(movableLesson(x, s) || (x >= 0 && m_.merged(x) && groupHolder(x, s) == x)) || !asked(x, s))
                continue;
            taken.clear();
            takeOut(x, s, taken);
            ++steps_;
            if (p_.ranker().PaiRank(x, s, {.rulesOnly = true}) <= 0)
                out.push_back({x, s});
            putBack(taken);
        }
    return out;
}

bool Completion::searchStopped(std::chrono::steady_clock::time_point start)
{
    if (stopped())
        return true;
    if (steps_ - searchClock_ >= 256) {
        searchClock_ = steps_;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limits_.searchSeconds)
            result_.searchTimedOut = true;
    }
    return result_.searchTimedOut;
}

void Completion::search()
{
    const int N = m_.slotCount();
    const auto start = std::chrono::steady_clock::now();
    const auto startState = m_.snapshot();
    const int32_t startUnplaced = unplacedUnits(m_), startDone = m_.run().UnitsDone;
    bool improved = false;
    groupsMove_ = true;
    std::vector<int64_t> barredUntil(at(m_.RenKeNum) * at(N + 2), 0);  // [demand][slot]
    auto barred = [&](int32_t d, int J) -> int64_t& { return barredUntil[at(d) * at(N + 2) + at(J)]; };
    for (const auto& [d, J] : seedBars_)
        barred(d, J) = std::numeric_limits<int64_t>::max();
    int32_t best = startUnplaced;
    int bestDoubles = anyDoubles_ ? countDoubles(m_, groups_).placed : 0;
    auto bestState = startState;
    struct Candidate {
        int32_t R;
        int J;
        int64_t cost;
    };
    std::vector<Candidate> candidates, barredMoves;
    std::vector<int32_t> blockers;
    std::vector<Taken> taken;
    int32_t now = startUnplaced;
    searchClock_ = steps_;
    for (int64_t it = 1; !searchStopped(start); ++it) {
        const std::vector<int32_t> pool = wholeLeftovers();
        if (pool.empty())
            break;
        // Every leftover in every slot its marks allow: fewest lessons to move first, equal
        // ones in random order. A barred slot is taken only where it makes a new best.
        candidates.clear();
        for (int32_t R : pool) {
            ++steps_;  // a look at the week counts, so that a search with no move left still ends
            for (int J = 1; J <= N; ++J) {
                if (markedNever(R, J) || !clearableAt(R, J, blockers))
                    continue;
                // Units the move takes out, less those it places: a group's lesson is all its members.
                int32_t delta = -kWholeUnits * groupSize(R);
                for (int32_t x : blockers)
                    delta += kWholeUnits * groupSize(x);
                // Every lesson taken out costs the same, a merged one too: moving groups is
                // what frees the slots no other move reaches.
                int64_t cost = static_cast<int64_t>(blockers.size()) * 64;
                for (int32_t x : blockers)
                    cost += inDouble(x, J) ? doublePenalty_ : 0;
                const int64_t until = barred(R, J);
                if (until <= it || now + delta < best)
                    candidates.push_back({R, J, cost + rng_.below(32)});
                else if (until != std::numeric_limits<int64_t>::max())  // not a slot the search never refills
                    barredMoves.push_back({R, J, cost + (until - it) * kBarredCost});
            }
        }
        // Where every move is barred (a lesson that may stand in its last slot only, say),
        // the one barred for the shortest while is taken rather than none.
        if (candidates.empty())
            candidates.swap(barredMoves);
        barredMoves.clear();
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
        bool moved = false;
        for (const Candidate& cand : candidates) {
            if (searchStopped(start))
                break;
            clearableAt(cand.R, cand.J, blockers);
            taken.clear();
            for (int32_t x : blockers)
                takeOut(x, cand.J, taken);
            const int32_t sc = p_.HaveSpacePai(cand.R, cand.J, SpaceMode::Free, LessonSize::Whole)
                                   ? rank(cand.R, cand.J, LessonSize::Whole)
                                   : 0;
            if (sc <= 0) {
                putBack(taken);
                continue;
            }
            m_.placeWhole(cand.R, cand.J, sc);
            p_.HeBanPai(cand.R, cand.J);
            const auto tenure = kBarredAtLeast + static_cast<int64_t>(pool.size() * 6 / 10);
            for (const Taken& t : taken)
                barred(t.d, cand.J) = it + tenure + rng_.below(kBarred);
            moved = true;
            break;
        }
        if (!moved)
            break;  // no leftover has a slot left to take
        now = unplacedUnits(m_);
        if (now > best + kDrift * kWholeUnits) {
            // Too far from the best: back to it, the bars kept, so the search goes elsewhere.
            m_.restore(bestState);
            now = best;
            continue;
        }
        if (now > best)
            continue;
        const int doubles = anyDoubles_ ? countDoubles(m_, groups_).placed : 0;
        if (now < best || doubles > bestDoubles) {
            improved = true;
            best = now;
            bestDoubles = doubles;
            bestState = m_.snapshot();
            lastGain_ = steps_;
            stallLimit_ = searchStall_;
            m_.run().UnitsDone = startDone + (startUnplaced - best);  // the percentage follows the best only
            progress_.update(m_);
        }
        if (best == 0)
            break;  // the doubles are the next stage's
    }
    groupsMove_ = false;
    if (!improved) {
        m_.restore(startState);
    } else {
        if (unplacedUnits(m_) != best || (anyDoubles_ && countDoubles(m_, groups_).placed != bestDoubles))
            m_.restore(bestState);
        // Never kept at the price of a rule. The whole timetable is looked at only here,
        // where the search kept something: most searches of the double ejections do not.
        if (!keepsRules(startState))
            m_.restore(startState);
    }
    const int32_t gained = startUnplaced - unplacedUnits(m_);
    m_.run().UnitsDone = startDone + gained;
    result_.searchUnits = gained;
    progress_.update(m_);
}

bool Completion::keepsRules(const TimetableModel::Snapshot& start)
{
    const LessonGrids &a = start.grids, &b = m_.grids();
    const int N = m_.slotCount();
    std::vector<uint8_t> classes(at(m_.MaxBanID) + 1, 0), teachers(at(b.Renke_T().rows()), 0), slots(at(N) + 2, 0),
        grades(at(*std::max_element(m_.BanInJi.begin(), m_.BanInJi.end())) + 1, 0);
    for (int c = 1; c <= m_.MaxBanID; ++c)
        for (int s = 1; s <= N; ++s)
            if (a.Renke_B(c, s) != b.Renke_B(c, s) || a.Renke_B2(c, s) != b.Renke_B2(c, s))
                classes[at(c)] = grades[at(m_.BanInJi[at(c)])] = slots[at(s)] = 1;
    for (int t = 1; t < b.Renke_T().rows(); ++t)
        for (int s = 1; s <= N; ++s)
            if (a.Renke_T(t, s) != b.Renke_T(t, s) || a.Renke_T2(t, s) != b.Renke_T2(t, s))
                teachers[at(t)] = slots[at(s)] = 1;
    auto rowsChanged = [&](int32_t x) {
        const int c = m_.RenkeBan[at(x)], t = m_.RenkeTea[at(x)], partner = m_.teacherPartner(t);
        return classes[at(c)] || teachers[at(t)] || grades[at(m_.BanInJi[at(c)])] || (partner >= 1 && teachers[at(partner)]);
    };
    auto affected = [&](int32_t x, int s) {
        if (slots[at(s)] || rowsChanged(x))
            return true;
        if (m_.merged(x))
            for (int32_t e : m_.groupDemands(m_.RenkeHeban[at(x)]))
                if (rowsChanged(e))
                    return true;
        return false;
    };
    auto refused = refusedLessons(affected);
    std::sort(refused.begin(), refused.end(), slotMajor);
    if (refused.empty())
        return true;
    const auto end = m_.snapshot();
    m_.restore(start);
    const auto before = refusedLessons([&](int32_t x, int s) {
        return std::binary_search(refused.begin(), refused.end(), std::pair{x, s}, slotMajor);
    });
    m_.restore(end);
    return before.size() == refused.size();
}

}  // namespace qv::engine::completion_internal
