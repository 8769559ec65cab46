/*
 * Calls each subsystem's installer once on the host, in the order of kInstallers, so that each can
 * register its pages, commands, tools and services with the frame.
 */
#include "app/page_registry.h"

#include "basedata/base_pages.h"
#include "constraints/constraint_windows.h"
#include "export/page_exports.h"
#include "import/timetable_import_window.h"
#include "invigilation/jiankao_list_window.h"
#include "scheduling/scheduling_pages.h"
#include "stats/stats_tools.h"
#include "teachers/teacher_pages.h"
#include "tmpkb/tmpkb_pages.h"
#include "views/views_pages.h"

#include <array>

namespace qv::app {

namespace {

// Installers run top to bottom. If a later one registers ops, a command or a tool handler that an
// earlier one set, it replaces it, since the host's setters overwrite.
const std::array kInstallers{
    PageInstaller{"export", &exporting::installExportServices},
    PageInstaller{"basedata", &basedata::installBaseDataPages},
    PageInstaller{"teachers", &teachers::installTeacherPages},
    PageInstaller{"constraints", &constraints::installConstraintWindows},
    PageInstaller{"views", &views::installTimetableViews},
    PageInstaller{"tmpkb", &tmpkb::installTmpKbTools},
    PageInstaller{"import", &importing::installImportTools},
    PageInstaller{"scheduling", &scheduling::installSchedulingPages},
    PageInstaller{"invigilation", &invigilation::installInvigilationTools},
    PageInstaller{"stats", &stats::installStatsTools},
};

}  // namespace

std::span<const PageInstaller> pageInstallers() { return kInstallers; }

void installPages(PageHost& host, std::span<const PageInstaller> installers)
{
    // Any span of installers may be passed; by default all of them run.
    for (const PageInstaller& installer : installers)
        installer.install(host);
}

}  // namespace qv::app
