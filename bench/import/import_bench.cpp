// Times the reverse import of a whole-school timetable on the large sample school (seed 1, its
// merged classes taught apart and its half lessons dropped: the import refuses merged lessons,
// and a lone alternate-week lesson has no cell form the import reads), scheduled with seed 1:
// the filled template written as .xlsx, then read, checked and imported into a copy of the data
// file as it was before the run's timetable. Best of five runs; the first run's import is
// compared with the scheduled timetable.
//   import_bench

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "export/timetable_export.h"
#include "import/timetable_import.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "store/datafile.h"
#include "support/timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

using namespace qv;

namespace {

// The stored timetable as one text, for the comparison.
std::string lessons(store::Database& db)
{
    std::string all;
    auto st = db.prepare("select theday, thejie, theban, thetea, theke, ishalf from kechenbd "
                         "order by theban, theday, thejie, ishalf");
    while (st.step())
        for (int c = 0; c < 6; ++c)
            all += st.getText(c) + (c == 5 ? ";" : ",");
    return all;
}

}  // namespace

int main()
{
    const auto dir = std::filesystem::temp_directory_path() / ("qv_import_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "school.dat").string(), blank = (dir / "blank.dat").string();
    const std::string book = (dir / "whole.xlsx").string();
    const auto summary = engine::createDemoFile(path, engine::DemoSize::Large, 1);
    std::string scheduled;
    {
        store::DataFile file;
        if (!file.open(path).ok())
            return 1;
        file.db().exec("update renkebd set heban = 0, jieshu = jieshu / 10 * 10");
        file.db().exec("update kemujieshu set jieshu = jieshu / 10 * 10");
        file.db().exec("delete from kechenbd");
        file.close();
        std::filesystem::copy_file(path, blank);
        if (!file.open(path).ok())
            return 1;
        engine::scheduleWithStoredOptions(file.db(), 1);
        scheduled = lessons(file.db());

        engine::TimetableModel shown;
        engine::loadBaseData(file.db(), shown);
        engine::LoadKechenMin(file.db(), shown);
        const dates::Date today = std::chrono::year{2026} / std::chrono::January / 1;
        exporting::WholeOptions o = exporting::wholeOptions(exporting::loadPrintSettings(file.db()), {}, today);
        o.templateMode = true;
        for (const auto& t : exporting::allTargets(shown, views::TimetableKind::Class))
            o.objects.push_back(t.id);
        sheets::writeXlsx(exporting::wholeSchoolBook(shown, shown.grids(), exporting::loadPublicTimes(file.db(), shown.periodsPerDay()), o),
                          book);
        file.close();
    }
    std::printf("large sample school: %d classes, %d teachers, %d days x %d periods; %zu lessons stored\n",
                summary.classes, summary.teachers, summary.days, summary.periodsPerDay,
                static_cast<size_t>(std::count(scheduled.begin(), scheduled.end(), ';')));

    double read = 1e18, check = 1e18, write = 1e18, total = 1e18;
    bool same = false;
    for (int run = 0; run < 5; ++run) {
        const std::string target = (dir / ("run" + std::to_string(run) + ".dat")).string();
        std::filesystem::copy_file(blank, target);
        store::DataFile file;
        if (!file.open(target).ok())
            return 1;
        sheets::Workbook wb;
        importing::ImportSchool school;
        importing::TimetableSheetCheck result;
        const double r = bench::wallMs([&] { wb = sheets::readWorkbook(book); });
        const double c = bench::wallMs([&] {
            school = importing::loadImportSchool(file.db());
            result = importing::checkTimetableSheet(wb.sheet(0), school);
        });
        if (!result.ok()) {
            std::printf("the check refused the sheet: %s\n", result.errors.front().c_str());
            return 1;
        }
        const double w = bench::wallMs([&] { importing::importTimetable(file.db(), school, result); });
        if (run == 0)
            same = lessons(file.db()) == scheduled;
        read = std::min(read, r);
        check = std::min(check, c);
        write = std::min(write, w);
        total = std::min(total, r + c + w);
        file.close();
    }
    std::printf("reverse import (best of 5): read %.1f ms, check %.1f ms, import %.1f ms, total %.1f ms (aim <= 1000 ms)\n",
                read, check, write, total);
    std::printf("imported timetable %s the scheduled one\n", same ? "is exactly" : "DIFFERS from");
    std::filesystem::remove_all(dir);
    return same ? 0 : 1;
}
