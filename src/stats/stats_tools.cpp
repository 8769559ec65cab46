#include "stats/stats_tools.h"

#include "engine/inputs.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "pagehost/workbook_output.h"
#include "stats/basic_data.h"
#include "stats/basic_data_window.h"
#include "stats/workload_report.h"
#include "stats/workload_window.h"
#include "store/datafile.h"

#include <QApplication>

namespace qv::stats {

namespace {

// The base data and the stored timetable, as both windows read them when they open; false
// (the failure shown) when the file cannot be read.
bool loadLight(app::PageHost& host, engine::TimetableModel& m)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        engine::loadBaseData(host.dataFile().db(), m);
        engine::LoadKechenMin(host.dataFile().db(), m);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        host.hooks().inform(host.dialogParent(), app::q("读取课程表失败：") + app::q(e.what()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

}  // namespace

void installStatsTools(app::PageHost& host)
{
    // Created once, like every window of the program, and reused.
    auto* workload = new TFrmOutWorkNum(host, host.dialogParent());
    auto* basicData = new TfrmBasicData(host.dialogParent());
    host.setToolHandler(shell::Tool::Workload, [&host, workload] {
        engine::TimetableModel m;
        if (loadLight(host, m))
            workload->showWorkload(m);
    });
    host.setToolHandler(shell::Tool::BasicData, [&host, basicData] {
        engine::TimetableModel m;
        if (!loadLight(host, m))
            return;
        basicData->ReLoadLv(basicDataRows(m));
        host.hooks().exec(basicData);
    });
    host.services().exportTeacherStatistics = &exportTeacherStatistics;
}

void exportTeacherStatistics(app::PageHost& host, const teachers::TeacherPage& page)
{
    app::saveWorkbook(host, weeklyWorkloadBook(exporting::assignmentData(page)), kTeacherStatisticsPrefix);
}

}  // namespace qv::stats
