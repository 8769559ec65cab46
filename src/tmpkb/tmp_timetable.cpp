/*
 * Applies stored difference rows to a TimetableModel's lesson grids and derives rows back from
 * them. loadTemporaryTimetable loads the main timetable, turns the model's grids into the base
 * chain's timetable, then applies the task's own rows to history level 0. differenceRows compares
 * shown grids with the model's grids cell by cell, and saveTemporaryTimetable stores those rows
 * under the task's id inside one transaction. applyDiffRow empties the class cell first and then
 * either joins the lesson to a teacher's group or clears the teacher's slot and places it.
 */
#include "tmpkb/tmp_timetable.h"

#include "engine/inputs.h"
#include "store/database.h"
#include "views/cell_text.h"

#include <exception>

namespace qv::tmpkb {

namespace {

using engine::kEmptyCell;
using engine::LessonPart;

size_t at(int32_t i) { return static_cast<size_t>(i); }

// Where x sits in a row whose cells at s are (main, half).
LessonPart partIn(int32_t x, int32_t main, int32_t half)
{
    // Equal to the class's first cell is a whole lesson when the second twin is empty, else the
    // first half; anything else counts as the second half.
    if (x == main)
        return half == kEmptyCell ? LessonPart::Whole : LessonPart::HalfFirst;
    return LessonPart::HalfSecond;
}

// Takes lesson x out of slot s through the protocol: a merged member's class cell alone, any
// other lesson from its class and teacher rows (the halves normalised).
void liftLesson(const TimetableModel& m, LessonGrids& g, int32_t x, int s)
{
    const int c = m.RenkeBan[at(x)], t = m.RenkeTea[at(x)];
    // If the teacher's row does not hold x, the lesson sits at s only as a member of a merged
    // group, so just its class cell is left.
    const bool own = g.Renke_T(t, s) == x || g.Renke_T2(t, s) == x;
    if (!own) {
        m.leaveGroup(g, x, s);
        return;
    }
    m.CancelPai(g, x, s, partIn(x, g.Renke_B(c, s), g.Renke_B2(c, s)));
}

// Clears a class's twins at s (0 both, 1 first, 2 second); a whole lesson goes whichever twin is
// named.
void clearClass(const TimetableModel& m, LessonGrids& g, int c, int s, int twins)
{
    const int32_t first = g.Renke_B(c, s), second = g.Renke_B2(c, s);
    const bool whole = first >= 0 && second == kEmptyCell;
    // A whole lesson fills both twins, so naming twin 2 still lifts it; the second cell is read
    // again because the first lift can change it.
    if ((twins != 2 || whole) && first >= 0)
        liftLesson(m, g, first, s);
    if (twins != 1 && g.Renke_B2(c, s) >= 0)
        liftLesson(m, g, g.Renke_B2(c, s), s);
}

void clearTeacher(const TimetableModel& m, LessonGrids& g, int t, int s, LessonPart part)
{
    if (part != LessonPart::HalfSecond && g.Renke_T(t, s) >= 0)
        liftLesson(m, g, g.Renke_T(t, s), s);
    if (part != LessonPart::HalfFirst && g.Renke_T2(t, s) >= 0)
        liftLesson(m, g, g.Renke_T2(t, s), s);
}

void applyRows(TimetableModel& m, LessonGrids& g, const std::vector<DiffRow>& rows, int& skipped)
{
    for (const DiffRow& r : rows)
        if (applyDiffRow(m, g, r) == RowEffect::Skipped)
            ++skipped;
}

}  // namespace

int32_t demandOrSpare(TimetableModel& m, int cls, int teacher, int subject)
{
    // Invalid class, teacher or subject gives -1, which applyDiffRow treats as a cleared cell.
    if (!m.validClass(cls) || !m.validTeacher(teacher) || !m.validSubject(subject))
        return -1;
    if (const int32_t d = m.BTKtoRenkeid(cls, teacher, subject); d >= 0)
        return d;
    // Spare demands sit from RenKeNum to the end of the arrays and a teacher of 0 marks a free
    // one; the first free one is filled and registered so later rows find it through BTKtoRenkeid.
    for (size_t i = at(m.RenKeNum); i < m.RenkeTea.size(); ++i) {
        if (m.RenkeTea[i] != 0)
            continue;
        m.RenkeTea[i] = teacher;
        m.RenkeBan[i] = cls;
        m.RenkeKe[i] = subject;
        m.RenkeJieshu[i] = 0;
        m.RenkeHeban[i] = 0;
        m.setBTKtoRenkeid(cls, teacher, subject, static_cast<int32_t>(i));
        return static_cast<int32_t>(i);
    }
    // With every spare demand taken the row's lesson cannot be placed and the cell is only
    // cleared.
    return -1;
}

int spareDemandsInUse(const TimetableModel& m)
{
    int n = 0;
    for (size_t i = at(m.RenKeNum); i < m.RenkeTea.size(); ++i)
        n += m.RenkeTea[i] != 0 ? 1 : 0;
    return n;
}

RowEffect applyDiffRow(TimetableModel& m, LessonGrids& g, const DiffRow& row)
{
    const int c = row.theban;
    // A slot outside the taught days or periods is 0: such a row is dropped, never shifted.
    const int s = m.slotOf(row.theday, row.thejie);
    // Rows on fixed activities, unknown classes or untaught slots are counted as skipped by
    // loadTemporaryTimetable.
    if (s == 0 || !m.validClass(c) || m.fixedActivity(c, s))
        return RowEffect::Skipped;
    // Any ishalf other than 1 or 2 means the whole cell.
    const int twins = row.ishalf == 1 || row.ishalf == 2 ? row.ishalf : 0;
    const int32_t d = row.removes() ? -1 : demandOrSpare(m, c, row.thetea, row.theke);
    clearClass(m, g, c, s, twins);
    if (d < 0)
        return RowEffect::Cleared;
    const auto part = twins == 0 ? LessonPart::Whole : static_cast<LessonPart>(twins);
    const int t = m.RenkeTea[at(d)];
    // The teacher already teaching this subject to another class here: the classes are taught
    // together (a merged group, or a substitute's group), and this class joins in its class cell.
    const int32_t held = g.Renke_T(t, s);
    // E.g. teacher 7 holds a whole subject-4 lesson with class 2 at s and the row gives class 3
    // teacher 7 subject 4: class 3 joins that group instead of displacing it.
    if (part == LessonPart::Whole && held >= 0 && g.Renke_T2(t, s) == kEmptyCell && m.RenkeKe[at(held)] == m.RenkeKe[at(d)] &&
        m.RenkeBan[at(held)] != c) {
        m.joinGroup(g, d, s);
        return RowEffect::Applied;
    }
    // Otherwise the teacher's lessons in the halves the new part overlaps are lifted first, so
    // teacher and class each hold one lesson there.
    clearTeacher(m, g, t, s, part);
    m.PaiHalf(g, d, s, part);
    return RowEffect::Applied;
}

LoadedTask loadTemporaryTimetable(store::Database& db, TimetableModel& m, int32_t tmpKbId, int32_t parentKbId, Date today)
{
    LoadedTask out;
    std::optional<TmpTask> task;
    // A stored task supplies its own parent, overriding the argument; an id not found loads as a
    // new task with bar id 0.
    if (tmpKbId > 0) {
        task = readTask(db, tmpKbId);
        if (task)
            parentKbId = task->parentid;
    }
    out.bar.id = task ? tmpKbId : 0;
    out.bar.parentId = parentKbId > 0 ? parentKbId : 0;
    engine::LoadKeChenData(db, m);
    std::fill(m.ClassLock.begin(), m.ClassLock.end(), 0);
    std::fill(m.TeacherLock.begin(), m.TeacherLock.end(), 0);

    // The base chain is applied to a snapshot's grids and then restored, making the model's grids
    // the base timetable that differenceRows compares against.
    if (out.bar.parentId > 0) {
        auto base = m.snapshot();
        applyRows(m, base.grids, chainRows(db, out.bar.parentId), out.skippedRows);
        m.restore(base);
    }
    // Level 0 starts as a copy of the base timetable and alone receives the task's own rows below.
    m.History.clear();
    LessonGrids& level0 = m.historyLevel(0);
    level0 = m.grids();

    out.bar.range = {today, today};
    if (task) {
        out.bar.name = task->tmpkbname;
        if (task->begin) {
            out.bar.range.from = *task->begin;
            // A missing end takes the start; fromChanged then pulls an earlier end up, e.g. start
            // 03-12 with end 03-09 gives 03-12 to 03-12.
            out.bar.range.to = task->end ? *task->end : *task->begin;
            out.bar.range = fromChanged(out.bar.range);
        } else {
            // A task without dates keeps today..today in the bar but is marked as having no range.
            out.bar.hasRange = false;
        }
        applyRows(m, level0, taskRows(db, tmpKbId), out.skippedRows);
    }
    // The loaded task's class grids become the saved state.
    m.Renke_B_Saved = level0.Renke_B();
    m.Renke_B2_Saved = level0.Renke_B2();
    return out;
}

std::vector<DiffRow> differenceRows(const TimetableModel& m, const LessonGrids& now)
{
    std::vector<DiffRow> rows;
    const LessonGrids& base = m.grids();
    for (int c = 1; c <= m.MaxBanID; ++c)
        for (int twin = 1; twin <= 2; ++twin)
            for (int s = 1; s <= m.slotCount(); ++s) {
                if (m.fixedActivity(c, s))
                    continue;
                const int32_t second = now.Renke_B2(c, s);
                // The second twin yields a row only when the cell is split; a whole cell yields
                // one row with ishalf 0.
                if (twin == 2 && second == kEmptyCell)
                    continue;
                // A cell equal to the base in both twins yields no row; a changed split cell
                // yields rows for both halves.
                if (now.Renke_B(c, s) == base.Renke_B(c, s) && second == base.Renke_B2(c, s))
                    continue;
                const int32_t x = twin == 1 ? now.Renke_B(c, s) : second;
                DiffRow r;
                r.theday = m.weekdayOfSlot(s);
                r.thejie = m.SlotPeriod[at(s)];
                r.theban = c;
                // An empty cell (x < 0) leaves teacher and subject 0, so the row removes the
                // class's lesson there.
                if (x >= 0 && m.validTeacher(m.RenkeTea[at(x)]))
                    r.thetea = m.RenkeTea[at(x)];
                if (x >= 0 && m.validSubject(m.RenkeKe[at(x)]))
                    r.theke = m.RenkeKe[at(x)];
                r.ishalf = second != kEmptyCell ? twin : 0;
                rows.push_back(r);
            }
    return rows;
}

TmpSaveOutcome saveTemporaryTimetable(store::Database& db, TimetableModel& m, TaskBar& bar)
{
    TmpSaveOutcome r;
    const LessonGrids& now = views::shownGrids(m);
    const std::vector<DiffRow> rows = differenceRows(m, now);
    try {
        store::Transaction tx(db);
        int32_t id = bar.id;
        // A task deleted since it was loaded is saved under a fresh id.
        if (id > 0 && !readTask(db, id))
            id = 0;  // deleted meanwhile: saved as a new task
        if (id == 0) {
            std::vector<int32_t> ids;
            for (const TmpTask& t : readTasks(db))
                ids.push_back(t.tmpkbid);
            id = firstFreeTaskId(ids);
            // The new list row gets only id and parent here; name, time and dates come from the
            // updates below.
            db.exec("insert into kechenbd_list(tmpkbid, parentid) values(?, ?)", id, bar.parentId);
        }
        db.exec("update kechenbd_list set tmpkbname = ?, chntime = ? where tmpkbid = ?", bar.name, nowStamp(), id);
        if (bar.hasRange) {
            // The range is ordered again so the stored start is never after the stored end.
            const DateRange range = fromChanged(bar.range);
            db.exec("update kechenbd_list set begintime = ?, endtime = ? where tmpkbid = ?", isoDate(range.from),
                    isoDate(range.to), id);
        } else {
            db.exec("update kechenbd_list set begintime = null, endtime = null where tmpkbid = ?", id);
        }
        // The task's old rows are replaced entirely, numbered from 1 in the order differenceRows
        // produced them.
        db.exec("delete from kechenbd_tmp where tmpkbid = ?", id);
        writeTaskRows(db, id, rows, 1);
        tx.commit();
        r.id = id;
    } catch (const std::exception& e) {
        // On any exception only the error text is returned: ok stays false and neither the bar nor
        // the saved grids change.
        r.error = e.what();
        return r;
    }
    // Only after the commit does the bar take the id and the shown grids become the saved state.
    bar.id = r.id;
    m.Renke_B_Saved = now.Renke_B();
    m.Renke_B2_Saved = now.Renke_B2();
    r.rows = static_cast<int>(rows.size());
    r.ok = true;
    return r;
}

}  // namespace qv::tmpkb
