/*
 * Keeps the demand lookups, the lesson grids and the undo levels, and applies each placement or
 * removal to them. A whole lesson writes its demand id into the class and teacher main grids (b_,
 * t_), while a half lesson writes into one of main or half (b2_, t2_) and marks the other cell
 * kVacantHalf; paied_ adds up units placed per demand. The overloads that work on grids_ also bump
 * gridVersion_ and record a rank per class cell, so caches stamped with the version see every
 * change. indexDemands reads BTKtoRenkeid, so the btk entries must be set first. diffLevels and
 * applyChanges turn two grid sets into a change list that replays forward or backward.
 */
#include "engine/timetable_model.h"

#include <cstdio>

namespace qv::engine {

namespace {

const std::vector<int32_t> kNoDemands;  // also: no classes

// Class takes bits 42 and up, while teacher and subject keep only their low 21 bits each; e.g.
// class 1, teacher 2, subject 3 gives (1 << 42) | (2 << 21) | 3.
uint64_t btkKey(int cls, int teacher, int subject)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(cls)) << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(teacher) & 0x1FFFFFu) << 21) |
           (static_cast<uint32_t>(subject) & 0x1FFFFFu);
}

// a fills the high 32 bits and b the low 32; the uint32 casts stop a negative b from
// sign-extending over a.
uint64_t pairKey(int a, int b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

}  // namespace

// Every cell of the four grids starts as kEmptyCell, and each demand's unit count starts at 0.
void LessonGrids::allocate(int classRows, int teacherRows, int slotCols, size_t demandSlots)
{
    b_.assign(classRows, slotCols, kEmptyCell);
    b2_.assign(classRows, slotCols, kEmptyCell);
    t_.assign(teacherRows, slotCols, kEmptyCell);
    t2_.assign(teacherRows, slotCols, kEmptyCell);
    paied_.assign(demandSlots, 0);
}

// Swapping with an empty vector frees paied_'s storage, where clear would only drop its size.
void LessonGrids::release()
{
    b_.release();
    b2_.release();
    t_.release();
    t2_.release();
    std::vector<int32_t>().swap(paied_);
}

// Resetting the level pointers makes historyLevel allocate each level again on its next use.
void EditHistory::clear()
{
    for (auto& l : levels)
        l.reset();
    for (auto& c : changes)
        c.clear();
    HistoryPage.fill(0);
    AtdoNum = Oldest = Newest = 0;
}

// JieAtWhere runs here so the slot tables exist before any model is loaded.
TimetableModel::TimetableModel()
{
    WeekName = {" ", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    NoonName = {"", "上午", "下午", "晚上"};
    for (int i = 0; i <= kMaxPeriods; ++i)
        JieName[static_cast<size_t>(i)] = "第" + std::to_string(i) + "节";
    JieAtWhere();
}

// Slots are numbered 1..N day by day, and entries 0 and N + 1 stay 0 as borders. Example with P =
// 8, mor = 4, aft = 3: slot 13 is day 2, period 5, part 2, and slot 16 (period 8 > 7) is part 3.
void TimetableModel::JieAtWhere()
{
    const int P = periodsPerDay();
    const int N = slotCount();
    SlotDay.assign(static_cast<size_t>(N + 2), 0);
    SlotPeriod.assign(static_cast<size_t>(N + 2), 0);
    SlotPart.assign(static_cast<size_t>(N + 2), 0);
    for (int s = 1; s <= N; ++s) {
        const int day = (s - 1) / P + 1;
        const int per = s - (day - 1) * P;
        SlotDay[static_cast<size_t>(s)] = day;
        SlotPeriod[static_cast<size_t>(s)] = per;
        SlotPart[static_cast<size_t>(s)] = static_cast<uint8_t>(per <= mor ? 1 : per > mor + aft ? 3 : 2);
    }
}

// Returns 0 for an out-of-range day ordinal or period; slot numbers start at 1. Example with P =
// 8: ordinal 3, period 2 gives 18.
int32_t TimetableModel::slotOfOrdinal(int dayOrdinal, int period) const
{
    const int P = periodsPerDay();
    if (dayOrdinal < 1 || dayOrdinal > theDay || period < 1 || period > P)
        return 0;
    return (dayOrdinal - 1) * P + period;
}

// The weekday goes through WeektoDay to a day ordinal; an entry of 0 or beyond theDay makes the
// result 0.
int32_t TimetableModel::slotOf(int weekday, int period) const
{
    if (weekday < 1 || weekday > 7)
        return 0;
    return slotOfOrdinal(WeektoDay[static_cast<size_t>(weekday)], period);
}

// The order of the two arguments does not matter. Slots must be consecutive and share both day and
// part, so with mor = 4, slots 4 and 5 are on day 1 but in parts 1 and 2, and are not adjacent.
bool TimetableModel::adjacent(int a, int b) const
{
    if (a > b)
        std::swap(a, b);
    if (b != a + 1 || !validSlot(a) || !validSlot(b))
        return false;
    return SlotDay[static_cast<size_t>(a)] == SlotDay[static_cast<size_t>(b)] &&
           SlotPart[static_cast<size_t>(a)] == SlotPart[static_cast<size_t>(b)];
}

// Out-of-range grades get the shared empty list, never a new one.
const std::vector<int32_t>& TimetableModel::classesOfGrade(int grade) const
{
    return grade >= 0 && static_cast<size_t>(grade) < gradeClasses_.size() ? gradeClasses_[static_cast<size_t>(grade)]
                                                                            : kNoDemands;
}

// The table starts at JiName's size and grows for any grade beyond it; each grade's classes come
// out in ascending id order.
void TimetableModel::indexClasses()
{
    gradeClasses_.assign(JiName.size(), {});
    for (int c = 1; c <= MaxBanID && static_cast<size_t>(c) < BanInJi.size(); ++c) {
        const int g = BanInJi[static_cast<size_t>(c)];
        if (g < 1)
            continue;  // a gap in the class ids (every class has a grade)
        if (static_cast<size_t>(g) >= gradeClasses_.size())
            gradeClasses_.resize(static_cast<size_t>(g) + 1);
        gradeClasses_[static_cast<size_t>(g)].push_back(c);
    }
}

// Returns 0 when no lesson count is stored for the pair.
int32_t TimetableModel::kemuJieshu(int cls, int subject) const
{
    auto it = KemuJieshu.find(pairKey(cls, subject));
    return it == KemuJieshu.end() ? 0 : it->second;
}

// Room 0 and ids past the table report capacity 0.
int32_t TimetableModel::roomCapacity(int room) const
{
    if (room < 1 || static_cast<size_t>(room) >= Rooms.size())
        return 0;
    return Rooms[static_cast<size_t>(room)].capacity();
}

// Returns -1 when the triple has no demand.
int32_t TimetableModel::BTKtoRenkeid(int cls, int teacher, int subject) const
{
    auto it = btk_.find(btkKey(cls, teacher, subject));
    return it == btk_.end() ? -1 : it->second;
}

// A negative demand removes the triple's entry instead of storing it.
void TimetableModel::setBTKtoRenkeid(int cls, int teacher, int subject, int32_t demand)
{
    if (demand < 0)
        btk_.erase(btkKey(cls, teacher, subject));
    else
        btk_[btkKey(cls, teacher, subject)] = demand;
}

const std::vector<int32_t>& TimetableModel::classDemands(int cls) const
{
    return cls >= 0 && static_cast<size_t>(cls) < classDemands_.size() ? classDemands_[static_cast<size_t>(cls)]
                                                                        : kNoDemands;
}

const std::vector<int32_t>& TimetableModel::teacherDemands(int teacher) const
{
    return teacher >= 0 && static_cast<size_t>(teacher) < teacherDemands_.size()
               ? teacherDemands_[static_cast<size_t>(teacher)]
               : kNoDemands;
}

// A group id below 1 means no group and gives the empty list.
const std::vector<int32_t>& TimetableModel::groupDemands(int32_t heban) const
{
    if (heban < 1)
        return kNoDemands;
    auto it = groupDemands_.find(heban);
    return it == groupDemands_.end() ? kNoDemands : it->second;
}

int32_t TimetableModel::teacherUnits(int teacher) const
{
    return teacher >= 0 && static_cast<size_t>(teacher) < teacherUnits_.size()
               ? teacherUnits_[static_cast<size_t>(teacher)]
               : 0;
}

// After this, BTKtoRenkeid returns -1 for every triple until setBTKtoRenkeid fills btk_ again.
void TimetableModel::clearDemandLookups()
{
    btk_.clear();
    BtkOrder.clear();
    classDemands_.clear();
    teacherDemands_.clear();
    groupDemands_.clear();
    teacherUnits_.clear();
}

// Rows are indexed by RenkeBan and RenkeTea without bounds checks, so every class id must be at
// most MaxBanID and every teacher id at most TeaOldNum. Each list holds demand ids in ascending
// order, and teacherUnits_ sums RenkeJieshu over the teacher's demands.
void TimetableModel::indexDemands()
{
    classDemands_.assign(static_cast<size_t>(MaxBanID + 1), {});
    teacherDemands_.assign(static_cast<size_t>(TeaOldNum + 1), {});
    teacherUnits_.assign(static_cast<size_t>(TeaOldNum + 1), 0);
    groupDemands_.clear();
    for (int32_t d = 0; d < RenKeNum; ++d) {
        const auto i = static_cast<size_t>(d);
        classDemands_[static_cast<size_t>(RenkeBan[i])].push_back(d);
        teacherDemands_[static_cast<size_t>(RenkeTea[i])].push_back(d);
        teacherUnits_[static_cast<size_t>(RenkeTea[i])] += RenkeJieshu[i];
        if (RenkeHeban[i] >= 1)
            groupDemands_[RenkeHeban[i]].push_back(d);
    }
    // Demands are built in subject, teacher, class order; a triple read twice (different groups)
    // is found through the later one only.
    BtkOrder.clear();
    for (int32_t d = 0; d < RenKeNum; ++d) {
        const auto i = static_cast<size_t>(d);
        if (BTKtoRenkeid(RenkeBan[i], RenkeTea[i], RenkeKe[i]) == d)
            BtkOrder.push_back(d);
    }
}

// Bumping the version makes every state cached on the old grids stale.
void TimetableModel::allocateGrids()
{
    const int cols = slotCols();
    grids_.allocate(MaxBanID + 1, TeaOldNum + 1, cols, demandCapacity());
    rank_.assign(MaxBanID + 1, cols, 0);
    ++gridVersion_;
}

void TimetableModel::releaseGrids()
{
    grids_.release();
    rank_.release();
    ++gridVersion_;
}

// The first half is offered when the class and teacher main cells at s are both below zero.
// Otherwise the second half is offered when, on each side, the half cell is kVacantHalf or both
// cells are kEmptyCell. A slot that fits neither gets nullopt.
std::optional<LessonPart> TimetableModel::HalfSpace_1or2(const LessonGrids& g, int32_t d, int s) const
{
    const int c = RenkeBan[static_cast<size_t>(d)];
    const int t = RenkeTea[static_cast<size_t>(d)];
    if (g.b_(c, s) < 0 && g.t_(t, s) < 0)
        return LessonPart::HalfFirst;
    auto secondFree = [s](const Grid<int32_t>& main, const Grid<int32_t>& half, int row) {
        return (main(row, s) == kEmptyCell && half(row, s) == kEmptyCell) || half(row, s) == kVacantHalf;
    };
    if (secondFree(g.b_, g.b2_, c) && secondFree(g.t_, g.t2_, t))
        return LessonPart::HalfSecond;
    return std::nullopt;
}

void TimetableModel::placeWhole(LessonGrids& g, int32_t d, int s) const
{
    g.paied_[static_cast<size_t>(d)] += kWholeUnits;
    g.b_(RenkeBan[static_cast<size_t>(d)], s) = d;
    g.t_(RenkeTea[static_cast<size_t>(d)], s) = d;
}

// The other half is marked kVacantHalf only if it is empty, so a lesson already there stays.
// Example: HalfSecond into an empty slot sets b2_ to d and b_ to kVacantHalf.
void TimetableModel::PaiHalf(LessonGrids& g, int32_t d, int s, LessonPart part) const
{
    if (part == LessonPart::Whole) {
        placeWhole(g, d, s);
        return;
    }
    const bool first = part == LessonPart::HalfFirst;
    const int c = RenkeBan[static_cast<size_t>(d)];
    const int t = RenkeTea[static_cast<size_t>(d)];
    auto& classIn = first ? g.b_ : g.b2_;
    auto& classOther = first ? g.b2_ : g.b_;
    auto& teacherIn = first ? g.t_ : g.t2_;
    auto& teacherOther = first ? g.t2_ : g.t_;
    g.paied_[static_cast<size_t>(d)] += kHalfUnits;
    classIn(c, s) = d;
    teacherIn(t, s) = d;
    if (classOther(c, s) == kEmptyCell)
        classOther(c, s) = kVacantHalf;
    if (teacherOther(t, s) == kEmptyCell)
        teacherOther(t, s) = kVacantHalf;
}

// part must be the part the lesson was placed as. If the other half is only vacant, both cells go
// back to empty; otherwise the removed half becomes kVacantHalf and the other lesson keeps its
// cell.
void TimetableModel::CancelPai(LessonGrids& g, int32_t d, int s, LessonPart part) const
{
    const int c = RenkeBan[static_cast<size_t>(d)];
    const int t = RenkeTea[static_cast<size_t>(d)];
    if (part == LessonPart::Whole) {
        g.paied_[static_cast<size_t>(d)] -= kWholeUnits;
        g.b_(c, s) = kEmptyCell;
        g.t_(t, s) = kEmptyCell;
        return;
    }
    g.paied_[static_cast<size_t>(d)] -= kHalfUnits;
    auto takeOut = [s, part](Grid<int32_t>& main, Grid<int32_t>& half, int row) {
        auto& from = part == LessonPart::HalfFirst ? main : half;
        auto& other = part == LessonPart::HalfFirst ? half : main;
        if (other(row, s) == kVacantHalf) {
            from(row, s) = kEmptyCell;
            other(row, s) = kEmptyCell;
        } else {
            from(row, s) = kVacantHalf;
        }
    };
    takeOut(g.b_, g.b2_, c);
    takeOut(g.t_, g.t2_, t);
}

// Grid kinds 0..3 are b_, b2_, t_, t2_, and kind 4 is paied_, with the demand as row. Cells are
// walked by from's sizes, so both sets must have the same dimensions; paied_ is compared only over
// the shorter length.
void TimetableModel::diffLevels(const LessonGrids& from, const LessonGrids& to, std::vector<CellChange>& out)
{
    const Grid<int32_t>* a[4] = {&from.b_, &from.b2_, &from.t_, &from.t2_};
    const Grid<int32_t>* b[4] = {&to.b_, &to.b2_, &to.t_, &to.t2_};
    for (uint8_t k = 0; k < 4; ++k)
        for (int r = 0; r < a[k]->rows(); ++r)
            for (int c = 0; c < a[k]->cols(); ++c)
                if ((*a[k])(r, c) != (*b[k])(r, c))
                    out.push_back({k, r, c, (*a[k])(r, c), (*b[k])(r, c)});
    for (size_t d = 0; d < from.paied_.size() && d < to.paied_.size(); ++d)
        if (from.paied_[d] != to.paied_[d])
            out.push_back({4, static_cast<int32_t>(d), 0, from.paied_[d], to.paied_[d]});
}

// Going backward walks the list in reverse, so a cell listed twice ends at its earliest before
// value.
void TimetableModel::applyChanges(LessonGrids& g, const std::vector<CellChange>& changes, bool forward)
{
    Grid<int32_t>* grids[4] = {&g.b_, &g.b2_, &g.t_, &g.t2_};
    const auto apply = [&](const CellChange& c) {
        const int32_t v = forward ? c.after : c.before;
        if (c.grid == 4)
            g.paied_[static_cast<size_t>(c.row)] = v;
        else
            (*grids[c.grid])(c.row, c.col) = v;
    };
    if (forward)
        for (const CellChange& c : changes)
            apply(c);
    else
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            apply(*it);
}

// Only the class main cell and paied_ change; the teacher grids are not touched.
void TimetableModel::joinGroup(LessonGrids& g, int32_t d, int s) const
{
    g.paied_[static_cast<size_t>(d)] += kWholeUnits;
    g.b_(RenkeBan[static_cast<size_t>(d)], s) = d;
}

void TimetableModel::leaveGroup(LessonGrids& g, int32_t d, int s) const
{
    g.paied_[static_cast<size_t>(d)] -= kWholeUnits;
    g.b_(RenkeBan[static_cast<size_t>(d)], s) = kEmptyCell;
}

// Each of these overloads changes grids_, bumps gridVersion_ and keeps rank_ in step with the
// class cell.
void TimetableModel::placeWhole(int32_t d, int s, int32_t rank)
{
    placeWhole(grids_, d, s);
    ++gridVersion_;
    rank_(RenkeBan[static_cast<size_t>(d)], s) = rank;
}

void TimetableModel::PaiHalf(int32_t d, int s, LessonPart part, int32_t rank)
{
    PaiHalf(grids_, d, s, part);
    ++gridVersion_;
    rank_(RenkeBan[static_cast<size_t>(d)], s) = rank;
}

// The rank is cleared only for a whole lesson, and only when rank_ is allocated.
void TimetableModel::CancelPai(int32_t d, int s, LessonPart part)
{
    CancelPai(grids_, d, s, part);
    ++gridVersion_;
    if (part == LessonPart::Whole && !rank_.empty())
        rank_(RenkeBan[static_cast<size_t>(d)], s) = 0;
}

void TimetableModel::joinGroup(int32_t d, int s, int32_t rank)
{
    const int c = RenkeBan[static_cast<size_t>(d)];
    grids_.paied_[static_cast<size_t>(d)] += kWholeUnits;
    grids_.b_(c, s) = d;
    ++gridVersion_;
    rank_(c, s) = rank;
}

void TimetableModel::leaveGroup(int32_t d, int s)
{
    const int c = RenkeBan[static_cast<size_t>(d)];
    grids_.paied_[static_cast<size_t>(d)] -= kWholeUnits;
    grids_.b_(c, s) = kEmptyCell;
    ++gridVersion_;
    rank_(c, s) = 0;
}

// The slot is checked before the grids are read. A d in b_ counts as Whole only when b2_ is
// kEmptyCell; otherwise it is HalfFirst.
std::optional<LessonPart> TimetableModel::partAt(int32_t d, int s) const
{
    const int c = RenkeBan[static_cast<size_t>(d)];
    if (!validSlot(s))
        return std::nullopt;
    if (grids_.b_(c, s) == d)
        return grids_.b2_(c, s) == kEmptyCell ? LessonPart::Whole : LessonPart::HalfFirst;
    if (grids_.b2_(c, s) == d)
        return LessonPart::HalfSecond;
    return std::nullopt;
}

// A half lesson goes into whichever half HalfSpace_1or2 finds free at to, while a whole one needs
// freeForWhole on both class and teacher. The rank is read before CancelPai because CancelPai
// zeroes it for a whole lesson. PaiHalf with Whole places through placeWhole.
bool TimetableModel::moveLesson(int32_t d, int from, int to)
{
    const int c = RenkeBan[static_cast<size_t>(d)];
    const int t = RenkeTea[static_cast<size_t>(d)];
    const auto part = partAt(d, from);
    if (!part || from == to || !validSlot(to) || (grids_.t_(t, from) != d && grids_.t2_(t, from) != d))
        return false;  // not a lesson of d's own (a group member's cell moves with its group)
    std::optional<LessonPart> into = LessonPart::Whole;
    if (*part != LessonPart::Whole)
        into = HalfSpace_1or2(d, to);
    else if (!freeForWhole(grids_.b_(c, to), grids_.b2_(c, to)) || !freeForWhole(grids_.t_(t, to), grids_.t2_(t, to)))
        into.reset();
    if (!into)
        return false;
    const int32_t rank = rank_(c, from);
    CancelPai(d, from, *part);
    PaiHalf(d, to, *into, rank);
    return true;
}

// The level index is not checked. A level is allocated on first use, sized for the model as it is
// at that moment.
LessonGrids& TimetableModel::historyLevel(int level)
{
    auto& slot = History.levels[static_cast<size_t>(level)];
    if (!slot) {
        slot = std::make_unique<LessonGrids>();
        slot->allocate(MaxBanID + 1, TeaOldNum + 1, slotCols(), demandCapacity());
    }
    return *slot;
}

// historyLevel creates either level if it is missing, and the assignment copies the whole grid
// set.
void TimetableModel::CopyUndoArr(int prev, int now)
{
    if (prev == now)
        return;
    const LessonGrids& from = historyLevel(prev);
    historyLevel(now) = from;
}

void TimetableModel::FreeKbData()
{
    History.clear();
    Renke_B_Saved.release();
    Renke_B2_Saved.release();
}

// Copies the five run options into the model fields that scoring reads.
void TimetableModel::applyRunOptions(const PaiOptions& o)
{
    EffortLevel = o.EffortLevel();
    JdyzStrength = o.JdyzStrength();
    TeacherDaySpread = o.TeacherDaySpread();
    ConsecutiveRule = o.ConsecutiveRule();
    NoonBreakRule = o.NoonBreakRule();
}

void TimetableModel::releaseConditions()
{
    for (auto* scope : {&CondClassPeriod, &CondClassDay, &CondClassPart})
        scope->reset(0);
    for (auto* scope : {&CondTeacherPeriod, &CondTeacherDay, &CondTeacherPart})
        scope->reset(0, 0);
    TeacherPartner.clear();
    ExclusivePairs.clear();
    AdjacencyPairs.clear();
}

// The slot tables are rebuilt first so they match the current period counts. The blocked grids,
// pins, exclusions and progress counters then all start from zero.
void TimetableModel::allocateRunArrays()
{
    JieAtWhere();
    const int cols = slotCols();
    grids_.allocate(MaxBanID + 1, TeaOldNum + 1, cols, static_cast<size_t>(RenKeNum) + 1);
    ++gridVersion_;
    rank_.assign(MaxBanID + 1, cols, 0);
    run_.ClassBlocked.assign(MaxBanID + 1, cols, 0);
    run_.TeacherBlocked.assign(TeaOldNum + 1, cols, 0);
    run_.Pinned.assign(static_cast<size_t>(RenKeNum) + 1, 0);
    run_.ClassExcluded.assign(static_cast<size_t>(MaxBanID) + 1, 0);
    run_.RepairDepth = 0;
    run_.UnitsDone = 0;
    run_.TotalUnits = 0;
    run_.PrePlacementMode = false;
}

void TimetableModel::releaseRunArrays()
{
    releaseGrids();
    run_.ClassBlocked.release();
    run_.TeacherBlocked.release();
    std::vector<uint8_t>().swap(run_.Pinned);
    std::vector<uint8_t>().swap(run_.ClassExcluded);
    releaseConditions();
    run_.PrePlacementMode = false;
}

// Units are tenths: 25 gives "2.5", -30 gives "-3", and -5 gives "0.5" with the sign added
// afterwards, so "-0.5". Working in int64 lets the most negative int32 be negated without
// overflow.
std::string unitsText(int32_t units)
{
    const bool negative = units < 0;
    const int64_t u = negative ? -static_cast<int64_t>(units) : units;
    std::string s = std::to_string(u / 10);
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "literal" + std::string.
    if (u % 10 != 0) {
        s += '.';
        s += std::to_string(u % 10);
    }
    if (negative)
        s.insert(s.begin(), '-');
    return s;
}

}  // namespace qv::engine
