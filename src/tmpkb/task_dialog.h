#pragma once
// `TFrmNewTmpKb` "开始临时调代课": the stored temporary timetables as a flow chart and as a table,
// with new, open, rename, clone, delete and delete all.

#include "tmpkb/tmp_tasks.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class QAction;

namespace qv::app {
class PageHost;
}

namespace qv::tmpkb {

class TaskChart;

class TFrmNewTmpKb : public QDialog {
public:
    // `open` opens the timetable page on a task (id, 0 for a new one) and its base.
    TFrmNewTmpKb(app::PageHost& host, std::function<void(int32_t id, int32_t parent)> open, QWidget* parent);

    // Reads the list again and selects `id` (or the open task, or the last row).
    void rebuild(int32_t select);
    int32_t selectedId() const;
    void selectId(int32_t id);

    void mniNew1Click();
    void mniNew2Click();
    void btnOpenClick();
    void btnReNameClick();
    void btnCopyClick();
    void btnDelClick();
    void btnDelAllClick();

private:
    void startNew(int32_t parent);
    bool run(const std::function<void()>& change);  // false when the store refused

    app::PageHost& host_;
    std::function<void(int32_t, int32_t)> open_;
    std::vector<TmpTask> tasks_;
    QTreeWidget* lvKb;
    TaskChart* chart_;
    QScrollArea* scrlbx1;
    QStackedWidget* stack_;
    QRadioButton *rb1, *rb2;
    QPushButton *btnNew, *btnOpen, *btnReName, *btnCopy, *btnDel, *btnDelAll, *btnHelp, *btnClose;
    QAction *mniNew1, *mniNew2;
};

}  // namespace qv::tmpkb
