// export: a workbook written from the data file, by the same code as the windows' exports.

#include "cli/command.h"
#include "cli/open_file.h"
#include "export/basedata_export.h"
#include "sheets/sheet_error.h"
#include "sheets/launcher.h"
#include "sheets/xlsx_writer.h"
#include "store/datafile.h"

#include <algorithm>
#include <iostream>

namespace qv::cli {

namespace {

int runExport(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--kind", "--out"});
    if (args.positional().size() != 1)
        usageError("export takes one data file");
    const std::string kind = args.value("--kind");
    const std::string out = args.value("--out");
    if (out.empty())
        usageError("export needs --out BOOK.xlsx");
    const std::vector<std::string> kinds{"counts", "assignments", "teacher-groups", "subject-groups"};
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        usageError("--kind is counts, assignments, teacher-groups or subject-groups");
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    sheets::Workbook book;
    if (kind == "counts")
        book = exporting::lessonCountsBook(basedata::loadSubjectPage(file.db()));
    else if (kind == "assignments")
        book = exporting::assignmentBook(exporting::loadAssignmentData(file.db()));
    else if (kind == "teacher-groups")
        book = exporting::groupsBook(file.db(), basedata::GroupKind::Teacher);
    else
        book = exporting::groupsBook(file.db(), basedata::GroupKind::Subject);
    const std::string path = sheets::withXlsxSuffix(out);
    try {
        sheets::writeXlsx(book, path);
    } catch (const sheets::SheetError& e) {
        throw CliError{std::string(e.what()) + (e.detail().empty() ? "" : "\n" + e.detail()), 3};
    }
    file.close();
    std::cout << path << "\n";
    return 0;
}

const RegisterCommand reg{{"export", "FILE --kind counts|assignments|teacher-groups|subject-groups --out BOOK.xlsx",
                           "writes base data as a workbook that the list imports read back", runExport}};

}  // namespace

}  // namespace qv::cli
