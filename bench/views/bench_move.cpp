// Times manual editing on the large sample school (scheduled with seed 1): the status of every
// slot for a drag, an undo and a redo, the save of 20 edits; and the memory of a full edit
// history for 1000 classes, 1000 teachers and 189 slots. Times are CPU time of this thread.
//   bench_move

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "store/datafile.h"
#include "views/edit_history.h"
#include "views/manual_edit.h"
#include "views/move_check.h"
#include "views/timetable_save.h"
#include "support/sample_school.h"
#include "support/timing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

using namespace qv;

namespace {


// The second field of /proc/self/statm is the resident size in pages, converted to KB with the
// page size; with 4096-byte pages the factor is 4.
long residentKb()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The allowed class-view swaps of a few random drags, made one after another.
int makeEdits(engine::TimetableModel& m, int wanted, std::mt19937& rng)
{
    // Tries are capped at 50 times the wanted count, so the loop ends even when few drags have an
    // allowed target. The result can then be below wanted.
    int done = 0;
    for (int tries = 0; done < wanted && tries < wanted * 50; ++tries) {
        const int c = 1 + static_cast<int>(rng() % static_cast<uint32_t>(m.MaxBanID));
        const int from = 1 + static_cast<int>(rng() % static_cast<uint32_t>(m.slotCount()));
        if (views::shownGrids(m).Renke_B(c, from) < 0)
            continue;
        const views::DragTargets t = views::ShowMvKe_B(m, views::shownGrids(m), c, from);
        for (int n = 1; n <= m.slotCount(); ++n) {
            // status is indexed by slot from 1. The lesson is swapped into the first allowed slot,
            // and only one edit is made per drag.
            if (t.status[static_cast<size_t>(n)] == views::TargetStatus::Allowed) {
                views::ChnBanJ(m, c, from, n);
                ++done;
                break;
            }
        }
    }
    return done;
}

// Builds a model by hand, without the database: 7 days of 9+9+9 periods give 189 slots. With d %
// 1000 for both class and teacher, each of the 1000 classes gets 15 lessons, all taught by the
// teacher of the same number.
void historyMemory()
{
    engine::TimetableModel m;
    m.theDay = 7;
    m.mor = m.aft = m.nig = 9;
    m.JieAtWhere();
    m.MaxBanID = 1000;
    m.TeaOldNum = 1000;
    m.RenKeNum = 15000;
    for (int d = 0; d < m.RenKeNum; ++d) {
        m.RenkeBan.push_back(1 + d % 1000);
        m.RenkeTea.push_back(1 + d % 1000);
        m.RenkeKe.push_back(1);
        m.RenkeJieshu.push_back(10);
        m.RenkeHeban.push_back(0);
    }
    m.allocateGrids();
    // Measured after allocateGrids, so the difference holds only what the history levels add.
    const long before = residentKb();
    // Every level with a lesson moved, as an edit leaves it.
    for (int i = 0; i < engine::kHistoryLevels; ++i) {
        engine::LessonGrids& g = views::openLevel(m, 10001);
        const int32_t d = i % m.RenKeNum;
        m.placeWhole(g, d, 1 + i % m.slotCount());
        views::closeLevel(m);
    }
    // The difference is in KB and is printed in MB. It depends on pages actually touched, so it
    // can vary between runs.
    const long after = residentKb();
    std::printf("history memory at 1000 classes, 1000 teachers, 189 slots, 101 levels: %.1f MB\n",
                static_cast<double>(after - before) / 1024.0);
}

}  // namespace

int main()
{
    bench::ScheduledSample sample("qv_bench_move");
    if (!sample.ok)
        return 1;
    store::DataFile& file = sample.file;
    const engine::DemoSummary& summary = sample.summary;
    // Holds the stored timetable of the sample, which was scheduled with seed 1 when the sample
    // was created.
    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    engine::LoadKeChenData(file.db(), m);
    std::printf("large sample school: %d classes, %d teachers, %d slots\n", summary.classes, summary.teachers, m.slotCount());

    // Drags of every lesson of the first 40 classes.
    std::vector<double> times, wholeTimes;
    // Covers at most the first 40 classes. Each occupied slot is timed twice, once for the
    // class-view drag and once for the whole-school row.
    for (int c = 1; c <= std::min(40, m.MaxBanID); ++c)
        for (int s = 1; s <= m.slotCount(); ++s)
            if (m.Renke_B(c, s) >= 0) {
                times.push_back(bench::cpuMs([&] { (void)views::ShowMvKe_B(m, views::shownGrids(m), c, s); }));
                wholeTimes.push_back(bench::cpuMs([&] { (void)views::ShowMvKe_ALL(m, views::shownGrids(m), c, s); }));
            }
    std::vector<double> teacherTimes;
    for (int t = 1; t <= std::min(40, m.TeaOldNum); ++t)
        for (int s = 1; s <= m.slotCount(); ++s)
            if (m.Renke_T(t, s) >= 0)
                teacherTimes.push_back(bench::cpuMs([&] { (void)views::ShowMvKe_T(m, views::shownGrids(m), t, s); }));
    // Takes the vector by value, so sorting leaves the caller's copy alone; after the sort, back()
    // is the maximum. An empty vector prints nothing, which avoids a division by zero.
    const auto report = [](const char* what, std::vector<double> v) {
        if (v.empty())
            return;
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        std::printf("%s: %.2f ms (mean of %zu), %.2f ms (max)\n", what, sum / static_cast<double>(v.size()), v.size(), v.back());
    };
    report("drag status for all slots, class view", times);
    report("drag status for all slots, teacher view", teacherTimes);
    report("drag status for all slots, whole-school row", wholeTimes);

    // The fixed seed 1 makes every run attempt the same drags on the same timetable.
    std::mt19937 rng(1);
    int edits = 0;
    const double editMs = bench::cpuMs([&] { edits = makeEdits(m, 20, rng); });
    std::printf("20 edits with their checks: %.2f ms (%d made)\n", editMs, edits);
    std::vector<double> undo, redo;
    // Ten undos followed by ten redos, so the redos restore what the undos took back before the
    // save.
    for (int i = 0; i < 10; ++i)
        undo.push_back(bench::cpuMs([&] { views::undoEdit(m); }));
    for (int i = 0; i < 10; ++i)
        redo.push_back(bench::cpuMs([&] { views::redoEdit(m); }));
    report("undo", undo);
    report("redo", redo);
    views::SaveOutcome saved;
    const double saveMs = bench::cpuMs([&] { saved = views::saveEditedTimetable(file.db(), m); });
    std::printf("save of %d edits: %.2f ms (%d rows deleted, %d appended)\n", edits, saveMs, saved.deleted, saved.inserted);
    // Runs right after the first save with no edits between, so it times a save with nothing to
    // write; the printed count is inserts plus deletes.
    const double again = bench::cpuMs([&] { saved = views::saveEditedTimetable(file.db(), m); });
    std::printf("second save, nothing changed: %.2f ms (%d rows written)\n", again, saved.inserted + saved.deleted);

    // Runs last on its own synthetic model, so the sample's memory does not enter its before/after
    // difference.
    historyMemory();
    return 0;
}
