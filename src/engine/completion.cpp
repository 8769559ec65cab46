#include "internal/completion_internal.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

namespace qv::engine {

namespace completion_internal {

DoubleCount countDoubles(const TimetableModel& m, const DoubleGroups& groups)
{
    // One pass over each class row (the searches count after every step): runs of one demand's
    // whole lessons, two lessons a double, as pairsOf counts them.
    std::vector<int> pairs(at(m.RenKeNum), 0);
    for (int c = 1; c <= m.MaxBanID; ++c) {
        int32_t prev = kEmptyCell;
        int run = 0;
        for (int s = 1; s <= m.slotCount(); ++s) {
            const int32_t x = m.Renke_B2(c, s) == kEmptyCell ? m.Renke_B(c, s) : kEmptyCell;
            run = x < 0 ? 0 : (x == prev && m.adjacent(s - 1, s) ? run + 1 : 1);
            prev = x;
            if (run >= 2 && run % 2 == 0 && m.RenkeBan[at(x)] == c)
                ++pairs[at(x)];
        }
    }
    DoubleCount n;
    for (size_t g = 0; g < groups.members.size(); ++g) {
        n.wanted += groups.wanted[g];
        n.placed += groups.placed(m, static_cast<int32_t>(g), [&](int32_t d) { return pairs[at(d)]; });
    }
    return n;
}

CompletionResult Completion::run()
{
    const int32_t before = unplacedUnits(m_);
    const int lessonsLeft = (before + kWholeUnits - 1) / kWholeUnits;
    const int64_t N = m_.slotCount();
    budget_ = limits_.steps > 0 ? limits_.steps : std::min<int64_t>(1'500'000, N * 400 * (lessonsLeft + 8));
    stallLimit_ = std::max<int64_t>(20'000, N * 2000);
    for (int32_t d = 0; d < m_.RenKeNum && !anyDoubles_; ++d)
        anyDoubles_ = wantedPairs(m_, d) > 0;
    if (before > 0)
        placeLeftovers();
    if (uses(kMoveSearch) && unplacedUnits(m_) > 0 && !result_.timedOut && !p_.cancelled()) {
        // The search has steps of its own; what it spends is not taken from the doubles.
        const int64_t outerBudget = budget_, outerStall = stallLimit_, searchStart = steps_;
        const int64_t searchBudget = limits_.searchSteps > 0 ? limits_.searchSteps : kSearchSteps;
        budget_ = steps_ + searchBudget;
        // A long stretch without a new best ends it early; a shorter one where it has found
        // none yet, as where the leftovers exceed what the week can hold.
        stallLimit_ = searchBudget / 10;
        searchStall_ = searchBudget / 3;
        lastGain_ = steps_;
        search();
        budget_ = outerBudget + (steps_ - searchStart);
        stallLimit_ = outerStall;
    }
    lastGain_ = steps_;
    keepDoubles_ = true;
    if (limits_.steps == 0 && !result_.timedOut && !p_.cancelled()) {
        // The doubles have a budget of their own, scaled to those missing; their passes end
        // by themselves when a loose one gains nothing, so no stretch without gain stops them.
        const DoubleCount doubles = countDoubles(m_, groups_);
        const int64_t doublesBudget = std::min<int64_t>(1'500'000, N * 150 * (doubles.wanted - doubles.placed + 8));
        budget_ = steps_ + doublesBudget;
        stallLimit_ = std::max(stallLimit_, doublesBudget);
    }
    if (!stopped())
        completeDoubles();
    if (uses(kMoveDoubleEject) && uses(kMoveSearch) && unplacedUnits(m_) == 0 && !result_.timedOut &&
        !p_.cancelled())
        doublesSearch();
    result_.steps = steps_;
    result_.unitsPlaced = before - unplacedUnits(m_);
    return result_;
}

void Completion::place(int32_t R, int J, LessonSize size, int32_t score)
{
    if (size == LessonSize::Half) {
        m_.PaiHalf(R, J, *m_.HalfSpace_1or2(R, J), score);
        m_.run().UnitsDone += kHalfUnits;
    } else {
        m_.placeWhole(R, J, score);
        m_.run().UnitsDone += kWholeUnits;
        p_.HeBanPai(R, J);
    }
    progress_.update(m_);
}

bool Completion::placeFree(int32_t R, LessonSize size, int avoid)
{
    const int N = m_.slotCount();
    int best = 0;
    int32_t bestScore = 0;
    const int first = rng_.between(1, N);
    for (int i = 0; i < N; ++i) {
        const int J = (first - 1 + i) % N + 1;
        if (J == avoid || !p_.HaveSpacePai(R, J, SpaceMode::Free, size))
            continue;
        if (size == LessonSize::Half && !m_.HalfSpace_1or2(R, J))
            continue;
        const int32_t sc = rank(R, J, size);
        if (sc > bestScore) {
            bestScore = sc;
            best = J;
        }
    }
    if (best == 0)
        return false;
    place(R, best, size, bestScore);
    return true;
}

bool Completion::clearableAt(int32_t R, int J, std::vector<int32_t>& out) const
{
    out.clear();
    auto take = [&](int32_t a, int32_t b) {
        if (a == kEmptyCell && b == kEmptyCell)
            return true;
        if (b != kEmptyCell)
            return false;
        if (groupsMove_ && a >= 0 && m_.merged(a)) {
            a = groupHolder(a, J);
            if (a < 0)
                return false;
        } else if (!movable(a, J)) {
            return false;
        }
        if (std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
        return true;
    };
    const int t = m_.RenkeTea[at(R)];
    if (m_.fixedActivity(m_.RenkeBan[at(R)], J) || !take(m_.Renke_T(t, J), m_.Renke_T2(t, J)))
        return false;
    if (!take(m_.Renke_B(m_.RenkeBan[at(R)], J), m_.Renke_B2(m_.RenkeBan[at(R)], J)))
        return false;
    if (m_.merged(R))
        for (int32_t d : m_.groupDemands(m_.RenkeHeban[at(R)])) {
            const int cd = m_.RenkeBan[at(d)];
            if (d != R && !m_.classExcluded(cd) && !take(m_.Renke_B(cd, J), m_.Renke_B2(cd, J)))
                return false;
        }
    return true;
}

void Completion::placeLeftovers()
{
    std::deque<int32_t> queue;
    for (int32_t r : m_.demandsInRunOrder())
        if (!m_.classExcluded(m_.RenkeBan[at(r)]) && m_.remainingUnits(r) > 0)
            queue.push_back(r);
    int32_t best = unplacedUnits(m_);
    auto bestState = m_.snapshot();
    size_t idle = 0;  // queue entries tried in a row without a placement
    while (!queue.empty() && !stopped()) {
        const int32_t R = queue.front();
        queue.pop_front();
        if (m_.remainingUnits(R) <= 0)
            continue;
        const LessonSize size = m_.remainingUnits(R) % kWholeUnits != 0 ? LessonSize::Half : LessonSize::Whole;
        bool placed = placeFree(R, size);
        // Chains and paths keep every lesson where it was counted: without a free slot in
        // R's class or its teacher's week, none of them can make room.
        const bool room = size == LessonSize::Whole && hasRoom(R);
        if (!placed && room && anyDoubles_) {
            protectDoubles_ = true;  // first without breaking up a wanted double
            placed = (uses(kMoveChain) && kempePlace(R)) || (uses(kMovePath) && pathPlace(R));
            protectDoubles_ = false;
        }
        if (!placed && room)
            placed = (uses(kMoveChain) && kempePlace(R)) || (uses(kMovePath) && pathPlace(R));
        if (!placed && size == LessonSize::Whole)
            placed = uses(kMoveEject) && eject(R, queue);
        if (placed) {
            idle = 0;
            const int32_t now = unplacedUnits(m_);
            if (now < best) {
                best = now;
                bestState = m_.snapshot();
                lastGain_ = steps_;
            }
            if (best == 0)
                break;
        } else if (++idle > 4 * queue.size() + 8) {
            break;  // every lesson left was tried and none moved on
        }
        if (m_.remainingUnits(R) > 0)
            queue.push_back(R);
    }
    if (unplacedUnits(m_) > best) {
        m_.restore(bestState);
        m_.run().UnitsDone = m_.run().TotalUnits - best;
    }
}

}  // namespace completion_internal

int32_t unplacedUnits(const TimetableModel& m)
{
    int32_t u = 0;
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (!m.classExcluded(m.RenkeBan[at(d)]))
            u += std::max(0, m.remainingUnits(d));
    return u;
}

DoubleCount countDoubles(const TimetableModel& m)
{
    return completion_internal::countDoubles(m, completion_internal::DoubleGroups(m));
}

CompletionResult completeTimetable(Placement& p, RunProgress& progress, const CompletionLimits& limits)
{
    completion_internal::Completion c(p, progress, limits);
    return c.run();
}

}  // namespace qv::engine
