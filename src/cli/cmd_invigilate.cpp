// invigilate: the automatic invigilator assignment of one stored exam plan, saved back.

#include "cli/command.h"
#include "cli/open_file.h"
#include "invigilation/jiankao_plan.h"
#include "invigilation/jiankao_run.h"
#include "store/database.h"
#include "store/datafile.h"

#include <chrono>
#include <iostream>
#include <stdexcept>

namespace qv::cli {

namespace {

int parseNumber(const std::string& text, const char* what)
{
    try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used == text.size() && v >= 0 && v <= 0xffffffffLL)
            return static_cast<int>(static_cast<uint32_t>(v));
    } catch (const std::exception&) {
    }
    usageError(std::string(what) + " takes a whole number");
}

int runInvigilate(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--plan", "--seed"});
    if (args.positional().size() != 1)
        usageError("invigilate takes one data file");
    if (!args.has("--plan"))
        usageError("invigilate needs --plan ID");
    const int id = parseNumber(args.value("--plan"), "--plan");
    const auto seed = args.has("--seed")
                          ? static_cast<uint32_t>(parseNumber(args.value("--seed"), "--seed"))
                          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    if (!file.db().hasRow("select 1 from JianKao_List where JianKaoID = ?", id))
        throw CliError{"no exam plan " + std::to_string(id), kExitUsage};
    const auto began = std::chrono::steady_clock::now();
    invigilation::RunSummary sum;
    try {
        const invigilation::School school = invigilation::loadSchool(file.db());
        invigilation::Plan plan = invigilation::loadPlan(file.db(), id, school.teacherCount());
        invigilation::runAssignment(plan, school, seed);
        invigilation::savePlan(file.db(), plan);
        sum = invigilation::summarise(plan, school.teacherCount());
        const std::string check = invigilation::roomCheck(plan, school);
        if (!check.empty())
            std::cout << check;
    } catch (const store::DbError& e) {
        throw CliError{std::string("the plan could not be saved: ") + e.what(), kExitFile};
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    file.close();
    std::cout << "places: " << sum.places << ", filled: " << sum.filled << ", time: " << ms.count() << " ms\n";
    std::cout << "rooms: " << sum.rooms << ", covered: " << sum.covered << ", clashes: " << sum.clashes << "\n";
    return kExitOk;
}

const RegisterCommand reg{{"invigilate", "FILE --plan ID [--seed N]",
                           "assigns invigilators to every exam room of a plan and saves it", runInvigilate}};

}  // namespace

}  // namespace qv::cli
