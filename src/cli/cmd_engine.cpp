// demo and show: a sample school in a new data file, and one stored timetable as text.

#include "cli/command.h"
#include "cli/open_file.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/timetable_text.h"
#include "store/datafile.h"

#include <charconv>
#include <filesystem>
#include <iostream>

namespace qv::cli {

namespace {

bool parseNumber(const std::string& text, long long& out)
{
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

int runDemo(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--size", "--seed"});
    if (args.positional().size() != 1)
        usageError("demo takes one file");
    const std::string& path = args.positional()[0];
    const auto size = engine::parseDemoSize(args.value("--size", "medium"));
    if (!size)
        usageError("--size is small, medium or large");
    long long seed = 1;
    if (args.has("--seed") && (!parseNumber(args.value("--seed"), seed) || seed < 0 || seed > 0xFFFFFFFFLL))
        usageError("--seed takes a number 0..4294967295");
    if (std::filesystem::exists(path))
        throw CliError{"文件已存在，不会覆盖：" + path};
    const auto sum = engine::createDemoFile(path, *size, static_cast<uint32_t>(seed));
    std::cout << "created " << path << "\n"
              << "grades: " << sum.grades << "\n"
              << "classes: " << sum.classes << "\n"
              << "subjects: " << sum.subjects << "\n"
              << "teachers: " << sum.teachers << "\n"
              << "assignments: " << sum.assignments << "\n"
              << "week: " << sum.days << " days x " << sum.periodsPerDay << " periods\n";
    return 0;
}

int runShow(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--class", "--teacher"});
    if (args.positional().size() != 1)
        usageError("show takes one file");
    if (args.has("--class") == args.has("--teacher"))
        usageError("show needs --class ID or --teacher ID");
    const bool ofClass = args.has("--class");
    long long id = 0;
    if (!parseNumber(args.value(ofClass ? "--class" : "--teacher"), id) || id < 1 || id > 1'000'000)
        usageError("the id is a number from 1");

    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    engine::TimetableModel m;
    engine::loadBaseData(file.db(), m);
    const int n = static_cast<int>(id);
    // A class may have an empty name; only a gap in the ids is no class.
    if (ofClass ? (!m.validClass(n) || !file.db().hasRow("select 1 from banbd where banid=?", n)) : !m.validTeacher(n)) {
        file.close();
        throw CliError{(ofClass ? "没有这个班级：" : "没有这个教师：") + std::to_string(n), kExitUsage};
    }
    engine::LoadKechenMin(file.db(), m);
    file.close();
    std::cout << engine::timetableText(m, ofClass ? engine::TimetableOf::Class : engine::TimetableOf::Teacher, n);
    return 0;
}

const RegisterCommand demoCommand({"demo", "FILE [--size small|medium|large] [--seed N]",
                                   "make a new data file holding a sample school (never overwrites)", runDemo});
const RegisterCommand showCommand({"show", "FILE (--class ID | --teacher ID)",
                                   "print the stored timetable of one class or teacher", runShow});

}  // namespace

}  // namespace qv::cli
