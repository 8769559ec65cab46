#pragma once
// The classes, periods and subjects pages, the shared rooms window and the group windows,
// built into the main window.

namespace qv::app {
class PageHost;
}

namespace qv::basedata {

void installBaseDataPages(app::PageHost& host);

}  // namespace qv::basedata
