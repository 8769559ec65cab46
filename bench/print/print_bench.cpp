// Times the PDF of the large sample school's 60 class timetables (scheduled with seed 1), as
// "导出PDF" and `quorvex-cli export --format pdf` write it: for each paper and shape, the workbook
// built, then drawn and written. Best of five runs each; runs offscreen.
//   print_bench [OUTDIR]   (OUTDIR keeps the PDFs for looking at)

#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "export/timetable_export.h"
#include "print/print_workbook.h"
#include "store/datafile.h"
#include "support/sample_school.h"
#include "support/timing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace qv;

int main(int argc, char** argv)
{
    const print::GuiSession gui;
    bench::ScheduledSample sample("qv_print_bench");
    if (!sample.ok)
        return 1;
    store::DataFile& file = sample.file;
    const std::string keep = argc > 1 ? argv[1] : sample.dir.string();
    std::filesystem::create_directories(keep);
    engine::TimetableModel shown;
    engine::loadBaseData(file.db(), shown);
    engine::LoadKechenMin(file.db(), shown);
    const auto pt = exporting::loadPublicTimes(file.db(), shown.periodsPerDay());
    const dates::Date today = std::chrono::year{2026} / std::chrono::September / 1;
    const exporting::TableOptions base = exporting::tableOptions({}, shown, pt, "楷体", today);
    const auto classes = exporting::allTargets(shown, views::TimetableKind::Class);
    std::printf("%zu class timetables\n%-24s %10s %10s %10s %8s\n", classes.size(), "paper, shape", "build ms",
                "pdf ms", "total ms", "KB");
    for (const auto& paper : exporting::papers())
        for (auto shape : {exporting::GridShape::DayRows, exporting::GridShape::PeriodRows}) {
            exporting::TableOptions o = base;
            o.paper = paper.code;
            o.shape = shape;
            const std::string name = std::string(paper.code) + (shape == exporting::GridShape::DayRows ? "-day" : "-period");
            const std::string path = keep + "/" + name + ".pdf";
            double build = 1e18, write = 1e18;
            for (int run = 0; run < 5; ++run) {
                sheets::Workbook book;
                build = std::min(build, bench::wallMs([&] {
                                     book = *exporting::timetableWorkbook(shown, shown.grids(), pt, o, classes);
                                 }));
                write = std::min(write, bench::wallMs([&] { print::writePdf(book, path); }));
            }
            std::printf("%-24s %10.1f %10.1f %10.1f %8.0f\n", name.c_str(), build, write, build + write,
                        static_cast<double>(std::filesystem::file_size(path)) / 1024.0);
        }
    return 0;
}
