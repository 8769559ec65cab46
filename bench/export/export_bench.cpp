// Times the timetable exports on the large sample school, scheduled with seed 1: the 60 class
// timetables in one workbook (built, then written as .xlsx) for each paper and shape, and the
// whole-school sheet in its three shapes and in teacher mode, and the published web site with its
// calendars. Best of five runs each.
//   export_bench [OUTDIR]   (OUTDIR keeps the workbooks and the site for looking at)

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "export/publish.h"
#include "export/timetable_export.h"
#include "sheets/xlsx_writer.h"
#include "store/datafile.h"
#include "support/sample_school.h"
#include "support/timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace qv;

namespace {

// Both fields start at 1e18, so the first std::min in best replaces them with a measured time.
struct Timing {
    double build = 1e18, write = 1e18;
};

// The workbook is built and written five times to the same path, and the smallest build time and
// smallest write time are kept separately. The two minima can come from different runs, and the
// file left at path is the one from the fifth run.
Timing best(const std::function<sheets::Workbook()>& build, const std::string& path)
{
    Timing t;
    for (int run = 0; run < 5; ++run) {
        sheets::Workbook book;
        t.build = std::min(t.build, bench::wallMs([&] { book = build(); }));
        t.write = std::min(t.write, bench::wallMs([&] { sheets::writeXlsx(book, path); }));
    }
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::ScheduledSample sample("qv_export_bench");
    if (!sample.ok)
        return 1;
    store::DataFile& file = sample.file;
    const engine::DemoSummary& summary = sample.summary;
    // OUTDIR, when given, overrides the sample's own directory, so the outputs outlive the run.
    const std::string keep = argc > 1 ? argv[1] : sample.dir.string();
    std::filesystem::create_directories(keep);
    engine::TimetableModel shown;
    // shown gets the base data first and then the stored lessons; every export below reads from
    // it.
    engine::loadBaseData(file.db(), shown);
    engine::LoadKechenMin(file.db(), shown);
    const auto pt = exporting::loadPublicTimes(file.db(), shown.periodsPerDay());
    const dates::Date today = std::chrono::year{2026} / std::chrono::September / 1;
    exporting::TableOptions base = exporting::tableOptions({}, shown, pt, "楷体", today);
    const auto classes = exporting::allTargets(shown, views::TimetableKind::Class);
    std::printf("large sample school: %d classes, %d teachers, %d days x %d periods\n", summary.classes,
                summary.teachers, summary.days, summary.periodsPerDay);

    {
        // The site of a term of 20 weeks: every page and calendar written, as quorvex-cli publish does.
        exporting::PublishOptions o{"大样本学校", {{2026, 3, 2}, {2026, 7, 19}, true}, 1772000000};
        // ms keeps the fastest of the five runs, while r holds the fifth run's result, whose
        // pages, calendars and bytes are printed.
        double ms = 1e18;
        exporting::PublishResult r;
        for (int run = 0; run < 5; ++run)
            ms = std::min(ms, bench::wallMs([&] { r = exporting::publishSite(file.db(), shown, keep + "/site", o); }));
        std::printf("published site: %d pages, %d calendars, %.0f KB in %.1f ms\n", r.pages, r.calendars,
                    static_cast<double>(r.bytes) / 1024.0, ms);
    }

    std::printf("%-28s %10s %10s %10s\n", "workbook", "build ms", "write ms", "total ms");
    for (const auto& paper : exporting::papers())
        for (auto shape : {exporting::GridShape::DayRows, exporting::GridShape::PeriodRows}) {
            exporting::TableOptions o = base;
            o.paper = paper.code;
            o.shape = shape;
            const std::string name = std::string("classes-") + paper.code +
                                     (shape == exporting::GridShape::DayRows ? "-day" : "-period");
            const Timing t = best([&] { return *exporting::timetableWorkbook(shown, shown.grids(), pt, o, classes); },
                                  keep + "/" + name + ".xlsx");
            std::printf("%-28s %10.1f %10.1f %10.1f\n", name.c_str(), t.build, t.write, t.build + t.write);
        }
    {
        exporting::TableOptions o = base;
        // The teacher-count option is set only for this all-teachers workbook; base stays
        // unchanged for the class workbooks.
        o.teacherCounts = true;
        const auto teachers = exporting::allTargets(shown, views::TimetableKind::Teacher);
        const Timing t = best([&] { return *exporting::timetableWorkbook(shown, shown.grids(), pt, o, teachers); },
                              keep + "/teachers.xlsx");
        std::printf("%-28s %10.1f %10.1f %10.1f\n", "teachers (all)", t.build, t.write, t.build + t.write);
    }
    // Shapes 1 to 3 are cast to WholeShape, each for classes and for teachers: six workbooks, such
    // as "whole-teachers-2".
    for (int shape = 1; shape <= 3; ++shape)
        for (bool teachers : {false, true}) {
            // The options are rebuilt on every pass, so objects starts empty each time and never
            // collects targets from an earlier pass.
            exporting::WholeOptions o = exporting::wholeOptions({}, "楷体", today);
            o.teachers = teachers;
            o.shape = static_cast<exporting::WholeShape>(shape);
            for (auto t : exporting::allTargets(shown, teachers ? views::TimetableKind::Teacher
                                                                : views::TimetableKind::Class))
                o.objects.push_back(t.id);
            const std::string name = std::string("whole-") + (teachers ? "teachers-" : "classes-") + std::to_string(shape);
            const Timing t = best([&] { return exporting::wholeSchoolBook(shown, shown.grids(), pt, o); },
                                  keep + "/" + name + ".xlsx");
            std::printf("%-28s %10.1f %10.1f %10.1f\n", name.c_str(), t.build, t.write, t.build + t.write);
        }
    {
        exporting::WholeOptions o = exporting::wholeOptions({}, "楷体", today);
        // Template mode is filled with the class targets only and written as template.xlsx.
        o.templateMode = true;
        for (auto t : classes)
            o.objects.push_back(t.id);
        const Timing t = best([&] { return exporting::wholeSchoolBook(shown, shown.grids(), pt, o); },
                              keep + "/template.xlsx");
        std::printf("%-28s %10.1f %10.1f %10.1f\n", "template (filled)", t.build, t.write, t.build + t.write);
    }
    return 0;
}
