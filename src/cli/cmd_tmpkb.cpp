// free and tasks: who is free or busy in a slot on a date, and the stored temporary timetables.

#include "cli/command.h"
#include "cli/open_file.h"
#include "store/datafile.h"
#include "tmpkb/free_teachers.h"
#include "tmpkb/tmp_tasks.h"

#include <iostream>

namespace qv::cli {

namespace {

// Answers two read-only queries. free marks one slot per period and asks qualifyingTeachers for
// the teachers matching that mark on a date, with the temporary timetables covering the date
// applied. tasks lists the stored temporary timetables. numberOption turns anything that is not a
// whole number within low..high into a usage error. free closes the file once the date's timetable
// is loaded; tasks keeps it open while printing, because each line queries it.
int numberOption(const Args& args, const std::string& name, int low, int high)
{
    long long v = 0;
    if (!parseNumber(args.value(name), v) || v < low || v > high)
        usageError(name + " takes a number " + std::to_string(low) + ".." + std::to_string(high));
    return static_cast<int>(v);
}

int runFree(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--date", "--day", "--period", "--busy"});
    // "--busy" takes no value: a word after it is the file.
    std::vector<std::string> files = args.positional();
    if (args.has("--busy") && !args.value("--busy").empty())
        files.push_back(args.value("--busy"));
    if (files.size() != 1)
        usageError("free takes one file");
    const auto date = tmpkb::parseIsoDate(args.value("--date"));
    if (!date || args.value("--date").size() != 10)
        usageError("--date takes a date YYYY-MM-DD");
    // The weekday comes from the date unless --day overrides it.
    const int weekday = args.has("--day") ? numberOption(args, "--day", 1, 7) : tmpkb::weekdayOf(*date);
    // Zero means no --period, so every period of the day is listed.
    const int onePeriod = args.has("--period") ? numberOption(args, "--period", 1, 27) : 0;
    const auto wanted = args.has("--busy") ? tmpkb::SlotMark::Busy : tmpkb::SlotMark::Free;

    store::DataFile file;
    openDataFileOrThrow(file, files[0]);
    engine::TimetableModel m;
    const int tasks = tmpkb::loadTimetableOn(file.db(), m, *date);
    file.close();
    // Checked only after loading, because the school days and periods come from the file; a
    // weekday whose WeektoDay entry is 0 has no lessons.
    if (m.WeektoDay[static_cast<size_t>(weekday)] == 0)
        throw CliError{"该日不上课：" + m.WeekName[static_cast<size_t>(weekday)], kExitUsage};
    if (onePeriod > m.periodsPerDay())
        throw CliError{"没有这一节：" + std::to_string(onePeriod), kExitUsage};

    std::cerr << "tasks covering " << tmpkb::isoDate(*date) << ": " << tasks << "\n";
    // With --period the loop runs once for that period; otherwise it runs from 1 to periodsPerDay,
    // so 8 periods give 8 lines.
    for (int p = onePeriod > 0 ? onePeriod : 1; p <= (onePeriod > 0 ? onePeriod : m.periodsPerDay()); ++p) {
        // A fresh vector for each period, so exactly one slot carries the wanted mark and all
        // others are None.
        std::vector<tmpkb::SlotMark> marks(static_cast<size_t>(m.slotCount() + 1), tmpkb::SlotMark::None);
        marks[static_cast<size_t>(m.slotOf(weekday, p))] = wanted;
        const auto list = tmpkb::qualifyingTeachers(m, m.historyLevel(0), marks);
        // A single period prints id and name, one teacher per line. A whole day prints one line
        // per period, with names only.
        if (onePeriod > 0) {
            for (int32_t t : list)
                std::cout << t << "\t" << m.TeaName[static_cast<size_t>(t)] << "\n";
            continue;
        }
        std::cout << m.JieName[static_cast<size_t>(p)] << ":";
        for (int32_t t : list)
            std::cout << " " << m.TeaName[static_cast<size_t>(t)];
        std::cout << "\n";
    }
    return 0;
}

int runTasks(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({});
    if (args.positional().size() != 1)
        usageError("tasks takes one file");
    store::DataFile file;
    openDataFileOrThrow(file, args.positional()[0]);
    const auto tasks = tmpkb::readTasks(file.db());
    for (const tmpkb::TmpTask& t : tasks)
        std::cout << t.tmpkbid << "\t" << t.tmpkbname << "\t" << (t.begin ? tmpkb::isoDate(*t.begin) : "-") << "\t"
                  << (t.end ? tmpkb::isoDate(*t.end) : "-") << "\t" << t.parentid << "\t"
                  << tmpkb::taskRows(file.db(), t.tmpkbid).size() << " rows\n";
    file.close();
    return 0;
}

const RegisterCommand freeCommand({"free", "FILE --date YYYY-MM-DD [--day D] [--period P] [--busy]",
                                   "list the teachers free (or busy) in a slot on a date, temporary timetables applied",
                                   runFree, Access::ReadsOnly});
const RegisterCommand tasksCommand({"tasks", "FILE", "list the temporary timetables: id, name, dates, base, rows",
                                    runTasks, Access::ReadsOnly});

}  // namespace

}  // namespace qv::cli
