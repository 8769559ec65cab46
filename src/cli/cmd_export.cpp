// export: a workbook written from the data file, by the same code as the windows' exports.

#include "cli/command.h"
#include "cli/open_file.h"
#include "engine/inputs.h"
#include "export/basedata_export.h"
#include "export/timetable_export.h"
#include "sheets/sheet_error.h"
#include "sheets/launcher.h"
#include "sheets/xlsx_writer.h"
#include "store/datafile.h"
#include "text/dates.h"

#ifdef QUORVEX_HAS_PRINT
#include "print/print_workbook.h"
#endif

#include <algorithm>
#include <sstream>
#include <iostream>

namespace qv::cli {

namespace {

// "--ids 3,5,9": ids in the order given; an empty value means every one.
std::vector<int> parseIds(const std::string& text)
{
    // Empty parts are skipped, so "3,,5" and a trailing comma are accepted. An empty or absent
    // --ids gives an empty list, which callers read as every target. Repeated ids are kept in the
    // order given. Each id must be 1..1000000.
    std::vector<int> ids;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        long long id = 0;
        if (part.empty())
            continue;
        if (!parseNumber(part, id) || id < 1 || id > 1'000'000)
            usageError("--ids is a list of numbers from 1, joined by commas");
        ids.push_back(static_cast<int>(id));
    }
    return ids;
}

// The timetable kinds read the stored timetable and the stored print settings, as the windows do.
sheets::Workbook timetableExport(store::DataFile& file, const std::string& kind, const Args& args)
{
    // Loads base data and stored lessons into the model. It then loads the public times, sized by
    // the model's periods per day, and the stored print settings that fill the option defaults.
    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    engine::LoadKechenMin(file.db(), m);
    const auto pt = exporting::loadPublicTimes(file.db(), m.periodsPerDay());
    const auto settings = exporting::loadPrintSettings(file.db());
    const engine::LessonGrids& g = m.grids();
    const std::vector<int> ids = parseIds(args.value("--ids"));
    const std::string paper = args.value("--paper");

    // whole and template share WholeOptions. template is the whole-school layout forced into class
    // mode and template mode.
    if (kind == "whole" || kind == "template") {
        exporting::WholeOptions o = exporting::wholeOptions(settings, {}, dates::today());
        // --mode defaults to class. Only the word "teacher" turns on teacher mode, and any value
        // other than class or teacher is then a usage error.
        o.teachers = args.value("--mode", "class") == "teacher";
        if (args.has("--mode") && args.value("--mode") != "class" && args.value("--mode") != "teacher")
            usageError("--mode is class or teacher");
        if (!paper.empty()) {
            if (paper != "A3" && paper != "A4")
                usageError("--paper for the whole school is A3 or A4");
            o.paper = paper;
        }
        const std::string shape = args.value("--shape", "1");
        if (shape != "1" && shape != "2" && shape != "3")
            usageError("--shape is 1, 2 or 3");
        // The checked digit becomes the WholeShape value: "2" minus '0' gives 2.
        o.shape = static_cast<exporting::WholeShape>(shape[0] - '0');
        o.templateMode = kind == "template";
        o.withLessons = !args.has("--empty");
        // A template is always per class, even with --mode teacher.
        if (o.templateMode)
            o.teachers = false;
        const auto kindOf = o.teachers ? views::TimetableKind::Teacher : views::TimetableKind::Class;
        // With no --ids, every class or teacher target is listed. Given ids are checked one by
        // one, and the first unknown id stops the export with a usage exit.
        if (ids.empty())
            for (auto t : exporting::allTargets(m, kindOf))
                o.objects.push_back(t.id);
        for (int id : ids) {
            if (o.teachers ? !m.validTeacher(id) : !m.validClass(id))
                throw CliError{(o.teachers ? "没有这个教师：" : "没有这个班级：") + std::to_string(id), kExitUsage};
            o.objects.push_back(id);
        }
        return exporting::wholeSchoolBook(m, g, pt, o);
    }

    // Only classes, teachers and rooms reach this point, so any kind that is not classes or
    // teachers is rooms.
    const auto tkind = kind == "classes"    ? views::TimetableKind::Class
                       : kind == "teachers" ? views::TimetableKind::Teacher
                                            : views::TimetableKind::Room;
    exporting::TableOptions o = exporting::tableOptions(settings, m, pt, {}, dates::today());
    if (!paper.empty()) {
        const auto& list = exporting::papers();
        // The paper must match a code in exporting::papers(). The message lists codes, but the
        // check goes by that list.
        if (std::none_of(list.begin(), list.end(), [&](const exporting::Paper& p) { return paper == p.code; }))
            usageError("--paper is A4, A4L, A5, A42, A4L2 or A52");
        o.paper = paper;
    }
    const std::string shape = args.value("--shape");
    // --shape here is day or period. When absent, the shape stays as tableOptions set it from the
    // stored settings.
    if (!shape.empty() && shape != "day" && shape != "period")
        usageError("--shape for timetables is day (每日一行) or period (每节一行)");
    if (!shape.empty())
        o.shape = shape == "day" ? exporting::GridShape::DayRows : exporting::GridShape::PeriodRows;
    o.teacherCounts = args.has("--counts");
    std::vector<exporting::TableTarget> targets;
    if (ids.empty())
        targets = exporting::allTargets(m, tkind);
    for (int id : ids) {
        const bool known = tkind == views::TimetableKind::Class     ? m.validClass(id)
                           : tkind == views::TimetableKind::Teacher ? m.validTeacher(id)
                                                                    : static_cast<size_t>(id) < m.Rooms.size();
        if (!known)
            throw CliError{"没有这个编号：" + std::to_string(id), kExitUsage};
        targets.push_back({tkind, id});
    }
    // Refused when nothing is selected, for example a rooms export from a file with no rooms and
    // no --ids.
    if (targets.empty())
        throw CliError{exporting::kSelectOne, kExitUsage};
    return *exporting::timetableWorkbook(m, g, pt, o, targets);
}

#ifdef QUORVEX_HAS_PRINT
// Holds a GUI session while the PDF is written, to the out path with the PDF suffix, and returns
// the path actually written.
std::string writePdf(const sheets::Workbook& book, const std::string& out)
{
    const print::GuiSession gui;
    const std::string path = print::withPdfSuffix(out);
    print::writePdf(book, path);
    return path;
}
#else
// Build without print support: returns an empty path. runExport refuses --format pdf before this
// could be reached.
std::string writePdf(const sheets::Workbook&, const std::string&) { return {}; }
#endif

int runExport(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--kind", "--out", "--ids", "--paper", "--mode", "--shape", "--counts", "--empty", "--format"});
    if (args.positional().size() != 1)
        usageError("export takes one data file");
    const std::string kind = args.value("--kind");
    const std::string out = args.value("--out");
    // --out is required for every kind. The suffix is added later, so "book" becomes the writer's
    // suffixed name.
    if (out.empty())
        usageError("export needs --out BOOK.xlsx");
    const std::string format = args.value("--format", "xlsx");
    if (format != "xlsx" && format != "pdf")
        usageError("--format is xlsx or pdf");
#ifndef QUORVEX_HAS_PRINT
    // In a build without print support, pdf is refused before the data file is opened.
    if (format == "pdf")
        throw CliError{"此版本不能导出PDF：它在编译时没有图形库（Qt）。请导出为xlsx，或使用带窗口的版本。", kExitUsage};
#endif
    const std::vector<std::string> kinds{"counts",  "assignments", "teacher-groups", "subject-groups",
                                         "classes", "teachers",    "rooms",          "whole", "template"};
    // The kind is checked against the list before the file is opened, so a bad --kind never
    // touches the data file.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        usageError("--kind is classes, teachers, rooms, whole, template, counts, assignments, teacher-groups or "
                   "subject-groups");
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    sheets::Workbook book;
    // The four base-data kinds are built straight from the database. The timetable kinds go
    // through timetableExport.
    if (kind == "counts")
        book = exporting::lessonCountsBook(basedata::loadSubjectPage(file.db()));
    else if (kind == "assignments")
        book = exporting::assignmentBook(exporting::loadAssignmentData(file.db()));
    else if (kind == "teacher-groups")
        book = exporting::groupsBook(file.db(), basedata::GroupKind::Teacher);
    else if (kind == "subject-groups")
        book = exporting::groupsBook(file.db(), basedata::GroupKind::Subject);
    else
        book = timetableExport(file, kind, args);
    std::string path;
    try {
        if (format == "pdf")
            path = writePdf(book, out);
        else
            sheets::writeXlsx(book, path = sheets::withXlsxSuffix(out));
    } catch (const sheets::SheetError& e) {
        // A sheet writing error becomes exit code 3. Its detail is added on a new line only when
        // it is not empty.
        throw CliError{std::string(e.what()) + (e.detail().empty() ? "" : "\n" + e.detail()), 3};
    }
    file.close();
    std::cout << path << "\n";
    return 0;
}

const RegisterCommand reg{
    {"export",
     "FILE --kind classes|teachers|rooms|whole|template|counts|assignments|teacher-groups|subject-groups "
     "[--ids 1,2,...] [--paper A4|A4L|A5|A42|A4L2|A52 (whole: A3|A4)] [--shape day|period (whole: 1|2|3)] "
     "[--mode class|teacher] [--counts] [--empty] [--format xlsx|pdf] --out BOOK.xlsx",
     "writes timetables or base data as a workbook (or its printed pages as a PDF), with the windows' own layouts "
     "and stored print settings",
     runExport, Access::ReadsOnly}};

}  // namespace

}  // namespace qv::cli
