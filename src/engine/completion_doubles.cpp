// Wanted double periods completed: passes that move lone lessons beside a partner, then double
// ejections whose lessons the last search places again.

#include "internal/completion_internal.h"

namespace qv::engine::completion_internal {

bool Completion::needsDouble(int32_t d) const
{
    const int32_t g = groups_.groupOf[at(d)];
    return g >= 0 && pairsOf(m_, d) < wantedPairs(m_, d) &&
           groups_.placed(m_, g, [&](int32_t x) { return pairsOf(m_, x); }) < groups_.wanted[at(g)];
}

void Completion::completeDoubles()
{
    // Strict passes while they gain, then a loose one; strict ones again after a gain. A gain
    // is a new most of doubles placed: passes that make one double and break another go on
    // for ever otherwise.
    int best = countDoubles(m_, groups_).placed, now = best;
    for (bool loose = false; !stopped();) {
        looseDoubles_ = loose && uses(kMovePath);
        doublesNow_ = now;
        doublesPass();
        looseDoubles_ = false;
        now = countDoubles(m_, groups_).placed;
        if (now <= best && (loose || !uses(kMovePath)))
            break;
        loose = now < best + 2;
        best = std::max(best, now);
    }
}

std::vector<int> Completion::loneLessons(int32_t d) const
{
    std::vector<int> lone;
    const int c = m_.RenkeBan[at(d)], N = m_.slotCount();
    for (int a = 1; a <= N; ++a) {
        if (m_.Renke_B(c, a) != d || (m_.adjacent(a - 1, a) && m_.Renke_B(c, a - 1) == d))
            continue;
        int b = a;
        while (m_.adjacent(b, b + 1) && m_.Renke_B(c, b + 1) == d)
            ++b;
        if ((b - a) % 2 == 0) {
            if (wholeOwnLesson(m_, d, a))
                lone.push_back(a);
            if (b != a && wholeOwnLesson(m_, d, b))
                lone.push_back(b);
        }
    }
    return lone;
}

void Completion::doublesSearch()
{
    const int N = m_.slotCount();
    const DoubleCount start = countDoubles(m_, groups_);
    if (start.placed >= start.wanted)
        return;
    const int64_t outerBudget = budget_;
    const int64_t ownBudget = std::min<int64_t>(kDoubleSearchSteps, int64_t{N} * kDoubleStepsPerSlot *
                                                                        (start.wanted - start.placed));
    budget_ = limits_.steps > 0 ? budget_ : steps_ + ownBudget;
    const int64_t attemptSteps = int64_t{N} * kDoubleAttemptPerSlot;
    const int32_t searchUnits = result_.searchUnits;
    const auto searchClock = searchClock_;
    looseDoubles_ = true;  // a lesson of another double may be ejected; the total is checked
    doublePenalty_ = kDoublePenalty;
    int doublesNow = start.placed, best = start.placed;
    auto bestState = m_.snapshot();
    // An ejection that trades one double for another is kept too, so that the next round
    // starts elsewhere; rounds end after a few without a new best.
    for (int idle = 0; idle < kDoubleIdleRounds && best < start.wanted && !stopped();) {
        ++idle;
        for (int32_t d : m_.demandsInRunOrder()) {
            if (m_.classExcluded(m_.RenkeBan[at(d)]) || !needsDouble(d))
                continue;
            const std::vector<int> lone = loneLessons(d);
            // Lessons at from1 (and from2) go to to1 (and to2): first beside another lone
            // lesson, then, fewer and at random, two lone ones to two adjacent slots.
            const int c = m_.RenkeBan[at(d)];
            std::vector<std::array<int, 4>> tries, pairs;
            for (int from : lone)
                for (int anchor : lone)
                    for (int to : {anchor - 1, anchor + 1})
                        if (anchor != from && to != from && m_.adjacent(anchor, to) && m_.Renke_B(c, to) != d)
                            tries.push_back({from, to, 0, 0});
            for (int l1 : lone)
                for (int l2 : lone)
                    for (int P = 1; l1 < l2 && P < N; ++P)
                        if (m_.adjacent(P, P + 1) && m_.Renke_B(c, P) != d && m_.Renke_B(c, P + 1) != d)
                            pairs.push_back({l1, P, l2, P + 1});
            rng_.shuffle(tries.begin(), tries.end());
            rng_.shuffle(pairs.begin(), pairs.end());
            pairs.resize(std::min(pairs.size(), kFreshPairs));
            tries.insert(tries.end(), pairs.begin(), pairs.end());
            for (const auto& [from1, to1, from2, to2] : tries) {
                if (stopped() || !needsDouble(d))
                    break;
                if (!ejectBeside(d, {std::pair{from1, to1}, std::pair{from2, to2}}, doublesNow, attemptSteps))
                    continue;
                doublesNow = countDoubles(m_, groups_).placed;
                if (doublesNow > best) {
                    result_.doublesMade += doublesNow - best;
                    best = doublesNow;
                    bestState = m_.snapshot();
                    lastGain_ = steps_;
                    idle = 0;
                }
            }
        }
    }
    if (doublesNow < best)
        m_.restore(bestState);
    looseDoubles_ = false;
    doublePenalty_ = 32;
    result_.searchUnits = searchUnits;
    searchClock_ = searchClock;
    budget_ = outerBudget;
}

bool Completion::ejectBeside(int32_t d, std::array<std::pair<int, int>, 2> moves, int doublesBefore, int64_t attemptSteps)
{
    // A merged lesson moves as its whole group, led by the member holding the teacher cell.
    const bool group = m_.merged(d);
    for (const auto& [from, to] : moves)
        if (from != 0 && !(group ? groupHolder(d, from) == d : movableLesson(d, from)))
            return false;
    const auto before = m_.snapshot();
    const int32_t unitsBefore = m_.run().UnitsDone;
    const int pairsBefore = pairsOf(m_, d);
    std::vector<Taken> own;
    for (const auto& [from, to] : moves)
        if (from != 0)
            takeOut(d, from, own);
    std::vector<int32_t> blockers;
    std::vector<Taken> taken;
    bool ok = true;
    for (const auto& [from, to] : moves) {
        if (from == 0 || !ok)
            continue;
        groupsMove_ = true;  // a merged lesson in the way leaves as one; the search places groups
        // A group's lesson meets one lesson in each member class and one of its teacher's.
        ok = clearableAt(d, to, blockers) && blockers.size() <= static_cast<size_t>(group ? groupSize(d) + 1 : 2) &&
             std::find(blockers.begin(), blockers.end(), d) == blockers.end();
        groupsMove_ = false;
        if (!ok)
            break;
        for (int32_t x : blockers)
            takeOut(x, to, taken);
        const int32_t sc = p_.HaveSpacePai(d, to, SpaceMode::Free, LessonSize::Whole) ? rank(d, to, LessonSize::Whole) : 0;
        ok = sc > 0;
        if (ok)
            place(d, to, LessonSize::Whole, sc);
    }
    if (ok && pairsOf(m_, d) > pairsBefore && replaceQuickly(taken, doublesBefore)) {
        m_.run().UnitsDone = unitsBefore;
        return true;
    }
    if (ok && pairsOf(m_, d) > pairsBefore) {
        // UnitsDone stays at the total, so the percentage shown does not fall and rise again.
        // The search has a short budget of its own here, and no stall limit beyond it.
        const int64_t outerBudget = budget_, outerStall = stallLimit_;
        budget_ = std::min(budget_, steps_ + attemptSteps);
        stallLimit_ = searchStall_ = attemptSteps;
        lastGain_ = steps_;
        seedBars_.clear();
        for (const Taken& t : taken)
            seedBars_.push_back({t.d, t.J});
        search();
        seedBars_.clear();
        budget_ = outerBudget;
        stallLimit_ = outerStall;
        m_.run().UnitsDone = unitsBefore;
        if (unplacedUnits(m_) == 0 && countDoubles(m_, groups_).placed >= doublesBefore)
            return true;
    }
    m_.restore(before);
    m_.run().UnitsDone = unitsBefore;
    return false;
}

bool Completion::replaceQuickly(const std::vector<Taken>& taken, int doublesBefore)
{
    for (const Taken& t : taken)
        if (m_.merged(t.d))
            return false;
    const auto ejected = m_.snapshot();
    const int32_t units = m_.run().UnitsDone;
    bool ok = true;
    protectDoubles_ = true;
    for (const Taken& t : taken) {
        ok = placeFree(t.d, LessonSize::Whole, t.J) ||
             (hasRoom(t.d) && ((uses(kMoveChain) && kempePlace(t.d)) || (uses(kMovePath) && pathPlace(t.d))));
        if (!ok)
            break;
    }
    protectDoubles_ = false;
    if (ok && unplacedUnits(m_) == 0 && countDoubles(m_, groups_).placed >= doublesBefore)
        return true;
    m_.restore(ejected);
    m_.run().UnitsDone = units;
    return false;
}

void Completion::doublesPass()
{
    for (int32_t d : m_.demandsInRunOrder()) {
        if (m_.classExcluded(m_.RenkeBan[at(d)]) || m_.merged(d) || wantedPairs(m_, d) == 0)
            continue;
        bool progress = true;
        while (progress && needsDouble(d) && !stopped()) {
            progress = false;
            const int pairsBefore = pairsOf(m_, d);
            // Lessons no double needs: lone ones and the ends of odd runs (a run of three
            // keeps its double when an end leaves, and grows a second one when one joins).
            const std::vector<int> lone = loneLessons(d);
            for (int from : lone) {
                if (!movableLesson(d, from))
                    continue;
                for (int anchor : lone) {
                    if (anchor == from)
                        continue;
                    for (int to : {anchor - 1, anchor + 1}) {
                        if (to == from || !m_.adjacent(anchor, to))
                            continue;
                        if (stopped())
                            return;
                        if (moveBeside(d, from, to, pairsBefore)) {
                            doublesNow_ = countDoubles(m_, groups_).placed;
                            ++result_.doublesMade;
                            lastGain_ = steps_;
                            progress = true;
                            break;
                        }
                    }
                    if (progress)
                        break;
                }
                if (progress)
                    break;
            }
            if (!progress && uses(kMoveChain) && pairLone(d, lone)) {
                doublesNow_ = countDoubles(m_, groups_).placed;
                ++result_.doublesMade;
                lastGain_ = steps_;
                progress = true;
            }
        }
    }
}

bool Completion::moveBeside(int32_t d, int from, int to, int pairsBefore)
{
    const auto before = m_.snapshot();
    const int32_t unitsBefore = m_.run().UnitsDone;  // the blocker's move counts nothing
    m_.CancelPai(d, from, LessonPart::Whole);
    std::vector<int32_t> blockers;
    bool clear = true;
    if (blockersAt(d, to, blockers)) {
        clear = blockers.size() == 1 && blockers[0] != d;
        if (clear) {
            m_.CancelPai(blockers[0], to, LessonPart::Whole);
            clear = placeFree(blockers[0], LessonSize::Whole, to);
        }
    }
    const int32_t sc = clear && p_.HaveSpacePai(d, to, SpaceMode::Free, LessonSize::Whole) ? rank(d, to, LessonSize::Whole) : 0;
    m_.run().UnitsDone = unitsBefore;
    if (sc > 0) {
        m_.placeWhole(d, to, sc);
        if (pairsOf(m_, d) > pairsBefore)
            return true;
    }
    m_.restore(before);

    std::vector<Move> chain;
    if (uses(kMoveChain) && chainOf(d, from, to, chain)) {
        const int doublesBefore = doublesOf({&chain}, d);
        if (applyChain(chain)) {
            if (pairsOf(m_, d) > pairsBefore && doublesOf({&chain}, d) > doublesBefore)
                return true;
            undoChain(chain);
        }
    }

    // Else the lessons in the way move on along paths: lessons of doubles too in a loose
    // pass, where the move is kept only if the doubles gain in all.
    if (!uses(kMovePath))
        return false;
    m_.CancelPai(d, from, LessonPart::Whole);
    if (blockersAt(d, to, blockers) && blockers.size() <= 2 &&
        std::find(blockers.begin(), blockers.end(), d) == blockers.end() && displaceAndPlace(d, to, blockers, false) &&
        pairsOf(m_, d) > pairsBefore && (!looseDoubles_ || countDoubles(m_, groups_).placed > doublesNow_))
        return true;
    m_.restore(before);
    return false;
}

bool Completion::pairLone(int32_t d, const std::vector<int>& lone)
{
    const int c = m_.RenkeBan[at(d)], N = m_.slotCount();
    const int pairsBefore = pairsOf(m_, d);
    std::vector<std::array<int, 3>> tries;  // lessons at l1 and l2 go to P and P + 1
    for (int l1 : lone)
        for (int l2 : lone)
            for (int P = 1; l1 != l2 && P < N; ++P)
                if (m_.adjacent(P, P + 1) && P != l1 && P != l2 && P + 1 != l1 && P + 1 != l2)
                    tries.push_back({l1, l2, P});
    rng_.shuffle(tries.begin(), tries.end());
    std::vector<Move> first, second;
    for (const auto& [l1, l2, P] : tries) {
        if (stopped())
            return false;
        if (!chainOf(d, l1, P, first))
            continue;
        const int firstBefore = doublesOf({&first}, d);
        if (!applyChain(first))
            continue;
        if (m_.Renke_B(c, l2) == d && chainOf(d, l2, P + 1, second)) {
            // Demands of the second chain that the first left alone count as they were.
            std::vector<Move> only;
            for (const Move& mv : second)
                if (std::none_of(first.begin(), first.end(), [&](const Move& f) { return f.d == mv.d; }))
                    only.push_back(mv);
            const int before = firstBefore + (only.empty() ? 0 : doublesOf({&only}, only.front().d));
            if (applyChain(second)) {
                if (pairsOf(m_, d) > pairsBefore && doublesOf({&first, &second}, d) > before)
                    return true;
                undoChain(second);
            }
        }
        undoChain(first);
    }
    return false;
}

}  // namespace qv::engine::completion_internal
