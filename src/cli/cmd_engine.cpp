// demo and show: a sample school in a new data file, and one stored timetable as text.

#include "cli/command.h"
#include "cli/open_file.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/timetable_text.h"
#include "store/datafile.h"
#include "views/view_text.h"

#include <charconv>
#include <filesystem>
#include <iostream>

namespace qv::cli {

namespace {

// Checks size and seed, refuses an existing path, builds the sample school under a hidden name and
// then moves it into place.
int runDemo(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--size", "--seed"});
    if (args.positional().size() != 1)
        usageError("demo takes one file");
    const std::string& path = args.positional()[0];
    // --size defaults to "medium". parseDemoSize gives an empty result for any other word, which
    // ends in a usage error.
    const auto size = engine::parseDemoSize(args.value("--size", "medium"));
    if (!size)
        usageError("--size is small, medium or large");
    long long seed = 1;
    // The seed defaults to 1. A given seed must fit in 32 bits: 4294967295 passes and 4294967296
    // fails, so the cast to uint32_t below never cuts a value short.
    if (args.has("--seed") && (!parseNumber(args.value("--seed"), seed) || seed < 0 || seed > 0xFFFFFFFFLL))
        usageError("--seed takes a number 0..4294967295");
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        throw CliError{"文件已存在，不会覆盖：" + path};
    // Built under a hidden name and moved into place when whole: a killed run leaves no file here.
    store::PendingFile pending(path);
    // The school is written to pending.path(), not to path. commit runs only if createDemoFile
    // returns without throwing.
    const auto sum = engine::createDemoFile(pending.path(), *size, static_cast<uint32_t>(seed));
    pending.commit();
    std::cout << "created " << path << "\n"
              << "grades: " << sum.grades << "\n"
              << "classes: " << sum.classes << "\n"
              << "subjects: " << sum.subjects << "\n"
              << "teachers: " << sum.teachers << "\n"
              << "assignments: " << sum.assignments << "\n"
              << "week: " << sum.days << " days x " << sum.periodsPerDay << " periods\n";
    return 0;
}

// Prints one stored timetable: a class, teacher or room by id, or the whole school.
int runShow(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--class", "--teacher", "--room", "--whole"});
    // "--whole" takes no value: a word after it is the file.
    std::vector<std::string> files = args.positional();
    // Args may take the word after --whole as its value. That word is moved back into the file
    // list. Example: "show --whole a.dat" gives no positional arguments and a --whole value of
    // "a.dat", so files becomes {"a.dat"}.
    if (args.has("--whole") && !args.value("--whole").empty())
        files.push_back(args.value("--whole"));
    if (files.size() != 1)
        usageError("show takes one file");
    const char* const kinds[] = {"--class", "--teacher", "--room", "--whole"};
    // Exactly one of the four options must be present. For example, "--class 3 --teacher 5" counts
    // 2 and is refused.
    int given = 0;
    for (const char* k : kinds)
        given += args.has(k) ? 1 : 0;
    if (given != 1)
        usageError("show needs one of --class ID, --teacher ID, --room ID or --whole");
    const bool whole = args.has("--whole");
    // With --whole, kind falls through to "--room", but every later use checks whole first, so
    // that value is never acted on.
    const std::string kind = args.has("--class") ? "--class" : args.has("--teacher") ? "--teacher" : "--room";
    long long id = 0;
    // id stays 0 for --whole. Otherwise it must be 1..1000000, so the int cast below keeps the
    // value whole.
    if (!whole && (!parseNumber(args.value(kind), id) || id < 1 || id > 1'000'000))
        usageError("the id is a number from 1");

    store::DataFile file;
    openDataFileOrThrow(file, files[0]);
    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    const int n = static_cast<int>(id);
    // A class may have an empty name; only a gap in the ids is no class.
    const bool known = whole                ? true
                       : kind == "--class"   ? m.validClass(n) && file.db().hasRow("select 1 from banbd where banid=?", n)
                       : kind == "--teacher" ? m.validTeacher(n)
                                             : static_cast<size_t>(n) < m.Rooms.size();
    // A class must pass validClass and also have a banbd row with that id. A room is checked as an
    // index below m.Rooms.size(). On an unknown id the file is closed before the usage error is
    // thrown.
    if (!known) {
        file.close();
        const char* what = kind == "--class" ? "没有这个班级：" : kind == "--teacher" ? "没有这个教师：" : "没有这个场室：";
        throw CliError{what + std::to_string(n), kExitUsage};
    }
    // Lessons are loaded only after the id passes. The file is then closed before printing,
    // because the text is built from the model m alone.
    engine::LoadKechenMin(file.db(), m);
    file.close();
    if (whole)
        std::cout << views::wholeTimetableText(m, {});
    else if (kind == "--room")
        std::cout << views::roomTimetableText(m, n);
    else
        std::cout << engine::timetableText(m, kind == "--class" ? engine::TimetableOf::Class : engine::TimetableOf::Teacher, n);
    return 0;
}

const RegisterCommand demoCommand({"demo", "FILE [--size small|medium|large] [--seed N]",
                                   "make a new data file holding a sample school (never overwrites)", runDemo});
const RegisterCommand showCommand({"show", "FILE (--class ID | --teacher ID | --room ID | --whole)",
                                   "print the stored timetable of one class, teacher or room, or of the whole school",
                                   runShow, Access::ReadsOnly});

}  // namespace

}  // namespace qv::cli
