#pragma once
// The assignment page "4.教师2", the teacher list view "4.教师", the teacher roster and the
// count dialog, built into the main window.

namespace qv::app {
class PageHost;
}

namespace qv::teachers {

void installTeacherPages(app::PageHost& host);

}  // namespace qv::teachers
