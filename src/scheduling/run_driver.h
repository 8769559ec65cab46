#pragma once
// The page's side of an automatic run: which classes are chosen, which seed is used, and the one
// call into the scheduler. The run gets a model of its own, so nothing else can touch it while it
// runs; the driver may be called on a worker thread as long as nobody else uses the database.

#include "engine/scheduling_run.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::scheduling {

// The check boxes of the class list: item 0 is "全校", items 1.. the classes in list order.
class ClassChecks {
public:
    explicit ClassChecks(size_t classCount = 0) : checked_(classCount + 1, true) {}
    size_t size() const { return checked_.size(); }
    bool checked(size_t item) const { return checked_.at(item); }
    // A class item follows the user; "全校" is checked exactly when every class is.
    void setClass(size_t item, bool on);
    // Every class item takes the state of "全校".
    void setAll(bool on);
    // Ids of the checked classes, in list order; `ids` gives the class id of each item 1...
    std::vector<int32_t> chosen(const std::vector<int32_t>& ids) const;

private:
    std::vector<bool> checked_;
};

struct RunSettings {
    engine::PaiOptions options;
    std::vector<int32_t> classes;  // none = every class
    std::optional<uint32_t> seed;  // none = from the clock
    bool complete = true;          // the completion stage; stored with the run's options
    // The quality stage after it; none = the level stored in the file (normal where none is).
    std::optional<engine::OptimiseLevel> optimise;
};

// The seed a test or a repeatable run fixes through the environment (QUORVEX_RUN_SEED); nothing
// when unset or not a whole number 0..4294967295.
std::optional<uint32_t> fixedSeed(const char* text);
inline constexpr const char* kSeedVariable = "QUORVEX_RUN_SEED";

// Loads the base data into a fresh model and runs. Progress is called on the calling thread with
// whole percents; `cancel` is polled by every placement.
engine::RunResult runOnce(store::Database& db, const RunSettings& settings, std::function<void(int)> progress,
                          const std::atomic<bool>* cancel);

// A digest of kechenbd's rows (day, period, class, teacher, subject, half, rank): two runs gave
// the same timetable exactly when their digests match.
std::string kechenbdDigest(store::Database& db);

}  // namespace qv::scheduling
