#pragma once
// The page "5.自动排课" with its run, result dialog and conditions dialog, and the welcome tool
// "自定义排课条件".

namespace qv::app {
class PageHost;
}

namespace qv::scheduling {

void installSchedulingPages(app::PageHost& host);

}  // namespace qv::scheduling
