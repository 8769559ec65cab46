// tmpkb_bench: temporary timetables on the large sample school, scheduled with seed 1. A chain of
// three tasks, each taking one lesson of every class to the holding area and substituting one
// slot per class; prints the load, save and reload of each task and the free-teacher query on a
// date all three cover (slot 10 free, slot 11 busy), and who is free at slot 3 and busy at slot 4
// without and with the tasks (the three tasks empty slots 2 to 4 of every class).

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "store/datafile.h"
#include "tmpkb/free_teachers.h"
#include "views/edit_history.h"
#include "views/manual_edit.h"
#include "support/sample_school.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace qv;

static double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Builds a fresh model, loads the base data, then loads the temporary timetable over the one day
// that the free-teacher query below also uses. The returned time covers all three steps. The bar
// is written only when a pointer is passed. main passes id 0 with the previous task as parent to
// start a new task, and a saved id with parent 0 to reload one.
static std::unique_ptr<engine::TimetableModel> openTask(store::Database& db, int32_t id, int32_t parent, double& ms,
                                                       tmpkb::TaskBar* bar = nullptr)
{
    const auto t = Clock::now();
    auto m = std::make_unique<engine::TimetableModel>();
    m->setSpareDemands(true);
    engine::loadBaseData(db, *m);
    const tmpkb::LoadedTask loaded = tmpkb::loadTemporaryTimetable(db, *m, id, parent, {2026, 3, 9});
    ms = msSince(t);
    if (bar)
        *bar = loaded.bar;
    return m;
}

int main()
{
    bench::ScheduledSample sample("qv_tmpkb_bench");
    if (!sample.ok)
        return 3;
    store::DataFile& file = sample.file;
    int32_t parent = 0;
    // Tasks form a chain: the first has parent 0, and each later one takes the id that the
    // previous save returned.
    for (int task = 1; task <= 3; ++task) {
        double load = 0;
        tmpkb::TaskBar bar;
        auto m = openTask(file.db(), 0, parent, load, &bar);
        // A lambda rather than a held reference, so each check reads the grids as they stand after
        // the edits made before it in this loop.
        const auto& g = [&]() -> const engine::LessonGrids& { return views::shownGrids(*m); };
        auto t = Clock::now();
        int edits = 0, given = 0;
        for (int c = 1; c <= m->MaxBanID; ++c) {
            int found = 0;
            // The scan starts at the task's number, so task 1 begins at slot 1 and task 3 at slot
            // 3, and it stops after two usable slots per class. For example, a class with lessons
            // in slots 2 and 3 under task 2 has slot 2 held and slot 3 substituted.
            for (int s = task; s <= m->slotCount() && found < 2; ++s) {
                // Empty slots (negative entries) and merged lessons count toward neither the held
                // lesson nor the substitution.
                if (g().Renke_B(c, s) < 0 || m->merged(g().Renke_B(c, s)))
                    continue;
                if (found++ == 0) {
                    views::MvKbToTmp(*m, views::TimetableKind::Class, c, s);
                    ++edits;
                    continue;
                }
                // Candidates are for this one slot in the class view, and the first is taken.
                // given adds whatever substitute returns, so a refused substitution adds that
                // value rather than one.
                const auto who = tmpkb::substituteCandidates(*m, g(), {s}, {views::TimetableKind::Class, c}, {});
                if (!who.empty())
                    given += tmpkb::substitute(*m, {views::TimetableKind::Class, c}, {s}, who.front(), 0);
            }
        }
        const double editMs = msSince(t);
        bar.name = "任务" + std::to_string(task);
        // Each task's range starts one day later than the previous one's, and all three end on the
        // same day.
        bar.range = {{2026, 3, 2 + task}, {2026, 3, 20}};
        t = Clock::now();
        const auto saved = tmpkb::saveTemporaryTimetable(file.db(), *m, bar);
        const double saveMs = msSince(t);
        double reload = 0;
        // Only the reload time is kept; the reloaded model is dropped at once.
        openTask(file.db(), saved.id, 0, reload);
        std::printf("task %d (base %d): load %.1f ms; %d lessons held, %d substituted in %.1f ms; save %d rows %.1f ms; "
                    "reload %.1f ms\n",
                    task, parent, load, edits, given, editMs, saved.rows, saveMs, reload);
        parent = saved.id;
    }
    engine::TimetableModel q;
    auto t = Clock::now();
    // The return value is the number of tasks covering the day, and it is printed as such.
    const int covering = tmpkb::loadTimetableOn(file.db(), q, {2026, 3, 9});
    const double loadQ = msSince(t);
    // Marks are indexed by slot from 1, hence slotCount()+1 entries with index 0 unused. The query
    // asks for teachers free at slot 10 and busy at slot 11.
    std::vector<tmpkb::SlotMark> marks(static_cast<size_t>(q.slotCount() + 1));
    marks[10] = tmpkb::SlotMark::Free;
    marks[11] = tmpkb::SlotMark::Busy;
    t = Clock::now();
    size_t listed = 0;
    // The same query runs 1000 times, and the printed per-query time is the total divided by 1000.
    // listed keeps the count from the last run.
    for (int i = 0; i < 1000; ++i)
        listed = tmpkb::qualifyingTeachers(q, q.historyLevel(0), marks).size();
    std::printf("free-teacher query: timetable of the date with %d covering tasks %.1f ms; one query %.3f ms (%zu of %d teachers)\n",
                covering, loadQ, msSince(t) / 1000, listed, q.TeaOldNum);
    // The first day lies before every task's range and the second is the day all three cover, so
    // the pair compares the counts without and with the tasks.
    for (tmpkb::Date day : {tmpkb::Date{2026, 1, 5}, tmpkb::Date{2026, 3, 9}}) {
        engine::TimetableModel m;
        tmpkb::loadTimetableOn(file.db(), m, day);
        std::vector<tmpkb::SlotMark> one(static_cast<size_t>(m.slotCount() + 1));
        one[3] = tmpkb::SlotMark::Free;
        const size_t free3 = tmpkb::qualifyingTeachers(m, m.historyLevel(0), one).size();
        // Slot 3 is cleared before slot 4 is marked, so the second count tests slot 4 alone.
        one[3] = tmpkb::SlotMark::None;
        one[4] = tmpkb::SlotMark::Busy;
        std::printf("%d-%02d-%02d: free at slot 3 %zu, busy at slot 4 %zu\n", day.year, day.month, day.day, free3,
                    tmpkb::qualifyingTeachers(m, m.historyLevel(0), one).size());
    }
    return 0;
}
