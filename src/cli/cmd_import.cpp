// import: a workbook read into the data file by the same code as the import windows, followed
// by the save of the page the import fills (the reverse import and the groups import write at
// once, as their windows do).

#include "basedata/class_page.h"
#include "basedata/heban_repair.h"
#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "cli/command.h"
#include "cli/open_file.h"
#include "import/import_changes.h"
#include "import/list_imports.h"
#include "import/teacher_imports.h"
#include "import/timetable_import.h"
#include "invigilation/jiankao_plan.h"
#include "invigilation/jiankao_run.h"
#include "sheets/sheet_error.h"
#include "sheets/workbook_reader.h"
#include "store/database.h"
#include "store/datafile.h"
#include "text/names.h"
#include "teachers/teacher_page.h"
#include "teachers/teacher_save.h"

#include <algorithm>
#include <iostream>

namespace qv::cli {

namespace {

// Reads the whole workbook. A sheet reading error becomes a CliError with the file exit code.
sheets::Workbook readBook(const std::string& path)
{
    try {
        return sheets::readWorkbook(path);
    } catch (const sheets::SheetError& e) {
        throw CliError{e.text(), kExitFile};
    }
}

// Prints the title and every name on one line, or nothing at all when the list is empty.
void listed(const char* title, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::cout << title << ":";
    for (const std::string& n : names)
        std::cout << " " << n;
    std::cout << "\n";
}

// Requires the option to be present with a value of 1..1000000. The message names examrooms
// because only that import uses these ids.
int idOption(const Args& args, const std::string& option)
{
    long long v = 0;
    if (!args.has(option) || !parseNumber(args.value(option), v) || v < 1 || v > 1'000'000)
        usageError("--kind examrooms needs " + option + " ID");
    return static_cast<int>(v);
}

// What the import will change, printed; refused unless forced where it would wipe a table.
// Then the backup the user can go back to, named.
void summarise(store::DataFile& file, const importing::ImportChanges& changes, bool force)
{
    // The changes are printed first, so the user sees them even when the import is refused.
    std::cout << importing::changesText(changes);
    // forceNeeded gives a reason when the import needs --force. Without --force it throws before
    // any backup or save, leaving the file untouched.
    if (const auto why = importing::forceNeeded(changes); why && !force)
        throw CliError{*why + "\n没有导入，数据未作修改。(--force imports all the same)", kExitFinding};
    // No backup is made when the import changes nothing.
    if (changes.none())
        return;
    try {
        // The backup is made before the caller saves, and its name is printed. A runtime_error
        // while backing up becomes a file error, so nothing is saved.
        std::cout << importing::kBackupMadeLead << importing::backupBeforeImport(file) << "\n";
    } catch (const std::runtime_error& e) {
        throw CliError{e.what(), kExitFile};
    }
}

// Order: repeated teacher names are refused unless --force is given; the sheet is checked against
// the school; unmatched classes and new subjects and teachers are listed; summarise backs the file
// up; then the timetable is imported.
void importWhole(store::DataFile& file, const sheets::Sheet& sheet, bool force)
{
    store::Database& db = file.db();
    const importing::ImportSchool school = importing::loadImportSchool(db);
    if (importing::hasRepeatedTeacherNames(school) && !force)
        throw CliError{std::string(importing::kRepeatedTeachersNote) + "\n(--force imports all the same)", kExitUsage};
    const importing::TimetableSheetCheck check = importing::checkTimetableSheet(sheet, school);
    if (!check.ok()) {
        std::string text;
        // Each check error goes on its own line with its indent removed. The first error starts
        // the text with no leading newline.
        for (const std::string& e : check.errors)
            text += (text.empty() ? "" : "\n") + importing::withoutIndent(e);
        throw CliError{text, kExitFinding};
    }
    listed("未能对应导入的班级", check.unmatchedClasses);
    listed("导入后将会新增的科目", check.newSubjects);
    listed("导入后将会新增的教师", check.newTeachers);
    summarise(file, importing::timetableChanges(db, school, check), force);
    // Each stage name is printed as the import reaches it.
    importing::importTimetable(db, school, check, [](const std::string& stage) { std::cout << stage << "\n"; });
    std::cout << "classes: " << check.lessons.size() << "\n";
}

void saveTeachers(store::Database& db, const teachers::TeacherPage& page)
{
    // A true result from the save means the stored merged-class data no longer fits, and the
    // matching message is printed.
    if (teachers::saveTeacherPage(db, page))
        std::cout << basedata::kHebanBrokenMessage << "\n";
}

// Adds rooms from the sheet to one grade of a stored exam plan, checks all rooms, backs up and
// saves.
void importExamRooms(store::DataFile& file, const sheets::Sheet& sheet, const Args& args)
{
    store::Database& db = file.db();
    const int id = idOption(args, "--plan"), grade = idOption(args, "--grade");
    if (!db.hasRow("select 1 from JianKao_List where JianKaoID = ?", id))
        throw CliError{"no exam plan " + std::to_string(id), kExitUsage};
    const invigilation::School school = invigilation::loadSchool(db);
    // The grade is an index into gradeNames and must name a grade with a non-empty name.
    if (static_cast<size_t>(grade) >= school.gradeNames.size() || school.gradeNames[static_cast<size_t>(grade)].empty())
        throw CliError{"no grade " + std::to_string(grade), kExitUsage};
    invigilation::Plan plan = invigilation::loadPlan(db, id, school.teacherCount());
    const int added = invigilation::importExamRooms(sheet, plan, grade);
    if (const auto problem = invigilation::checkRooms(plan))
        throw CliError{problem->message, kExitFinding};
    importing::ImportChanges changes;
    changes.what = "试室";
    // New rooms are appended after the stored ones. Example: 10 rooms after adding 3 gives stored
    // 7, and the names of rooms 7, 8 and 9 are listed as added.
    changes.stored = plan.roomCount() - added;
    for (int r = changes.stored; r < plan.roomCount(); ++r)
        changes.added.push_back(plan.rooms[static_cast<size_t>(r)].name);
    // summarise runs only after checkRooms passes, so a refused room set leaves no backup and no
    // save.
    summarise(file, changes, args.has("--force"));
    invigilation::savePlan(db, plan);
    std::cout << invigilation::kExamRoomsImported << ": " << added << "\n";
}

// Each page kind follows the same order: load the page, fill it from the sheet, validate,
// summarise (which may refuse and also backs up), then save.
void importKind(store::DataFile& file, const std::string& kind, const sheets::Sheet& sheet, const Args& args)
{
    store::Database& db = file.db();
    const bool force = args.has("--force");
    if (kind == "whole") {
        importWhole(file, sheet, force);
    } else if (kind == "classes") {
        auto r = importing::readSheet(sheet, basedata::loadClassPage(db), "年级和班级", importing::importGradesAndClasses,
                                      importing::classRows);
        if (const auto problem = basedata::validateClassPage(r.work))
            throw CliError{problem->message, kExitFinding};
        summarise(file, r.changes, force);
        std::cout << "grades: " << r.count.added << "\n";
        if (basedata::saveClassPage(db, r.work))
            std::cout << basedata::kHebanBrokenMessage << "\n";
    } else if (kind == "counts") {
        auto r = importing::readSheet(sheet, basedata::loadSubjectPage(db), "科目节数", importing::importLessonCounts,
                                      importing::lessonCountRows);
        if (const auto problem = basedata::validateSubjectPage(r.work))
            throw CliError{problem->message, kExitFinding};
        // A subject page over capacity needs --force. Without it the import is refused before the
        // backup.
        if (r.work.overCapacity() && !force)
            throw CliError{std::string(basedata::kOverCapacityQuestion) + "\n(--force saves all the same)", kExitFinding};
        summarise(file, r.changes, force);
        std::cout << "new subjects: " << r.count.added << "\n";
        if (basedata::saveSubjectPage(db, r.work))
            std::cout << basedata::kHebanBrokenMessage << "\n";
    } else if (kind == "assignments" || kind == "teachers") {
        const bool assignments = kind == "assignments";
        // Both kinds fill the teacher page and differ only in the sheet title and the import and
        // row functions.
        auto r = assignments ? importing::readSheet(sheet, teachers::loadTeacherPage(db), "任课",
                                                    importing::importAssignments, importing::assignmentRows)
                             : importing::readSheet(sheet, teachers::loadTeacherPage(db), "教师",
                                                    importing::importTeacherNames, importing::teacherRows);
        summarise(file, r.changes, force);
        std::cout << (assignments ? "demands: " : "teachers: ") << r.count.added << "\n";
        saveTeachers(db, r.work);
    } else if (kind == "rooms") {
        auto r = importing::readSheet(sheet, basedata::loadRooms(db), "公共场室", importing::importRooms,
                                      importing::roomRows);
        if (const auto problem = basedata::validateRooms(r.work))
            throw CliError{problem->message, kExitFinding};
        summarise(file, r.changes, force);
        std::cout << "rooms: " << r.count.added << "\n";
        basedata::saveRooms(db, r.work);
    } else if (kind == "groups") {
        // Any --group value other than teacher means subject groups. runImport has already refused
        // other words.
        const auto groupKind =
            args.value("--group", "teacher") == "teacher" ? basedata::GroupKind::Teacher : basedata::GroupKind::Subject;
        const importing::GroupsPlan plan = importing::readGroups(db, sheet, groupKind);
        summarise(file, importing::groupChanges(db, plan), force);
        // writeGroups saves at once and returns the text that is printed.
        std::cout << importing::writeGroups(db, plan) << "\n";
    } else {
        // runImport passes only listed kinds, so this remaining branch is examrooms.
        importExamRooms(file, sheet, args);
    }
}

int runImport(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--kind", "--group", "--plan", "--grade", "--force"});
    if (args.positional().size() != 2)
        usageError("import takes a data file and a workbook");
    const std::string kind = args.value("--kind");
    const std::vector<std::string> kinds{"whole", "classes", "counts", "assignments", "teachers", "rooms", "groups", "examrooms"};
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        usageError("--kind is whole, classes, counts, assignments, teachers, rooms, groups or examrooms");
    // --group is checked for every kind, even when the kind is not groups.
    const std::string group = args.value("--group", "teacher");
    if (group != "teacher" && group != "subject")
        usageError("--group is teacher or subject");

    // The plan and grade ids are checked before the file is opened, so bad ids fail without
    // touching it. importExamRooms reads them again.
    if (kind == "examrooms") {
        idOption(args, "--plan");
        idOption(args, "--grade");
    }
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    // The workbook is read after the data file opens. Only its first sheet is imported.
    const sheets::Workbook book = readBook(args.positional()[1]);
    try {
        importKind(file, kind, book.sheet(0), args);
    } catch (const text::SheetRefusal& e) {
        throw CliError{std::string(e.what()) + "\n没有导入，数据未作修改。", kExitFinding};
    } catch (const store::DbError& e) {
        throw CliError{"保存失败，数据未作修改。\n" + store::storeErrorMessage(e, file.path()), kExitFile};
    }
    file.close();
    return kExitOk;
}

const RegisterCommand reg{
    {"import",
     "FILE --kind whole|classes|counts|assignments|teachers|rooms|groups|examrooms BOOK [--force] "
     "[--group teacher|subject] [--plan ID --grade ID]",
     "reads a workbook as the import windows do, prints what will change, backs the data file up and saves what "
     "it filled (groups: --group; exam rooms: the plan and grade). A sheet that matches nothing, or that would "
     "remove more than half of the stored rows, is refused; --force goes past that and past the repeated-teacher "
     "and over-capacity questions",
     runImport}};

}  // namespace

}  // namespace qv::cli
