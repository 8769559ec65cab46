#pragma once
// One automatic run: the grids rebuilt, the lessons of the classes not selected kept, the preset
// lessons placed first, every other lesson placed demand by demand (twice over), and the result
// written to kechenbd with the run's summary.

#include "engine/completion.h"
#include "engine/quality.h"
#include "engine/timetable_model.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::engine {

struct RunRequest {
    PaiOptions options;                    // the run options the run reads and stores
    std::vector<int32_t> classes;          // the classes selected; none selected = every class
    std::optional<uint32_t> seed;          // a fixed seed repeats a run exactly; else the clock
    std::function<void(int)> progress;     // whole percent, called when it changes
    const std::atomic<bool>* cancel = nullptr;  // set from anywhere to stop the run
    bool complete = true;                  // the completion stage after the placement passes
    int tries = 1;                         // seeds seed, seed + 1, ... side by side; the best is kept
    CompletionLimits completion;
    // The quality stage after the completion; unset: not run, and the stored option untouched.
    std::optional<OptimiseLevel> optimise;
    QualityLimits quality;  // its budget and safety stop; the weights are read from the file
};

struct RunResult {
    bool cancelled = false;
    uint32_t seed = 0;
    int32_t totalUnits = 0;   // units to place in the selected classes
    int32_t placedUnits = 0;  // units placed in them
    std::vector<std::string> lines;  // the summary shown to the user
    bool completionTimedOut = false;  // the completion stage's safety stop fired
    std::vector<std::string> explanations;  // one line per assignment with lessons unplaced
    std::optional<QualityResult> quality;   // the quality stage's figures, where it ran
};

inline constexpr const char* kRunCancelledText = "中途取消排课";

// The base data must be loaded into m (loadBaseData). A cancelled run changes nothing in the
// file; a finished one stores the options, the timetable and clears every lock in one
// transaction. The run arrays are released when it returns.
RunResult runScheduling(store::Database& db, TimetableModel& m, const RunRequest& request);

// A whole run in one call, as the sample schools of tests and benchmarks are scheduled: the base
// data loaded into a model of its own, the stored options, the given seed.
RunResult scheduleWithStoredOptions(store::Database& db, uint32_t seed);

// Writes the run's timetable from the class grids into kechenbd and clears every lock, in one
// transaction; returns the summary lines.
std::vector<std::string> SavePai(store::Database& db, const TimetableModel& m);

// The timetable rows alone, locks as they are, in one transaction (the quality stage on a stored
// timetable).
void saveTimetableKeepingLocks(store::Database& db, const TimetableModel& m);

// The completion option, a row of its own in `setting` (older files have none: on).
bool loadCompleteOption(store::Database& db);
void writeCompleteOption(store::Database& db, bool on);
inline constexpr const char* kCompleteSetting = "排课补全";

// A seed from the clock, for runs that are not asked to repeat.
uint32_t clockSeed();

}  // namespace qv::engine
