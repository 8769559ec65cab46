/*
 * Carries out manual timetable edits by gathering the lessons in the affected cells as Lift
 * records, taking them all out through the model (CancelPai for a demand's own lesson, leaveGroup
 * for a merged member) and then putting them back through PaiHalf, joinGroup or placeWhole. Before
 * a swap, the set of classes grows to take in every class reached through merged groups at either
 * slot, so that a group moves together. Each public edit writes into the grid that openLevel
 * returns and then calls closeLevel. ClearJie instead edits the current history level between
 * beginInPlace and recordInPlace. The lock functions only set flags in ClassLock and TeacherLock.
 */
#include "views/manual_edit.h"

#include "text/index.h"
#include "views/edit_history.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace qv::views {

namespace {

using engine::kEmptyCell;
using engine::LessonPart;


// One lesson taken out of a slot: a demand's own lesson (class and teacher cells) or a merged
// group member's class cell.
struct Lift {
    int32_t d;
    LessonPart part;
    // member is true when d is in neither of its teacher's twins at slot, so it is present only in
    // its class cell; such lifts go through leaveGroup and joinGroup rather than CancelPai and
    // PaiHalf.
    bool member;
    // The slot where the lesson was found; swapSlots uses it to choose the other slot as the
    // destination.
    int slot;
};

// Which twin of its class's cell at s holds d. The first twin with an empty second twin is Whole,
// the first twin beside a filled second twin is HalfFirst, and the second twin is HalfSecond;
// nullopt when d is not there.
std::optional<LessonPart> partIn(const TimetableModel& m, const LessonGrids& g, int32_t d, int s)
{
    const int c = m.RenkeBan[at(d)];
    if (g.Renke_B(c, s) == d)
        return g.Renke_B2(c, s) == kEmptyCell ? LessonPart::Whole : LessonPart::HalfFirst;
    if (g.Renke_B2(c, s) == d)
        return LessonPart::HalfSecond;
    return std::nullopt;
}

bool isMember(const TimetableModel& m, const LessonGrids& g, int32_t d, int s)
{
    return g.Renke_T(m.RenkeTea[at(d)], s) != d && g.Renke_T2(m.RenkeTea[at(d)], s) != d;
}

// Adds lesson d at s, with every demand of its merged group that sits there.
void collect(const TimetableModel& m, const LessonGrids& g, int32_t d, int s, std::vector<Lift>& out)
{
    // Negative values are the grid's empty and vacant markers, not demands.
    if (d < 0)
        return;
    // Stops the same demand being added twice for one slot, as when collectClass for each class of
    // a merged group reaches the same members.
    const auto known = [&](int32_t x) {
        return std::any_of(out.begin(), out.end(), [&](const Lift& l) { return l.d == x && l.slot == s; });
    };
    const std::vector<int32_t> single{d};
    // For a merged demand the whole group is gathered, but only members that partIn finds placed
    // at s are kept.
    const std::vector<int32_t>& demands = m.merged(d) ? m.groupDemands(m.RenkeHeban[at(d)]) : single;
    for (int32_t x : demands) {
        const auto part = partIn(m, g, x, s);
        if (part && !known(x))
            out.push_back({x, *part, isMember(m, g, x, s), s});
    }
}

void collectClass(const TimetableModel& m, const LessonGrids& g, int c, int s, std::vector<Lift>& out)
{
    collect(m, g, g.Renke_B(c, s), s, out);
    collect(m, g, g.Renke_B2(c, s), s, out);
}

void collectTeacher(const TimetableModel& m, const LessonGrids& g, int t, int s, std::vector<Lift>& out)
{
    collect(m, g, g.Renke_T(t, s), s, out);
    collect(m, g, g.Renke_T2(t, s), s, out);
}

void lift(const TimetableModel& m, LessonGrids& g, const std::vector<Lift>& lifts)
{
    for (const Lift& l : lifts) {
        if (l.member)
            m.leaveGroup(g, l.d, l.slot);
        else
            m.CancelPai(g, l.d, l.slot, l.part);
    }
}

void put(const TimetableModel& m, LessonGrids& g, const Lift& l, int to)
{
    if (l.member)
        m.joinGroup(g, l.d, to);
    else
        m.PaiHalf(g, l.d, to, l.part);
}

// Every class touched by a swap of slots f and t: the seeds and the classes of the merged groups
// found in them at either slot.
std::set<int> swapClosure(const TimetableModel& m, const LessonGrids& g, std::set<int> classes, int f, int t)
{
    // Repeats until a pass adds no class. Example: seeding {1}, where class 1 shares a group with
    // class 3 at f, adds 3; if class 3 at t is in another group with class 5, the next pass adds
    // 5, and the third pass adds nothing.
    for (bool grew = true; grew;) {
        grew = false;
        std::vector<Lift> found;
        for (int c : classes) {
            collectClass(m, g, c, f, found);
            collectClass(m, g, c, t, found);
        }
        for (const Lift& l : found)
            grew |= classes.insert(m.RenkeBan[at(l.d)]).second;
    }
    return classes;
}

// The classes' lessons at f go to t and theirs at t to f, each in the same twin.
void swapSlots(const TimetableModel& m, LessonGrids& g, const std::set<int>& classes, int f, int t)
{
    std::vector<Lift> lifts;
    for (int c : classes) {
        collectClass(m, g, c, f, lifts);
        collectClass(m, g, c, t, lifts);
    }
    // Both slots are emptied before anything is put back, so each put lands on a cleared cell;
    // each lesson keeps its part at the other slot.
    lift(m, g, lifts);
    for (const Lift& l : lifts)
        put(m, g, l, l.slot == f ? t : f);
}

// A half lesson moves into the vacant twin of t; it stays where it was when none fits.
void moveHalf(const TimetableModel& m, LessonGrids& g, int32_t d, int f, int t)
{
    // Only halves move; a Whole lesson, or one not at f, is left untouched.
    const auto part = partIn(m, g, d, f);
    if (!part || *part == LessonPart::Whole)
        return;
    m.CancelPai(g, d, f, *part);
    const auto into = m.HalfSpace_1or2(g, d, t);
    // When HalfSpace_1or2 finds no free twin at t, the half goes back to f in its old part.
    m.PaiHalf(g, d, into ? t : f, into ? *into : *part);
}

void swapInClass(TimetableModel& m, LessonGrids& g, int cls, int from, int to)
{
    const int32_t a1 = g.Renke_B(cls, from), a2 = g.Renke_B2(cls, from);
    const int32_t b1 = g.Renke_B(cls, to), b2 = g.Renke_B2(cls, to);
    // Takes the half path when the source holds a vacant half and the target's first twin holds no
    // lesson or its second twin is the vacant half. Each real half then moves into t's free twin;
    // every other case is a full swap over the closure.
    if ((a1 == engine::kVacantHalf || a2 == engine::kVacantHalf) && (b1 < 0 || b2 == engine::kVacantHalf)) {
        for (int32_t x : {a1, a2})
            if (x >= 0)
                moveHalf(m, g, x, from, to);
        return;
    }
    swapSlots(m, g, swapClosure(m, g, {cls}, from, to), from, to);
}

void swapInTeacher(TimetableModel& m, LessonGrids& g, int teacher, int from, int to)
{
    const int32_t a1 = g.Renke_T(teacher, from), a2 = g.Renke_T2(teacher, from);
    const int32_t b2 = g.Renke_T2(teacher, to);
    // When both teacher slots are split into twins, only the halves move; otherwise the classes of
    // the teacher's lessons at both slots seed the closure.
    if (a2 != kEmptyCell && b2 != kEmptyCell) {
        for (int32_t x : {a1, a2})
            if (x >= 0)
                moveHalf(m, g, x, from, to);
        return;
    }
    std::vector<Lift> own;
    collectTeacher(m, g, teacher, from, own);
    collectTeacher(m, g, teacher, to, own);
    std::set<int> classes;
    for (const Lift& l : own)
        classes.insert(m.RenkeBan[at(l.d)]);
    swapSlots(m, g, swapClosure(m, g, classes, from, to), from, to);
}

void tileIn(TimetableModel& m, LessonGrids& g, int32_t d, bool half, int to)
{
    const int cls = m.RenkeBan[at(d)];
    std::vector<Lift> out;
    if (half) {
        // A half tile displaces only a whole lesson (first twin filled, second empty) along with
        // its merged group. If HalfSpace_1or2 then finds no free twin, nothing is placed.
        if (g.Renke_B(cls, to) >= 0 && g.Renke_B2(cls, to) == kEmptyCell)
            collect(m, g, g.Renke_B(cls, to), to, out);
        lift(m, g, out);
        if (const auto into = m.HalfSpace_1or2(g, d, to))
            m.PaiHalf(g, d, to, *into);
        return;
    }
    const std::vector<int32_t> single{d};
    const std::vector<int32_t>& members = m.merged(d) ? m.groupDemands(m.RenkeHeban[at(d)]) : single;
    // A whole tile clears the cell at `to` in every class of its group, plus its teacher's cell
    // there, then places d and lets the other members join it.
    for (int32_t x : members)
        collectClass(m, g, m.RenkeBan[at(x)], to, out);
    collectTeacher(m, g, m.RenkeTea[at(d)], to, out);
    lift(m, g, out);
    m.placeWhole(g, d, to);
    for (int32_t x : members)
        if (x != d)
            m.joinGroup(g, x, to);
}

void toHolding(TimetableModel& m, LessonGrids& g, bool teacher, int id, int slot)
{
    std::vector<Lift> out;
    if (teacher)
        collectTeacher(m, g, id, slot, out);
    else
        collectClass(m, g, id, slot, out);
    lift(m, g, out);
}

}  // namespace

void ChnBanJ(TimetableModel& m, int cls, int from, int to)
{
    // Class edits use page 10000 + class and teacher edits use 20000 + teacher, as MvKbToTmp also
    // does.
    swapInClass(m, openLevel(m, 10000 + cls), cls, from, to);
    closeLevel(m);
}

void ChnTeaJ(TimetableModel& m, int teacher, int from, int to)
{
    swapInTeacher(m, openLevel(m, 20000 + teacher), teacher, from, to);
    closeLevel(m);
}

void placeTile(TimetableModel& m, int32_t page, int32_t d, bool half, int to)
{
    tileIn(m, openLevel(m, page), d, half, to);
    closeLevel(m);
}

void MvKbToTmp(TimetableModel& m, TimetableKind kind, int id, int slot)
{
    const bool teacher = kind == TimetableKind::Teacher;
    toHolding(m, openLevel(m, (teacher ? 20000 : 10000) + id), teacher, id, slot);
    closeLevel(m);
}

void ClearJie(TimetableModel& m, int kind, int id, int slot, int twins)
{
    // The grid as it was before the change is handed to recordInPlace after the lift; no new level
    // is opened.
    const LessonGrids before = beginInPlace(m);
    LessonGrids& g = m.historyLevel(m.History.AtdoNum);
    const bool teacher = kind == 2;
    const int32_t first = teacher ? g.Renke_T(id, slot) : g.Renke_B(id, slot);
    const int32_t second = teacher ? g.Renke_T2(id, slot) : g.Renke_B2(id, slot);
    std::vector<Lift> out;
    // twins 2 skips the first twin and 1 skips the second, so 0 clears both.
    if (twins != 2)
        collect(m, g, first, slot, out);
    if (twins != 1)
        collect(m, g, second, slot, out);
    lift(m, g, out);
    recordInPlace(m, before);
}

void setLocked(TimetableModel& m, TimetableKind kind, int id, bool locked)
{
    // ClassLock is indexed by class id and TeacherLock by teacher id minus one; an id that fails
    // validation or lies past its vector is ignored.
    if (kind == TimetableKind::Class && m.validClass(id) && at(id) < m.ClassLock.size())
        m.ClassLock[at(id)] = locked ? 1 : 0;
    else if (kind == TimetableKind::Teacher && m.validTeacher(id) && at(id - 1) < m.TeacherLock.size())
        m.TeacherLock[at(id - 1)] = locked ? 1 : 0;
}

void lockAll(TimetableModel& m)
{
    // Only classes are locked here, while unlockAll clears both classes and teachers.
    for (int c = 1; c <= m.MaxBanID && at(c) < m.ClassLock.size(); ++c)
        m.ClassLock[at(c)] = 1;
}

void unlockAll(TimetableModel& m)
{
    std::fill(m.ClassLock.begin(), m.ClassLock.end(), 0);
    std::fill(m.TeacherLock.begin(), m.TeacherLock.end(), 0);
}

}  // namespace qv::views
