#pragma once
// Each base-data export as the windows start it: the workbook built from what the window holds
// and handed to the user.

#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "teachers/teacher_page.h"

namespace qv::app {
class PageHost;
}

namespace qv::exporting {

void exportLessonCounts(app::PageHost& host, const basedata::SubjectPage& page);
void exportAssignments(app::PageHost& host, const teachers::TeacherPage& page);
void exportGroups(app::PageHost& host, basedata::GroupKind kind);

// Offers the exports above and the timetable export windows to the other pages.
void installExportServices(app::PageHost& host);

}  // namespace qv::exporting
