#pragma once
// The timetable pages "课程表", "总课程表" and "总任课表", the check window, the distribution
// view and the floating timetable, built into the main window.

namespace qv::app {
class PageHost;
}

namespace qv::views {

void installTimetableViews(app::PageHost& host);

}  // namespace qv::views
