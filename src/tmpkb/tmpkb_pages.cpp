#include "tmpkb/tmpkb_pages.h"

#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "tmpkb/free_teacher_window.h"
#include "tmpkb/notice_dialog.h"
#include "tmpkb/task_dialog.h"

#include <QApplication>

#include <exception>

namespace qv::tmpkb {

namespace {

// The windows of the subsystem, made once and kept as long as the frame that owns them.
struct TmpKbTools : QObject {
    explicit TmpKbTools(app::PageHost& h)
        : QObject(h.dialogParent()), host(h), tasks(new TFrmNewTmpKb(
                                   h,
                                   [this](int32_t id, int32_t parent) {
                                       if (host.services().openTemporaryTimetable)
                                           host.services().openTemporaryTimetable(id, parent);
                                   },
                                   h.dialogParent())),
          freeTea(new TfrmFreeTea(h, h.dialogParent())), chnInfo(new TfrmChnInfo(h, h.dialogParent()))
    {
    }

    app::PageHost& host;
    TFrmNewTmpKb* tasks;
    TfrmFreeTea* freeTea;
    TfrmChnInfo* chnInfo;

    void showTasks()
    {
        const auto& open = host.services().openTemporaryTask;
        tasks->rebuild(open ? open() : 0);
        host.hooks().exec(tasks);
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
};

// The small teacher timetable, one per owning window, refreshed when already open.
void showTeacherWeek(QWidget* owner, const TimetableModel& m, int32_t teacher)
{
    auto* week = owner->findChild<TFrmTmpKb*>(QString(), Qt::FindDirectChildrenOnly);
    if (!week)
        week = new TFrmTmpKb(owner);
    week->fill(m, teacher, {}, false);
    week->show();
    week->raise();
}

}  // namespace

void installTmpKbTools(app::PageHost& host)
{
    auto* tools = new TmpKbTools(host);  // a child of the frame
    host.setToolHandler(shell::Tool::TemporaryTimetables, [tools] { tools->showTasks(); });
    host.setToolHandler(shell::Tool::FreeTeachers, [tools] { tools->freeQuery(); });
    app::PageServices& s = host.services();
    s.showTemporaryTasks = [tools] { tools->showTasks(); };
    s.findSubstitute = [tools](TimetableModel& m, views::TimetableKind kind, int id) {
        return tools->freeTea->showSubstitution(m, {kind, id});
    };
    s.changeNotices = [tools](const TimetableModel& m, std::optional<std::string> validity) {
        tools->chnInfo->showFor(m, std::move(validity));
    };
    s.showTeacherWeek = &showTeacherWeek;
}

}  // namespace qv::tmpkb
