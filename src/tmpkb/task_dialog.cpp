/*
 * Lists the temporary-timetable tasks stored in the database and lets the user start, open,
 * rename, clone and delete them. rebuild reads the tasks and shows them twice: as rows of lvKb
 * carrying each task's id and parent id, and as a TaskChart of icons with an arrow from each base.
 * The list's current item is the selection, and selectId keeps the chart's highlight in step with
 * it. Opening or starting a task closes the dialog and passes the task id and base id to the
 * callback given at construction. Every database change goes through run, and the view is rebuilt
 * only when that change succeeds.
 */
#include "tmpkb/task_dialog.h"

#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace qv::tmpkb {

using app::q;
using app::s8;

namespace {

constexpr int kIconW = 96, kIconH = 56;

// A stored date that does not parse gives an empty string, so the cell or tooltip line is left
// blank.
QString chnDay(const std::string& stored)
{
    const auto d = parseIsoDate(stored);
    return d ? q(longDate(*d)) : QString();
}

}  // namespace

// The flow chart: the main timetable and each task as an icon, an arrow from each base.
class TaskChart : public QWidget {
public:
    explicit TaskChart(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

    void setTasks(const std::vector<TmpTask>& tasks)
    {
        tasks_ = tasks;
        places_ = chartLayout(tasks);
        // The chart is at least 200 by 120 and grows to hold the furthest icon plus a margin, so
        // the scroll area can scroll to it.
        int w = 200, h = 120;
        for (const ChartPlace& p : places_) {
            w = std::max(w, p.x + kIconW + 20);
            h = std::max(h, p.y + kIconH + 30);
        }
        setMinimumSize(w, h);
        update();
    }
    void setSelected(int32_t id)
    {
        selected_ = id;
        update();
    }
    std::function<void(int32_t)> clicked, doubleClicked;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0xFA, 0xFA, 0xF5));
        for (const ChartPlace& c : places_) {
            // The main timetable (id 0) has no base, so no arrow ends at it. A task whose base has
            // no place gets no arrow either.
            if (c.id == 0)
                continue;
            const ChartPlace* base = find(c.parent);
            if (!base)
                continue;
            // Each arrow runs from the middle of the base's right edge to the middle of the task's
            // left edge, bending at the halfway x.
            const QPointF from(base->x + kIconW, base->y + kIconH / 2.0), to(c.x, c.y + kIconH / 2.0);
            QPainterPath path(from);
            const qreal midX = from.x() + (to.x() - from.x()) / 2;
            path.lineTo(midX, from.y());
            path.lineTo(midX, to.y());
            path.lineTo(to);
            p.setPen(QPen(QColor(0x55, 0x77, 0xAA), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            p.setBrush(QColor(0x55, 0x77, 0xAA));
            // The arrowhead is a triangle reaching 9 pixels back from the tip and 5 pixels to
            // either side.
            p.drawPolygon(QPolygonF({to, to + QPointF(-9, -5), to + QPointF(-9, 5)}));
        }
        for (const ChartPlace& c : places_) {
            const QRect r(c.x, c.y, kIconW, kIconH);
            // The main timetable's icon is never drawn as selected. It always has its own light
            // blue fill.
            const bool sel = c.id != 0 && c.id == selected_;
            p.setPen(QPen(sel ? QColor(0xE0, 0x6C, 0x00) : QColor(0x80, 0x80, 0x80), sel ? 3 : 1));
            p.setBrush(c.id == 0 ? QColor(0xCF, 0xE8, 0xFF) : sel ? QColor(0xFF, 0xE9, 0xC8) : QColor(0xFF, 0xFF, 0xFF));
            p.drawRoundedRect(r, 8, 8);
            p.setPen(Qt::black);
            p.drawText(r.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, labelOf(c.id));
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // hit gives -1 outside any icon, and the main icon has id 0, so only task icons react. A
        // callback that is not set is skipped.
        if (const auto id = hit(e->position().toPoint()); id > 0 && clicked)
            clicked(id);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (const auto id = hit(e->position().toPoint()); id > 0 && doubleClicked)
            doubleClicked(id);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int32_t id = hit(e->position().toPoint());
        const TmpTask* t = task(id);
        // Where no task is under the pointer, the tooltip is hidden. A task with no period shows
        // 未设置.
        if (!t) {
            QToolTip::hideText();
            return;
        }
        const QString period = q(periodText(t->begin, t->end));
        QToolTip::showText(e->globalPosition().toPoint(),
                           QStringLiteral("调代期限：") + (period.isEmpty() ? QStringLiteral("未设置") : period) +
                               QStringLiteral("\n上次修改时间：") + chnDay(t->chntime),
                           this);
    }

private:
    const ChartPlace* find(int32_t id) const
    {
        for (const ChartPlace& c : places_)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    const TmpTask* task(int32_t id) const
    {
        for (const TmpTask& t : tasks_)
            if (t.tmpkbid == id)
                return &t;
        return nullptr;
    }
    QString labelOf(int32_t id) const
    {
        if (id == 0)
            return QStringLiteral("⌂ ") + q(kMainTimetableName);
        const TmpTask* t = task(id);
        return t ? q(t->tmpkbname) : QString();
    }
    // Returns the first icon in places_ order that contains the point, or -1 if none does.
    int32_t hit(QPoint at) const
    {
        for (const ChartPlace& c : places_)
            if (QRect(c.x, c.y, kIconW, kIconH).contains(at))
                return c.id;
        return -1;
    }

    std::vector<TmpTask> tasks_;
    std::vector<ChartPlace> places_;
    int32_t selected_ = 0;
};

TFrmNewTmpKb::TFrmNewTmpKb(app::PageHost& host, std::function<void(int32_t, int32_t)> open, QWidget* parent)
    : QDialog(parent), host_(host), open_(std::move(open))
{
    setObjectName(QStringLiteral("TFrmNewTmpKb"));
    setWindowTitle(QStringLiteral("开始临时调代课"));
    resize(760, 460);
    auto* layout = new QVBoxLayout(this);

    auto* views = new QHBoxLayout;
    rb1 = new QRadioButton(QStringLiteral("显示流程图表"), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("显示详细表格"), this);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb1->setChecked(true);
    views->addWidget(rb1);
    views->addWidget(rb2);
    views->addStretch();
    layout->addLayout(views);

    stack_ = new QStackedWidget(this);
    scrlbx1 = new QScrollArea(stack_);
    scrlbx1->setObjectName(QStringLiteral("scrlbx1"));
    chart_ = new TaskChart(scrlbx1);
    scrlbx1->setWidget(chart_);
    scrlbx1->setWidgetResizable(true);
    lvKb = new QTreeWidget(stack_);
    lvKb->setObjectName(QStringLiteral("lvKb"));
    lvKb->setRootIsDecorated(false);
    lvKb->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("调代任务名称"), QStringLiteral("调代期限"),
                           QStringLiteral("上次修改时间"), QStringLiteral("调代基础")});
    lvKb->header()->setStretchLastSection(true);
    lvKb->setColumnWidth(1, 180);
    lvKb->setColumnWidth(2, 200);
    lvKb->setColumnWidth(3, 130);
    stack_->addWidget(scrlbx1);
    stack_->addWidget(lvKb);
    layout->addWidget(stack_, 1);

    auto* note = new QLabel(
        QStringLiteral("说明:\r\n1.临时调代课保存后，不会影响原始课表；\r\n2.如果保存了调课结果，并设置了调代期限，调代变动可自动计入工作量。"),
        this);
    note->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    // Creates the button, names it for lookup and adds it to the row in call order, so the stretch
    // separates the left-hand group from 帮助 and 返回.
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(q(text), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    button(btnNew, "btnNew", "开始调代课");
    button(btnOpen, "btnOpen", "打开");
    button(btnReName, "btnReName", "改名");
    button(btnCopy, "btnCopy", "克隆");
    button(btnDel, "btnDel", "删除");
    button(btnDelAll, "btnDelAll", "全删");
    buttons->addStretch();
    button(btnHelp, "btnHelp", "帮助");
    button(btnClose, "btnClose", "返回");
    layout->addLayout(buttons);
    app::noDefaultButton(this);

    auto* menu = new QMenu(btnNew);
    mniNew1 = menu->addAction(QStringLiteral("以\"原始课表\"为基础"));
    mniNew1->setObjectName(QStringLiteral("mniNew1"));
    mniNew2 = menu->addAction(QStringLiteral("以\"所选任务\"为基础"));
    mniNew2->setObjectName(QStringLiteral("mniNew2"));
    connect(btnNew, &QPushButton::clicked, this, [this, menu] {
        // 以"所选任务"为基础 is enabled only while a task row is current. The menu then opens just below
        // the button.
        mniNew2->setEnabled(selectedId() > 0);
        menu->popup(btnNew->mapToGlobal(QPoint(0, btnNew->height())));
    });
    connect(mniNew1, &QAction::triggered, this, [this] { mniNew1Click(); });
    connect(mniNew2, &QAction::triggered, this, [this] { mniNew2Click(); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnReName, &QPushButton::clicked, this, [this] { btnReNameClick(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnDelAll, &QPushButton::clicked, this, [this] { btnDelAllClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { host_.showHelp("tmpkb"); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Only rb1 is connected: the two radio buttons are exclusive, so switching to rb2 also toggles
    // rb1 off and shows the list page.
    connect(rb1, &QRadioButton::toggled, this, [this](bool chart) { stack_->setCurrentIndex(chart ? 0 : 1); });
    connect(lvKb, &QTreeWidget::itemDoubleClicked, this, [this] { btnOpenClick(); });
    connect(lvKb, &QTreeWidget::currentItemChanged, this, [this] { chart_->setSelected(selectedId()); });
    chart_->clicked = [this](int32_t id) { selectId(id); };
    chart_->doubleClicked = [this](int32_t id) {
        selectId(id);
        btnOpenClick();
    };
}

void TFrmNewTmpKb::rebuild(int32_t select)
{
    try {
        // If the read fails, the list becomes empty and the error is shown, and the views are
        // still rebuilt from that empty list.
        tasks_ = readTasks(host_.dataFile().db());
    } catch (const std::exception& e) {
        tasks_.clear();
        host_.hooks().inform(this, q(e.what()));
    }
    lvKb->clear();
    for (size_t i = 0; i < tasks_.size(); ++i) {
        const TmpTask& t = tasks_[i];
        // A task whose parent id is 0 or is not found among the tasks shows the main timetable as
        // its base.
        std::string base = kMainTimetableName;
        for (const TmpTask& b : tasks_)
            if (t.parentid > 0 && b.tmpkbid == t.parentid)
                base = b.tmpkbname;
        auto* item = new QTreeWidgetItem(lvKb, {QString::number(i + 1), q(t.tmpkbname), q(periodText(t.begin, t.end)),
                                                chnDay(t.chntime), q(base)});
        // The task id and its base id live on column 0, under UserRole and UserRole+1.
        // btnOpenClick reads them back from there.
        item->setData(0, Qt::UserRole, t.tmpkbid);
        item->setData(0, Qt::UserRole + 1, t.parentid);
    }
    chart_->setTasks(tasks_);
    // The requested id is kept if it still exists; otherwise the last task is chosen. With no
    // tasks nothing is current, and selectedId gives 0.
    if (select > 0 && std::any_of(tasks_.begin(), tasks_.end(), [&](const TmpTask& t) { return t.tmpkbid == select; }))
        selectId(select);
    else if (!tasks_.empty())
        selectId(tasks_.back().tmpkbid);
    chart_->setSelected(selectedId());
}

int32_t TFrmNewTmpKb::selectedId() const
{
    const QTreeWidgetItem* item = lvKb->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void TFrmNewTmpKb::selectId(int32_t id)
{
    // When no row carries the id, the current row stays as it was, but the chart still highlights
    // the id.
    for (int i = 0; i < lvKb->topLevelItemCount(); ++i)
        if (lvKb->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) {
            lvKb->setCurrentItem(lvKb->topLevelItem(i));
            lvKb->scrollToItem(lvKb->topLevelItem(i));
        }
    chart_->setSelected(id);
}

void TFrmNewTmpKb::startNew(int32_t parent)
{
    if (host_.refuseViewer())
        return;
    // The dialog closes before the callback runs. Id 0 asks for a new task on the given base,
    // where 0 is the main timetable.
    accept();
    open_(0, parent);
}

void TFrmNewTmpKb::mniNew1Click()
{
    // Confirmation is asked only when tasks already exist.
    if (!tasks_.empty() && !host_.hooks().askOkCancel(this, QStringLiteral("新建调课任务"),
                                                      QStringLiteral("已存在调课记录，您确定要重新从“原始课表”调起吗？")))
        return;
    startNew(0);
}

void TFrmNewTmpKb::mniNew2Click()
{
    if (selectedId() > 0)
        startNew(selectedId());
}

void TFrmNewTmpKb::btnOpenClick()
{
    const QTreeWidgetItem* item = lvKb->currentItem();
    if (!item) {
        host_.hooks().inform(this, QStringLiteral("请选择要打开的调代课任务。"));
        return;
    }
    const int32_t id = item->data(0, Qt::UserRole).toInt(), parent = item->data(0, Qt::UserRole + 1).toInt();
    accept();
    open_(id, parent);
}

// Returns true when the change completes. When it throws, the error is shown and false is
// returned, so callers skip the rebuild.
bool TFrmNewTmpKb::run(const std::function<void()>& change)
{
    try {
        change();
        return true;
    } catch (const std::exception& e) {
        host_.hooks().inform(this, QStringLiteral("保存失败，数据未作修改：") + q(e.what()));
        return false;
    }
}

void TFrmNewTmpKb::btnReNameClick()
{
    const int32_t id = selectedId();
    if (id <= 0 || host_.refuseViewer())
        return;
    // A current item exists here because selectedId returned a positive id.
    const QString old = lvKb->currentItem()->text(1);
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("dlgRename"));
    ask.setWindowTitle(QStringLiteral("重命名"));
    auto* box = new QVBoxLayout(&ask);
    box->addWidget(new QLabel(QStringLiteral("调课任务名称："), &ask));
    auto* edit = new QLineEdit(old, &ask);
    edit->setObjectName(QStringLiteral("edtName"));
    edit->setMaxLength(50);
    box->addWidget(edit);
    box->addWidget(app::okCancelRow(&ask));
    if (host_.hooks().exec(&ask) != QDialog::Accepted)
        return;
    const QString name = edit->text();
    // An empty or unchanged name leaves the database alone.
    if (name.isEmpty() || name == old)
        return;
    if (run([&] { renameTask(host_.dataFile().db(), id, s8(name)); }))
        rebuild(id);
}

void TFrmNewTmpKb::btnCopyClick()
{
    const int32_t id = selectedId();
    if (id <= 0 || host_.refuseViewer())
        return;
    int32_t copy = 0;
    // After the rebuild, the clone's new id becomes the selection.
    if (run([&] { copy = cloneTask(host_.dataFile().db(), id); }))
        rebuild(copy);
}

void TFrmNewTmpKb::btnDelClick()
{
    const int32_t id = selectedId();
    if (id <= 0 || host_.refuseViewer())
        return;
    if (!host_.hooks().askOkCancel(this, QStringLiteral("删除调课任务"), QStringLiteral("确定要删除该调课任务吗？")))
        return;
    // The row index is taken before deletion, because rebuild(0) moves the selection to the last
    // task.
    const int row = lvKb->indexOfTopLevelItem(lvKb->currentItem());
    if (!run([&] { deleteTask(host_.dataFile().db(), id); }))
        return;
    rebuild(0);
    // The row now at the same place, or the one before.
    const int at = std::min(row, lvKb->topLevelItemCount() - 1);
    if (at >= 0)
        selectId(lvKb->topLevelItem(at)->data(0, Qt::UserRole).toInt());
}

void TFrmNewTmpKb::btnDelAllClick()
{
    if (host_.refuseViewer())
        return;
    // Two separate yes/no confirmations are both needed before every task is deleted.
    if (!host_.hooks().askYesNo(this, QStringLiteral("清除数据"), QStringLiteral("确认要清除所有临时调课数据吗？")) ||
        !host_.hooks().askYesNo(this, QStringLiteral("请慎重"), QStringLiteral("若未备份，清除后是不可恢复的，真的要清除吗？")))
        return;
    if (run([&] { deleteAllTasks(host_.dataFile().db()); }))
        rebuild(0);
}

}  // namespace qv::tmpkb
