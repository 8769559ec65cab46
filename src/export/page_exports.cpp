#include "export/page_exports.h"

#include "app/page_host.h"
#include "export/basedata_export.h"
#include "export/workbook_output.h"
#include "store/datafile.h"

namespace qv::exporting {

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
    saveWorkbook(host, groupsBook(host.dataFile().db(), kind),
                 kind == basedata::GroupKind::Teacher ? "教师分组数据" : "科目分组数据", ExportDone{ExportDone::Way::Ask, kExportDoneQuestion, true});
}

}  // namespace qv::exporting
