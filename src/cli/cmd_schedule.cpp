// schedule and verify: an automatic run from the command line, and an independent check of the
// stored timetable.

#include "cli/command.h"
#include "cli/open_file.h"
#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/quality.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_model.h"
#include "engine/timetable_verify.h"
#include "store/datafile.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>

namespace qv::cli {

namespace {

// Carries out three commands on a data file: schedule builds a timetable through runScheduling,
// optimise improves the stored one through optimiseStored, and verify checks it and can add
// quality figures. Each command checks all its options before opening the file, so a usage error
// leaves the file unopened. The two running commands share gCancel. It is cleared, then an
// InterruptCancels object points SIGINT at a handler that only sets it, and the engine gets its
// address. Ctrl-C therefore ends the run, the file is closed and the exit code is 130.
std::atomic<bool> gCancel{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler sets the flag");

// The handler only stores into a lock-free atomic, which a signal handler may do; the engine polls
// the flag.
extern "C" void onInterrupt(int) { gCancel.store(true); }

// Restores the previous SIGINT handler when the run is over.
class InterruptCancels {
public:
    // std::signal returns the handler that was in place, and the destructor puts it back, even
    // when the scope ends by an exception.
    InterruptCancels() { previous_ = std::signal(SIGINT, onInterrupt); }
    ~InterruptCancels() { std::signal(SIGINT, previous_); }
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

// Accepts the whole text as an unsigned 32-bit number. Anything stoull throws on, any trailing
// characters and any value above 4294967295 fall through to the usage error.
uint32_t parseSeed(const std::string& text)
{
    try {
        size_t used = 0;
        const unsigned long long v = std::stoull(text, &used);
        // stoull negates a leading minus instead of failing, so text such as "-0" would otherwise
        // pass as 0.
        if (used == text.size() && v <= 0xFFFFFFFFull && !text.starts_with("-"))
            return static_cast<uint32_t>(v);
    } catch (const std::exception&) {
    }
    usageError("--seed takes a whole number 0..4294967295");
}

// Keeps each id only if it parses whole, is at least 1, is valid in the model and has a row in
// banbd. Ids stay in the given order, and repeats are kept.
std::vector<int32_t> parseClasses(const std::string& text, const engine::TimetableModel& m, store::Database& db)
{
    std::vector<int32_t> ids;
    std::stringstream in(text);
    std::string part;
    // An empty part, as in "3,,5", makes stol throw, so it becomes id 0 and fails the check. An
    // empty --classes yields no part at all and ends at the empty check.
    while (std::getline(in, part, ',')) {
        int32_t id = 0;
        try {
            size_t used = 0;
            id = static_cast<int32_t>(std::stol(part, &used));
            if (used != part.size())
                id = 0;
        } catch (const std::exception&) {
            id = 0;
        }
        if (id < 1 || !m.validClass(id) || !db.hasRow("select 1 from banbd where banid=?", id))
            usageError("--classes: no class with id " + part);
        ids.push_back(id);
    }
    if (ids.empty())
        usageError("--classes takes class ids separated by commas");
    return ids;
}

engine::OptimiseLevel parseOptimise(const std::string& v)
{
    if (v == "off")
        return engine::OptimiseLevel::Off;
    if (v == "normal")
        return engine::OptimiseLevel::Normal;
    if (v == "thorough")
        return engine::OptimiseLevel::Thorough;
    usageError("--optimise takes off, normal or thorough");
}

// Fills a RunRequest in which each option given replaces the stored one, runs it, then prints the
// result lines and, with --explain, the explanations.
int runSchedule(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--effort", "--seed", "--classes", "--complete", "--explain", "--tries", "--optimise"});
    // --explain takes no value: a word after it is the file.
    std::vector<std::string> files = args.positional();
    if (args.has("--explain") && !args.value("--explain").empty())
        files.push_back(args.value("--explain"));
    if (files.size() != 1)
        usageError("schedule takes one file");
    int effortButton = 0;
    if (args.has("--effort")) {
        const std::string e = args.value("--effort");
        // Maps the effort to a button number: 1 gives 1, 5 gives 2 and 10 gives 3. Zero means
        // --effort was not given, so ItmVar[1] below keeps its stored value.
        effortButton = e == "1" ? 1 : e == "5" ? 2 : e == "10" ? 3 : 0;
        if (effortButton == 0)
            usageError("--effort takes 1, 5 or 10");
    }
    std::optional<uint32_t> seed;
    if (args.has("--seed"))
        seed = parseSeed(args.value("--seed"));
    int tries = 1;
    if (args.has("--tries")) {
        const std::string t = args.value("--tries");
        // At most two digits, so stoi cannot overflow. "0" and "65" pass this test and are then
        // refused by the range check.
        const bool digits = !t.empty() && t.size() <= 2 && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        tries = digits ? std::stoi(t) : 0;
        if (tries < 1 || tries > 64)
            usageError("--tries takes a number 1..64");
    }
    std::optional<bool> complete;
    if (args.has("--complete")) {
        const std::string c = args.value("--complete");
        if (c != "on" && c != "off")
            usageError("--complete takes on or off");
        complete = c == "on";
    }

    std::optional<engine::OptimiseLevel> optimise;
    if (args.has("--optimise"))
        optimise = parseOptimise(args.value("--optimise"));

    // From here on Ctrl-C only asks the run to stop, so the file is always closed properly.
    gCancel.store(false);
    // Installed only once every option is valid, so a usage error above leaves SIGINT as it was.
    InterruptCancels interrupts;
    store::DataFile file;
    openDataFileOrThrow(file, files[0]);
    auto& db = file.db();
    engine::TimetableModel m;
    engine::loadBaseData(db, m);

    engine::RunRequest request;
    request.optimise = optimise ? *optimise : engine::loadOptimiseLevel(db);
    request.options = engine::loadPaiOpt(db);
    if (effortButton != 0)
        request.options.ItmVar[1] = effortButton;
    // Parsed only after the model is loaded, because each id is checked against the model and the
    // file.
    if (args.has("--classes"))
        request.classes = parseClasses(args.value("--classes"), m, db);
    request.seed = seed;
    request.complete = complete ? *complete : engine::loadCompleteOption(db);
    request.tries = tries;
    request.cancel = &gCancel;
    request.progress = [](int percent) { std::fprintf(stderr, "\r%3d%%", percent); };

    const engine::RunResult result = engine::runScheduling(db, m, request);
    // Printed even after a cancel; the leading carriage return overwrites the last percentage.
    std::fprintf(stderr, "\rseed %u\n", result.seed);
    for (const auto& line : result.lines)
        std::cout << line << "\n";
    if (args.has("--explain"))
        for (const auto& line : result.explanations)
            std::cout << line << "\n";
    file.close();
    // A cancelled run still prints its lines and closes the file before exiting with 130.
    return result.cancelled ? kExitCancelled : kExitOk;
}

// Same sequence as runSchedule for the quality stage alone. --level off is refused, and without
// --level the request keeps its own level.
int runOptimise(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--seed", "--level"});
    const std::vector<std::string>& files = args.positional();
    if (files.size() != 1)
        usageError("optimise takes one file");
    engine::OptimiseRequest request;
    if (args.has("--seed"))
        request.seed = parseSeed(args.value("--seed"));
    if (args.has("--level")) {
        request.level = parseOptimise(args.value("--level"));
        if (request.level == engine::OptimiseLevel::Off)
            usageError("--level takes normal or thorough");
    }
    gCancel.store(false);
    InterruptCancels interrupts;
    store::DataFile file;
    openDataFileOrThrow(file, files[0]);
    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    request.cancel = &gCancel;
    request.progress = [](int percent) { std::fprintf(stderr, "\r%3d%%", percent); };
    const engine::OptimiseResult result = engine::optimiseStored(file.db(), m, request);
    std::fprintf(stderr, "\rseed %u\n", result.seed);
    for (const auto& line : result.lines)
        std::cout << line << "\n";
    file.close();
    return result.cancelled ? kExitCancelled : kExitOk;
}

// Reads everything (the verify report, and with --quality the quality figures plus the stored
// scorer total) and closes the file before printing. Output order is findings, quality lines or
// JSON, unplaced units, then counts.
int runVerify(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--quality", "--json"});
    // The two options take no value: a word after one of them is the file.
    std::vector<std::string> files = args.positional();
    for (const char* flag : {"--quality", "--json"})
        if (args.has(flag) && !args.value(flag).empty())
            files.push_back(args.value(flag));
    if (files.size() != 1)
        usageError("verify takes one file");
    // --json alone is refused because it only changes how the quality figures print.
    if (args.has("--json") && !args.has("--quality"))
        usageError("--json goes with --quality");
    store::DataFile file;
    openDataFileOrThrow(file, files[0]);
    const engine::VerifyReport report = engine::verifyTimetable(file.db());
    std::optional<engine::QualityReport> quality;
    if (args.has("--quality")) {
        quality = engine::timetableQuality(file.db());
        quality->scorerTotal = engine::storedScorerTotal(file.db());
    }
    file.close();
    for (const auto& f : report.findings)
        std::cout << f.text << "\n";
    if (quality) {
        if (args.has("--json"))
            std::cout << quality->json() << "\n";
        else
            for (const auto& line : quality->lines())
                std::cout << line << "\n";
    }
    if (report.unplaced > 0)
        std::cout << "unplaced: " << engine::unitsText(report.unplaced) << "\n";
    std::cout << "lessons: " << report.lessons << ", violations: " << report.violations
              << ", warnings: " << report.warnings << "\n";
    // Only violations give exit 1; warnings alone still exit 0.
    return report.violations > 0 ? kExitFinding : kExitOk;
}

// Without an Access argument a command counts as writing, so on a file with users, schedule and
// optimise need the right to write.
const RegisterCommand scheduleCommand(
    {"schedule", "FILE [--effort 1|5|10] [--seed N] [--classes ID,...] [--complete on|off] [--optimise off|normal|thorough] [--tries N] [--explain]",
     "automatic run with the stored options (the effort, completion and optimising given replace the stored ones; optimising is normal where none is stored); the "
     "classes not listed keep their timetable; --tries runs seeds N.. side by side and keeps the best (the seed shown repeats it alone); --explain adds why each unplaced lesson found no slot; Ctrl-C cancels and leaves the file as it was (exit 130)",
     runSchedule});
const RegisterCommand optimiseCommand(
    {"optimise", "FILE [--seed N] [--level normal|thorough]",
     "the quality stage alone on the stored timetable: closes class holes and evens the days without breaking a rule, "
     "moving no locked, must or merged lesson; prints the figures before and after; Ctrl-C leaves the file as it was (exit 130)",
     runOptimise});
const RegisterCommand verifyCommand(
    {"verify", "FILE [--quality [--json]]",
     "checks the stored timetable against the hard rules: one line per violation or warning, then the counts; "
     "--quality adds lessons and doubles placed, subjects twice a day, teachers' idle periods and days, class days "
     "starting late, class holes, subject splits and the scorer's total (--json: as one JSON object); exit 1 on any violation",
     runVerify, Access::ReadsOnly});

}  // namespace

}  // namespace qv::cli
