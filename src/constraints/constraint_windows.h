#pragma once
// The constraint windows built into the main window: the merged-class window "合班课".

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

void installConstraintWindows(app::PageHost& host);

}  // namespace qv::constraints
