/*
 * Runs the shared teacher session behind the assignment page and the teacher list view.
 * installTeacherPages makes one TeacherSession, builds both pages and the roster window on it, and
 * hands the pages to the host. Edits land in session.page in memory and only mark the host's data
 * as changed. save checks the names, writes the whole page through saveTeacherPage and reloads it,
 * and redrawAll lets every registered window show the result. The preset editor and page switching
 * work on the same memory, so unsaved edits survive both.
 */
#include "teachers/teacher_pages.h"

#include "basedata/heban_repair.h"
#include "constraints/preset_marks.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/settings.h"
#include "teachers/roster_window.h"
#include "teachers/teacher_save.h"
#include "teachers/teacher_ui.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace qv::teachers {

void TeacherSession::changed() { host.setDataChanged(true); }

// Builds the editor's choice from the roster in row order, skipping numbers that have no mark
// grid. chosen holds positions in that list, not teacher numbers: with rows 4, 7, 9 and teachers
// {7}, chosen is {1}. The marks are pointers into session.page, so the editor writes the grids in
// place. Returns false when none of the requested teachers is in the roster, or when the editor
// returns false.
bool editTeacherPresets(TeacherSession& session, QWidget* parent, const std::vector<int>& teachers,
                        std::function<void(int teacher)> onStep)
{
    // Every row of the roster, so that the arrows can move on.
    constraints::TeacherChoice choice;
    std::vector<int> ids;
    for (int t : session.page.rows) {
        if (t <= 0 || static_cast<size_t>(t) >= session.page.TeshuTea.size())
            continue;
        if (std::find(teachers.begin(), teachers.end(), t) != teachers.end())
            choice.chosen.push_back(ids.size());
        ids.push_back(t);
        choice.names.push_back(session.page.TeaName[static_cast<size_t>(t)]);
        choice.marks.push_back(&session.page.TeshuTea[static_cast<size_t>(t)]);
    }
    if (choice.chosen.empty())
        return false;
    if (onStep)
        choice.onStep = [ids, onStep](size_t row) { onStep(ids[row]); };
    if (!session.host.services().editTeacherMarks(session.host, parent, choice))
        return false;
    session.changed();
    session.redrawAll();
    return true;
}

void TeacherSession::redrawAll()
{
    for (const auto& redraw : redraws)
        redraw();
}

void TeacherSession::switchTo(shell::Page target)
{
    // openPage may change the flag, so the value taken before it is written back afterwards and
    // edits carried over stay marked unsaved.
    const bool dirty = host.state().DataChanged;
    if (roster)
        roster->close();
    // switching is raised only for the duration of openPage.
    switching = true;
    host.openPage(target);
    switching = false;
    host.setDataChanged(dirty);
}

bool TeacherSession::refused() { return host.refuseViewer(); }

void TeacherSession::load()
{
    page = loadTeacherPage(host.dataFile().db());
    loaded = true;
}

bool TeacherSession::save()
{
    if (refused())
        return false;
    // Open cell editors are committed first, so a name still being typed reaches the page before
    // it is checked.
    app::commitEditors(host.dialogParent());
    if (const auto problem = teacherNameProblem(page)) {
        host.hooks().inform(host.dialogParent(), QString::fromStdString(*problem));
        return false;
    }
    if (roster)
        roster->close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host.dialogParent()->setEnabled(false);
    bool repaired = false;
    // repaired is only set if the save callback runs. The reload after success gives the pages the
    // renumbered teachers as stored.
    const bool ok = app::runSave(host, [&] { repaired = saveTeacherPage(host.dataFile().db(), page); });
    if (ok) {
        load();
        redrawAll();
    }
    // The cursor and the window are restored on both paths before returning.
    QApplication::restoreOverrideCursor();
    host.dialogParent()->setEnabled(true);
    if (!ok)
        return false;
    if (repaired)
        host.hooks().inform(host.dialogParent(), QString::fromUtf8(basedata::kHebanBrokenMessage));
    host.hooks().inform(host.dialogParent(), QString::fromUtf8(app::kSaveDone));
    return true;
}

void installTeacherPages(app::PageHost& host)
{
    // One session for the whole program run, as the windows it feeds.
    auto* session = new TeacherSession(host);
    // The two settings are read in opposite senses: counts show when ShowJie is nonzero,
    // assignments when ShowRk_SelTea is zero.
    session->showCounts = host.settings().ShowJie != 0;
    session->showAssignments = host.settings().ShowRk_SelTea == 0;
    QWidget* assignments = buildAssignmentPage(*session);
    QWidget* list = buildTeacherListPage(*session);
    session->roster = new TFrmSelTea_Rk(*session);
    // The session lives as long as the page that owns it.
    QObject::connect(assignments, &QObject::destroyed, [session] { delete session; });
    host.setPageContent(shell::Page::Assignments, assignments);
    host.setPageContent(shell::Page::TeacherList, list);
}

}  // namespace qv::teachers
