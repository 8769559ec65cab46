// One leftover placed by moving others: Kempe chains between two slots, paths of single
// displacements, and ejections whose blockers join the queue.

#include "internal/completion_internal.h"

namespace qv::engine::completion_internal {

// Builds the Kempe chain that swaps lessons between slots a and b, starting from x at a. Each
// lesson moves to the other slot, and any class or teacher lesson already there joins the chain to
// move the opposite way. The chain fails on an immovable lesson, a fixed activity at the
// destination, a half lesson, a negative code, or once it reaches kChainLimit. Each call counts
// one step.
bool Completion::chainOf(int32_t x, int a, int b, std::vector<Move>& chain)
{
    ++steps_;
    chain.clear();
    // A slot can hold a code that is no lesson (below 0): there is nothing to move out of it.
    if (x < 0)
        return false;
    std::vector<std::pair<int32_t, int>> todo{{x, a}};
    while (!todo.empty()) {
        // Plain variables, not a structured binding: a lambda may capture them with every compiler.
        const int32_t d = todo.back().first;
        const int from = todo.back().second;
        todo.pop_back();
        // A lesson reached through both its class row and its teacher row is moved only once.
        if (std::any_of(chain.begin(), chain.end(), [&](const Move& mv) { return mv.d == d && mv.from == from; }))
            continue;
        const int to = from == a ? b : a;
        const int c = m_.RenkeBan[at(d)], t = m_.RenkeTea[at(d)];
        // Once keepDoubles_ is set, movableLesson decides instead of movable.
        if (!(keepDoubles_ ? movableLesson(d, from) : movable(d, from)) || m_.fixedActivity(c, to) ||
            chain.size() == kChainLimit)
            return false;
        // The rank at the origin is recorded so that undo can place the lesson back with the same
        // score.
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

// Every chain lesson is lifted before any is placed, because each destination is held by another
// member of the chain. If a placement finds no space or scores 0 or less, the placed ones are
// lifted again and every lesson returns to its origin with its recorded rank.
bool Completion::applyChain(const std::vector<Move>& chain)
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

// Counts the placed doubles of every distinct double group touched by the chains or by extra;
// lessons with no group (negative) are skipped.
int Completion::doublesOf(std::initializer_list<const std::vector<Move>*> chains, int32_t extra) const
{
    std::vector<int32_t> gs{groups_.groupOf[at(extra)]};
    for (const auto* chain : chains)
        for (const Move& mv : *chain)
            if (const int32_t g = groups_.groupOf[at(mv.d)]; g >= 0 && std::find(gs.begin(), gs.end(), g) == gs.end())
                gs.push_back(g);
    int n = 0;
    for (int32_t g : gs)
        if (g >= 0)
            n += groups_.placed(m_, g, [&](int32_t d) { return pairsOf(m_, d); });
    return n;
}

// This expects a chain that applyChain placed in full.
void Completion::undoChain(const std::vector<Move>& chain)
{
    for (const Move& mv : chain)
        m_.CancelPai(mv.d, mv.to, LessonPart::Whole);
    for (const Move& mv : chain)
        m_.placeWhole(mv.d, mv.from, mv.rank);
}

// fitAt places through place(), so UnitsDone and progress count the new lesson.
bool Completion::fitAt(int32_t R, int J)
{
    if (!p_.HaveSpacePai(R, J, SpaceMode::Free, LessonSize::Whole))
        return false;
    const int32_t sc = rank(R, J, LessonSize::Whole);
    if (sc <= 0)
        return false;
    place(R, J, LessonSize::Whole, sc);
    return true;
}

// For a slot A where the class is free but the teacher is busy, it tries (A, 0) and leaves the
// teacher to clearTeacherAndFit. Where the class is busy, it pairs A with every slot where the
// class is free and chains the class's lesson from A to that slot. Slots where both are free, or
// that R's marks rule out, are skipped. The order is shuffled.
bool Completion::kempePlace(int32_t R)
{
    if (m_.merged(R))
        return false;
    const int c = m_.RenkeBan[at(R)], t = m_.RenkeTea[at(R)], N = m_.slotCount();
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
        // After the class chain, the teacher may still be busy at A, so the teacher's lesson is
        // chained away as a second step.
        if (fitAt(R, A) || clearTeacherAndFit(R, A))
            return true;
        // R did not fit, so the class chain is undone before the next try.
        if (B != 0)
            undoChain(first);
    }
    return false;
}

// This needs the class free at A and a real teacher lesson (0 or more) at A. It tries each slot B
// where the teacher is free.
bool Completion::clearTeacherAndFit(int32_t R, int A)
{
    const int c = m_.RenkeBan[at(R)], t = m_.RenkeTea[at(R)], N = m_.slotCount();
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

// x has already been lifted from `from`. It takes the first slot with space and a positive rank,
// starting at a random slot, and not necessarily the best slot. Otherwise, while depth remains, it
// tries slots with exactly one blocker, each time swapping in x and relocating that blocker. nodes
// is a budget shared across the whole search. On failure x is left unplaced, and the caller
// restores the snapshot.
bool Completion::relocate(int32_t x, int from, int depth, int64_t& nodes)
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
        const int cw = m_.RenkeBan[at(w)];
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

// The loop stops as soon as both a class slot and a teacher slot are found free.
bool Completion::hasRoom(int32_t R) const
{
    const int c = m_.RenkeBan[at(R)], t = m_.RenkeTea[at(R)];
    bool classRoom = false, teacherRoom = false;
    for (int J = 1; J <= m_.slotCount() && !(classRoom && teacherRoom); ++J) {
        classRoom = classRoom ||
                    (!m_.fixedActivity(c, J) && TimetableModel::freeForWhole(m_.Renke_B(c, J), m_.Renke_B2(c, J)));
        teacherRoom = teacherRoom || TimetableModel::freeForWhole(m_.Renke_T(t, J), m_.Renke_T2(t, J));
    }
    return classRoom && teacherRoom;
}

// Only slots with one or two blockers are tried. A failed try restores both the snapshot and
// UnitsDone, because displaceAndPlace may have changed either.
bool Completion::pathPlace(int32_t R)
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
        const int32_t unitsBefore = m_.run().UnitsDone;
        if (displaceAndPlace(R, J, out, true))
            return true;
        m_.restore(before);
        m_.run().UnitsDone = unitsBefore;
    }
    return false;
}

// R starts path_ so that the relocations never push it out again. all_of stops at the first
// blocker that cannot be relocated, and this function undoes nothing itself. newLesson counts R's
// units through place(); otherwise R is placed without counting.
bool Completion::displaceAndPlace(int32_t R, int J, const std::vector<int32_t>& out, bool newLesson)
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

// Cost is 2 per blocker plus 1 per blocker inside a double; for example, two blockers with one of
// them in a double cost 5. Shuffling before the stable sort leaves ties in random order. A merged
// R may clear up to four blockers.
bool Completion::eject(int32_t R, std::deque<int32_t>& queue)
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
            ranks.push_back(m_.RankGrid(m_.RenkeBan[at(x)], cand.J));
            m_.CancelPai(x, cand.J, LessonPart::Whole);
            // Each lifted blocker is a leftover again, so its units are taken off UnitsDone.
            m_.run().UnitsDone -= kWholeUnits;
        }
        const int32_t sc = p_.HaveSpacePai(R, cand.J, SpaceMode::Free, LessonSize::Whole) ? rank(R, cand.J, LessonSize::Whole) : 0;
        if (sc > 0) {
            place(R, cand.J, LessonSize::Whole, sc);
            ++moves_;
            for (int32_t x : cand.blockers) {
                // The blocker is kept out of J for the next 7 to 11 ejections and goes to the
                // front of the queue, so it is tried next.
                tabu_[{x, cand.J}] = moves_ + 7 + static_cast<int64_t>(rng_.below(5));
                queue.push_front(x);
            }
            return true;
        }
        for (size_t i = 0; i < cand.blockers.size(); ++i) {
            m_.placeWhole(cand.blockers[i], cand.J, ranks[i]);
            m_.run().UnitsDone += kWholeUnits;
        }
    }
    return false;
}

}  // namespace qv::engine::completion_internal
