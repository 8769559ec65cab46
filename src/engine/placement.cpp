#include "engine/placement.h"

#include "text/index.h"

#include <algorithm>
#include <utility>

namespace qv::engine {

namespace {

template <bool Descending>
void quickSort(int32_t* a, int lo, int hi, int32_t* s)
{
    int i = lo;
    int j = hi;
    const int32_t pivot = a[(lo + hi) / 2];
    do {
        if constexpr (Descending) {
            while (a[i] > pivot)
                ++i;
            while (a[j] < pivot)
                --j;
        } else {
            while (a[i] < pivot)
                ++i;
            while (a[j] > pivot)
                --j;
        }
        if (i <= j) {
            std::swap(a[i], a[j]);
            std::swap(s[i], s[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j)
        quickSort<Descending>(a, lo, j, s);
    if (i < hi)
        quickSort<Descending>(a, i, hi, s);
}

}  // namespace

void AQuickSort(int32_t* scores, int lo, int hi, int32_t* slots)
{
    if (lo < hi)
        quickSort<true>(scores, lo, hi, slots);
}

void QuickSort(int32_t* values, int lo, int hi, int32_t* companion)
{
    if (lo < hi)
        quickSort<false>(values, lo, hi, companion);
}

Placement::Placement(TimetableModel& m, const SlotRanker& ranker, uint32_t seed, const std::atomic<bool>* cancel)
    : m_(m), ranker_(ranker), rng_(seed), cancel_(cancel)
{
}

void Placement::pin(int32_t R, bool v)
{
    m_.run().Pinned[at(R)] = v;
    if (m_.merged(R))
        for (int32_t d : m_.groupDemands(m_.RenkeHeban[at(R)]))
            m_.run().Pinned[at(d)] = v;
}

bool Placement::HaveSpacePai(int32_t R, int J, SpaceMode mode, LessonSize size) const
{
    return rowsHaveSpace(R, J, false, mode, size) && (!m_.merged(R) || groupHasSpace(R, J, mode));
}

bool Placement::rowsHaveSpace(int32_t R, int J, bool asMember, SpaceMode mode, LessonSize size) const
{
    const auto& m = m_;
    const int c = m.RenkeBan[at(R)];
    const int t = m.RenkeTea[at(R)];
    const int32_t B = m.Renke_B(c, J), B2 = m.Renke_B2(c, J);
    const int32_t T = m.Renke_T(t, J), T2 = m.Renke_T2(t, J);
    const bool isHalf = size == LessonSize::Half;
    auto free = [isHalf](int32_t main, int32_t half) {
        return isHalf ? TimetableModel::freeForHalf(main, half) : TimetableModel::freeForWhole(main, half);
    };
    // A member accepts every mode up to the group's own.
    auto asks = [&](SpaceMode k) { return mode == k || (asMember && mode >= k); };
    bool ok = false;
    if (asks(SpaceMode::Free))
        ok = free(B, B2) && free(T, T2);
    if (!ok && asks(SpaceMode::MoveTeacher))
        ok = free(B, B2) && (T < 0 || T2 < 0);
    if (!ok && asks(SpaceMode::MoveClass))
        ok = free(T, T2) && (B < 0 || B2 < 0);
    if (!ok && mode == SpaceMode::MoveShared && !isHalf)
        ok = B >= 0 && B == T && B2 == kEmptyCell;
    return ok;
}

bool Placement::groupHasSpace(int32_t R, int J, SpaceMode mode) const
{
    for (int32_t other : m_.groupDemands(m_.RenkeHeban[at(R)]))
        if (other != R && !rowsHaveSpace(other, J, true, mode, LessonSize::Whole))
            return false;
    return true;
}

bool Placement::placeAt(int32_t R, int slot, LessonSize size, int32_t rank)
{
    if (size == LessonSize::Half) {
        const auto part = m_.HalfSpace_1or2(R, slot);
        if (!part)
            return false;  // no half shared free by class and teacher
        m_.PaiHalf(R, slot, *part, rank);
    } else {
        m_.placeWhole(R, slot, rank);
    }
    return true;
}

int Placement::Pai(int32_t R, LessonSize size, int32_t floorRank)
{
    if (cancelled())
        return -1;
    const int N = m_.slotCount();
    if (N < 1)
        return -1;
    const int32_t E = m_.EffortLevel;
    const int c = m_.RenkeBan[at(R)];
    const int t = m_.RenkeTea[at(R)];

    // Every slot scored once, from a random start, so that equal scores are tried in a
    // different order each time.
    std::vector<int32_t> score(at(N)), slot(at(N));
    const int first = rng_.between(1, N);
    ranker_.rankAll(R, size, first, score.data(), slot.data());
    AQuickSort(score.data(), 0, N - 1, slot.data());

    // After a successful displacement the slot must still score; the moved lesson stays moved.
    // It must also still be free: a nested repair may have put another lesson of the class there.
    auto stillFits = [&](int J) {
        return HaveSpacePai(R, J, SpaceMode::Free, size) && ranker_.PaiRank(R, J, {.size = size}) >= E;
    };
    const double bar[3] = {0, 2.0 * E / 1, 2.0 * E / 2};  // by pass
    auto stop = [&](int i, int pass) {
        return score[at(i)] < bar[pass] || (pass == 1 && score[at(i)] < floorRank);
    };

    int placed = -1;
    // Stage A: a free slot. The second sweep no longer asks for floorRank.
    for (int sweep = 1; sweep <= 2 && placed < 0; ++sweep) {
        for (int i = 0; i < N; ++i) {
            if (score[at(i)] < 2 * E || (sweep == 1 && score[at(i)] < floorRank))
                break;
            if (HaveSpacePai(R, slot[at(i)], SpaceMode::Free, size) && placeAt(R, slot[at(i)], size, score[at(i)])) {
                placed = slot[at(i)];
                break;
            }
        }
    }
    // Stage B: move the teacher's lesson away.
    for (int pass = 1; pass <= 2 && placed < 0; ++pass) {
        for (int i = 0; i < N; ++i) {
            if (stop(i, pass))
                break;
            const int J = slot[at(i)];
            if (!HaveSpacePai(R, J, SpaceMode::MoveTeacher, size))
                continue;
            const int32_t a = m_.Renke_T(t, J), b = m_.Renke_T2(t, J);
            int o = J;  // a row with no lesson needs no move
            if (rowHoldsLesson(a, b)) {
                pin(R, true);
                o = ChangePai(a, b, J);
                pin(R, false);
            }
            if (o >= 0 && stillFits(J) && placeAt(R, J, size, score[at(i)])) {
                placed = J;
                break;
            }
        }
    }
    // Stage C: move the class's lesson away (mode 3), or the one lesson blocking both rows (mode 4).
    static constexpr std::pair<int, SpaceMode> kStageC[] = {
        {1, SpaceMode::MoveClass}, {1, SpaceMode::MoveShared}, {2, SpaceMode::MoveClass}, {2, SpaceMode::MoveShared}};
    for (const auto& [pass, mode] : kStageC) {
        if (placed >= 0)
            break;
        for (int i = 0; i < N; ++i) {
            if (stop(i, pass))
                break;
            const int J = slot[at(i)];
            if (!HaveSpacePai(R, J, mode, size))
                continue;
            pin(R, true);
            int o = J;
            if (rowHoldsLesson(m_.Renke_B(c, J), m_.Renke_B2(c, J)))
                o = ChangePai(m_.Renke_B(c, J), m_.Renke_B2(c, J), J);
            if (o >= 0 && m_.merged(R)) {
                for (int32_t d : m_.groupDemands(m_.RenkeHeban[at(R)])) {
                    const int cd = m_.RenkeBan[at(d)];
                    if (m_.Renke_B(cd, J) == kEmptyCell)
                        continue;
                    o = ChangePai(m_.Renke_B(cd, J), m_.Renke_B2(cd, J), J);
                    if (o < 0)
                        break;
                }
            }
            pin(R, false);
            if (o >= 0 && stillFits(J) && placeAt(R, J, size, score[at(i)])) {
                placed = J;
                break;
            }
        }
    }
    if (placed >= 0)
        HeBanPai(R, placed);
    return placed;
}

int Placement::ChangePai(int32_t a, int32_t b, int J)
{
    auto& m = m_;
    if (cancelled())
        return -1;
    int32_t x;
    LessonPart kind;
    if (b == kVacantHalf) {
        x = a;
        kind = LessonPart::HalfFirst;
    } else if (a == kVacantHalf) {
        x = b;
        kind = LessonPart::HalfSecond;
    } else {
        x = a;
        kind = LessonPart::Whole;
    }
    if (x < 0)
        return -1;  // nothing to move
    const bool group = kind == LessonPart::Whole && m.merged(x);
    const int cx = m.RenkeBan[at(x)];
    const int tx = m.RenkeTea[at(x)];
    const auto& members = m.groupDemands(group ? m.RenkeHeban[at(x)] : 0);

    // Lessons of kept classes and lessons on must slots never move.
    int32_t oldRank = 0;
    if (group) {
        bool first = true;
        for (int32_t y : members) {
            const int cy = m.RenkeBan[at(y)];
            const int32_t held = m.Renke_B(cy, J);
            if (held < 0 || m.RenkeHeban[at(held)] != m.RenkeHeban[at(x)])
                continue;
            if (m.classExcluded(cy))
                return -1;
            oldRank = first ? m.RankGrid(cy, J) : std::max(oldRank, m.RankGrid(cy, J));
            first = false;
        }
    } else {
        if (m.classExcluded(cx))
            return -1;
        oldRank = m.RankGrid(cx, J);
    }
    if (oldRank > kImmovableRank)
        return -1;

    if (++m.run().RepairDepth > repairLimit()) {
        --m.run().RepairDepth;
        return -1;
    }

    // Take the lesson out. Members of a group leave with it, but only where they stand with it:
    // a cell holding another lesson is not the group's to clear.
    m.CancelPai(x, J, kind);
    m.setRank(cx, J, 0);  // a half lesson's slot loses its rank as well while the lesson looks away
    if (group) {
        for (int32_t y : members) {
            if (y == x || m.Renke_B(m.RenkeBan[at(y)], J) != y)
                continue;
            m.leaveGroup(y, J);
            m.run().UnitsDone -= kWholeUnits;
        }
    }

    // Bar the slot for the lesson's rows while it looks for another; the bars go back to what
    // they were, so an outer move keeps its own.
    std::vector<std::pair<int, uint8_t>> classBars{{cx, m.run().ClassBlocked(cx, J)}};
    const uint8_t teacherBar = m.run().TeacherBlocked(tx, J);
    m.run().ClassBlocked(cx, J) = 1;
    m.run().TeacherBlocked(tx, J) = 1;
    if (group) {
        for (int32_t y : members) {
            const int cy = m.RenkeBan[at(y)];
            if (y == x)
                continue;
            classBars.emplace_back(cy, m.run().ClassBlocked(cy, J));
            m.run().ClassBlocked(cy, J) = 1;
        }
    }

    const int f = Pai(x, kind == LessonPart::Whole ? LessonSize::Whole : LessonSize::Half, oldRank);

    m.run().TeacherBlocked(tx, J) = teacherBar;
    for (auto it = classBars.rbegin(); it != classBars.rend(); ++it)
        m.run().ClassBlocked(it->first, J) = it->second;

    if (f == -1) {
        // No other slot: the lesson goes back where it was.
        m.PaiHalf(x, J, kind, oldRank);
        if (group)
            HeBanPai(x, J);
    }
    --m.run().RepairDepth;
    return f;
}

void Placement::HeBanPai(int32_t R, int J)
{
    auto& m = m_;
    if (!m.merged(R))
        return;
    for (int32_t d : m.groupDemands(m.RenkeHeban[at(R)])) {
        const int cd = m.RenkeBan[at(d)];
        if (d == R || m.classExcluded(cd))
            continue;
        // Never over another lesson: the callers freed these cells, a cell still taken stays so.
        if (m.Renke_B(cd, J) != kEmptyCell || m.Renke_B2(cd, J) != kEmptyCell)
            continue;
        m.joinGroup(d, J, ranker_.PaiRank(d, J, {.partner = true}));
        m.run().UnitsDone += kWholeUnits;
    }
}

}  // namespace qv::engine
