#include "engine/completion.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace qv::engine {

namespace {

size_t z(int v) { return static_cast<size_t>(v); }

// Whole lessons of one demand in its class row at s (not a group member's cell).
bool wholeOwnLesson(const TimetableModel& m, int32_t d, int s)
{
    const int c = m.RenkeBan[z(d)], t = m.RenkeTea[z(d)];
    return m.Renke_B(c, s) == d && m.Renke_B2(c, s) == kEmptyCell && m.Renke_T(t, s) == d;
}

// Runs of R's whole lessons in one day and part, two lessons a double.
int pairsOf(const TimetableModel& m, int32_t d)
{
    const int c = m.RenkeBan[z(d)];
    int pairs = 0, run = 0;
    for (int s = 1; s <= m.slotCount(); ++s) {
        const bool has = m.Renke_B(c, s) == d && m.Renke_B2(c, s) == kEmptyCell;
        run = has ? (run > 0 && m.adjacent(s - 1, s) ? run + 1 : 1) : 0;
        if (run == 2 || (run > 2 && run % 2 == 0))
            ++pairs;
    }
    return pairs;
}

int wantedPairs(const TimetableModel& m, int32_t d)
{
    return std::min(m.lianpai[z(m.RenkeKe[z(d)])], m.RenkeJieshu[z(d)] / kWholeUnits / 2);
}

// The demands of one class and subject (several teachers may share it) share its wanted doubles:
// min(lianpai, their lessons / 2); a double of any of them counts.
struct DoubleGroups {
    std::vector<int32_t> groupOf;  // by demand
    std::vector<int> wanted;       // by group
    std::vector<std::vector<int32_t>> members;

    explicit DoubleGroups(const TimetableModel& m) : groupOf(z(m.RenKeNum), -1)
    {
        std::map<std::pair<int, int>, int32_t> index;
        std::vector<int32_t> units;
        for (int32_t d = 0; d < m.RenKeNum; ++d) {
            if (m.classExcluded(m.RenkeBan[z(d)]))
                continue;
            const auto [it, added] = index.try_emplace({m.RenkeBan[z(d)], m.RenkeKe[z(d)]}, static_cast<int32_t>(members.size()));
            if (added) {
                members.emplace_back();
                units.push_back(0);
            }
            groupOf[z(d)] = it->second;
            members[z(it->second)].push_back(d);
            units[z(it->second)] += m.RenkeJieshu[z(d)];
        }
        for (size_t g = 0; g < members.size(); ++g)
            wanted.push_back(std::min(m.lianpai[z(m.RenkeKe[z(members[g].front())])], units[g] / kWholeUnits / 2));
    }

    // Doubles of group g placed, given each demand's pairs.
    template <class Pairs>
    int placed(const TimetableModel& m, int32_t g, Pairs pairs) const
    {
        int n = 0;
        for (int32_t d : members[z(g)])
            n += std::min(wantedPairs(m, d), pairs(d));
        return std::min(n, wanted[z(g)]);
    }
};

DoubleCount countDoubles(const TimetableModel& m, const DoubleGroups& groups)
{
    // One pass over each class row (the searches count after every step): runs of one demand's
    // whole lessons, two lessons a double, as pairsOf counts them.
    std::vector<int> pairs(z(m.RenKeNum), 0);
    for (int c = 1; c <= m.MaxBanID; ++c) {
        int32_t prev = kEmptyCell;
        int run = 0;
        for (int s = 1; s <= m.slotCount(); ++s) {
            const int32_t x = m.Renke_B2(c, s) == kEmptyCell ? m.Renke_B(c, s) : kEmptyCell;
            run = x < 0 ? 0 : (x == prev && m.adjacent(s - 1, s) ? run + 1 : 1);
            prev = x;
            if (run >= 2 && run % 2 == 0 && m.RenkeBan[z(x)] == c)
                ++pairs[z(x)];
        }
    }
    DoubleCount n;
    for (size_t g = 0; g < groups.members.size(); ++g) {
        n.wanted += groups.wanted[g];
        n.placed += groups.placed(m, static_cast<int32_t>(g), [&](int32_t d) { return pairs[z(d)]; });
    }
    return n;
}

class Completion {
public:
    Completion(Placement& p, RunProgress& progress, const CompletionLimits& limits)
        : p_(p), m_(p.model()), rng_(p.random()), progress_(progress), limits_(limits),
          start_(std::chrono::steady_clock::now())
    {
    }

    CompletionResult run()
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

private:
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
        const int c = m_.RenkeBan[z(x)];
        return !m_.classExcluded(c) && m_.RankGrid(c, s) <= kImmovableRank;
    }
    bool inDouble(int32_t x, int s) const
    {
        if (m_.lianpai[z(m_.RenkeKe[z(x)])] == 0)
            return false;
        const int c = m_.RenkeBan[z(x)];
        return (m_.adjacent(s - 1, s) && m_.Renke_B(c, s - 1) == x) || (m_.adjacent(s, s + 1) && m_.Renke_B(c, s + 1) == x);
    }

    void place(int32_t R, int J, LessonSize size, int32_t score)
    {
        if (size == LessonSize::Half) {
            m_.PaiHalf(R, J, *m_.HalfSpace_1or2(R, J), score);
            m_.UnitsDone += kHalfUnits;
        } else {
            m_.placeWhole(R, J, score);
            m_.UnitsDone += kWholeUnits;
            p_.HeBanPai(R, J);
        }
        progress_.update(m_);
    }

    // The best free slot the scorer accepts, or none.
    bool placeFree(int32_t R, LessonSize size, int avoid = 0)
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

    // The lessons standing in R's way at J, one at least, each movable.
    bool blockersAt(int32_t R, int J, std::vector<int32_t>& out) const { return clearableAt(R, J, out) && !out.empty(); }

    // The lessons standing in R's way at J (class rows of R and of its group, its teacher row),
    // each movable, none at all where the rows are free; false where anything else stands there.
    bool clearableAt(int32_t R, int J, std::vector<int32_t>& out) const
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
        const int t = m_.RenkeTea[z(R)];
        if (m_.fixedActivity(m_.RenkeBan[z(R)], J) || !take(m_.Renke_T(t, J), m_.Renke_T2(t, J)))
            return false;
        if (!take(m_.Renke_B(m_.RenkeBan[z(R)], J), m_.Renke_B2(m_.RenkeBan[z(R)], J)))
            return false;
        if (m_.merged(R))
            for (int32_t d : m_.groupDemands(m_.RenkeHeban[z(R)])) {
                const int cd = m_.RenkeBan[z(d)];
                if (d != R && !m_.classExcluded(cd) && !take(m_.Renke_B(cd, J), m_.Renke_B2(cd, J)))
                    return false;
            }
        return true;
    }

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
    bool chainOf(int32_t x, int a, int b, std::vector<Move>& chain)
    {
        ++steps_;
        chain.clear();
        std::vector<std::pair<int32_t, int>> todo{{x, a}};
        while (!todo.empty()) {
            // Plain variables, not a structured binding: a lambda may capture them with every compiler.
            const int32_t d = todo.back().first;
            const int from = todo.back().second;
            todo.pop_back();
            if (std::any_of(chain.begin(), chain.end(), [&](const Move& mv) { return mv.d == d && mv.from == from; }))
                continue;
            const int to = from == a ? b : a;
            const int c = m_.RenkeBan[z(d)], t = m_.RenkeTea[z(d)];
            if (!(keepDoubles_ ? movableLesson(d, from) : movable(d, from)) || m_.fixedActivity(c, to) ||
                chain.size() == kChainLimit)
                return false;
            chain.push_back({d, from, to, m_.RankGrid(c, from)});
            for (const auto& [main, half] : {std::pair{m_.Renke_B(c, to), m_.Renke_B2(c, to)},
                                             std::pair{m_.Renke_T(t, to), m_.Renke_T2(t, to)}}) {
                if (main == kEmptyCell && half == kEmptyCell)
                    continue;
                if (main < 0 || half != kEmptyCell)
                    return false;
                todo.push_back({main, to});
            }
        }
        return true;
    }

    // Takes every lesson of the chain out and puts each on its other slot where the scorer
    // accepts it there, in turn; on a refusal everything goes back and false is returned.
    bool applyChain(const std::vector<Move>& chain)
    {
        for (const Move& mv : chain)
            m_.CancelPai(mv.d, mv.from, LessonPart::Whole);
        size_t placed = 0;
        for (; placed < chain.size(); ++placed) {
            const Move& mv = chain[placed];
            const int32_t sc =
                p_.HaveSpacePai(mv.d, mv.to, SpaceMode::Free, LessonSize::Whole) ? rank(mv.d, mv.to, LessonSize::Whole) : 0;
            if (sc <= 0)
                break;
            m_.placeWhole(mv.d, mv.to, sc);
        }
        if (placed == chain.size())
            return true;
        for (size_t i = 0; i < placed; ++i)
            m_.CancelPai(chain[i].d, chain[i].to, LessonPart::Whole);
        for (const Move& mv : chain)
            m_.placeWhole(mv.d, mv.from, mv.rank);
        return false;
    }

    // Wanted doubles placed, summed over the demands of the chains (each counted once).
    int doublesOf(std::initializer_list<const std::vector<Move>*> chains, int32_t extra) const
    {
        std::vector<int32_t> gs{groups_.groupOf[z(extra)]};
        for (const auto* chain : chains)
            for (const Move& mv : *chain)
                if (const int32_t g = groups_.groupOf[z(mv.d)]; g >= 0 && std::find(gs.begin(), gs.end(), g) == gs.end())
                    gs.push_back(g);
        int n = 0;
        for (int32_t g : gs)
            if (g >= 0)
                n += groups_.placed(m_, g, [&](int32_t d) { return pairsOf(m_, d); });
        return n;
    }

    // d could make a double and its class and subject still wants one.
    bool needsDouble(int32_t d) const
    {
        const int32_t g = groups_.groupOf[z(d)];
        return g >= 0 && pairsOf(m_, d) < wantedPairs(m_, d) &&
               groups_.placed(m_, g, [&](int32_t x) { return pairsOf(m_, x); }) < groups_.wanted[z(g)];
    }

    void undoChain(const std::vector<Move>& chain)
    {
        for (const Move& mv : chain)
            m_.CancelPai(mv.d, mv.to, LessonPart::Whole);
        for (const Move& mv : chain)
            m_.placeWhole(mv.d, mv.from, mv.rank);
    }

    // R's next whole lesson at J if both rows are free there and the scorer accepts it.
    bool fitAt(int32_t R, int J)
    {
        if (!p_.HaveSpacePai(R, J, SpaceMode::Free, LessonSize::Whole))
            return false;
        const int32_t sc = rank(R, J, LessonSize::Whole);
        if (sc <= 0)
            return false;
        place(R, J, LessonSize::Whole, sc);
        return true;
    }

    // Where the class (or the teacher) of R is busy in every slot the rules leave it: the class's
    // lesson at A crosses with its chain to a slot B where the class is free; if R's teacher is
    // still busy at A, a second chain takes the teacher's lesson there to a slot where the teacher
    // is free. Nothing leaves the timetable, so each success places one lesson more.
    bool kempePlace(int32_t R)
    {
        if (m_.merged(R))
            return false;
        const int c = m_.RenkeBan[z(R)], t = m_.RenkeTea[z(R)], N = m_.slotCount();
        std::vector<int> classFree;
        for (int J = 1; J <= N; ++J)
            if (!m_.fixedActivity(c, J) && TimetableModel::freeForWhole(m_.Renke_B(c, J), m_.Renke_B2(c, J)))
                classFree.push_back(J);
        // Slots R's own marks rule out are not worth a chain.
        auto marked = [&](int J) { return markedNever(R, J); };
        std::vector<std::pair<int, int>> tries;  // (A, B), B = 0 where the class is free at A
        for (int A = 1; A <= N; ++A) {
            if (m_.fixedActivity(c, A) || marked(A))
                continue;
            if (TimetableModel::freeForWhole(m_.Renke_B(c, A), m_.Renke_B2(c, A))) {
                if (!TimetableModel::freeForWhole(m_.Renke_T(t, A), m_.Renke_T2(t, A)))
                    tries.push_back({A, 0});
                continue;
            }
            for (int B : classFree)
                tries.push_back({A, B});
        }
        rng_.shuffle(tries.begin(), tries.end());
        std::vector<Move> first;
        for (const auto& [A, B] : tries) {
            if (stopped())
                return false;
            if (B != 0 && (!chainOf(m_.Renke_B(c, A), A, B, first) || !applyChain(first)))
                continue;
            if (fitAt(R, A) || clearTeacherAndFit(R, A))
                return true;
            if (B != 0)
                undoChain(first);
        }
        return false;
    }

    // The class of R is free at A and its teacher is not: the teacher's lesson there crosses to a
    // slot where the teacher is free (no lesson of R's class joins that chain, as its row is free
    // at A), then R takes A.
    bool clearTeacherAndFit(int32_t R, int A)
    {
        const int c = m_.RenkeBan[z(R)], t = m_.RenkeTea[z(R)], N = m_.slotCount();
        if (!TimetableModel::freeForWhole(m_.Renke_B(c, A), m_.Renke_B2(c, A)) || m_.Renke_T(t, A) < 0)
            return false;
        std::vector<Move> second;
        for (int B = 1; B <= N; ++B) {
            if (B == A || !TimetableModel::freeForWhole(m_.Renke_T(t, B), m_.Renke_T2(t, B)))
                continue;
            if (stopped())
                return false;
            if (!chainOf(m_.Renke_T(t, A), A, B, second) || !applyChain(second))
                continue;
            if (fitAt(R, A))
                return true;
            undoChain(second);
        }
        return false;
    }

    // x, just taken out of slot from, moves to a free slot the scorer accepts, or to one where a
    // single movable lesson stands, which moves on in turn, at most depth lessons down the path.
    // A failed path is put back as it was; nodes bounds the slots tried with a lesson to move.
    bool relocate(int32_t x, int from, int depth, int64_t& nodes)
    {
        const int N = m_.slotCount();
        std::vector<std::pair<int, int32_t>> steps;  // (slot, the one lesson to move on)
        std::vector<int32_t> blockers;
        const int first = rng_.between(1, N);
        for (int i = 0; i < N; ++i) {
            const int S = (first - 1 + i) % N + 1;
            if (S == from)
                continue;
            if (p_.HaveSpacePai(x, S, SpaceMode::Free, LessonSize::Whole)) {
                if (const int32_t sc = rank(x, S, LessonSize::Whole); sc > 0) {
                    m_.placeWhole(x, S, sc);
                    return true;
                }
            } else if (depth > 0 && blockersAt(x, S, blockers) && blockers.size() == 1 && !onPath(blockers[0], S)) {
                steps.push_back({S, blockers[0]});
            }
        }
        for (const auto& [S, w] : steps) {
            if (nodes-- <= 0 || stopped())
                return false;
            const int cw = m_.RenkeBan[z(w)];
            const int32_t wRank = m_.RankGrid(cw, S);
            m_.CancelPai(w, S, LessonPart::Whole);
            const int32_t sc = p_.HaveSpacePai(x, S, SpaceMode::Free, LessonSize::Whole) ? rank(x, S, LessonSize::Whole) : 0;
            if (sc > 0) {
                m_.placeWhole(x, S, sc);
                path_.push_back({x, S});
                const bool done = relocate(w, S, depth - 1, nodes);
                path_.pop_back();
                if (done)
                    return true;
                m_.CancelPai(x, S, LessonPart::Whole);
            }
            m_.placeWhole(w, S, wRank);
        }
        return false;
    }
    bool onPath(int32_t d, int s) const
    {
        return std::find(path_.begin(), path_.end(), std::pair{d, s}) != path_.end();
    }


    // Some slot where R's class is free, and some where its teacher is.
    bool hasRoom(int32_t R) const
    {
        const int c = m_.RenkeBan[z(R)], t = m_.RenkeTea[z(R)];
        bool classRoom = false, teacherRoom = false;
        for (int J = 1; J <= m_.slotCount() && !(classRoom && teacherRoom); ++J) {
            classRoom = classRoom ||
                        (!m_.fixedActivity(c, J) && TimetableModel::freeForWhole(m_.Renke_B(c, J), m_.Renke_B2(c, J)));
            teacherRoom = teacherRoom || TimetableModel::freeForWhole(m_.Renke_T(t, J), m_.Renke_T2(t, J));
        }
        return classRoom && teacherRoom;
    }

    // R takes a slot whose one or two blocking lessons each find a new place along a path of
    // single displacements (relocate); nothing else leaves the timetable, so a success places one
    // lesson more. Slots are tried in random order, each path search within a node budget.
    bool pathPlace(int32_t R)
    {
        const int N = m_.slotCount();
        std::vector<std::pair<int, std::vector<int32_t>>> slots;
        std::vector<int32_t> blockers;
        for (int J = 1; J <= N; ++J)
            if (blockersAt(R, J, blockers) && blockers.size() <= 2)
                slots.push_back({J, blockers});
        rng_.shuffle(slots.begin(), slots.end());
        for (const auto& [J, out] : slots) {
            if (stopped())
                return false;
            const auto before = m_.snapshot();
            const int32_t unitsBefore = m_.UnitsDone;
            if (displaceAndPlace(R, J, out, true))
                return true;
            m_.restore(before);
            m_.UnitsDone = unitsBefore;
        }
        return false;
    }

    // The blockers leave J, R's lesson takes it (a new lesson, or one the caller took out), and
    // each blocker moves on along a path of its own. False where a step fails; the grids are then
    // part-changed and the caller restores them.
    bool displaceAndPlace(int32_t R, int J, const std::vector<int32_t>& out, bool newLesson)
    {
        for (int32_t x : out)
            m_.CancelPai(x, J, LessonPart::Whole);
        const int32_t sc = p_.HaveSpacePai(R, J, SpaceMode::Free, LessonSize::Whole) ? rank(R, J, LessonSize::Whole) : 0;
        if (sc <= 0)
            return false;
        if (newLesson)
            place(R, J, LessonSize::Whole, sc);
        else
            m_.placeWhole(R, J, sc);
        path_.assign(1, {R, J});
        int64_t nodes = kPathNodes;
        const bool done = std::all_of(out.begin(), out.end(), [&](int32_t x) { return relocate(x, J, kPathDepth, nodes); });
        path_.clear();
        return done;
    }

    bool tabu(int32_t d, int s) const
    {
        auto it = tabu_.find({d, s});
        return it != tabu_.end() && it->second > moves_;
    }

    // One ejection: R takes a slot whose blockers leave it and join the queue.
    bool eject(int32_t R, std::deque<int32_t>& queue)
    {
        const int N = m_.slotCount();
        struct Candidate {
            int J;
            std::vector<int32_t> blockers;
            size_t cost;  // fewer lessons to move first, and a double broken up last
        };
        std::vector<Candidate> candidates;
        std::vector<int32_t> blockers;
        for (int J = 1; J <= N; ++J)
            if (!tabu(R, J) && blockersAt(R, J, blockers) && blockers.size() <= (m_.merged(R) ? 4u : 2u)) {
                size_t cost = 2 * blockers.size();
                for (int32_t x : blockers)
                    cost += inDouble(x, J) ? 1 : 0;
                candidates.push_back({J, blockers, cost});
            }
        rng_.shuffle(candidates.begin(), candidates.end());
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
        for (const Candidate& cand : candidates) {
            if (stopped())
                return false;
            std::vector<int32_t> ranks;
            for (int32_t x : cand.blockers) {
                ranks.push_back(m_.RankGrid(m_.RenkeBan[z(x)], cand.J));
                m_.CancelPai(x, cand.J, LessonPart::Whole);
                m_.UnitsDone -= kWholeUnits;
            }
            const int32_t sc = p_.HaveSpacePai(R, cand.J, SpaceMode::Free, LessonSize::Whole) ? rank(R, cand.J, LessonSize::Whole) : 0;
            if (sc > 0) {
                place(R, cand.J, LessonSize::Whole, sc);
                ++moves_;
                for (int32_t x : cand.blockers) {
                    tabu_[{x, cand.J}] = moves_ + 7 + static_cast<int64_t>(rng_.below(5));
                    queue.push_front(x);
                }
                return true;
            }
            for (size_t i = 0; i < cand.blockers.size(); ++i) {
                m_.placeWhole(cand.blockers[i], cand.J, ranks[i]);
                m_.UnitsDone += kWholeUnits;
            }
        }
        return false;
    }

    void placeLeftovers()
    {
        std::deque<int32_t> queue;
        for (int32_t r : m_.demandsInRunOrder())
            if (!m_.classExcluded(m_.RenkeBan[z(r)]) && m_.remainingUnits(r) > 0)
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
            m_.UnitsDone = m_.TotalUnits - best;
        }
    }

    // The member of x's merged group holding the group's teacher cell at J, where the whole group
    // sits there (every member, none of a kept class, none on a must slot) and may move as one
    // lesson; -1 otherwise.
    int32_t groupHolder(int32_t x, int J) const
    {
        const int32_t h = m_.Renke_T(m_.RenkeTea[z(x)], J);
        if (h < 0 || m_.RenkeHeban[z(h)] != m_.RenkeHeban[z(x)] || m_.Renke_T2(m_.RenkeTea[z(x)], J) != kEmptyCell)
            return -1;
        for (int32_t d : m_.groupDemands(m_.RenkeHeban[z(x)])) {
            const int cd = m_.RenkeBan[z(d)];
            if (m_.classExcluded(cd) || m_.Renke_B(cd, J) != d || m_.Renke_B2(cd, J) != kEmptyCell ||
                m_.RankGrid(cd, J) > kImmovableRank)
                return -1;
        }
        return h;
    }

    int32_t groupSize(int32_t d) const
    {
        return m_.merged(d) ? static_cast<int32_t>(m_.groupDemands(m_.RenkeHeban[z(d)]).size()) : 1;
    }

    // A lesson the search took out, to put back as it was.
    struct Taken {
        int32_t d;
        int J;
        int32_t rank;
        bool holder;  // holds the teacher cell (a lone lesson, or its group's holder)
    };
    // x's lesson at J leaves, with its whole group where x holds a group's teacher cell.
    void takeOut(int32_t x, int J, std::vector<Taken>& taken)
    {
        if (!m_.merged(x)) {
            taken.push_back({x, J, m_.RankGrid(m_.RenkeBan[z(x)], J), true});
            m_.CancelPai(x, J, LessonPart::Whole);
            return;
        }
        for (int32_t d : m_.groupDemands(m_.RenkeHeban[z(x)])) {
            taken.push_back({d, J, m_.RankGrid(m_.RenkeBan[z(d)], J), d == x});
            if (d == x)
                m_.CancelPai(d, J, LessonPart::Whole);
            else
                m_.leaveGroup(d, J);
        }
    }
    void putBack(const std::vector<Taken>& taken)
    {
        for (const Taken& t : taken)
            if (t.holder)
                m_.placeWhole(t.d, t.J, t.rank);
        for (const Taken& t : taken)
            if (!t.holder)
                m_.joinGroup(t.d, t.J, t.rank);
    }

    // R's own never marks (its teacher's, its subject's in its class or in every class) rule J out.
    bool markedNever(int32_t R, int J) const
    {
        const int c = m_.RenkeBan[z(R)], t = m_.RenkeTea[z(R)], k = m_.RenkeKe[z(R)];
        return m_.teshuTea(t, J) == kMarkNever || m_.teshuKe(k, c, J) == kMarkNever || m_.teshuKe(k, 0, J) == kMarkNever;
    }

    // Every member of d's group is of a selected class and has as many units left as d: placed
    // with d, none of them goes beyond its weekly count.
    bool groupAgrees(int32_t d) const
    {
        const auto& members = m_.groupDemands(m_.RenkeHeban[z(d)]);
        return std::all_of(members.begin(), members.end(), [&](int32_t e) {
            return !m_.classExcluded(m_.RenkeBan[z(e)]) && m_.remainingUnits(e) == m_.remainingUnits(d);
        });
    }

    // Demands of the selected classes whose next lesson to place is a whole one.
    std::vector<int32_t> wholeLeftovers() const
    {
        std::vector<int32_t> out;
        for (int32_t d : m_.demandsInRunOrder())
            if (!m_.classExcluded(m_.RenkeBan[z(d)]) && m_.remainingUnits(d) > 0 && m_.remainingUnits(d) % kWholeUnits == 0 &&
                (!m_.merged(d) || groupAgrees(d)))
                out.push_back(d);
        return out;
    }

    // Of the lessons the search may move (a merged group as one), those asked about that the
    // scorer would not put back where they stand. Each is taken out to ask and put back.
    template <class Asked>
    std::vector<std::pair<int32_t, int>> refusedLessons(Asked asked)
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

    bool searchStopped(std::chrono::steady_clock::time_point start)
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

    // The last search, where lessons are still left: of every leftover in every slot, the move
    // that takes out fewest lessons (a merged group's lesson as one, equal moves in random
    // order) is made, and those lessons join the leftovers; a lesson may not go back to
    // the slot it just left for a while unless that makes a new best. The best timetable seen
    // (most lessons, then most wanted doubles) is kept, and only where every lesson the scorer
    // accepted where it stood before still is.
    void search()
    {
        const int N = m_.slotCount();
        const auto start = std::chrono::steady_clock::now();
        const auto startState = m_.snapshot();
        const int32_t startUnplaced = unplacedUnits(m_), startDone = m_.UnitsDone;
        bool improved = false;
        groupsMove_ = true;
        std::vector<int64_t> barredUntil(z(m_.RenKeNum) * z(N + 2), 0);  // [demand][slot]
        auto barred = [&](int32_t d, int J) -> int64_t& { return barredUntil[z(d) * z(N + 2) + z(J)]; };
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
                m_.UnitsDone = startDone + (startUnplaced - best);  // the percentage follows the best only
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
        m_.UnitsDone = startDone + gained;
        result_.searchUnits = gained;
        progress_.update(m_);
    }
    // Every lesson the scorer refuses where it stands now was there and refused at start too.
    // Only lessons whose answer may differ are asked: those whose class, teacher, slot, grade
    // (grade-mates' progress), teacher's partner or group members' rows changed; the rest stand
    // where they stood with the same rows around them.
    bool keepsRules(const TimetableModel::Snapshot& start)
    {
        const LessonGrids &a = start.grids, &b = m_.grids();
        const int N = m_.slotCount();
        std::vector<uint8_t> classes(z(m_.MaxBanID) + 1, 0), teachers(z(b.Renke_T().rows()), 0), slots(z(N) + 2, 0),
            grades(z(*std::max_element(m_.BanInJi.begin(), m_.BanInJi.end())) + 1, 0);
        for (int c = 1; c <= m_.MaxBanID; ++c)
            for (int s = 1; s <= N; ++s)
                if (a.Renke_B(c, s) != b.Renke_B(c, s) || a.Renke_B2(c, s) != b.Renke_B2(c, s))
                    classes[z(c)] = grades[z(m_.BanInJi[z(c)])] = slots[z(s)] = 1;
        for (int t = 1; t < b.Renke_T().rows(); ++t)
            for (int s = 1; s <= N; ++s)
                if (a.Renke_T(t, s) != b.Renke_T(t, s) || a.Renke_T2(t, s) != b.Renke_T2(t, s))
                    teachers[z(t)] = slots[z(s)] = 1;
        auto rowsChanged = [&](int32_t x) {
            const int c = m_.RenkeBan[z(x)], t = m_.RenkeTea[z(x)], partner = m_.teacherPartner(t);
            return classes[z(c)] || teachers[z(t)] || grades[z(m_.BanInJi[z(c)])] || (partner >= 1 && teachers[z(partner)]);
        };
        auto affected = [&](int32_t x, int s) {
            if (slots[z(s)] || rowsChanged(x))
                return true;
            if (m_.merged(x))
                for (int32_t e : m_.groupDemands(m_.RenkeHeban[z(x)]))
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
    static bool slotMajor(const std::pair<int32_t, int>& a, const std::pair<int32_t, int>& b)
    {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    }

    // A lone whole lesson of a demand that wants more doubles moves beside another lone one,
    // into a free slot the scorer accepts.
    // Passes over the demands while one of them gains: a move for one opens room for another.
    void completeDoubles()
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

    // Slots of d's lessons no double needs: lone ones and the ends of odd runs (a run of three
    // keeps its double when an end leaves, and grows a second one when one joins).
    std::vector<int> loneLessons(int32_t d) const
    {
        std::vector<int> lone;
        const int c = m_.RenkeBan[z(d)], N = m_.slotCount();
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

    // Where the passes leave wanted doubles missing: a lone lesson of such a demand takes the slot
    // beside another lone one (or two take a new pair), the lessons there (of doubles too)
    // ejected, and the last search places them again, barred from that slot. A move is kept only
    // where every lesson is placed again and the wanted doubles placed do not fall; otherwise the
    // timetable goes back as it was. The best timetable seen is the one left; rounds over the
    // demands end after kDoubleIdleRounds without a new best, or at a step budget of their own.
    void doublesSearch()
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
                if (m_.classExcluded(m_.RenkeBan[z(d)]) || !needsDouble(d))
                    continue;
                const std::vector<int> lone = loneLessons(d);
                // Lessons at from1 (and from2) go to to1 (and to2): first beside another lone
                // lesson, then, fewer and at random, two lone ones to two adjacent slots.
                const int c = m_.RenkeBan[z(d)];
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

    // One double ejection (see doublesSearch): d's lessons leave their from slots and take their
    // to slots (a from of 0 is no move); true where it is kept.
    bool ejectBeside(int32_t d, std::array<std::pair<int, int>, 2> moves, int doublesBefore, int64_t attemptSteps)
    {
        // A merged lesson moves as its whole group, led by the member holding the teacher cell.
        const bool group = m_.merged(d);
        for (const auto& [from, to] : moves)
            if (from != 0 && !(group ? groupHolder(d, from) == d : movableLesson(d, from)))
                return false;
        const auto before = m_.snapshot();
        const int32_t unitsBefore = m_.UnitsDone;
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
            m_.UnitsDone = unitsBefore;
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
            m_.UnitsDone = unitsBefore;
            if (unplacedUnits(m_) == 0 && countDoubles(m_, groups_).placed >= doublesBefore)
                return true;
        }
        m_.restore(before);
        m_.UnitsDone = unitsBefore;
        return false;
    }

    // The lessons an ejection took out placed again by the leftovers' own moves (a free slot, a
    // chain, a path), no double broken up: most ejections need no search. True where every
    // lesson is back and the doubles did not fall; otherwise nothing changed.
    bool replaceQuickly(const std::vector<Taken>& taken, int doublesBefore)
    {
        for (const Taken& t : taken)
            if (m_.merged(t.d))
                return false;
        const auto ejected = m_.snapshot();
        const int32_t units = m_.UnitsDone;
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
        m_.UnitsDone = units;
        return false;
    }

    void doublesPass()
    {
        for (int32_t d : m_.demandsInRunOrder()) {
            if (m_.classExcluded(m_.RenkeBan[z(d)]) || m_.merged(d) || wantedPairs(m_, d) == 0)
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

    // d's lesson at from moves to to, where it has a partner; true where d has a double more and
    // no wanted double was lost, else everything is as it was. First the one lesson in the way
    // may step aside to a free slot; else the lesson at to crosses to from with its Kempe chain;
    // else the lessons in the way move on along paths.
    bool moveBeside(int32_t d, int from, int to, int pairsBefore)
    {
        const auto before = m_.snapshot();
        const int32_t unitsBefore = m_.UnitsDone;  // the blocker's move counts nothing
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
        m_.UnitsDone = unitsBefore;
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

    // Two lone lessons of d cross, each with its chain, to two adjacent slots anywhere in the
    // week; kept only where d has a double more.
    bool pairLone(int32_t d, const std::vector<int>& lone)
    {
        const int c = m_.RenkeBan[z(d)], N = m_.slotCount();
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
    std::map<std::pair<int32_t, int>, int64_t> tabu_;
    std::vector<std::pair<int32_t, int>> path_;  // lessons placed along the path being searched
    std::vector<std::pair<int32_t, int>> seedBars_;  // (lesson, slot) the next search never refills
    static constexpr int kPathDepth = 8;
    static constexpr int64_t kPathNodes = 400;  // (lesson, slot) -> move from which it may return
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

}  // namespace

int32_t unplacedUnits(const TimetableModel& m)
{
    int32_t u = 0;
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (!m.classExcluded(m.RenkeBan[z(d)]))
            u += std::max(0, m.remainingUnits(d));
    return u;
}

DoubleCount countDoubles(const TimetableModel& m)
{
    return countDoubles(m, DoubleGroups(m));
}

namespace {

std::string lessonName(const TimetableModel& m, int32_t d)
{
    return m.BanName[z(m.RenkeBan[z(d)])] + m.KemuName[z(m.RenkeKe[z(d)])] + "(" + m.TeaName[z(m.RenkeTea[z(d)])] + ")";
}

// The one whole lesson (not merged) standing in d's way at J, where the scorer would take d's
// next lesson there once it left; -1 otherwise. The lesson is taken out to ask and put back.
int32_t soleBlocker(TimetableModel& m, const SlotRanker& ranker, int32_t d, int J, LessonSize size)
{
    const int c = m.RenkeBan[z(d)], t = m.RenkeTea[z(d)];
    if (m.merged(d) || m.fixedActivity(c, J) || m.Renke_B2(c, J) != kEmptyCell || m.Renke_T2(t, J) != kEmptyCell)
        return -1;
    const int32_t a = m.Renke_B(c, J), b = m.Renke_T(t, J);
    const int32_t x = a >= 0 ? a : b;
    if (x < 0 || x == d || (a != x && a != kEmptyCell) || (b != x && b != kEmptyCell) || m.merged(x))
        return -1;
    const int32_t xRank = m.RankGrid(m.RenkeBan[z(x)], J);
    m.CancelPai(x, J, LessonPart::Whole);
    const bool fits = ranker.PaiRank(d, J, {.size = size, .rulesOnly = true}) > 0;
    m.placeWhole(x, J, xRank);
    return fits ? x : -1;
}

}  // namespace

std::vector<std::string> explainUnplaced(TimetableModel& m, const SlotRanker& ranker)
{
    static const char* const kVetoText[] = {"其他",         "固定活动",         "预设不排",     "同时上课班数已满",
                                            "教师已有课",   "午休前后连课",     "科目相邻或同日互斥", "连堂规则",
                                            "自定条件不排", "自定节数上限",     "留给自定条件", "配偶教师或合班班级不便",
                                            "同年级进度一致", "分数未达门槛"};
    std::vector<std::string> lines;
    for (int32_t d : m.demandsInRunOrder()) {
        const int c = m.RenkeBan[z(d)], t = m.RenkeTea[z(d)];
        const int32_t left = m.remainingUnits(d);
        if (m.classExcluded(c) || left <= 0)
            continue;
        const LessonSize size = left % kWholeUnits != 0 ? LessonSize::Half : LessonSize::Whole;
        auto free = [&](int32_t a, int32_t b) {
            return size == LessonSize::Half ? TimetableModel::freeForHalf(a, b) : TimetableModel::freeForWhole(a, b);
        };
        std::vector<std::string> blockedBy;  // slots one lesson's move would open, with that lesson
        std::map<std::string, int> reasons;
        std::vector<std::string> order;
        auto count = [&](const std::string& why) {
            if (reasons[why]++ == 0)
                order.push_back(why);
        };
        for (int J = 1; J <= m.slotCount(); ++J) {
            bool membersBusy = false;
            for (int32_t e : m.groupDemands(m.RenkeHeban[z(d)]))
                membersBusy = membersBusy || (e != d && !free(m.Renke_B(m.RenkeBan[z(e)], J), m.Renke_B2(m.RenkeBan[z(e)], J)));
            if (const int32_t x = soleBlocker(m, ranker, d, J, size); x >= 0)
                blockedBy.push_back(m.WeekName[z(m.weekdayOfSlot(J))] + m.JieName[z(m.SlotPeriod[z(J)])] + "的" + lessonName(m, x));
            if (m.fixedActivity(c, J))
                count("固定活动");
            else if (!free(m.Renke_B(c, J), m.Renke_B2(c, J)))
                count("班级已有课");
            else if (!free(m.Renke_T(t, J), m.Renke_T2(t, J)))
                count("教师已有课");
            else if (membersBusy)
                count("合班班级已有课");
            else
                count(kVetoText[static_cast<size_t>(ranker.whyVetoed(d, J, {.size = size}))]);
        }
        std::string text = lessonName(m, d) + "有" + unitsText(left) + "节未排：";
        for (size_t i = 0; i < order.size(); ++i)
            text += (i ? "，" : "") + order[i] + std::to_string(reasons[order[i]]) + "个课节";
        if (!blockedBy.empty()) {
            constexpr size_t kNamed = 6;
            text += "；只被一节课挡住：";
            for (size_t i = 0; i < std::min(kNamed, blockedBy.size()); ++i)
                text += (i ? "，" : "") + blockedBy[i];
            if (blockedBy.size() > kNamed)
                text += "等" + std::to_string(blockedBy.size()) + "个课节";
        }
        lines.push_back(text + "。");
    }
    return lines;
}

CompletionResult completeTimetable(Placement& p, RunProgress& progress, const CompletionLimits& limits)
{
    Completion c(p, progress, limits);
    return c.run();
}

}  // namespace qv::engine
