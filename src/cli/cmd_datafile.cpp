// init and info: a new empty data file, and a look at one.

#include "cli/command.h"
#include "cli/open_file.h"
#include "store/datafile.h"
#include "store/paths.h"

#include <filesystem>
#include <iostream>

namespace qv::cli {

namespace {

// Creates a data file only where nothing exists yet, and prints the path it made.
int runInit(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({});
    if (args.positional().size() != 1)
        usageError("init takes one file");
    const std::string& path = args.positional()[0];
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling symlink counts as existing and is
    // refused. If the status cannot be read (for example, permission denied), the type is none
    // rather than not_found, so that path is refused too.
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        throw CliError{"文件已存在，不会覆盖：" + path};
    store::createDataFile(path);
    std::cout << "created " << path << "\n";
    return 0;
}

int runInfo(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({});
    if (args.positional().size() > 1)
        usageError("info takes at most one file");
    // With no file given, the program's default data file path is used.
    const std::string path = args.positional().empty() ? store::defaultDataFilePath() : args.positional()[0];
    store::DataFile file;
    openDataFileOrThrow(file, path);
    auto& db = file.db();
    const auto& f = file.flags();
    // Runs "select count(*)" on the named table. Only the fixed table names below are ever passed
    // in, so no user text reaches the query.
    auto count = [&](const char* table) { return db.queryInt(std::string("select count(*) from ") + table); };
    std::cout << "file: " << path << "\n"
              << "grades: " << count("jibd") << "\n"
              << "classes: " << count("banbd") << "\n"
              << "days: " << count("daybd") << "\n"
              << "subjects: " << count("kemubd") << "\n"
              << "teachers: " << count("teabd") << "\n"
              << "assignments: " << count("renkebd") << "\n"
              << "lessons: " << count("kechenbd") << "\n"
              << "HasClasses: " << f.HasClasses << "\n"
              << "HasDays: " << f.HasDays << "\n"
              << "HasLessonCounts: " << f.HasLessonCounts << "\n"
              << "HasTeachers: " << f.HasTeachers << "\n"
              << "HasAssignments: " << f.HasAssignments << "\n"
              << "HasTimetable: " << f.HasTimetable << "\n";
    file.close();
    return 0;
}

// init gives no Access value, while info is ReadsOnly. checkUserMayRun treats only Access::Writes
// as writing, so info asks for a login only when --user is given on a file with users.
const RegisterCommand initCommand({"init", "FILE", "make a new empty data file (never overwrites)", runInit});
const RegisterCommand infoCommand({"info", "[FILE]", "counts and presence flags of a data file (default: the program's db.dat)",
                                   runInfo, Access::ReadsOnly});

}  // namespace

}  // namespace qv::cli
