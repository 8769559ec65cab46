// Runs fixed (school, effort, seed) cases and prints one digest per case of the stored timetable
// (every kechenbd row, ranks included) and the summary lines; with --dump DIR also writes them
// out in full. A change that should only make the scheduler faster must leave every line as it was.
//
//   schedule_digest [--dump DIR] [--case NAME] [--effort 1|5|10] [--slow] [--complete]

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
#include <fstream>
#include <string>

namespace {

using namespace qv;

uint64_t fnv1a(const std::string& s)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : s) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

std::string timetableText(store::Database& db, const std::vector<std::string>& lines)
{
    std::string out;
    auto st = db.prepare("select kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf from kechenbd order by kechenid");
    while (st.step()) {
        for (int i = 0; i < 8; ++i)
            out += std::to_string(st.getInt(i)) + (i < 7 ? "," : "\n");
    }
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dumpDir, only;
    bool slow = false;
    bool complete = false;  // the recorded digests hold the run without the completion stage
    int onlyEffort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dump" && i + 1 < argc)
            dumpDir = argv[++i];
        else if (a == "--case" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--effort" && i + 1 < argc)
            onlyEffort = std::atoi(argv[++i]);
        else if (a == "--slow")
            slow = true;
        else if (a == "--complete")
            complete = true;
    }
    // "thin" is the large school without its evening periods where only classes 1..8 are
    // scheduled: an overfull large week that runs in seconds.
    const struct {
        const char* name;
        engine::DemoSize size;
        const char* change;
        std::vector<int32_t> classes;
        bool slow;
    } schools[] = {
        {"small", engine::DemoSize::Small, nullptr, {}, false},
        {"smallover", engine::DemoSize::Small, "update jieshu set aft=aft-1", {}, false},
        {"medium", engine::DemoSize::Medium, nullptr, {}, false},
        {"large", engine::DemoSize::Large, nullptr, {}, false},
        {"tight", engine::DemoSize::Large, "update jieshu set nig=nig-1", {}, false},
        {"overfull", engine::DemoSize::Medium, "update jieshu set aft=aft-1", {}, false},
        {"thin", engine::DemoSize::Large, "update jieshu set nig=0", {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"largeover", engine::DemoSize::Large, "update jieshu set nig=0", {}, true},
    };
    char tmpl[] = "/tmp/quorvex-digest-XXXXXX";
    if (!mkdtemp(tmpl))
        return 2;
    const std::filesystem::path dir = tmpl;
    for (const auto& s : schools) {
        if (!only.empty() && only != s.name)
            continue;
        if (only.empty() && s.slow && !slow)
            continue;
        const std::string path = (dir / (std::string(s.name) + ".dat")).string();
        engine::createDemoFile(path, s.size, 1);
        store::DataFile file;
        if (!file.open(path).ok())
            return 2;
        if (s.change)
            file.db().exec(s.change);
        for (int button : {1, 2, 3}) {
            if ((s.slow && button == 3) || (onlyEffort != 0 && onlyEffort != (button == 1 ? 1 : button == 2 ? 5 : 10)))
                continue;
            for (uint32_t seed : {1000u, 1001u}) {
                engine::RunRequest request;
                request.options = engine::loadPaiOpt(file.db());
                request.options.ItmVar[1] = button;
                request.seed = seed;
                request.classes = s.classes;
                request.complete = complete;
                request.optimise = engine::OptimiseLevel::Off;  // the recorded digests hold the run without it
                const auto start = std::chrono::steady_clock::now();
                engine::TimetableModel m;
                engine::loadBaseData(file.db(), m);
                const engine::RunResult r = engine::runScheduling(file.db(), m, request);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                const std::string text = timetableText(file.db(), r.lines);
                const std::string id = std::string(s.name) + "-b" + std::to_string(button) + "-s" + std::to_string(seed);
                std::printf("%-24s %016llx %6d/%-6d %10.1f ms\n", id.c_str(), static_cast<unsigned long long>(fnv1a(text)),
                            r.placedUnits, r.totalUnits, ms);
                std::fflush(stdout);
                if (!dumpDir.empty())
                    std::ofstream(std::filesystem::path(dumpDir) / (id + ".txt"), std::ios::binary) << text;
            }
        }
        file.close();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
