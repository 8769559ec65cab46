// invigilate: the automatic invigilator assignment of one stored exam plan, saved back.

#include "cli/command.h"
#include "cli/open_file.h"
#include "invigilation/jiankao_plan.h"
#include "invigilation/jiankao_run.h"
#include "invigilation/jiankao_sheets.h"
#include "sheets/sheet_error.h"
#include "sheets/xlsx_writer.h"
#include "store/database.h"
#include "store/datafile.h"

#include <chrono>
#include <iostream>
#include <stdexcept>

namespace qv::cli {

namespace {

// Accepts only text that stoll reads to its end, within 0..4294967295. Anything else, including
// text that makes stoll throw, falls through to the usage error.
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

// The two sheets, as the plan window exports them, into a folder.
void writeSheets(const std::string& folder, const invigilation::Plan& plan, const invigilation::School& school)
{
    // The master sheet may be absent when the plan is unfinished. A note then goes to stderr, and
    // the teacher sheet is still written into the same folder.
    try {
        if (const auto master = invigilation::masterSheet(plan, school))
            sheets::writeXlsx(*master, folder + "/监考总表.xlsx");
        else
            std::cerr << invigilation::kPlanUnfinished << "\n";
        sheets::writeXlsx(invigilation::teacherSheet(plan, school), folder + "/教师分配表.xlsx");
    } catch (const sheets::SheetError& e) {
        throw CliError{std::string(e.what()) + (e.detail().empty() ? "" : "\n" + e.detail()), kExitFile};
    }
}

int runInvigilate(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--plan", "--seed", "--sheets"});
    if (args.positional().size() != 1)
        usageError("invigilate takes one data file");
    if (!args.has("--plan"))
        usageError("invigilate needs --plan ID");
    const int id = parseNumber(args.value("--plan"), "--plan");
    // Without --seed, the steady clock count cut to 32 bits is used, so runs without a seed
    // usually differ.
    const auto seed = args.has("--seed")
                          ? static_cast<uint32_t>(parseNumber(args.value("--seed"), "--seed"))
                          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    if (!file.db().hasRow("select 1 from JianKao_List where JianKaoID = ?", id))
        throw CliError{"没有编号为" + std::to_string(id) + "的监考安排。", kExitUsage};
    // The time printed covers loading, assignment, saving, the room check and any sheets.
    const auto began = std::chrono::steady_clock::now();
    invigilation::RunSummary sum;
    try {
        const invigilation::School school = invigilation::loadSchool(file.db());
        invigilation::Plan plan = invigilation::loadPlan(file.db(), id, school.teacherCount());
        invigilation::runAssignment(plan, school, seed);
        // The plan is saved before the summary and sheets. A sheet writing error comes after the
        // save, so the new assignment stays stored.
        invigilation::savePlan(file.db(), plan);
        sum = invigilation::summarise(plan, school.teacherCount());
        // A non-empty room check text is printed as a note. It does not stop the run.
        const std::string check = invigilation::roomCheck(plan, school);
        if (!check.empty())
            std::cout << check;
        if (args.has("--sheets"))
            writeSheets(args.value("--sheets"), plan, school);
    } catch (const store::DbError& e) {
        // The save is one transaction: the stored plan is as it was.
        throw CliError{"监考安排没有保存，数据库文件中的安排保持原样。\n" + store::storeErrorMessage(e, file.path()),
                       kExitFile};
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    file.close();
    // The summary is printed only after the file closes and everything succeeded.
    std::cout << "places: " << sum.places << ", filled: " << sum.filled << ", time: " << ms.count() << " ms\n";
    std::cout << "rooms: " << sum.rooms << ", covered: " << sum.covered << ", clashes: " << sum.clashes << "\n";
    return kExitOk;
}

const RegisterCommand reg{{"invigilate", "FILE --plan ID [--seed N] [--sheets FOLDER]",
                           "assigns invigilators to every exam room of a plan, saves it, and writes its two sheets into FOLDER", runInvigilate}};

}  // namespace

}  // namespace qv::cli
