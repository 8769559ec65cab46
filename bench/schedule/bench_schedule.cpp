// Whole automatic runs on the three sample schools at each effort level, with fixed seeds:
// time per run, lessons placed of the total, and the peak memory of the process doing them.
//
//   bench_schedule [--runs N] [--school NAME] [--effort 1|5|10]
//
// Each size and effort runs in a child process of its own, so that its peak memory is its own.

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_model.h"
#include "store/datafile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qv;

struct Row {
    double msPerRun = 0;
    double msMax = 0;
    int32_t placed = 0;  // units, summed over the runs
    int32_t total = 0;
    long peakKb = 0;
};

Row measure(const std::string& path, int effortButton, int runs)
{
    store::DataFile file;
    if (!file.open(path).ok())
        std::exit(2);
    Row row;
    for (int i = 0; i < runs; ++i) {
        engine::RunRequest request;
        request.options = engine::loadPaiOpt(file.db());
        request.options.ItmVar[1] = effortButton;
        request.seed = 1000u + static_cast<uint32_t>(i);
        const auto start = std::chrono::steady_clock::now();
        engine::TimetableModel m;
        engine::loadBaseData(file.db(), m);
        const engine::RunResult r = engine::runScheduling(file.db(), m, request);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        row.msPerRun += ms / runs;
        row.msMax = std::max(row.msMax, ms);
        row.placed += r.placedUnits;
        row.total += r.totalUnits;
    }
    file.close();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    row.peakKb = usage.ru_maxrss;
    return row;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::string onlySchool;
    int onlyEffort = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--school")
            onlySchool = argv[i + 1];
        else if (a == "--effort")
            onlyEffort = std::atoi(argv[i + 1]);
    }

    char tmpl[] = "/tmp/quorvex-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 2;
    const std::filesystem::path dir = tmpl;

    std::printf("%-8s %-6s %5s %12s %12s %18s %14s\n", "school", "effort", "runs", "ms per run", "slowest ms",
                "lessons placed", "peak RSS MB");
    // Beside the sample schools as they are: "tight" is the large school with one evening period
    // fewer (60 slots for up to 59 lessons a class), "overfull" the medium school with one
    // afternoon period fewer (35 slots for 37 lessons a class), where every lesson that cannot
    // be placed sends repair through its whole search.
    const struct {
        const char* name;
        engine::DemoSize size;
        const char* change;
    } sizes[] = {{"small", engine::DemoSize::Small, nullptr},
                 {"medium", engine::DemoSize::Medium, nullptr},
                 {"large", engine::DemoSize::Large, nullptr},
                 {"tight", engine::DemoSize::Large, "update jieshu set nig=nig-1"},
                 {"overfull", engine::DemoSize::Medium, "update jieshu set aft=aft-1"}};
    const struct {
        int effort, button;
    } efforts[] = {{1, 1}, {5, 2}, {10, 3}};
    for (const auto& s : sizes) {
        if (!onlySchool.empty() && onlySchool != s.name)
            continue;
        const std::string path = (dir / (std::string(s.name) + ".dat")).string();
        engine::createDemoFile(path, s.size, 1);
        if (s.change) {
            store::DataFile file;
            if (!file.open(path).ok())
                return 2;
            file.db().exec(s.change);
            file.close();
        }
        for (const auto& e : efforts) {
            if (onlyEffort != 0 && onlyEffort != e.effort)
                continue;
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                const Row row = measure(path, e.button, runs);
                const std::string placed = engine::unitsText(row.placed / runs) + " of " + engine::unitsText(row.total / runs);
                std::printf("%-8s %-6d %5d %12.1f %12.1f %18s %14.1f\n", s.name, e.effort, runs, row.msPerRun, row.msMax,
                            placed.c_str(), row.peakKb / 1024.0);
                std::fflush(stdout);
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
