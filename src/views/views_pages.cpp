/*
 * Connects the timetable module to a page host. One TimetableModule per host owns the session and
 * creates the timetable, whole-school and master pages and the distribution dialog. It then
 * registers page entries, saves, menu commands, a tool handler and services as lambdas that
 * capture the module. Each page entry goes through enter, which loads the timetable only on a
 * fresh opening; switchView raises session.switching around openPage so that moving between pages
 * keeps what is loaded. A static map from host to session lets other code reach the session until
 * the timetable page is destroyed, which also deletes the module.
 */
#include "views/views_pages.h"

#include "engine/inputs.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "views/distribution_view.h"
#include "views/edit_history.h"
#include "views/manual_edit.h"
#include "views/timetable_page.h"
#include "views/timetable_save.h"
#include "views/whole_views.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <exception>
#include <map>

namespace qv::views {

namespace {

using shell::Command;
using shell::Page;

Page pageOfView(ViewKind v)
{
    // Whole and Master have pages of their own; every other view (class, teacher, room) shares the
    // Timetable page and is told apart by showView.
    return v == ViewKind::Whole ? Page::WholeTimetable : v == ViewKind::Master ? Page::WholeAssignments : Page::Timetable;
}

// The module's pages, their session and the windows they share, alive as long as the program.
struct TimetableModule {
    explicit TimetableModule(app::PageHost& h) : host(h), session(h) {}

    app::PageHost& host;
    TimetableSession session;
    TimetablePage* page = nullptr;
    WholeTimetablePage* whole = nullptr;
    MasterTablePage* master = nullptr;
    TFrmSeePos* seePos = nullptr;
    // Set only while showDistribution's dialog runs, so the dialog's export button does nothing at
    // other times; the model may be a local of distributionTool.
    const TimetableModel* seePosModel = nullptr;  // what the distribution view shows
    // The page last entered; switchView compares against it so that it does not reopen the page
    // already shown.
    Page current = Page::Welcome;

    // Opening a page of the module from outside it loads the timetable afresh; moving between
    // its pages, or coming to one of them with edits unsaved, keeps what is loaded.
    bool enter(Page p)
    {
        // Recorded before any load, so it changes even when the open below fails.
        current = p;
        // For example, switchView from Timetable to WholeTimetable sets switching, so the loaded
        // model is kept; coming back from another module with DataChanged still set also keeps it.
        if (session.loaded && (session.switching || host.state().DataChanged))
            return true;
        // A failed open returns false, and the page entries then skip showing anything.
        if (!session.open())
            return false;
        session.SelKB = static_cast<int>(ViewKind::Class);  // a fresh opening starts on the class view
        // Runs only on a fresh load, whichever of the module's pages is being entered.
        page->moduleOpened();
        return true;
    }

    void switchView(ViewKind v)
    {
        // Stored before the page change because the Timetable page's entry reads SelKB to pick the
        // view it shows.
        session.SelKB = static_cast<int>(v);
        const Page target = pageOfView(v);
        if (target == current) {
            // Only the Timetable page hosts several views, so only it needs telling; the whole and
            // master pages already show their single view.
            if (target == Page::Timetable)
                page->showView(v);
            return;
        }
        // The flag holds only while openPage runs, so only an entry reached from here skips the
        // reload in enter.
        session.switching = true;
        host.openPage(target);
        session.switching = false;
    }

    // The edited timetable into the data file; a refusal is told and the edits stay.
    bool save()
    {
        // Nothing loaded counts as a successful save, so the host may go on.
        if (!session.loaded)
            return true;
        if (session.temporary())
            return saveTemporary();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const SaveOutcome r = saveEditedTimetable(host.dataFile().db(), *session.model);
        QApplication::restoreOverrideCursor();
        // Shows kSaveDone on success and otherwise the wording built from the outcome; the result
        // is returned so the caller can keep the edits.
        host.hooks().inform(host.dialogParent(), app::q(r.ok ? std::string(kSaveDone) : saveFailedMessage(r)));
        return r.ok;
    }

    // A temporary timetable goes back as its differences; the main timetable stays as it is.
    bool saveTemporary()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto r = tmpkb::saveTemporaryTimetable(host.dataFile().db(), *session.model, session.bar);
        QApplication::restoreOverrideCursor();
        host.hooks().inform(host.dialogParent(),
                            app::q(r.ok ? std::string(kSaveDone) : saveFailedMessage(SaveOutcome{false, 0, 0, 0, r.error})));
        return r.ok;
    }

    void wholeStep(int32_t (*step)(TimetableModel&))
    {
        // A zero from step means nothing was undone or redone, so the data is not marked changed
        // and the page is not repainted.
        if (!session.loaded || !step(*session.model))
            return;
        host.setDataChanged(true);
        whole->showWhole();
    }

    void wholeLocks(void (*change)(TimetableModel&))
    {
        // Unlike wholeStep, the change is applied without checking its effect and always marks the
        // data changed; it is skipped when host.refuseViewer() returns true.
        if (!session.loaded || host.refuseViewer())
            return;
        change(*session.model);
        host.setDataChanged(true);
        whole->showWhole();
    }

    void showDistribution(const TimetableModel& m)
    {
        seePos->fill(m);
        seePosModel = &m;
        host.hooks().exec(seePos);
        // Cleared after exec returns because m may be destroyed as soon as this call ends.
        seePosModel = nullptr;
    }

    // "发布网页课表" publishes what the file holds: unsaved edits are saved first.
    void publishWeb()
    {
        if (!session.loaded)
            return;
        // Viewer logins are not offered a save and publish what is stored.
        if (host.state().DataChanged && !host.state().login.isViewer()) {
            if (!host.hooks().askOkCancel(host.dialogParent(), QStringLiteral("发布网页课表"),
                                          QStringLiteral("发布的是已保存的课程表，要先保存现在的修改吗？"), app::Preselect::Ok))
                return;
            host.save();
            if (host.state().DataChanged)
                return;  // the save failed and said so
        }
        host.services().publishWeb(host);
    }

    // "导出打印" of the timetable page: the shown class, teacher or room ticked.
    void exportTables()
    {
        if (!session.loaded)
            return;
        app::ExportPreselect pre;
        // Periods run as rows when days are the columns.
        pre.periodRows = session.orientation == Orientation::DaysAsColumns;
        const auto view = static_cast<ViewKind>(session.SelKB);
        if (view == ViewKind::Class)
            pre.classes = {session.SelBanKB};
        else if (view == ViewKind::Teacher)
            pre.teachers = {session.SelTeaKB};
        else if (auto* rooms = page->findChild<QComboBox*>(QStringLiteral("cbbRoom")); rooms && rooms->currentIndex() >= 0)
            pre.rooms = {rooms->currentData().toInt()};
        host.services().exportTimetables(host, session.m(), pre);
    }

    // "调动课程表": exactly the classes and teachers of "被调动的表" ticked.
    void exportChanged()
    {
        if (!session.loaded)
            return;
        app::ExportPreselect pre;
        pre.periodRows = session.orientation == Orientation::DaysAsColumns;
        for (const ChangedTimetable& c : changedTimetables(session.m()))
            (c.key.front() == 'B' ? pre.classes : pre.teachers).push_back(std::stoi(c.key.substr(1)));
        host.services().exportTimetables(host, session.m(), pre);
    }

    // The welcome tool: its own load of the stored timetable, released when the view closes.
    void distributionTool()
    {
        // A separate model from the session's, so this tool works without the timetable pages
        // being loaded.
        TimetableModel m;
        try {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            engine::loadBaseData(host.dataFile().db(), m);
            engine::LoadKeChenData(host.dataFile().db(), m);
            QApplication::restoreOverrideCursor();
        } catch (const std::exception& e) {
            // The cursor is restored on failure too, before the message is shown.
            QApplication::restoreOverrideCursor();
            host.hooks().inform(host.dialogParent(), app::q("读取课程表失败：") + app::q(e.what()));
            return;
        }
        showDistribution(m);
        // Frees the loaded timetable data once the modal dialog has closed.
        m.FreeKbData();
    }
};

std::map<app::PageHost*, TimetableSession*>& sessions()
{
    // Function-local static, created on first use and shared by every host.
    static std::map<app::PageHost*, TimetableSession*> all;
    return all;
}

}  // namespace

TimetableSession* timetableSession(app::PageHost& host)
{
    // Null for a host that was never installed or whose timetable page has been destroyed.
    const auto it = sessions().find(&host);
    return it == sessions().end() ? nullptr : it->second;
}

void installTimetableViews(app::PageHost& host)
{
    auto* module = new TimetableModule(host);  // lives as long as the program
    TimetableSession& s = module->session;
    module->page = new TimetablePage(s);
    // The session keeps a back-pointer to the timetable page.
    s.page = module->page;
    module->whole = new WholeTimetablePage(s);
    module->master = new MasterTablePage(s);
    module->seePos = new TFrmSeePos(host.dialogParent());
    sessions()[&host] = &s;
    // The module and its map entry last exactly as long as the timetable page; every lambda below
    // captures the raw module pointer.
    QObject::connect(module->page, &QObject::destroyed, [module] {
        sessions().erase(&module->host);
        delete module;
    });

    app::PageServices& services = host.services();
    services.openTemporaryTimetable = [module](int32_t id, int32_t parent) {
        // Stores the requested temporary timetable in session.next for the Timetable page to take
        // up when it opens.
        module->session.next = {1, id, parent};
        module->host.openPage(Page::Timetable);
    };
    // The id of the open temporary timetable, or 0 when the main timetable is loaded.
    services.openTemporaryTask = [module] { return module->session.temporary() ? module->session.bar.id : 0; };

    s.switchView = [module](ViewKind v) { module->switchView(v); };
    s.exportChanged = [module] { module->exportChanged(); };
    module->whole->step = [module](bool redo) { module->wholeStep(redo ? redoEdit : undoEdit); };
    // The selection is set before switching, so the class view opens on that class.
    s.openClass = [module](int cls) {
        module->session.SelBanKB = cls;
        module->switchView(ViewKind::Class);
    };
    s.openTeacher = [module](int teacher) {
        module->session.SelTeaKB = teacher;
        module->switchView(ViewKind::Teacher);
    };
    s.showDistribution = [module] { module->showDistribution(module->session.m()); };

    host.setPageContent(Page::Timetable, module->page);
    host.setPageContent(Page::WholeTimetable, module->whole);
    host.setPageContent(Page::WholeAssignments, module->master);
    host.setPageOps(Page::Timetable, {[module] {
                                          if (!module->enter(Page::Timetable))
                                              return;
                                          const int kb = module->session.SelKB;
                                          // Only values 0 to 2 are cast to a view; any other value
                                          // shows the class view.
                                          module->page->showView(kb >= 0 && kb <= 2 ? static_cast<ViewKind>(kb)
                                                                                    : ViewKind::Class);
                                      },
                                      [module] { return module->save(); }});
    host.setPageOps(Page::WholeTimetable, {[module] {
                                               if (!module->enter(Page::WholeTimetable))
                                                   return;
                                               // Set after enter because a fresh opening resets
                                               // SelKB to the class view.
                                               module->session.SelKB = static_cast<int>(ViewKind::Whole);
                                               module->whole->showWhole();
                                           },
                                           [module] { return module->save(); }});
    host.setPageOps(Page::WholeAssignments, {[module] {
                                                 if (!module->enter(Page::WholeAssignments))
                                                     return;
                                                 module->session.SelKB = static_cast<int>(ViewKind::Master);
                                                 module->master->showMaster();
                                             },
                                             [module] { return module->save(); }});

    // Both pages get the same view-switching commands; the master page gets none of these.
    for (Page p : {Page::Timetable, Page::WholeTimetable}) {
        host.setMenuCommand(p, Command::ClassTimetable, [module] { module->switchView(ViewKind::Class); });
        host.setMenuCommand(p, Command::TeacherTimetable, [module] { module->switchView(ViewKind::Teacher); });
        host.setMenuCommand(p, Command::OpenWholeTimetable, [module] { module->switchView(ViewKind::Whole); });
        host.setMenuCommand(p, Command::OpenWholeAssignments, [module] { module->switchView(ViewKind::Master); });
    }
    // Manual editing: undo and redo on both pages, the lock of the shown timetable, the whole
    // school's locks, and the save of the edited timetable.
    host.setMenuCommand(Page::Timetable, Command::Undo, [module] { module->page->undo(); });
    host.setMenuCommand(Page::Timetable, Command::Redo, [module] { module->page->redo(); });
    host.setMenuCommand(Page::Timetable, Command::Lock, [module] { module->page->lockShown(true); });
    host.setMenuCommand(Page::Timetable, Command::Unlock, [module] { module->page->lockShown(false); });
    // The whole-school page undoes through the shared model directly, while the timetable page
    // uses its own undo and redo.
    host.setMenuCommand(Page::WholeTimetable, Command::Undo, [module] { module->wholeStep(undoEdit); });
    host.setMenuCommand(Page::WholeTimetable, Command::Redo, [module] { module->wholeStep(redoEdit); });
    host.setMenuCommand(Page::WholeTimetable, Command::LockAll, [module] { module->wholeLocks(lockAll); });
    host.setMenuCommand(Page::WholeTimetable, Command::UnlockAll, [module] { module->wholeLocks(unlockAll); });
    host.setMenuCommand(Page::Timetable, Command::PreviousPage, [module] { module->page->historyBack(); });
    host.setMenuCommand(Page::Timetable, Command::NextPage, [module] { module->page->historyForward(); });
    host.setToolHandler(shell::Tool::Distribution, [module] { module->distributionTool(); });

    // The exports: tables from the timetable page, the whole school in class or teacher mode.
    host.setMenuCommand(Page::Timetable, Command::ExportPrint, [module] { module->exportTables(); });
    host.setMenuCommand(Page::Timetable, Command::PublishWeb, [module] { module->publishWeb(); });
    host.setMenuCommand(Page::WholeTimetable, Command::ExportPrint, [module] {
        if (module->session.loaded)
            module->host.services().exportWholeSchool(module->host, module->session.m(), false, &module->session.highlights);
    });
    host.setMenuCommand(Page::WholeAssignments, Command::ExportPrint, [module] {
        if (module->session.loaded)
            module->host.services().exportWholeSchool(module->host, module->session.m(), true, nullptr);
    });
    if (auto* b = module->page->findChild<QPushButton*>(QStringLiteral("btnPrint"))) {
        b->setEnabled(true);
        // Connected with the page as context, so the connection ends when the page is destroyed.
        QObject::connect(b, &QPushButton::clicked, module->page, [module] { module->exportTables(); });
    }
    if (auto* b = module->seePos->findChild<QPushButton*>(QStringLiteral("btnOut"))) {
        b->setEnabled(true);
        QObject::connect(b, &QPushButton::clicked, module->seePos, [module] {
            // Exports only while the distribution dialog is showing a model.
            if (module->seePosModel)
                module->host.services().exportDistribution(module->host, *module->seePosModel);
        });
    }
}

}  // namespace qv::views
