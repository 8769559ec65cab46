// invigilation_bench [RUNS]: the automatic invigilator run on plan 1 of the large sample school,
// RUNS seeds (default 20); prints the plan load once and the run's mean and largest time.

#include "engine/demo_school.h"
#include "invigilation/jiankao_plan.h"
#include "invigilation/jiankao_run.h"
#include "store/datafile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// Returns the milliseconds elapsed on the steady clock since t, as a double.
static double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int main(int argc, char** argv)
{
    // atoi gives 0 for a non-numeric argument, and that or any negative value is raised to 1.
    // Without an argument, 20 seeds run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const auto dir = std::filesystem::temp_directory_path() / ("qv_invig_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "large.dat").string();
    qv::engine::createDemoFile(path, qv::engine::DemoSize::Large, 1);
    qv::store::DataFile file;
    if (!file.open(path).ok())
        return 3;
    auto t = Clock::now();
    const auto school = qv::invigilation::loadSchool(file.db());
    // Plan 1 is loaded and sized by the school's teacher count.
    const auto stored = qv::invigilation::loadPlan(file.db(), 1, school.teacherCount());
    std::printf("load school and plan: %.2f ms\n", msSince(t));
    double total = 0, worst = 0;
    int covered = 0, clashes = 0;
    for (int seed = 1; seed <= runs; ++seed) {
        // Each seed's run starts from the stored plan, not from the previous seed's result.
        auto plan = stored;
        t = Clock::now();
        qv::invigilation::runAssignment(plan, school, static_cast<uint32_t>(seed));
        const double ms = msSince(t);
        total += ms;
        worst = std::max(worst, ms);
        const auto sum = qv::invigilation::summarise(plan, school.teacherCount());
        // covered counts the seeds whose run covered every room, while clashes adds up the clashes
        // over all seeds.
        covered += sum.covered == sum.rooms ? 1 : 0;
        clashes += sum.clashes;
    }
    // A last run with seed 1 is timed together with savePlan; only this run is written to the
    // file.
    t = Clock::now();
    auto plan = stored;
    qv::invigilation::runAssignment(plan, school, 1);
    qv::invigilation::savePlan(file.db(), plan);
    const double save = msSince(t);
    std::printf("run: mean %.2f ms, max %.2f ms over %d seeds; all rooms covered in %d, clashes %d\n", total / runs,
                worst, runs, covered, clashes);
    std::printf("run + save: %.2f ms\n", save);
    file.close();
    std::filesystem::remove_all(dir);
    return 0;
}
