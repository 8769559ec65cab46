/*
 * Answers which teachers are free or busy at chosen slots, and carries out a substitution on the
 * model. loadTimetableOn fills a model and lays the covering tasks over history level 0.
 * qualifyingTeachers checks every teacher against per-slot marks on a given LessonGrids.
 * substituteCandidates turns the selected slots into Free marks, reuses qualifyingTeachers, then
 * applies the subject, grade and class filters. substitute makes all of its edits inside one
 * opened history level, clearing cells before it places demands. freeTeacherWorkbook turns a
 * teacher list into a sheet.
 */
#include "tmpkb/free_teachers.h"

#include "engine/inputs.h"
#include "text/index.h"
#include "views/edit_history.h"
#include "views/manual_edit.h"

#include <algorithm>

namespace qv::tmpkb {

namespace {

using views::TimetableKind;

// The lesson a substitution looks at in the shown row: the main cell, else the half cell.
int32_t shownLesson(const LessonGrids& g, ShownTimetable shown, int s, bool mainOnly)
{
    // The teacher view reads the teacher grid and any other kind reads the class grid, both for
    // the same id and slot.
    const bool teacher = shown.kind == TimetableKind::Teacher;
    const int32_t main = teacher ? g.Renke_T(shown.id, s) : g.Renke_B(shown.id, s);
    // A negative main value means there is no whole lesson. With mainOnly that negative value is
    // returned as is, so the filters never look at half cells.
    if (main >= 0 || mainOnly)
        return main;
    return teacher ? g.Renke_T2(shown.id, s) : g.Renke_B2(shown.id, s);
}

// Scans every assignment in model order and stops at the first one taught by t that satisfies
// pred. A teacher with no assignments gives false.
bool teachesWhere(const TimetableModel& m, int t, auto&& pred)
{
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (m.RenkeTea[at(d)] == t && pred(d))
            return true;
    return false;
}

// The classes a whole lesson x at s occupies: its own and every class taught the same subject by
// the same teacher there (a merged group, or the group of an earlier substitution).
std::vector<int> classesOf(const TimetableModel& m, const LessonGrids& g, int32_t x, int s)
{
    const int own = m.RenkeBan[at(x)];
    // A filled second half cell in the lesson's own class means a half slot: only that class is
    // returned, so the other half keeps its teacher.
    if (g.Renke_B2(own, s) != engine::kEmptyCell)
        return {own};
    std::vector<int> out;
    // A class joins when its main cell at s holds a lesson with no half cell, taught by the same
    // teacher in the same subject. For example, x is teacher 5's maths in class 2, and class 3 has
    // teacher 5's maths alone at s: the result is {2, 3}. The own class is always included.
    for (int c = 1; c <= m.MaxBanID; ++c) {
        const int32_t y = g.Renke_B(c, s);
        if (c == own || (y >= 0 && g.Renke_B2(c, s) == engine::kEmptyCell && m.RenkeTea[at(y)] == m.RenkeTea[at(x)] &&
                         m.RenkeKe[at(y)] == m.RenkeKe[at(x)]))
            out.push_back(c);
    }
    return out;
}

}  // namespace

int loadTimetableOn(store::Database& db, TimetableModel& m, Date day)
{
    m.setSpareDemands(true);  // before the demands are built
    engine::loadBaseData(db, m);
    engine::LoadKeChenData(db, m);
    LessonGrids& level0 = m.historyLevel(0);
    // Every row of every task goes onto level 0 in the order returned, so a later row for the same
    // cell replaces an earlier one. The count returned is of tasks, not rows.
    const auto covering = tasksCovering(db, day);
    for (const CoveringTask& task : covering)
        for (const DiffRow& row : task.rows)
            applyDiffRow(m, level0, row);
    return static_cast<int>(covering.size());
}

std::vector<int32_t> qualifyingTeachers(const TimetableModel& m, const LessonGrids& g, const std::vector<SlotMark>& marks)
{
    std::vector<int32_t> out;
    // Entry 0 of marks is unused, so at most size−1 slots can be checked. With 40 model slots and
    // 31 marks, only slots 1..30 are tested.
    const int slots = std::min(m.slotCount(), static_cast<int>(marks.size()) - 1);
    // When every mark is None, the result is empty rather than every teacher.
    if (std::none_of(marks.begin(), marks.end(), [](SlotMark k) { return k != SlotMark::None; }))
        return out;
    for (int t = 1; t <= m.TeaOldNum; ++t) {
        bool ok = true;
        for (int s = 1; s <= slots && ok; ++s) {
            const SlotMark k = marks[at(s)];
            const bool empty = g.Renke_T(t, s) == engine::kEmptyCell;
            // A None mark always passes. Free needs an empty teacher cell, and Busy needs a filled
            // one.
            ok = k == SlotMark::None || (k == SlotMark::Free ? empty : !empty);
        }
        if (ok)
            out.push_back(t);
    }
    return out;
}

std::vector<int32_t> substituteCandidates(const TimetableModel& m, const LessonGrids& g, const std::vector<int>& slots,
                                          ShownTimetable shown, SubstituteFilters f)
{
    // The array is sized slotCount+1 so that a slot number can index it directly. Invalid slots
    // stay None.
    std::vector<SlotMark> marks(static_cast<size_t>(m.slotCount() + 1), SlotMark::None);
    for (int s : slots)
        if (m.validSlot(s))
            marks[at(s)] = SlotMark::Free;
    std::vector<int32_t> out;
    for (int32_t t : qualifyingTeachers(m, g, marks)) {
        bool ok = true;
        for (int s : slots) {
            // Only the main lesson counts here, so a slot without one adds no filter condition.
            const int32_t x = m.validSlot(s) ? shownLesson(g, shown, s, true) : -1;
            if (x < 0)
                continue;
            const int cls = m.RenkeBan[at(x)], subject = m.RenkeKe[at(x)];
            // Each enabled filter must hold for every selected slot's lesson. The check is against
            // any assignment the teacher has, not just the one at that slot.
            if (f.sameSubject)
                ok = ok && teachesWhere(m, t, [&](int32_t d) { return m.RenkeKe[at(d)] == subject; });
            if (f.sameGrade)
                ok = ok && teachesWhere(m, t, [&](int32_t d) { return m.BanInJi[at(m.RenkeBan[at(d)])] == m.BanInJi[at(cls)]; });
            if (f.sameClass)
                ok = ok && teachesWhere(m, t, [&](int32_t d) { return m.RenkeBan[at(d)] == cls; });
        }
        if (ok)
            out.push_back(t);
    }
    return out;
}

int substitute(TimetableModel& m, ShownTimetable shown, const std::vector<int>& slots, int teacher, int subject)
{
    const bool teacherView = shown.kind == TimetableKind::Teacher;
    // Sorting and removing duplicates means each slot is given at most once.
    std::vector<int> ordered(slots);
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    // Every slot's edits go into this single level, which is closed after the loop even when
    // nothing was given.
    views::openLevel(m, (teacherView ? 20000 : 10000) + shown.id);
    int given = 0;
    for (int s : ordered) {
        if (!m.validSlot(s) || !m.validTeacher(teacher))
            continue;
        // The grid is read again at the current level on each pass, so slots handled earlier are
        // already reflected.
        const LessonGrids& g = m.historyLevel(m.History.AtdoNum);
        const int32_t x = shownLesson(g, shown, s, false);
        const int c = teacherView ? (x >= 0 ? m.RenkeBan[at(x)] : 0) : shown.id;
        // A chosen subject (1 or more) wins. Otherwise the lesson's own subject is used, and with
        // neither the value is 0 and the slot is skipped.
        const int k = subject >= 1 ? subject : x >= 0 ? m.RenkeKe[at(x)] : 0;
        if (!m.validClass(c) || k < 1 || m.fixedActivity(c, s))
            continue;
        const std::vector<int> classes = x >= 0 ? classesOf(m, g, x, s) : std::vector<int>{c};
        std::vector<int32_t> demands;
        for (int cls : classes)
            demands.push_back(demandOrSpare(m, cls, teacher, k));
        // All demands are resolved before any cell is cleared, so a slot is either given in every
        // class of the group or left untouched.
        if (std::any_of(demands.begin(), demands.end(), [](int32_t d) { return d < 0; }))
            continue;
        // Both halves of the slot go, each lesson with its whole group; the substitute's own
        // slot is cleared too, so no cell is left pointing at a lesson that is gone.
        if (teacherView)
            views::ClearJie(m, 2, shown.id, s, 0);
        for (int cls : classes)
            views::ClearJie(m, 1, cls, s, 0);
        views::ClearJie(m, 2, teacher, s, 0);
        LessonGrids& level = m.historyLevel(m.History.AtdoNum);
        // The first class's demand is placed whole, and each further class's demand joins its
        // group at s.
        m.placeWhole(level, demands.front(), s);
        for (size_t i = 1; i < demands.size(); ++i)
            m.joinGroup(level, demands[i], s);
        // The count is of slots, not of classes.
        ++given;
    }
    views::closeLevel(m);
    return given;
}

sheets::Workbook freeTeacherWorkbook(const TimetableModel& m, const std::vector<int32_t>& teachers)
{
    sheets::Workbook book;
    sheets::Sheet& sh = book.addSheet();
    sh.setText(1, 1, "姓名");
    sh.setText(1, 2, "节数");
    sh.setText(1, 3, "任课");
    // These arrays are indexed by teacher id. A rowOf of 0 means the teacher is not listed.
    std::vector<int> rowOf(at(m.TeaOldNum + 1), 0), count(at(m.TeaOldNum + 1), 0), units(at(m.TeaOldNum + 1), 0);
    for (size_t i = 0; i < teachers.size(); ++i) {
        const int t = teachers[i];
        if (!m.validTeacher(t))
            continue;
        // The row follows the position in the list, starting below the header. An invalid entry
        // leaves its row empty. A teacher listed twice keeps only the later row, and the earlier
        // row shows only the name.
        rowOf[at(t)] = static_cast<int>(i) + 2;
        sh.setText(rowOf[at(t)], 1, m.TeaName[at(t)]);
    }
    for (int32_t d = 0; d < m.RenKeNum; ++d) {
        const int t = m.RenkeTea[at(d)];
        if (!m.validTeacher(t) || rowOf[at(t)] == 0)
            continue;
        const int row = rowOf[at(t)];
        units[at(t)] += m.RenkeJieshu[at(d)];
        // Each assignment takes the next column from 3 onward. Column 2 is rewritten with the
        // running total, so it ends with the sum: assignments of 4 and 2 fill columns 3 and 4 and
        // leave the total of 6 in column 2.
        sh.setText(row, 2 + ++count[at(t)], views::nameOf(m.BanName, m.RenkeBan[at(d)]) + "【" +
                                                 views::nameOf(m.KemuName, m.RenkeKe[at(d)]) + "】" +
                                                 engine::unitsText(m.RenkeJieshu[at(d)]) + "节");
        sh.setText(row, 2, engine::unitsText(units[at(t)]));
    }
    return book;
}

}  // namespace qv::tmpkb
