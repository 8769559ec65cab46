/*
 * Shows the merged-class editor. The subjects list picks a subject, and that subject's ungrouped
 * assignments appear as checkable candidates; the groups list shows each kept group. Each tick is
 * tested by tickStatus, whose verdict colors the status label and enables 合班. 合班 and 拆分合班 change
 * editor_ in memory, and 确定 stores it through confirmGroups. filling_ keeps the tick handler quiet
 * while lists are refilled by code.
 */
#include "constraints/heban_window.h"

#include "basedata/heban_repair.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "store/datafile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace qv::constraints {

using app::q;

TFrmHeBan::TFrmHeBan(app::PageHost& host) : QDialog(host.dialogParent()), host_(host)
{
    setObjectName(QStringLiteral("FrmHeBan"));
    setWindowTitle(QStringLiteral("合班课"));
    resize(900, 520);
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("步骤：第一步.选择要合班的课程；第二步.勾选合班的班级；第三步：点“合班”按钮。"
                                             "完成后点“确定”。"),
                              this);
    banner->setStyleSheet(QStringLiteral("color: #a05000;"));
    layout->addWidget(banner);
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    // Adds a titled list column to the row and stores the new list in the referenced member.
    const auto column = [&](const char* title, QListWidget*& list, const char* name) {
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(QString::fromUtf8(title), this));
        list = new QListWidget(this);
        list->setObjectName(QLatin1String(name));
        col->addWidget(list, 1);
        row->addLayout(col, 1);
    };
    column("第一步：选择课程", subjects_, "lstHebanKe");
    column("第二步：勾选班级", candidates_, "lstHebanBan");
    auto* middle = new QVBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblHebanStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setMinimumSize(140, 90);
    status_->setWordWrap(true);
    middle->addWidget(status_);
    btnHeBan_ = app::addButton(middle, this, "btnHeBan", "        合班    >>");
    btnSplit_ = app::addButton(middle, this, "btnChaiBan", "<<  拆分合班");
    middle->addStretch();
    QPushButton* ok = app::addButton(middle, this, "btnOkHeban", "确定");
    QPushButton* cancel = app::addButton(middle, this, "btnCancelHeban", "取消");
    for (QPushButton* b : {btnHeBan_, btnSplit_, ok, cancel})
        b->setAutoDefault(false);
    row->addLayout(middle);
    column("已存在合班课", groups_, "lstHebanGroups");
    // Item 3 of the row is the groups column, after the two lists and the button column; it gets
    // twice their width share.
    row->setStretch(3, 2);
    auto* note = new QLabel(QStringLiteral("说明：合班课指多个班同时由一个教师上的课。若无合班课，此功能可以忽略。"
                                           "若已排课，设置合班后，相关课程会下放到暂放区。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    connect(subjects_, &QListWidget::currentRowChanged, this, [this] { subjectChosen(); });
    // itemChanged also fires while items are added or unticked by code; ticked() then returns
    // early through filling_.
    connect(candidates_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { ticked(item); });
    connect(groups_, &QListWidget::itemSelectionChanged, this,
            [this] { btnSplit_->setEnabled(!groups_->selectedItems().isEmpty()); });
    connect(btnHeBan_, &QPushButton::clicked, this, [this] { merge(); });
    connect(btnSplit_, &QPushButton::clicked, this, [this] { split(); });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmHeBan::showGroups()
{
    // The editor is reloaded at each showing, discarding unsaved edits. If loading throws, the
    // message is shown and the window does not open.
    try {
        editor_ = loadHebanEditor(host_.dataFile().db());
    } catch (const std::exception& e) {
        host_.hooks().inform(host_.dialogParent(), QString::fromUtf8(e.what()));
        return;
    }
    filling_ = true;
    subjects_->clear();
    // Starts at 1 so id 0 is skipped; empty names are the gaps left by namesById.
    for (size_t k = 1; k < editor_.subjectNames.size(); ++k) {
        if (editor_.subjectNames[k].empty())
            continue;
        auto* item = new QListWidgetItem(q(editor_.subjectNames[k]), subjects_);
        item->setData(Qt::UserRole, static_cast<int>(k));
    }
    // With no current subject, the candidates list stays empty until one is picked.
    subjects_->setCurrentRow(-1);
    candidates_->clear();
    groups_->clear();
    for (size_t g = 0; g < editor_.list.groups.size(); ++g)
        addGroupRow(g);
    filling_ = false;
    btnHeBan_->setEnabled(false);
    btnSplit_->setEnabled(false);
    status_->setStyleSheet(QStringLiteral("color: black;"));
    status_->setText(QStringLiteral("←勾选合班班级"));
    host_.hooks().exec(this);
}

// The row keeps the group's index in editor_.list, which split() reads back.
void TFrmHeBan::addGroupRow(size_t group)
{
    auto* item = new QListWidgetItem(q(groupCaption(editor_, editor_.list.groups[group])), groups_);
    item->setData(Qt::UserRole, static_cast<int>(group));
}

void TFrmHeBan::subjectChosen() { listCandidates(); }

void TFrmHeBan::listCandidates()
{
    filling_ = true;
    candidates_->clear();
    const QListWidgetItem* subject = subjects_->currentItem();
    if (subject) {
        // Each candidate row stores its index into editor_.assignments, which tickedCandidates()
        // returns.
        for (int i : candidatesOf(editor_, subject->data(Qt::UserRole).toInt())) {
            const Assignment& a = editor_.assignments[static_cast<size_t>(i)];
            const auto name = [](const std::vector<std::string>& names, int id) {
                return id >= 0 && static_cast<size_t>(id) < names.size() ? q(names[static_cast<size_t>(id)]) : QString();
            };
            auto* item = new QListWidgetItem(name(editor_.classNames, a.banid) + QStringLiteral("(") +
                                                 name(editor_.teacherNames, a.teaid) + QStringLiteral(")"),
                                             candidates_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
            item->setData(Qt::UserRole, i);
        }
    }
    filling_ = false;
    // With no item, ticked() skips the tick limit and only refreshes the status and the 合班 button.
    ticked(nullptr);
}

std::vector<int> TFrmHeBan::tickedCandidates() const
{
    std::vector<int> out;
    for (int i = 0; i < candidates_->count(); ++i)
        if (candidates_->item(i)->checkState() == Qt::Checked)
            out.push_back(candidates_->item(i)->data(Qt::UserRole).toInt());
    return out;
}

void TFrmHeBan::ticked(QListWidgetItem* item)
{
    if (filling_)
        return;
    std::vector<int> ticks = tickedCandidates();
    // Ticking past kMaxTicks (50) informs the user and unticks the item just ticked. filling_
    // keeps that untick from rerunning this method.
    if (item && item->checkState() == Qt::Checked && ticks.size() > kMaxTicks) {
        host_.hooks().inform(this, QString::fromUtf8(kTooManyTicks));
        filling_ = true;
        item->setCheckState(Qt::Unchecked);
        filling_ = false;
        ticks = tickedCandidates();
    }
    const TickStatus st = tickStatus(editor_, ticks);
    status_->setStyleSheet(st.red ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    status_->setText(q(st.text));
    btnHeBan_->setEnabled(st.canMerge);
}

void TFrmHeBan::merge()
{
    const auto ticks = tickedCandidates();
    // The test is repeated before merging. Afterwards, listCandidates drops the merged assignments
    // because candidatesOf now finds them grouped.
    if (!tickStatus(editor_, ticks).canMerge)
        return;
    const size_t g = mergeTicked(editor_, ticks);
    listCandidates();
    addGroupRow(g);
    groups_->setCurrentRow(groups_->count() - 1);
    groups_->scrollToItem(groups_->currentItem());
}

void TFrmHeBan::split()
{
    QListWidgetItem* item = groups_->currentItem();
    if (!item)
        return;
    // The other rows keep valid indexes because splitGroup only blanks the entry.
    const auto g = static_cast<size_t>(item->data(Qt::UserRole).toInt());
    const int keid = editor_.list.groups[g].keid;
    splitGroup(editor_, g);
    delete item;
    const QListWidgetItem* subject = subjects_->currentItem();
    // The candidates are redrawn only when the split group's subject is the one shown, since only
    // then do its classes return to the list.
    if (subject && subject->data(Qt::UserRole).toInt() == keid)
        listCandidates();
}

void TFrmHeBan::confirm()
{
    if (host_.refuseViewer())
        return;
    // The window is disabled and shows a wait cursor while the transaction runs; both are restored
    // before the result is checked.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    ConfirmResult result;
    const bool ok = app::runSave(host_, [&] { result = confirmGroups(host_.dataFile().db(), editor_); });
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!ok)
        return;
    // The same message covers lessons deleted for new groups and changes made by the repair.
    if (result.lessonsDropped || result.repaired)
        host_.hooks().inform(this, QString::fromUtf8(kLessonsDropped));
    // After a successful store, the host reloads its flags before the window closes.
    host_.reloadFlags();
    accept();
}

}  // namespace qv::constraints
