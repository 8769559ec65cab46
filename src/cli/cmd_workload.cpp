// workload: the teachers' due and actual lessons over a date range, as the workload window
// lists them, and optionally its "实际统计工作量" workbook.

#include "cli/command.h"
#include "cli/open_file.h"
#include "engine/inputs.h"
#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "sheets/xlsx_writer.h"
#include "stats/workload.h"
#include "stats/workload_report.h"
#include "store/datafile.h"

#include <iostream>

namespace qv::cli {

namespace {

// Lists each teacher's due and actual lessons between two dates. Both dates are required and
// checked before the file is opened. The command loads the base and minimal course data into the
// model and computes the workload with the subject weights and the substitutions dated in the
// range. It prints a tab-separated header, one row per teacher and a status line. With --out the
// same rows are also written as a workbook, whose path is printed.
stats::Date dateArg(const Args& args, const std::string& option)
{
    if (!args.has(option))
        usageError("workload needs " + option + " YYYY-MM-DD");
    const auto d = stats::parseDate(args.value(option));
    if (!d)
        usageError(option + " is a date written YYYY-MM-DD");
    return *d;
}

int runWorkload(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--from", "--to", "--out"});
    if (args.positional().size() != 1)
        usageError("workload takes one data file");
    const stats::Date from = dateArg(args, "--from"), to = dateArg(args, "--to");
    // Equal dates pass, so a single day is a valid range.
    if (to < from)
        usageError("--to is before --from");
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    // Refused with exit 2 when the file's flags show no timetable; nothing is loaded then.
    if (!file.flags().HasTimetable)
        throw CliError{"课程表未排，不能计算工作量。", kExitUsage};

    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    engine::LoadKechenMin(file.db(), m);
    const stats::Workload w = stats::computeWorkload(m, stats::loadSubjectWeights(file.db()), from, to,
                                                     stats::substitutionRows(file.db(), from, to));
    // One set of rows feeds both the printout and the workbook, so the two always agree.
    const auto rows = stats::workloadRows(m, w);
    for (size_t c = 0; c < stats::kWorkloadColumns.size(); ++c)
        std::cout << (c ? "\t" : "") << stats::kWorkloadColumns[c];
    std::cout << "\n";
    for (const stats::WorkloadRow& r : rows) {
        for (size_t c = 0; c < r.size(); ++c)
            std::cout << (c ? "\t" : "") << r[c];
        std::cout << "\n";
    }
    std::cout << stats::workloadStatus(w) << "\n";

    if (args.has("--out")) {
        // withXlsxSuffix gives the path actually written, which is also the one printed.
        const std::string path = sheets::withXlsxSuffix(args.value("--out"));
        try {
            sheets::writeXlsx(stats::actualWorkloadBook(rows, from, to), path);
        } catch (const sheets::SheetError& e) {
            // The error's detail, when there is one, follows its message on a new line; the
            // command exits 3.
            throw CliError{std::string(e.what()) + (e.detail().empty() ? "" : "\n" + e.detail()), kExitFile};
        }
        std::cout << path << "\n";
    }
    file.close();
    return kExitOk;
}

const RegisterCommand reg{{"workload", "FILE --from YYYY-MM-DD --to YYYY-MM-DD [--out BOOK.xlsx]",
                           "lists each teacher's due and actual lessons over the dates, with dated substitutions, "
                           "and writes the list as a workbook",
                           runWorkload, Access::ReadsOnly}};

}  // namespace

}  // namespace qv::cli
