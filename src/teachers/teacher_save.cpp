/*
 * Writes the teacher page back to the database in one transaction. Assignments and marks are
 * cleared and rewritten, stored teachers are renamed or deleted, new ones are inserted, and stored
 * lessons are trimmed to the demands, all still under the old teacher numbers. Only then are
 * teachers renumbered to their roster positions, with the tables keyed by teacher following them.
 * Pair rows without a partner are dropped, and the merged-group repair runs last; its result is
 * the return value.
 */
#include "teachers/teacher_save.h"

#include "basedata/follow_ids.h"
#include "basedata/heban_repair.h"
#include "engine/timetable_model.h"
#include "store/database.h"
#include "teachers/teacher_page.h"

#include <map>
#include <tuple>
#include <vector>

namespace qv::teachers {

namespace {

// Ids move out of the way by this much while they are renumbered.
constexpr int kIdOffset = 1000;

// Steps a statement to completion and ignores any rows, for statements run only for their effect.
void run(store::Statement& st)
{
    while (st.step()) {
    }
}

// Asks SQLite whether the table has a foreign key to teabd, comparing without case.
bool linkedToTeachers(store::Database& db, const char* table)
{
    return db.hasRow("select 1 from pragma_foreign_key_list(?) where lower(\"table\")='teabd'", table);
}

void trimStoredLessons(store::Database& db, const TeacherPage& page)
{
    // Units left per demand; a lesson takes from the first demand of its class, teacher and subject.
    std::vector<int32_t> left(page.RenkeJieshu);
    std::map<std::tuple<int, int, int>, size_t> firstDemand;
    // Slots are scanned downward so the lowest slot overwrites the others, and each key maps to
    // its first demand in use.
    for (int d = page.demandSlots() - 1; d >= 0; --d)
        if (page.inUse(d))
            firstDemand[{page.RenkeBan[static_cast<size_t>(d)], page.RenkeTea[static_cast<size_t>(d)],
                         page.RenkeKe[static_cast<size_t>(d)]}] = static_cast<size_t>(d);
    std::vector<std::int64_t> drop;
    {
        // Lessons are taken in difid order, so the earliest are kept and later ones that overrun a
        // demand are dropped.
        auto st = db.prepare("select difid, theban, thetea, theke, ifnull(ishalf,0) from kechenbd order by difid");
        while (st.step()) {
            const auto it = firstDemand.find(
                {static_cast<int>(st.getInt(1)), static_cast<int>(st.getInt(2)), static_cast<int>(st.getInt(3))});
            // A lesson whose class, teacher and subject no longer have a demand is dropped.
            if (it == firstDemand.end()) {
                drop.push_back(st.getInt(0));
                continue;
            }
            int32_t& units = left[it->second];
            units -= st.getInt(4) == 0 ? engine::kWholeUnits : engine::kHalfUnits;
            // Once a demand's units go below zero, every further lesson on it is dropped too. If
            // left holds 2*kWholeUnits, the third whole lesson takes it negative and is dropped.
            if (units < 0)
                drop.push_back(st.getInt(0));
        }
    }
    // The deletes run after the select's scope has ended, so no row is removed while the table is
    // being read.
    auto del = db.prepare("delete from kechenbd where difid=?");
    for (std::int64_t difid : drop) {
        del.reset();
        del.bind(1, difid);
        run(del);
    }
}

}  // namespace

bool saveTeacherPage(store::Database& db, const TeacherPage& page)
{
    store::Transaction tx(db);
    db.exec("delete from renkebd");
    db.exec("delete from teshutea");

    std::map<int, int> newNumberOf;  // old teacher number -> roster position (1-based)
    for (size_t i = 0; i < page.rows.size(); ++i)
        newNumberOf[page.rows[i]] = static_cast<int>(i) + 1;

    std::vector<int> stored;
    {
        auto st = db.prepare("select teaid from teabd order by teaid");
        while (st.step())
            stored.push_back(static_cast<int>(st.getInt(0)));
    }
    {
        auto rename = db.prepare("update teabd set teaname=?, teaname2=? where teaid=?");
        auto remove = db.prepare("delete from teabd where teaid=?");
        // A stored teacher keeps its row only if it is still in the roster and its number is not
        // above TeaOldNum. Every other stored row is deleted.
        for (int t : stored) {
            if (newNumberOf.contains(t) && t <= page.TeaOldNum) {
                rename.reset();
                rename.bindAll(page.TeaName[static_cast<size_t>(t)], page.TeaName2[static_cast<size_t>(t)], t);
                run(rename);
            } else {
                remove.reset();
                remove.bind(1, t);
                run(remove);
            }
        }
    }
    {
        auto add = db.prepare("insert into teabd(teaid, teaname, teaname2, islock) values(?,?,?,0)");
        // Numbers above TeaOldNum are teachers added since loading. They are inserted under their
        // current number with islock 0.
        for (int t : page.rows)
            if (t > page.TeaOldNum) {
                add.reset();
                add.bindAll(t, page.TeaName[static_cast<size_t>(t)], page.TeaName2[static_cast<size_t>(t)]);
                run(add);
            }
    }
    {
        auto add = db.prepare("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(?,?,?,?,?,?)");
        // Demand slot d is stored with difid d. Unused slots, counts of zero or less and teachers
        // no longer in the roster are skipped.
        for (int d = 0; d < page.demandSlots(); ++d) {
            const auto i = static_cast<size_t>(d);
            if (!page.inUse(d) || page.RenkeJieshu[i] <= 0 || !newNumberOf.contains(page.RenkeTea[i]))
                continue;
            add.reset();
            add.bindAll(d, static_cast<int>(page.RenkeTea[i]), static_cast<int>(page.RenkeBan[i]),
                        static_cast<int>(page.RenkeKe[i]), page.RenkeJieshu[i], page.RenkeHeban[i]);
            run(add);
        }
    }
    {
        auto add = db.prepare("insert into teshutea(teaid, theday, thejie, teshu) values(?,?,?,?)");
        // Only nonzero marks are stored, for days 1 to 7 and periods 1 to kMarkPeriods minus one.
        for (int t : page.rows) {
            const MarkGrid& g = page.TeshuTea[static_cast<size_t>(t)];
            for (int day = 1; day <= 7; ++day)
                for (int period = 1; period < basedata::kMarkPeriods; ++period)
                    if (const uint8_t m = g.at(day, period)) {
                        add.reset();
                        add.bindAll(t, day, period, static_cast<int>(m));
                        run(add);
                    }
        }
    }

    // Trimming matches kechenbd against the old teacher numbers, so it must run before the
    // renumbering.
    trimStoredLessons(db, page);

    {
        // Only teachers whose number changes move, each through old + offset: a number that
        // stays is its own position, so no target is ever taken. Every move cascades.
        auto renumber = db.prepare("update teabd set teaid=? where teaid=?");
        const auto move = [&](int from, int to) {
            renumber.reset();
            renumber.bindAll(to, from);
            run(renumber);
        };
        // For example, roster 3, 1 gives 1→2 and 3→1. The first pass moves 1 to 1001 and 3 to
        // 1003, the second moves 1001 to 2 and 1003 to 1, so no step lands on a number still in
        // use.
        for (const auto& [old, now] : newNumberOf)
            if (old != now)
                move(old, old + kIdOffset);
        for (const auto& [old, now] : newNumberOf)
            if (old != now)
                move(old + kIdOffset, now);
    }
    // Conditions keyed by teacher in these two tables follow the same old-to-new map.
    basedata::followIds(db, "PaiOptDay", "TeaId", newNumberOf);
    basedata::followIds(db, "PaiOptJie", "TeaId", newNumberOf);
    // Pair tables without a key to teabd are renumbered here. Linked ones already followed the
    // cascade, and mapping them again would move them twice.
    if (!linkedToTeachers(db, "teaman"))
        basedata::followIds(db, "teaman", "man", newNumberOf);
    if (!linkedToTeachers(db, "teawife"))
        basedata::followIds(db, "teawife", "wife", newNumberOf);
    // After renumbering, a pair row whose wmid has no row in the other table is removed, in both
    // directions.
    db.exec("delete from teaman where wmid not in (select wmid from teawife)");
    db.exec("delete from teawife where wmid not in (select wmid from teaman)");

    // The repair runs inside the transaction, so its changes commit together with the save.
    const bool repaired = basedata::ClearErrHeban(db);
    tx.commit();
    return repaired;
}

}  // namespace qv::teachers
