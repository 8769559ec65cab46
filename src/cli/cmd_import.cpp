// import: a workbook read into the data file by the same code as the import windows, followed
// by the save of the page the import fills (the reverse import and the groups import write at
// once, as their windows do).

#include "basedata/class_page.h"
#include "basedata/heban_repair.h"
#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "cli/command.h"
#include "cli/open_file.h"
#include "import/list_imports.h"
#include "import/teacher_imports.h"
#include "import/timetable_import.h"
#include "invigilation/jiankao_plan.h"
#include "invigilation/jiankao_run.h"
#include "sheets/sheet_error.h"
#include "sheets/workbook_reader.h"
#include "store/database.h"
#include "store/datafile.h"
#include "teachers/teacher_page.h"
#include "teachers/teacher_save.h"

#include <algorithm>
#include <iostream>

namespace qv::cli {

namespace {

sheets::Workbook readBook(const std::string& path)
{
    try {
        return sheets::readWorkbook(path);
    } catch (const sheets::SheetError& e) {
        throw CliError{std::string(e.what()) + (e.detail().empty() ? "" : "\n" + e.detail()), kExitFile};
    }
}

void listed(const char* title, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::cout << title << ":";
    for (const std::string& n : names)
        std::cout << " " << n;
    std::cout << "\n";
}

int idOption(const Args& args, const std::string& option)
{
    long long v = 0;
    if (!args.has(option) || !parseNumber(args.value(option), v) || v < 1 || v > 1'000'000)
        usageError("--kind examrooms needs " + option + " ID");
    return static_cast<int>(v);
}

void importWhole(store::Database& db, const sheets::Sheet& sheet, bool force)
{
    const importing::ImportSchool school = importing::loadImportSchool(db);
    if (importing::hasRepeatedTeacherNames(school) && !force)
        throw CliError{std::string(importing::kRepeatedTeachersNote) + "\n(--force imports all the same)", kExitUsage};
    const importing::TimetableSheetCheck check = importing::checkTimetableSheet(sheet, school);
    if (!check.ok()) {
        std::string text = importing::kSheetFormatWrong;
        for (const std::string& e : check.errors)
            text += "\n" + e;
        throw CliError{text, kExitFinding};
    }
    listed("未能对应导入的班级", check.unmatchedClasses);
    listed("导入后将会新增的科目", check.newSubjects);
    listed("导入后将会新增的教师", check.newTeachers);
    importing::importTimetable(db, school, check, [](const std::string& stage) { std::cout << stage << "\n"; });
    std::cout << "classes: " << check.lessons.size() << "\n";
}

void saveTeachers(store::Database& db, const teachers::TeacherPage& page)
{
    if (teachers::saveTeacherPage(db, page))
        std::cout << basedata::kHebanBrokenMessage << "\n";
}

void importExamRooms(store::Database& db, const sheets::Sheet& sheet, const Args& args)
{
    const int id = idOption(args, "--plan"), grade = idOption(args, "--grade");
    if (!db.hasRow("select 1 from JianKao_List where JianKaoID = ?", id))
        throw CliError{"no exam plan " + std::to_string(id), kExitUsage};
    const invigilation::School school = invigilation::loadSchool(db);
    if (static_cast<size_t>(grade) >= school.gradeNames.size() || school.gradeNames[static_cast<size_t>(grade)].empty())
        throw CliError{"no grade " + std::to_string(grade), kExitUsage};
    invigilation::Plan plan = invigilation::loadPlan(db, id, school.teacherCount());
    const int added = invigilation::importExamRooms(sheet, plan, grade);
    if (const auto problem = invigilation::checkRooms(plan))
        throw CliError{problem->message, kExitFinding};
    invigilation::savePlan(db, plan);
    std::cout << invigilation::kExamRoomsImported << ": " << added << "\n";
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
    const std::string group = args.value("--group", "teacher");
    if (group != "teacher" && group != "subject")
        usageError("--group is teacher or subject");

    if (kind == "examrooms") {
        idOption(args, "--plan");
        idOption(args, "--grade");
    }
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    const sheets::Workbook book = readBook(args.positional()[1]);
    const sheets::Sheet& sheet = book.sheet(0);
    store::Database& db = file.db();
    try {
        if (kind == "whole") {
            importWhole(db, sheet, args.has("--force"));
        } else if (kind == "classes") {
            basedata::ClassPage page = basedata::loadClassPage(db);
            std::cout << "grades: " << importing::importGradesAndClasses(sheet, page) << "\n";
            if (const auto problem = basedata::validateClassPage(page))
                throw CliError{problem->message, kExitFinding};
            if (basedata::saveClassPage(db, page))
                std::cout << basedata::kHebanBrokenMessage << "\n";
        } else if (kind == "counts") {
            basedata::SubjectPage page = basedata::loadSubjectPage(db);
            std::cout << "new subjects: " << importing::importLessonCounts(sheet, page) << "\n";
            if (const auto problem = basedata::validateSubjectPage(page))
                throw CliError{problem->message, kExitFinding};
            if (page.overCapacity() && !args.has("--force"))
                throw CliError{std::string(basedata::kOverCapacityQuestion) + "\n(--force saves all the same)", kExitFinding};
            if (basedata::saveSubjectPage(db, page))
                std::cout << basedata::kHebanBrokenMessage << "\n";
        } else if (kind == "assignments") {
            teachers::TeacherPage page = teachers::loadTeacherPage(db);
            std::cout << "demands: " << importing::importAssignments(sheet, page) << "\n";
            saveTeachers(db, page);
        } else if (kind == "teachers") {
            teachers::TeacherPage page = teachers::loadTeacherPage(db);
            std::cout << "teachers: " << importing::importTeacherNames(sheet, page) << "\n";
            saveTeachers(db, page);
        } else if (kind == "rooms") {
            std::vector<basedata::RoomRow> rooms = basedata::loadRooms(db);
            std::cout << "rooms: " << importing::importRooms(sheet, rooms) << "\n";
            if (const auto problem = basedata::validateRooms(rooms))
                throw CliError{problem->message, kExitFinding};
            basedata::saveRooms(db, rooms);
        } else if (kind == "groups") {
            std::cout << importing::importGroups(db, sheet, group == "teacher" ? basedata::GroupKind::Teacher
                                                                               : basedata::GroupKind::Subject)
                      << "\n";
        } else {
            importExamRooms(db, sheet, args);
        }
    } catch (const store::DbError& e) {
        throw CliError{std::string("保存失败，数据未作修改：") + e.what(), kExitFile};
    }
    file.close();
    return kExitOk;
}

const RegisterCommand reg{
    {"import",
     "FILE --kind whole|classes|counts|assignments|teachers|rooms|groups|examrooms BOOK [--force] "
     "[--group teacher|subject] [--plan ID --grade ID]",
     "reads a workbook as the import windows do and saves what it filled (groups: --group; exam rooms: the plan "
     "and grade; --force goes past the repeated-teacher and over-capacity questions)",
     runImport}};

}  // namespace

}  // namespace qv::cli
