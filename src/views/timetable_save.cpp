/*
 * Writes the edited timetable back to the store inside one transaction: stale rows of kechenbd are
 * deleted first, then the lessons of changed slots are inserted, then class and teacher locks are
 * updated where they differ. The saved grids in the model are the baseline for what counts as
 * changed. They are moved to the shown grids only after the commit, so a failed save leaves the
 * baseline alone and the next attempt compares against the same state. Delete and insert both use
 * slotChanged, so a changed slot loses its old rows and gets new ones.
 */
#include "views/timetable_save.h"

#include "store/database.h"
#include "text/index.h"

#include <exception>
#include <vector>

namespace qv::views {

namespace {

// A slot counts as changed when either of its two halves differs from the saved copy.
bool slotChanged(const TimetableModel& m, const LessonGrids& g, int c, int s)
{
    return m.Renke_B_Saved(c, s) != g.Renke_B(c, s) || m.Renke_B2_Saved(c, s) != g.Renke_B2(c, s);
}

// Stored rows whose slot changed or holds a fixed activity now. Rows the load could not place
// (a weekday not taught, a period or class out of range) are left alone. Returns the rows read.
int deleteStaleRows(store::Database& db, const TimetableModel& m, const LessonGrids& g, SaveOutcome& r)
{
    std::vector<int64_t> stale;
    int read = 0;
    {
        auto st = db.prepare("select rowid, theday, thejie, theban from kechenbd order by rowid");
        // The select runs to its end inside this scope, collecting rowids, before any delete
        // touches the same table.
        while (st.step()) {
            ++read;
            // A row with a null day, period or class cannot be placed, so it is counted but kept.
            if (st.isNull(1) || st.isNull(2) || st.isNull(3))
                continue;
            const int c = static_cast<int>(st.getInt(3));
            const int s = m.slotOf(static_cast<int>(st.getInt(1)), static_cast<int>(st.getInt(2)));
            // A slot of 0 means the day and period fall outside the taught week; such rows, like
            // those of invalid classes, stay untouched.
            if (s == 0 || !m.validClass(c))
                continue;
            // The changed slot is rewritten from memory by the insert step, so its old rows must
            // go first.
            if (slotChanged(m, g, c, s) || m.fixedActivity(c, s))
                stale.push_back(st.getInt(0));
        }
    }
    auto del = db.prepare("delete from kechenbd where rowid = ?");
    for (int64_t id : stale) {
        del.reset();
        del.bind(1, id);
        del.step();
    }
    r.deleted = static_cast<int>(stale.size());
    // Every row read counts, skipped ones included; the caller starts new kechenid values from
    // this number.
    return read;
}

void insertChangedLessons(store::Database& db, const TimetableModel& m, const LessonGrids& g, int rowsBefore,
                          SaveOutcome& r)
{
    auto insert = db.prepare(
        "insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) values(?, ?, ?, ?, ?, ?, 0, ?)");
    // New ids continue from the count of rows read before the delete: for example, 40 rows read
    // gives the inserts ids 41, 42 and so on.
    int64_t kechenid = rowsBefore;
    for (int c = 1; c <= m.MaxBanID; ++c) {
        for (int twin = 1; twin <= 2; ++twin) {
            for (int s = 1; s <= m.slotCount(); ++s) {
                // A negative x means this half is empty; a lesson whose subject is not valid is
                // not written either.
                const int32_t x = twin == 1 ? g.Renke_B(c, s) : g.Renke_B2(c, s);
                if (x < 0 || !m.validSubject(m.RenkeKe[at(x)]) || !slotChanged(m, g, c, s))
                    continue;
                insert.reset();
                insert.bindAll(++kechenid, m.weekdayOfSlot(s), m.SlotPeriod[at(s)], c, m.RenkeTea[at(x)], m.RenkeKe[at(x)]);
                // ishalf is the twin number only when the slot has a second half. A slot with two
                // halves yields two rows with ishalf 1 and 2, and a single lesson stores null.
                if (g.Renke_B2(c, s) != engine::kEmptyCell)
                    insert.bind(7, twin);
                else
                    insert.bind(7, store::Null{});
                insert.step();
                ++r.inserted;
            }
        }
    }
}

// islock of the rows whose stored value differs from the lock in memory.
int writeLocks(store::Database& db, const char* select, const char* update, int count,
               const std::vector<uint8_t>& locks, int offset)
{
    // Changes are gathered first and applied only after the select has finished.
    std::vector<std::pair<int64_t, int>> changes;
    {
        auto st = db.prepare(select);
        while (st.step()) {
            const int64_t id = st.getInt(0);
            if (id < 1 || id > count)
                continue;
            // offset turns an id into a lock index: classes use the id itself (offset 0), and
            // teachers use id minus 1, so teaid 3 reads TeacherLock[2].
            const size_t i = static_cast<size_t>(id - offset);
            // An id past the end of the lock vector counts as unlocked.
            const int now = i < locks.size() && locks[i] != 0 ? 1 : 0;
            // A null stored lock is always rewritten.
            if (st.isNull(1) || st.getInt(1) != now)
                changes.emplace_back(id, now);
        }
    }
    for (const auto& [id, value] : changes)
        db.exec(update, value, id);
    return static_cast<int>(changes.size());
}

}  // namespace

SaveOutcome saveEditedTimetable(store::Database& db, TimetableModel& m)
{
    SaveOutcome r;
    const LessonGrids& g = shownGrids(m);
    try {
        store::Transaction tx(db);
        const int rows = deleteStaleRows(db, m, g, r);
        insertChangedLessons(db, m, g, rows, r);
        r.locks = writeLocks(db, "select banid, islock from banbd", "update banbd set islock = ? where banid = ?", m.MaxBanID,
                             m.ClassLock, 0) +
                  writeLocks(db, "select teaid, islock from teabd", "update teabd set islock = ? where teaid = ?",
                             m.TeaOldNum, m.TeacherLock, 1);
        tx.commit();
    } catch (const std::exception& e) {
        // A fresh outcome is returned, so the counts of the rolled-back attempt are not reported
        // and ok stays false.
        SaveOutcome failed;
        failed.error = e.what();
        return failed;
    }
    // The saved copies follow only after a successful commit, so the next save compares against
    // what the store now holds.
    m.Renke_B_Saved = g.Renke_B();
    m.Renke_B2_Saved = g.Renke_B2();
    r.ok = true;
    return r;
}

std::string saveFailedMessage(const SaveOutcome& r) { return "保存失败，课程表未作改动：" + r.error; }

}  // namespace qv::views
