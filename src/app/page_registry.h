#pragma once
// The one place that knows every page and tool window of the program: each subsystem's
// installer, run once on the frame at start-up. A new page is a row of the page table, its
// folder, and one line here.

#include <span>

namespace qv::app {

class PageHost;

struct PageInstaller {
    const char* subsystem;
    void (*install)(PageHost& host);
};

// Every subsystem with windows, in the order they plug in.
std::span<const PageInstaller> pageInstallers();
void installPages(PageHost& host, std::span<const PageInstaller> installers = pageInstallers());

}  // namespace qv::app
