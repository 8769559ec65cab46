#pragma once
// The constraint windows the welcome tools open: the merged-class window "合班课" and the
// pre-placement "课程预排".

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

// The merged-class and pre-placement tools, and the preset editors offered to the other pages.
void installConstraintWindows(app::PageHost& host);

}  // namespace qv::constraints
