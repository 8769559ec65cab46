#pragma once
// The large sample school most benchmarks measure: written into a scratch folder of its own,
// scheduled with seed 1 and left open; the folder goes when the benchmark ends.

#include "engine/demo_school.h"
#include "engine/scheduling_run.h"
#include "store/datafile.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace qv::bench {

class ScheduledSample {
public:
    explicit ScheduledSample(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "school.dat").string();
        summary = engine::createDemoFile(path, engine::DemoSize::Large, 1);
        ok = file.open(path).ok();
        if (ok)
            engine::scheduleWithStoredOptions(file.db(), 1);
    }
    ~ScheduledSample()
    {
        file.close();
        std::filesystem::remove_all(dir);
    }
    ScheduledSample(const ScheduledSample&) = delete;
    ScheduledSample& operator=(const ScheduledSample&) = delete;

    const std::filesystem::path dir;
    engine::DemoSummary summary;
    store::DataFile file;
    bool ok = false;
};

}  // namespace qv::bench
