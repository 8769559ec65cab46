/*
 * Shows the stored invigilation plans as a numbered list and runs new, open, rename, clone and
 * delete on them against the data file's database. Each command is built once from a table into
 * both a side button and a context-menu action sharing one handler, and the commands that need a
 * row are enabled only while one is current. Opening a plan hands it to a single plan window, made
 * on first use, and closes the list. Rename, clone and delete write to the database and then
 * update or refill the rows.
 */
#include "invigilation/jiankao_list_window.h"

#include "invigilation/jiankao_plan.h"
#include "invigilation/jiankao_window.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "shell/page_table.h"
#include "store/datafile.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::invigilation {

using app::q;
using app::s8;

namespace {

// Column 0 of each row keeps the plan id under this role; selectedId and double-click read it back
// from there.
constexpr int kIdRole = Qt::UserRole;

}  // namespace

struct TFrmJianKao_List::Impl {
    app::PageHost* host = nullptr;
    QTreeWidget* lvList = nullptr;
    // Buttons that only make sense with a row current; enable() switches them together with the
    // tagged actions.
    std::vector<QWidget*> needSelection;
    // Made on first use and owned, like every window, by the main window.
    TFrmJianKao_Add* planWindow = nullptr;

    // Gives 0 when no row is current, the same id that btnNew passes to openPlan for a new plan.
    int selectedId() const
    {
        QTreeWidgetItem* item = lvList->currentItem();
        return item ? item->data(0, kIdRole).toInt() : 0;
    }

    // Rebuilds every row from the database, numbering them from 1 in listing order; the row whose
    // id equals select becomes current, so a clone's new id puts the cursor on the copy.
    void fill(int select)
    {
        lvList->clear();
        int n = 0;
        for (const PlanRow& row : listPlans(host->dataFile().db())) {
            auto* item = new QTreeWidgetItem(
                lvList, {QString::number(++n), q(row.name), q(row.crtTime), q(row.chnTime)});
            item->setData(0, kIdRole, row.id);
            if (row.id == select)
                lvList->setCurrentItem(item);
        }
        enable();
    }

    // Context-menu actions carry a needsSelection property because, unlike the buttons, they are
    // not kept in needSelection.
    void enable()
    {
        const bool on = lvList->currentItem() != nullptr;
        for (QWidget* w : needSelection)
            w->setEnabled(on);
        for (QAction* a : lvList->actions())
            if (a->property("needsSelection").toBool())
                a->setEnabled(on);
    }
};

TFrmJianKao_List::TFrmJianKao_List(app::PageHost& host) : QDialog(host.dialogParent()), d(std::make_unique<Impl>())
{
    d->host = &host;
    setObjectName(QStringLiteral("FrmJianKao_List"));
    setWindowTitle(QStringLiteral("监考表"));
    resize(700, 420);
    auto* layout = new QHBoxLayout(this);
    d->lvList = new QTreeWidget(this);
    d->lvList->setObjectName(QStringLiteral("lvList"));
    d->lvList->setRootIsDecorated(false);
    d->lvList->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("监考表名称"), QStringLiteral("创建时间"),
                                QStringLiteral("修改时间")});
    d->lvList->setColumnWidth(0, 50);
    d->lvList->setColumnWidth(1, 250);
    d->lvList->setColumnWidth(2, 100);
    d->lvList->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(d->lvList, 1);
    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);

    // One entry yields a button and an action with the same run, so the button and the menu item
    // cannot behave differently.
    struct Command {
        const char* name;
        const char* text;
        bool needsSelection;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"btnNew", "新建监考表", false,
         [this] {
             // Only creating is refused to a viewer here; opening passes straight to the plan
             // window.
             if (d->host->refuseViewer())
                 return;
             openPlan(0, QStringLiteral("新建监考表"));
         }},
        {"btnOpen", "打开", true,
         [this] {
             if (QTreeWidgetItem* item = d->lvList->currentItem())
                 openPlan(d->selectedId(), item->text(1));
         }},
        {"btnRename", "改名", true, [this] { renameSelected(); }},
        {"btnClone", "克隆", true, [this] { cloneSelected(); }},
        {"btnDelete", "删除", true, [this] { deleteSelected(); }},
    };
    for (const Command& c : commands) {
        QPushButton* b = app::addButton(buttons, this, c.name, c.text);
        auto* action = new QAction(q(c.text), d->lvList);
        action->setProperty("needsSelection", c.needsSelection);
        d->lvList->addAction(action);
        connect(b, &QPushButton::clicked, this, c.run);
        connect(action, &QAction::triggered, this, c.run);
        if (c.needsSelection)
            d->needSelection.push_back(b);
    }
    buttons->addStretch();
    QPushButton* help = app::addButton(buttons, this, "btnHelp", "帮助");
    QPushButton* back = app::addButton(buttons, this, "btnBack", "返回");
    app::noDefaultButton(this);
    connect(help, &QPushButton::clicked, this, [this] { d->host->showHelp("invigilation"); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { d->host->showHelp("invigilation"); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    // Keeps enablement in step whenever the current row changes, including when fill clears the
    // list.
    connect(d->lvList, &QTreeWidget::currentItemChanged, this, [this] { d->enable(); });
    connect(d->lvList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { openPlan(item->data(0, kIdRole).toInt(), item->text(1)); });
}

TFrmJianKao_List::~TFrmJianKao_List() = default;

// Created on first request and reused after that.
TFrmJianKao_Add& TFrmJianKao_List::planWindow()
{
    if (!d->planWindow)
        d->planWindow = new TFrmJianKao_Add(*d->host);
    return *d->planWindow;
}

void TFrmJianKao_List::showList()
{
    d->fill(0);
    d->host->hooks().exec(this);
}

// Accepted even when showPlan throws: the error is shown and the list still closes.
void TFrmJianKao_List::openPlan(int id, const QString& caption)
{
    try {
        planWindow().showPlan(id, caption);
    } catch (const std::exception& e) {
        d->host->hooks().inform(this, q(e.what()));
    }
    // The list goes with the plan window.
    accept();
}

void TFrmJianKao_List::renameSelected()
{
    QTreeWidgetItem* item = d->lvList->currentItem();
    if (!item || d->host->refuseViewer())
        return;
    // renamePlan gets both the old and new names; the row's text changes only when it returns
    // true, and a throw leaves the row as it was.
    const QString name = askPlanName(*d->host, this, QStringLiteral("重命名"), QStringLiteral("监考表名称："), item->text(1));
    try {
        if (renamePlan(d->host->dataFile().db(), d->selectedId(), s8(item->text(1)), s8(name)))
            item->setText(1, name);
    } catch (const std::exception& e) {
        d->host->hooks().inform(this, q(e.what()));
    }
}

void TFrmJianKao_List::cloneSelected()
{
    if (!d->lvList->currentItem() || d->host->refuseViewer())
        return;
    // runSave wraps the write; the refill selects the id that clonePlan returns.
    app::runSave(*d->host, [this] { d->fill(clonePlan(d->host->dataFile().db(), d->selectedId())); });
}

void TFrmJianKao_List::deleteSelected()
{
    QTreeWidgetItem* item = d->lvList->currentItem();
    if (!item || d->host->refuseViewer())
        return;
    if (!d->host->hooks().askOkCancel(this, QStringLiteral("删除监考表"), q(kDeleteQuestion)))
        return;
    // The list is refilled only when runSave reports success, so a failed delete leaves the rows
    // untouched.
    if (app::runSave(*d->host, [this] { deletePlan(d->host->dataFile().db(), d->selectedId()); }))
        d->fill(0);
}

// One list dialog is built here and reused for every run of the tool; showList refills it each
// time.
void installInvigilationTools(app::PageHost& host)
{
    auto* list = new TFrmJianKao_List(host);
    host.setToolHandler(shell::Tool::Invigilation, [list] { list->showList(); });
}

}  // namespace qv::invigilation
