#pragma once
// The completion stage's one class, shared by its files, one per family of moves: the frame
// (completion.cpp), chains, paths and ejections for one leftover (completion_chains.cpp), the
// last, wider search (completion_search.cpp) and the wanted doubles (completion_doubles.cpp).
// Not a header of the engine's interface: only those files include it.

#include "engine/completion.h"
#include "text/index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace qv::engine::completion_internal {

// Whole lessons of one demand in its class row at s (not a group member's cell).
inline bool wholeOwnLesson(const TimetableModel& m, int32_t d, int s)
{
    const int c = m.RenkeBan[at(d)], t = m.RenkeTea[at(d)];
    return m.Renke_B(c, s) == d && m.Renke_B2(c, s) == kEmptyCell && m.Renke_T(t, s) == d;
}

// Runs of R's whole lessons in one day and part, two lessons a double.
inline int pairsOf(const TimetableModel& m, int32_t d)
{
    const int c = m.RenkeBan[at(d)];
    int pairs = 0, run = 0;
    for (int s = 1; s <= m.slotCount(); ++s) {
        const bool has = m.Renke_B(c, s) == d && m.Renke_B2(c, s) == kEmptyCell;
        run = has ? (run > 0 && m.adjacent(s - 1, s) ? run + 1 : 1) : 0;
        if (run == 2 || (run > 2 && run % 2 == 0))
            ++pairs;
    }
    return pairs;
}

inline int wantedPairs(const TimetableModel& m, int32_t d)
{
    return std::min(m.lianpai[at(m.RenkeKe[at(d)])], m.RenkeJieshu[at(d)] / kWholeUnits / 2);
}

// The demands of one class and subject (several teachers may share it) share its wanted doubles:
// min(lianpai, their lessons / 2); a double of any of them counts.
struct DoubleGroups {
    std::vector<int32_t> groupOf;  // by demand
    std::vector<int> wanted;       // by group
    std::vector<std::vector<int32_t>> members;

    explicit DoubleGroups(const TimetableModel& m) : groupOf(at(m.RenKeNum), -1)
    {
        std::map<std::pair<int, int>, int32_t> index;
        std::vector<int32_t> units;
        for (int32_t d = 0; d < m.RenKeNum; ++d) {
            if (m.classExcluded(m.RenkeBan[at(d)]))
                continue;
            const auto [it, added] = index.try_emplace({m.RenkeBan[at(d)], m.RenkeKe[at(d)]}, static_cast<int32_t>(members.size()));
            if (added) {
                members.emplace_back();
                units.push_back(0);
            }
            groupOf[at(d)] = it->second;
            members[at(it->second)].push_back(d);
            units[at(it->second)] += m.RenkeJieshu[at(d)];
        }
        for (size_t g = 0; g < members.size(); ++g)
            wanted.push_back(std::min(m.lianpai[at(m.RenkeKe[at(members[g].front())])], units[g] / kWholeUnits / 2));
    }

    // Doubles of group g placed, given each demand's pairs.
    template <class Pairs>
    int placed(const TimetableModel& m, int32_t g, Pairs pairs) const
    {
        int n = 0;
        for (int32_t d : members[at(g)])
            n += std::min(wantedPairs(m, d), pairs(d));
        return std::min(n, wanted[at(g)]);
    }
};

// The doubles placed and wanted, counted for the groups of one run.
DoubleCount countDoubles(const TimetableModel& m, const DoubleGroups& groups);

class Completion {
public:
    Completion(Placement& p, RunProgress& progress, const CompletionLimits& limits)
        : p_(p), m_(p.model()), rng_(p.random()), progress_(progress), limits_(limits),
          start_(std::chrono::steady_clock::now())
    {
    }

    CompletionResult run();

private:
    // The stage's frame and the moves every family shares (completion.cpp).
    bool uses(CompletionMove kind) const { return (limits_.moves & kind) != 0; }

    bool stopped()
    {
        if (steps_ >= budget_ || steps_ - lastGain_ > stallLimit_ || p_.cancelled())
            return true;
        // The clock is read every few hundred steps only.
        if ((steps_ - lastClock_) >= 256) {
            lastClock_ = steps_;
            const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
            if (secs > limits_.seconds)
                result_.timedOut = true;
        }
        return result_.timedOut;
    }

    // The scorer's own score where it gives one, else 1 where the slot only keeps the rules:
    // a leftover lesson takes a slot the run's preferences would refuse rather than none.
    int32_t rank(int32_t R, int J, LessonSize size)
    {
        ++steps_;
        if (const int32_t sc = p_.ranker().PaiRank(R, J, {.size = size}); sc > 0)
            return sc;
        ++steps_;
        return p_.ranker().PaiRank(R, J, {.size = size, .rulesOnly = true}) > 0 ? 1 : 0;
    }

    // A lesson the search may move: whole, of a selected class, not merged, not on a must slot;
    // while doubles are completed, not one half of a double either.
    bool movable(int32_t x, int s) const
    {
        return movableLesson(x, s) && !((keepDoubles_ || protectDoubles_) && !looseDoubles_ && inDouble(x, s));
    }

    // The same, doubles aside: a chain that moves one is kept only where the doubles gain.
    bool movableLesson(int32_t x, int s) const
    {
        if (x < 0 || m_.merged(x) || !wholeOwnLesson(m_, x, s))
            return false;
        const int c = m_.RenkeBan[at(x)];
        return !m_.classExcluded(c) && m_.RankGrid(c, s) <= kImmovableRank;
    }

    bool inDouble(int32_t x, int s) const
    {
        if (m_.lianpai[at(m_.RenkeKe[at(x)])] == 0)
            return false;
        const int c = m_.RenkeBan[at(x)];
        return (m_.adjacent(s - 1, s) && m_.Renke_B(c, s - 1) == x) || (m_.adjacent(s, s + 1) && m_.Renke_B(c, s + 1) == x);
    }

    void place(int32_t R, int J, LessonSize size, int32_t score);

    // The best free slot the scorer accepts, or none.
    bool placeFree(int32_t R, LessonSize size, int avoid = 0);

    // The lessons standing in R's way at J, one at least, each movable.
    bool blockersAt(int32_t R, int J, std::vector<int32_t>& out) const { return clearableAt(R, J, out) && !out.empty(); }

    // The lessons standing in R's way at J (class rows of R and of its group, its teacher row),
    // each movable, none at all where the rows are free; false where anything else stands there.
    bool clearableAt(int32_t R, int J, std::vector<int32_t>& out) const;

    void placeLeftovers();

    // Kempe chains, paths of single displacements and ejections, for one leftover at a time
    // (completion_chains.cpp).

    // One lesson crossing between the two slots of a chain, with the rank it leaves behind.
    struct Move {
        int32_t d;
        int from, to;
        int32_t rank;
    };
    static constexpr size_t kChainLimit = 24;

    // The Kempe chain of slots a and b from x (at a): x crosses to b, and whatever then shares a
    // class or teacher row with a crossing lesson crosses the other way, until no row holds two
    // lessons. False where one of them may not move, a fixed activity or a half lesson is in the
    // way, or the chain grows past kChainLimit.
    bool chainOf(int32_t x, int a, int b, std::vector<Move>& chain);

    // Takes every lesson of the chain out and puts each on its other slot where the scorer
    // accepts it there, in turn; on a refusal everything goes back and false is returned.
    bool applyChain(const std::vector<Move>& chain);

    // Wanted doubles placed, summed over the demands of the chains (each counted once).
    int doublesOf(std::initializer_list<const std::vector<Move>*> chains, int32_t extra) const;

    void undoChain(const std::vector<Move>& chain);

    // R's next whole lesson at J if both rows are free there and the scorer accepts it.
    bool fitAt(int32_t R, int J);

    // Where the class (or the teacher) of R is busy in every slot the rules leave it: the class's
    // lesson at A crosses with its chain to a slot B where the class is free; if R's teacher is
    // still busy at A, a second chain takes the teacher's lesson there to a slot where the teacher
    // is free. Nothing leaves the timetable, so each success places one lesson more.
    bool kempePlace(int32_t R);

    // The class of R is free at A and its teacher is not: the teacher's lesson there crosses to a
    // slot where the teacher is free (no lesson of R's class joins that chain, as its row is free
    // at A), then R takes A.
    bool clearTeacherAndFit(int32_t R, int A);

    // x, just taken out of slot from, moves to a free slot the scorer accepts, or to one where a
    // single movable lesson stands, which moves on in turn, at most depth lessons down the path.
    // A failed path is put back as it was; nodes bounds the slots tried with a lesson to move.
    bool relocate(int32_t x, int from, int depth, int64_t& nodes);

    bool onPath(int32_t d, int s) const
    {
        return std::find(path_.begin(), path_.end(), std::pair{d, s}) != path_.end();
    }

    // Some slot where R's class is free, and some where its teacher is.
    bool hasRoom(int32_t R) const;

    // R takes a slot whose one or two blocking lessons each find a new place along a path of
    // single displacements (relocate); nothing else leaves the timetable, so a success places one
    // lesson more. Slots are tried in random order, each path search within a node budget.
    bool pathPlace(int32_t R);

    // The blockers leave J, R's lesson takes it (a new lesson, or one the caller took out), and
    // each blocker moves on along a path of its own. False where a step fails; the grids are then
    // part-changed and the caller restores them.
    bool displaceAndPlace(int32_t R, int J, const std::vector<int32_t>& out, bool newLesson);

    bool tabu(int32_t d, int s) const
    {
        auto it = tabu_.find({d, s});
        return it != tabu_.end() && it->second > moves_;
    }

    // One ejection: R takes a slot whose blockers leave it and join the queue.
    bool eject(int32_t R, std::deque<int32_t>& queue);

    // The last, wider search over every leftover (completion_search.cpp).
    // The member of x's merged group holding the group's teacher cell at J, where the whole group
    // sits there (every member, none of a kept class, none on a must slot) and may move as one
    // lesson; -1 otherwise.
    int32_t groupHolder(int32_t x, int J) const;

    int32_t groupSize(int32_t d) const
    {
        return m_.merged(d) ? static_cast<int32_t>(m_.groupDemands(m_.RenkeHeban[at(d)]).size()) : 1;
    }

    // A lesson the search took out, to put back as it was.
    struct Taken {
        int32_t d;
        int J;
        int32_t rank;
        bool holder;  // holds the teacher cell (a lone lesson, or its group's holder)
    };

    // x's lesson at J leaves, with its whole group where x holds a group's teacher cell.
    void takeOut(int32_t x, int J, std::vector<Taken>& taken);

    void putBack(const std::vector<Taken>& taken);

    // R's own never marks (its teacher's, its subject's in its class or in every class) rule J out.
    bool markedNever(int32_t R, int J) const;

    // Every member of d's group is of a selected class and has as many units left as d: placed
    // with d, none of them goes beyond its weekly count.
    bool groupAgrees(int32_t d) const;

    // Demands of the selected classes whose next lesson to place is a whole one.
    std::vector<int32_t> wholeLeftovers() const;

    // Of the lessons the search may move (a merged group as one), those asked about that the
    // scorer would not put back where they stand. Each is taken out to ask and put back.
    template <class Asked>
    std::vector<std::pair<int32_t, int>> refusedLessons(Asked asked);

    bool searchStopped(std::chrono::steady_clock::time_point start);

    // The last search, where lessons are still left: of every leftover in every slot, the move
    // that takes out fewest lessons (a merged group's lesson as one, equal moves in random
    // order) is made, and those lessons join the leftovers; a lesson may not go back to
    // the slot it just left for a while unless that makes a new best. The best timetable seen
    // (most lessons, then most wanted doubles) is kept, and only where every lesson the scorer
    // accepted where it stood before still is.
    void search();

    // Every lesson the scorer refuses where it stands now was there and refused at start too.
    // Only lessons whose answer may differ are asked: those whose class, teacher, slot, grade
    // (grade-mates' progress), teacher's partner or group members' rows changed; the rest stand
    // where they stood with the same rows around them.
    bool keepsRules(const TimetableModel::Snapshot& start);

    static bool slotMajor(const std::pair<int32_t, int>& a, const std::pair<int32_t, int>& b)
    {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    }

    // Wanted double periods: the passes and the double ejections (completion_doubles.cpp).
    // d could make a double and its class and subject still wants one.
    bool needsDouble(int32_t d) const;

    // A lone whole lesson of a demand that wants more doubles moves beside another lone one,
    // into a free slot the scorer accepts.
    // Passes over the demands while one of them gains: a move for one opens room for another.
    void completeDoubles();

    // Slots of d's lessons no double needs: lone ones and the ends of odd runs (a run of three
    // keeps its double when an end leaves, and grows a second one when one joins).
    std::vector<int> loneLessons(int32_t d) const;

    // Where the passes leave wanted doubles missing: a lone lesson of such a demand takes the slot
    // beside another lone one (or two take a new pair), the lessons there (of doubles too)
    // ejected, and the last search places them again, barred from that slot. A move is kept only
    // where every lesson is placed again and the wanted doubles placed do not fall; otherwise the
    // timetable goes back as it was. The best timetable seen is the one left; rounds over the
    // demands end after kDoubleIdleRounds without a new best, or at a step budget of their own.
    void doublesSearch();

    // One double ejection (see doublesSearch): d's lessons leave their from slots and take their
    // to slots (a from of 0 is no move); true where it is kept.
    bool ejectBeside(int32_t d, std::array<std::pair<int, int>, 2> moves, int doublesBefore, int64_t attemptSteps);

    // The lessons an ejection took out placed again by the leftovers' own moves (a free slot, a
    // chain, a path), no double broken up: most ejections need no search. True where every
    // lesson is back and the doubles did not fall; otherwise nothing changed.
    bool replaceQuickly(const std::vector<Taken>& taken, int doublesBefore);

    void doublesPass();

    // d's lesson at from moves to to, where it has a partner; true where d has a double more and
    // no wanted double was lost, else everything is as it was. First the one lesson in the way
    // may step aside to a free slot; else the lesson at to crosses to from with its Kempe chain;
    // else the lessons in the way move on along paths.
    bool moveBeside(int32_t d, int from, int to, int pairsBefore);

    // Two lone lessons of d cross, each with its chain, to two adjacent slots anywhere in the
    // week; kept only where d has a double more.
    bool pairLone(int32_t d, const std::vector<int>& lone);

    Placement& p_;
    TimetableModel& m_;
    Random& rng_;
    RunProgress& progress_;
    CompletionLimits limits_;
    std::chrono::steady_clock::time_point start_;
    int64_t budget_ = 0;
    int64_t steps_ = 0;
    int64_t stallLimit_ = 0;  // steps without a gain after which the search gives up
    int64_t lastGain_ = 0;
    int64_t lastClock_ = 0;
    int64_t searchClock_ = 0;
    int64_t searchStall_ = 0;  // the search's stretch without a new best, once it has found one
    int64_t moves_ = 0;
    bool keepDoubles_ = false;     // the doubles stage: no lesson of a double moves, chains aside
    bool protectDoubles_ = false;  // a leftover's first try: no lesson of a double moves
    bool anyDoubles_ = false;
    bool groupsMove_ = false;  // the last search moves a merged group's lesson as one
    bool looseDoubles_ = false;  // a double's lessons may move on a path; the gain is checked
    int doublesNow_ = 0;         // wanted doubles placed, while the doubles are completed
    int64_t doublePenalty_ = 32;  // the last search's cost of breaking up a double (a lesson is 64)
    std::map<std::pair<int32_t, int>, int64_t> tabu_;  // (lesson, slot) -> move from which it may return
    std::vector<std::pair<int32_t, int>> path_;  // lessons placed along the path being searched
    std::vector<std::pair<int32_t, int>> seedBars_;  // (lesson, slot) the next search never refills
    static constexpr int kPathDepth = 8;
    static constexpr int64_t kPathNodes = 400;
    static constexpr int64_t kSearchSteps = 1'500'000;
    // The double ejections: scorer calls per slot of the week and missing double in all (at most
    // kDoubleSearchSteps), and per slot for the search that re-places one ejection's lessons.
    static constexpr int64_t kDoubleSearchSteps = 1'500'000;
    static constexpr int64_t kDoubleStepsPerSlot = 2000;
    static constexpr int64_t kDoubleAttemptPerSlot = 100;
    static constexpr int kDoubleIdleRounds = 10;
    static constexpr size_t kFreshPairs = 12;  // two lone lessons to a new pair: tries per demand and round
    static constexpr int64_t kDoublePenalty = 160;  // re-placing ejected lessons: a double is worth more than a lesson
    static constexpr int32_t kDrift = 30;  // lessons more than the best after which the search goes back to it
    // Search steps a lesson stays out of the slot it left: at least, plus a share of the leftovers
    // and a random part below kBarred.
    static constexpr int64_t kBarredAtLeast = 3;
    static constexpr int64_t kBarred = 10;
    static constexpr int64_t kBarredCost = 1024;  // a barred move's cost per step of its bar left
    CompletionResult result_;
    DoubleGroups groups_{m_};
};

}  // namespace qv::engine::completion_internal
