#pragma once
// The constraint windows the welcome tools open: the merged-class window "合班课" and the
// pre-placement "课程预排".

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

void installConstraintWindows(app::PageHost& host);

}  // namespace qv::constraints
