#pragma once
// The classes, periods and subjects pages, the shared rooms window and the group windows,
// built into the main window.

namespace qv::app {
class TForm1;
}

namespace qv::basedata {

void installBaseDataPages(app::TForm1& form);

}  // namespace qv::basedata
