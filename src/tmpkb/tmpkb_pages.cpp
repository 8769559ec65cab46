#include "tmpkb/tmpkb_pages.h"

#include "app/page_host.h"
#include "app/qt_text.h"
#include "app/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "tmpkb/free_teacher_window.h"
#include "tmpkb/notice_dialog.h"
#include "tmpkb/task_dialog.h"
#include "views/timetable_page.h"
#include "views/views_pages.h"

#include <QApplication>

#include <exception>

namespace qv::tmpkb {

namespace {

// The windows of the subsystem, made once and kept as long as the frame that owns them.
struct TmpKbTools : QObject {
    TmpKbTools(app::PageHost& h, views::TimetableSession* s)
        : QObject(h.dialogParent()), host(h), session(s), tasks(new TFrmNewTmpKb(
                                   h, [this](int32_t id, int32_t parent) { openTask(id, parent); }, h.dialogParent())),
          freeTea(new TfrmFreeTea(h, h.dialogParent())), chnInfo(new TfrmChnInfo(h, h.dialogParent()))
    {
    }

    app::PageHost& host;
    views::TimetableSession* session;
    TFrmNewTmpKb* tasks;
    TfrmFreeTea* freeTea;
    TfrmChnInfo* chnInfo;

    void showTasks()
    {
        tasks->rebuild(session && session->temporary() ? session->model->TmpKbId : 0);
        host.hooks().exec(tasks);
    }

    void openTask(int32_t id, int32_t parent)
    {
        if (!session)
            return;
        session->next = {1, id, parent};
        host.openPage(shell::Page::Timetable);
    }

    // "空闲教师": today's timetable, every task covering today laid over it.
    void freeQuery()
    {
        auto m = std::make_unique<TimetableModel>();
        try {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            loadTimetableOn(host.dataFile().db(), *m, today());
            QApplication::restoreOverrideCursor();
        } catch (const std::exception& e) {
            QApplication::restoreOverrideCursor();
            host.hooks().inform(host.dialogParent(), app::q("读取课程表失败：") + app::q(e.what()));
            return;
        }
        // The weekday names the program shows (they may be set apart from the data file).
        for (size_t i = 0; i < m->WeekName.size(); ++i)
            m->WeekName[i] = host.state().WeekName[i];
        freeTea->showQuery(std::move(m));
    }

    void findSubstitute()
    {
        if (!session || !session->temporary() || !session->page || host.refuseViewer())
            return;
        const auto kind = session->page->shownKind();
        if (kind == views::TimetableKind::Room)
            return;
        if (freeTea->showSubstitution(*session->model, {kind, session->page->shownId()}))
            session->page->afterEdit();
    }

    void changeNotices()
    {
        if (!session || !session->loaded)
            return;
        std::optional<std::string> validity;
        if (session->temporary())
            validity = dottedDate(session->bar.range.from) + "～" + dottedDate(session->bar.range.to);
        chnInfo->showFor(*session->model, validity);
    }
};

}  // namespace

void installTmpKbTools(app::PageHost& host)
{
    auto* tools = new TmpKbTools(host, views::timetableSession(host));  // a child of the frame
    host.setToolHandler(shell::Tool::TemporaryTimetables, [tools] { tools->showTasks(); });
    host.setToolHandler(shell::Tool::FreeTeachers, [tools] { tools->freeQuery(); });
    if (views::TimetableSession* s = tools->session) {
        s->findSubstitute = [tools] { tools->findSubstitute(); };
        s->changeNotices = [tools] { tools->changeNotices(); };
        s->showTaskList = [tools] { tools->showTasks(); };
    }
}

}  // namespace qv::tmpkb
