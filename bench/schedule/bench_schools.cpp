// Whole automatic runs on the real schools of ../shared/schools (skipped when absent) and the
// sample schools, with the completion stage (the default) and without it: lessons placed of the
// total, double periods placed of those wanted, verify's violations, and the median and worst
// time of a run (load, run, save) over fixed seeds. Then the quality table: per school (and a
// generated large one of 200 classes), the quality stage off and on, the whole command
// `quorvex-cli schedule FILE --seed 1` with the options a new file stores: class holes, late
// starts, teacher idle periods, subject splits, the scorer's total, and the best of three times.
// --spread either stores the teacher-spread option "无所谓" in each school first, where the stage
// counts every idle period of a teacher, as the quality table does.
//
//   bench_schools [--dir DIR] [--seeds N] [--school NAME] [--each on] [--table runs|quality|both]
//                 [--cli PATH] [--spread stored|either]

#include "engine/completion.h"
#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/quality.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_verify.h"
#include "store/datafile.h"
#include "support/large_school.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;

struct Outcome {
    double ms = 0;
    int32_t placed = 0, total = 0;
    engine::DoubleCount doubles;
    int violations = 0;
};

Outcome runOnce(const std::string& path, uint32_t seed, bool complete)
{
    store::DataFile file;
    if (!file.open(path).ok())
        std::exit(2);
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    engine::RunRequest request;
    request.options = engine::loadPaiOpt(file.db());
    request.options.ItmVar[1] = 1;
    request.seed = seed;
    request.complete = complete;
    const engine::RunResult r = engine::runScheduling(file.db(), m, request);
    o.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    o.placed = r.placedUnits;
    o.total = r.totalUnits;
    engine::TimetableModel stored;
    engine::loadBaseData(file.db(), stored);
    engine::LoadKechenMin(file.db(), stored);
    o.doubles = engine::countDoubles(stored);
    o.violations = engine::verifyTimetable(file.db()).violations;
    file.close();
    return o;
}

std::string lessons(int32_t units) { return engine::unitsText(units); }

struct Shape {
    double ms = 0;  // best of three
    engine::QualityReport q;
};

// The whole command, as a user runs it, three times on fresh copies; the figures of the last.
Shape commandRuns(const std::string& cli, const std::string& base, const fs::path& work, const char* optimise)
{
    Shape out;
    out.ms = 1e18;
    const std::string path = (work / "cmd.dat").string();
    for (int i = 0; i < 3; ++i) {
        fs::copy_file(base, path, fs::copy_options::overwrite_existing);
        const std::string command = "'" + cli + "' schedule '" + path + "' --seed 1 --optimise " + optimise + " >/dev/null 2>&1";
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            std::exit(2);
        out.ms = std::min(out.ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    store::DataFile file;
    if (!file.open(path).ok())
        std::exit(2);
    out.q = engine::timetableQuality(file.db());
    out.q.scorerTotal = engine::storedScorerTotal(file.db());
    if (engine::verifyTimetable(file.db()).violations > 0)
        std::fprintf(stderr, "violations in %s\n", base.c_str());
    file.close();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir = "../shared/schools", only;
    int seeds = 5;
    bool each = false;  // a line per run as well
    std::string table = "both";
    bool either = false;  // the teacher-spread option "无所谓" stored in each school
    std::string cli = (fs::path(argv[0]).parent_path() / "quorvex-cli").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dir")
            dir = argv[i + 1];
        else if (a == "--seeds")
            seeds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--school")
            only = argv[i + 1];
        else if (a == "--each")
            each = std::string(argv[i + 1]) == "on";
        else if (a == "--table")
            table = argv[i + 1];
        else if (a == "--cli")
            cli = argv[i + 1];
        else if (a == "--spread")
            either = std::string(argv[i + 1]) == "either";
    }
    char tmpl[] = "/tmp/quorvex-schools-XXXXXX";
    if (!mkdtemp(tmpl))
        return 2;
    const fs::path work = tmpl;

    // name -> base file
    std::vector<std::pair<std::string, std::string>> schools;
    std::vector<fs::path> sqls;
    if (fs::is_directory(dir)) {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".sql")
                sqls.push_back(e.path());
    } else {
        std::fprintf(stderr, "%s not found: the real schools are skipped\n", dir.c_str());
    }
    std::sort(sqls.begin(), sqls.end());
    for (const auto& sql : sqls) {
        const std::string name = sql.stem().string();
        if (!only.empty() && only != name)
            continue;
        const std::string path = (work / (name + ".dat")).string();
        store::createDataFile(path);
        store::DataFile file;
        if (!file.open(path).ok())
            return 2;
        std::ifstream in(sql);
        std::stringstream text;
        text << in.rdbuf();
        file.db().execScript(text.str());
        file.close();
        schools.emplace_back(name, path);
    }
    for (const auto& [name, size] : {std::pair{"small", engine::DemoSize::Small}, std::pair{"medium", engine::DemoSize::Medium},
                                     std::pair{"large", engine::DemoSize::Large}}) {
        if (!only.empty() && only != name)
            continue;
        const std::string path = (work / (std::string(name) + ".dat")).string();
        engine::createDemoFile(path, size, 1);
        schools.emplace_back(name, path);
    }

    if (table != "quality")
        std::printf("%-13s %-9s %-17s %-15s %10s %10s %10s\n", "school", "complete", "lessons placed", "doubles placed",
                    "violations", "median ms", "worst ms");
    for (const auto& [name, base] : schools) {
        if (table == "quality")
            break;
        for (bool complete : {true, false}) {
            std::vector<Outcome> runs;
            for (int i = 0; i < seeds; ++i) {
                const std::string path = (work / "run.dat").string();
                fs::copy_file(base, path, fs::copy_options::overwrite_existing);
                runs.push_back(runOnce(path, 1u + static_cast<uint32_t>(i), complete));
                if (each)
                    std::printf("  %s seed %d: %.1f ms, %s lessons, %d doubles\n", name.c_str(), i + 1, runs.back().ms,
                                lessons(runs.back().placed).c_str(), runs.back().doubles.placed);
            }
            std::vector<double> ms;
            int32_t minPlaced = runs[0].placed, maxPlaced = runs[0].placed;
            int minDoubles = runs[0].doubles.placed, maxDoubles = runs[0].doubles.placed, violations = 0;
            for (const auto& r : runs) {
                ms.push_back(r.ms);
                minPlaced = std::min(minPlaced, r.placed);
                maxPlaced = std::max(maxPlaced, r.placed);
                minDoubles = std::min(minDoubles, r.doubles.placed);
                maxDoubles = std::max(maxDoubles, r.doubles.placed);
                violations = std::max(violations, r.violations);
            }
            std::sort(ms.begin(), ms.end());
            const std::string placed = (minPlaced == maxPlaced ? lessons(minPlaced) : lessons(minPlaced) + "-" + lessons(maxPlaced)) +
                                       "/" + lessons(runs[0].total);
            const std::string doubles =
                (minDoubles == maxDoubles ? std::to_string(minDoubles) : std::to_string(minDoubles) + "-" + std::to_string(maxDoubles)) +
                "/" + std::to_string(runs[0].doubles.wanted);
            std::printf("%-13s %-9s %-17s %-15s %10d %10.1f %10.1f\n", name.c_str(), complete ? "on" : "off", placed.c_str(),
                        doubles.c_str(), violations, ms[ms.size() / 2], ms.back());
            std::fflush(stdout);
        }
    }
    if (table != "runs") {
        if (only.empty() || only == "large-200") {
            const std::string path = (work / "large-200.dat").string();
            store::createDataFile(path);
            store::DataFile file;
            if (!file.open(path).ok())
                return 2;
            bench::writeLargeSchool(file.db());
            file.close();
            schools.emplace_back("large-200", path);
        }
        std::printf("\n%-13s %-8s %8s %8s %8s %8s %10s %10s\n", "school", "stage", "holes", "late", "t.idle", "splits",
                    "scorer", "best ms");
        for (const auto& [name, base] : schools) {
            if (either) {
                store::DataFile file;
                if (!file.open(base).ok())
                    return 2;
                engine::PaiOptions options = engine::loadPaiOpt(file.db());
                options.ItmVar[3] = 3;
                engine::writePaiOptRows(file.db(), options);
                file.close();
            }
            for (const char* optimise : {"off", "normal"}) {
                const Shape r = commandRuns(cli, base, work, optimise);
                std::printf("%-13s %-8s %8d %8d %8d %8d %10lld %10.0f\n", name.c_str(), optimise, r.q.classHoles,
                            r.q.firstPeriodGaps, r.q.teacherIdle, r.q.subjectSplits, static_cast<long long>(r.q.scorerTotal),
                            r.ms);
                std::fflush(stdout);
            }
        }
    }
    fs::remove_all(work);
    return 0;
}
