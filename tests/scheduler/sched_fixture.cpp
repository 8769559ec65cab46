/*
 * Provides helpers shared by the scheduler tests. drawSchool clears a SchoolFile and fills it with
 * a small random school, covering every kind of rule the scorer enforces. Sched::load builds the
 * model, run arrays, options, ranker and placement in a fixed order; put then places lessons by
 * hand, and consistent checks the grids against the Paied counts and looks for any block left set.
 * DemoFile, tablesText, lessonRows and runOnSteps support whole-run tests on stored files.
 */
#include "sched_fixture.h"

#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/random.h"

#include <gtest/gtest.h>

namespace qv::test {

using namespace engine;

// A tiny school drawn from a seed, often too full, with every kind of rule the scorer enforces.
void drawSchool(SchoolFile& f, uint32_t seed)
{
    auto& db = f.db();
    // Clears every table first, so drawing again into the same file replaces the previous school.
    for (const char* t : {"kechenbd", "renkebd", "teshuke", "teshutea", "gudinbd", "PaiOpt", "PaiOptJie", "PaiOptDay",
                          "KemuXorBd", "KemuNearBd", "teaman", "teawife", "banbd", "jibd", "kemubd", "teabd", "daybd",
                          "jieshu"})
        db.exec(std::string("delete from ") + t);
    Random r(seed);
    // Every size and rule below is drawn from r, which is seeded here.
    const int days = r.between(1, 3), mor = r.between(2, 4), aft = r.between(0, 3);
    for (int w = 1; w <= days; ++w)
        db.exec("insert into daybd(dayid, dayname) values(?, ?)", w, std::to_string(w));
    db.exec("insert into jieshu(mor, aft, nig) values(?, ?, 0)", mor, aft);
    // No evening periods are set (nig 0), so a day has mor + aft slots.
    const int slots = days * (mor + aft);
    const int classes = r.between(1, 3), subjects = r.between(2, 4), teachers = r.between(2, 4);
    f.addGrade(1, "一年级");
    for (int c = 1; c <= classes; ++c)
        f.addClass(c, 1);
    for (int k = 1; k <= subjects; ++k)
        f.addSubject(k, {}, r.below(4) == 0 ? 1 : 0, r.below(3) == 0 ? 1 : 0);
    for (int t = 1; t <= teachers; ++t)
        f.addTeacher(t);
    int heban = 0;
    for (int c = 1; c <= classes; ++c) {
        // room counts the whole lessons the class can still take. It starts at slots plus a small
        // extra, so some classes end up overfull.
        int room = slots + static_cast<int>(r.below(3));  // sometimes more lessons than slots
        for (int k = 1; k <= subjects && room > 0; ++k) {
            // Units come in whole lessons of 10, at most four lessons and at most room. For
            // example, room 2 gives 10 or 20.
            int units = 10 * static_cast<int>(r.between(1, std::max(1, std::min(4, room))));
            if (r.below(6) == 0)
                units -= 5;
            f.addAssignment(static_cast<int>(r.between(1, teachers)), c, k, units);
            // The division drops the half: 15 units reduce room by only 1, which is another way a
            // class can get overfilled.
            room -= units / 10;
        }
    }
    // Teacher 1 teaches the last subject to classes 1 and 2 as group heban. 15 units makes the
    // group's last lesson a half.
    if (classes >= 2 && r.below(3) == 0) {  // a merged group, sometimes with a half lesson
        const int units = r.below(3) == 0 ? 15 : 20;
        ++heban;
        for (int c = 1; c <= 2; ++c)
            f.addAssignment(1, c, subjects, units, heban);
    }
    for (int i = 0, n = static_cast<int>(r.below(4)); i < n; ++i)
        db.exec(kTeacherMark, r.between(1, teachers), r.between(1, days), r.between(1, mor + aft),
                r.below(2) == 0 ? 3 : 2);
    for (int i = 0, n = static_cast<int>(r.below(3)); i < n; ++i)
        db.exec(kSubjectMark, r.between(1, subjects), r.between(1, classes), r.between(1, days),
                r.between(1, mor + aft), r.below(2) == 0 ? 3 : 2);
    if (r.below(4) == 0)
        f.addFixed(r.between(1, days), r.between(1, mor + aft), r.between(1, classes), "班会");
    if (r.below(3) == 0)  // at most one lesson of a subject in a period, or exactly one a day
        db.exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, ?, ?, null, ?, -1)",
                r.between(1, subjects), r.between(1, classes), r.between(1, mor + aft));
    if (r.below(3) == 0)
        db.exec("insert into PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) values(1, null, null, ?, ?, ?)",
                r.between(1, teachers), r.between(1, days), r.between(1, 3));
    if (subjects >= 2 && r.below(3) == 0) {
        db.exec("insert into KemuXorBd(KemuId, XorId) values(1, 1)");
        db.exec("insert into KemuXorBd(KemuId, XorId) values(2, 2)");
    }
    if (subjects >= 2 && r.below(3) == 0) {
        db.exec("insert into KemuNearBd(KemuId, NearId) values(1, 1)");
        db.exec("insert into KemuNearBd(KemuId, NearId) values(2, 2)");
    }
    if (teachers >= 2 && r.below(4) == 0) {
        db.exec("insert into teaman(wmid, man) values(1, 1)");
        db.exec("insert into teawife(wmid, wife) values(1, 2)");
    }
    // Options 1 to 5 are written; item 1 is always 1, and the others are drawn.
    for (int item = 1; item <= 5; ++item)
        db.exec("insert into PaiOpt(PaiItm, ItmVar) values(?, ?)", item, item == 1 ? 1 : r.between(1, 2));
}

void Sched::load(int effort, uint32_t seed)
{
    // Base data is loaded before the run arrays and options, and the ranker and placement are
    // built last, over the finished model.
    loadBaseData(f.db(), m);
    m.allocateRunArrays();
    LoadMyPaiOpt(f.db(), m);
    PaiOptions o;
    // Effort 1 maps to 1, effort 5 maps to 2, and any other value maps to 3.
    o.ItmVar[1] = effort == 1 ? 1 : effort == 5 ? 2 : 3;
    m.applyRunOptions(o);
    ranker = std::make_unique<SlotRanker>(m);
    place = std::make_unique<Placement>(m, *ranker, seed);
}

void Sched::put(int32_t d, int s, int32_t rank)
{
    m.placeWhole(d, s, rank);
}

::testing::AssertionResult Sched::consistent() const
{
    const int N = m.slotCount();
    // Allowed (first, second) pairs are: both empty; a whole lesson; a first half with a vacant
    // second; a vacant first with a second half; or two halves.
    auto validPair = [](int32_t a, int32_t b) {
        return (a == kEmptyCell && b == kEmptyCell) || (a >= 0 && b == kEmptyCell) || (a >= 0 && b == kVacantHalf) ||
               (a == kVacantHalf && b >= 0) || (a >= 0 && b >= 0);
    };
    // Units per demand are tallied from the class grids alone. A whole lesson adds kWholeUnits;
    // each half adds kHalfUnits.
    std::vector<int32_t> units(static_cast<size_t>(m.RenKeNum), 0);
    for (int c = 1; c <= m.MaxBanID; ++c)
        for (int s = 1; s <= N; ++s) {
            const int32_t a = m.Renke_B(c, s), b = m.Renke_B2(c, s);
            if (!validPair(a, b))
                return ::testing::AssertionFailure() << "class " << c << " slot " << s << ": " << a << "," << b;
            if (a >= 0)
                units[static_cast<size_t>(a)] += b == kEmptyCell ? kWholeUnits : kHalfUnits;
            if (b >= 0)
                units[static_cast<size_t>(b)] += kHalfUnits;
        }
    // Teacher grids are only checked for valid pairs; their units are not tallied.
    for (int t = 1; t <= m.TeaOldNum; ++t)
        for (int s = 1; s <= N; ++s)
            if (!validPair(m.Renke_T(t, s), m.Renke_T2(t, s)))
                return ::testing::AssertionFailure() << "teacher " << t << " slot " << s;
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (units[static_cast<size_t>(d)] != m.Paied(d))
            return ::testing::AssertionFailure() << "demand " << d << ": grid " << units[static_cast<size_t>(d)]
                                                 << ", Paied " << m.Paied(d);
    // Row 0 and every column are scanned, so any block bar a pass leaves set fails the check.
    for (int c = 0; c <= m.MaxBanID; ++c)
        for (int s = 0; s < m.slotCols(); ++s)
            if (m.run().ClassBlocked(c, s))
                return ::testing::AssertionFailure() << "bar left on class " << c;
    for (int t = 0; t <= m.TeaOldNum; ++t)
        for (int s = 0; s < m.slotCols(); ++s)
            if (m.run().TeacherBlocked(t, s))
                return ::testing::AssertionFailure() << "bar left on teacher " << t;
    // A nonzero RepairDepth means a repair step was entered but never left.
    if (m.run().RepairDepth != 0)
        return ::testing::AssertionFailure() << "repair depth " << m.run().RepairDepth;
    return ::testing::AssertionSuccess();
}

DemoFile::DemoFile(DemoSize size, uint32_t seed) : path(dir.file("demo.dat"))
{
    createDemoFile(path, size, seed);
    // Throws on failure, so a test never runs against a file that did not open.
    auto r = file.open(path);
    if (!r.ok())
        throw std::runtime_error(r.message);
}

// Dumps each table's rows in rowid order, writing NULL apart from text, so comparing two dumps
// shows whether a cancelled run left the file unchanged.
std::string tablesText(store::Database& db)
{
    std::string out;
    for (const auto& table : db.tableNames()) {
        out += "[" + table + "]\n";
        auto st = db.prepare("select * from " + store::quoteIdent(table) + " order by rowid");
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                out += (st.isNull(i) ? std::string("NULL") : st.getText(i)) + "|";
            out += "\n";
        }
    }
    return out;
}

// A multiset keeps duplicate rows, so a lost or added copy of a lesson shows up. Each row looks
// like "1,2,3,4,5,0,".
std::multiset<std::string> lessonRows(store::Database& db, const std::string& where)
{
    std::multiset<std::string> out;
    auto st = db.prepare("select theban, theday, thejie, thetea, theke, ishalf from kechenbd where " + where);
    while (st.step()) {
        std::string r;
        for (int i = 0; i < 6; ++i)
            r += std::to_string(st.getInt(i)) + ",";
        out.insert(r);
    }
    return out;
}

engine::RunResult runOnSteps(store::Database& db, engine::RunRequest r, uint32_t seed, int effortButton)
{
    engine::TimetableModel m;
    engine::loadBaseData(db, m);
    r.options = engine::loadPaiOpt(db);
    // The effort button overrides option item 1 from the stored options.
    r.options.ItmVar[1] = effortButton;
    r.seed = seed;
    // The one-hour time limits keep the clock from cutting a test run short.
    r.completion.seconds = 3600;
    r.completion.searchSeconds = 3600;
    r.quality.seconds = 3600;
    return engine::runScheduling(db, m, r);
}

}  // namespace qv::test
