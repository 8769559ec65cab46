#pragma once
// Each list import as the windows start it: its dialog and sample, the file, the rows put into
// the editor's state, and the closing message. True when the state changed (the page then
// redraws and marks itself changed).

#include "basedata/class_page.h"
#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "teachers/teacher_page.h"

#include <vector>

namespace qv::app {
class PageHost;
}

namespace qv::importing {

bool runGradesImport(app::PageHost& host, basedata::ClassPage& page);
bool runLessonCountsImport(app::PageHost& host, basedata::SubjectPage& page);
bool runRoomsImport(app::PageHost& host, std::vector<basedata::RoomRow>& rooms);
// Writes the groups at once; true when they were replaced.
bool runGroupsImport(app::PageHost& host, basedata::GroupKind kind);
bool runAssignmentsImport(app::PageHost& host, teachers::TeacherPage& page);
bool runTeacherNamesImport(app::PageHost& host, teachers::TeacherPage& page);

// Offers the imports above to the other pages.
void installImportServices(app::PageHost& host);

}  // namespace qv::importing
