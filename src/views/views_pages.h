#pragma once
// The timetable pages "课程表", "总课程表" and "总任课表", the check window, the distribution
// view and the floating timetable, built into the main window.

namespace qv::app {
class PageHost;
}

namespace qv::views {

struct TimetableSession;

void installTimetableViews(app::PageHost& host);
// The timetable module installed for a host, for the windows that work on its timetable
// (temporary timetables, substitution); nullptr before installTimetableViews.
TimetableSession* timetableSession(app::PageHost& host);

}  // namespace qv::views
