/*
 * Wires the base-data exports and the timetable export windows into the page host's services. Each
 * base-data export builds a workbook from the window's data, or from the open data file's
 * database, and hands it to saveWorkbook with a default file name. Publishing instead opens the
 * publish dialog on the data file's database and path.
 */
#include "export/page_exports.h"

#include "export/basedata_export.h"
#include "export/publish_dialog.h"
#include "export/timetable_dialogs.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/workbook_output.h"
#include "sheets/export_names.h"
#include "store/datafile.h"

namespace qv::exporting {

using app::ExportDone;
using app::saveWorkbook;

void exportLessonCounts(app::PageHost& host, const basedata::SubjectPage& page)
{
    saveWorkbook(host, lessonCountsBook(page), "科目节数 数据");
}

void exportAssignments(app::PageHost& host, const teachers::TeacherPage& page)
{
    saveWorkbook(host, assignmentBook(assignmentData(page)), "任课数据");
}

void exportGroups(app::PageHost& host, basedata::GroupKind kind)
{
    // Only the group export passes an ExportDone that asks kExportDoneQuestion when saving
    // finishes; the other two exports leave that argument out.
    saveWorkbook(host, groupsBook(host.dataFile().db(), kind),
                 kind == basedata::GroupKind::Teacher ? "教师分组数据" : "科目分组数据", ExportDone{ExportDone::Way::Ask, sheets::kExportDoneQuestion, true});
}

void installExportServices(app::PageHost& host)
{
    app::PageServices& s = host.services();
    s.exportLessonCounts = &exportLessonCounts;
    s.exportAssignments = &exportAssignments;
    s.exportGroups = &exportGroups;
    s.exportTimetables = &showTimetableExport;
    s.exportWholeSchool = &showWholeExport;
    s.exportDistribution = &exportDistribution;
    // Publishing is given only the host, so a lambda takes the dialog parent, the database, the
    // hooks and the data file's path (passed through app::q) from it.
    s.publishWeb = [](app::PageHost& h) {
        runPublishDialog(h.dialogParent(), h.dataFile().db(), h.hooks(), app::q(h.dataFile().path()));
    };
}

}  // namespace qv::exporting
