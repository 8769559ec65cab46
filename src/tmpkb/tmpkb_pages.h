#pragma once
// The temporary-timetable windows in the main window: the task list "开始临时调代课" (welcome tool
// "调代课"), the free-teacher query (welcome tool "空闲教师"), and on the timetable page the
// substitution window, the change notices and the small teacher timetable, offered through the
// host to the pages that show them.

namespace qv::app {
class PageHost;
}

namespace qv::tmpkb {

void installTmpKbTools(app::PageHost& host);

}  // namespace qv::tmpkb
