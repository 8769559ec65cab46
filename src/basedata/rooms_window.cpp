/*
 * Builds two editing dialogs over the functions in rooms_groups: the shared rooms window and the
 * window for teacher or subject groups. The rooms window keeps its rows only in a QTableWidget,
 * with each stored roomid in the UserRole of column 0. On save it reads them back, validates them,
 * writes them with saveRooms through runSave, and tells an attached subject page which kinds were
 * renamed or deleted. The groups window shows the members of one group beside its candidates; each
 * join or leave is written at once, and both lists are then reloaded from the database. A group
 * names dialog edits a GroupNames copy and saves it only on OK.
 */
#include "basedata/rooms_window.h"

#include "basedata/page_support.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "text/pinyin.h"
#include "text/utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::basedata {

namespace {

// The room grid's editor: a name of at most 50 characters; count and capacity cells take digits
// only, never a leading 0. Left and Right move between the three fields, Up and Down between
// rows, Enter to the next row.
class RoomDelegate : public app::EditorDelegate {
public:
    // nextCell returns the index a key moves to, or an invalid index to stay put. Left stops at
    // column 1, so the read-only number column is never entered.
    explicit RoomDelegate(QTableWidget* grid) : EditorDelegate(grid, static_cast<int>(text::kShortTextColumnLength))
    {
        nextCell = [grid](const QModelIndex& from, int key) -> QModelIndex {
            int r = from.row(), c = from.column();
            switch (key) {
            case Qt::Key_Left: c = std::max(1, c - 1); break;
            case Qt::Key_Right: c = std::min(3, c + 1); break;
            case Qt::Key_Up: --r; break;
            case Qt::Key_Down:
            case Qt::Key_Return:
            case Qt::Key_Enter: ++r; break;
            default: return {};
            }
            // Example: Left in column 1 leaves c at 1 and returns invalid, and Down on the last
            // row goes past rowCount and also returns invalid.
            if (r < 0 || r >= grid->rowCount() || (r == from.row() && c == from.column()))
                return {};
            return grid->model()->index(r, c);
        };
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = EditorDelegate::createEditor(parent, option, index);
        // The count and capacity editors accept 1 to 99999: a nonzero digit followed by up to four
        // more.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() >= 2)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,4}")), line));
        return editor;
    }
};

}  // namespace

// ---- shared rooms ----

struct TfrmRoom::Impl {
    app::PageHost* host = nullptr;
    QTableWidget* grid = nullptr;
    QPushButton* btnDel = nullptr;
    // Null unless setSubjectPage was called; in that case a save notifies no page.
    QWidget* subjectPage = nullptr;

    // Column 0 shows the 1-based row number and carries the stored roomid in UserRole; its flags
    // leave out ItemIsEditable.
    void appendRow(const RoomRow& row)
    {
        const int r = grid->rowCount();
        grid->insertRow(r);
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        number->setData(Qt::UserRole, row.roomid);
        grid->setItem(r, 0, number);
        grid->setItem(r, 1, new QTableWidgetItem(q(row.name)));
        grid->setItem(r, 2, new QTableWidgetItem(q(row.num)));
        grid->setItem(r, 3, new QTableWidgetItem(q(row.size)));
    }

    // Reads the grid back in display order. Rows added in the window carry roomid 0, which
    // saveRooms inserts as new.
    std::vector<RoomRow> rows() const
    {
        std::vector<RoomRow> out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out.push_back({s8(grid->item(r, 1)->text()), s8(grid->item(r, 2)->text()), s8(grid->item(r, 3)->text()),
                           grid->item(r, 0)->data(Qt::UserRole).toInt()});
        return out;
    }
};

TfrmRoom::TfrmRoom(app::PageHost& host) : QDialog(host.dialogParent()), d(std::make_unique<Impl>())
{
    d->host = &host;
    setObjectName(QStringLiteral("frmRoom"));
    setWindowTitle(QStringLiteral("公共场室"));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("说明:\n1.若不想设置公共场室限制，可忽略此步。\n"
                                             "2.建立公共场室后，到“③科目节数”中，给相应的科目所在行选择场室。\n"
                                             "3.公共场室一般指：操场、微机室、大型多媒体室。"),
                              this);
    banner->setStyleSheet(QStringLiteral("color: #505050;"));
    layout->addWidget(banner);
    d->grid = new QTableWidget(0, 4, this);
    d->grid->setObjectName(QStringLiteral("lvRoom"));
    d->grid->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("公共场室名称"), QStringLiteral("个数"), QStringLiteral("容量  (单位:班)")});
    d->grid->verticalHeader()->hide();
    d->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on a field opens its editor.
    d->grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    d->grid->setItemDelegate(new RoomDelegate(d->grid));
    d->grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(d->grid, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) { return addButton(buttons, this, name, text); };
    QPushButton* add = button("btnAddRoom", "添加场室(&A)");
    d->btnDel = button("btnDelRoom", "删除场室(&D)");
    QPushButton* import = button("btnImportRoom", "从电子表格导入(&E)");
    buttons->addStretch();
    QPushButton* save = button("btnSaveRoom", "保存(&S)");
    QPushButton* cancel = button("btnCancelRoom", "取消(&C)");
    layout->addLayout(buttons);
    noDefaultButton(this);
    // Enter on a row of the list opens its editor instead of pressing a button.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // WidgetShortcut makes this fire only while the grid has focus. On column 0 it opens the
        // editor of column 1, since the number column cannot be edited.
        auto* enter = new QShortcut(QKeySequence(key), d->grid, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            const QModelIndex at = d->grid->currentIndex();
            if (at.isValid())
                d->grid->edit(d->grid->model()->index(at.row(), std::max(1, at.column())));
        });
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { d->host->showHelp("rooms"); });

    // Only the displayed number is rewritten; the roomid in UserRole stays with its row.
    auto renumber = [this] {
        for (int r = 0; r < d->grid->rowCount(); ++r) {
            auto* item = d->grid->item(r, 0);
            item->setText(QString::number(r + 1));
        }
    };
    // Delete is enabled only while a row is selected.
    connect(d->grid, &QTableWidget::itemSelectionChanged, this,
            [this] { d->btnDel->setEnabled(!d->grid->selectedItems().isEmpty()); });
    // A new row has roomid 0 and a count and capacity of 1, the same defaults as RoomRow.
    connect(add, &QPushButton::clicked, this, [this, renumber] {
        const int r = d->grid->rowCount();
        d->grid->insertRow(r);
        auto* number = new QTableWidgetItem;
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        number->setData(Qt::UserRole, 0);
        d->grid->setItem(r, 0, number);
        d->grid->setItem(r, 1, new QTableWidgetItem);
        d->grid->setItem(r, 2, new QTableWidgetItem(QStringLiteral("1")));
        d->grid->setItem(r, 3, new QTableWidgetItem(QStringLiteral("1")));
        renumber();
        d->grid->setCurrentCell(r, 1);  // which opens its editor
    });
    // A stored row removed here is deleted in the database only on save, because saveRooms drops
    // stored ids that are missing from the rows.
    connect(d->btnDel, &QPushButton::clicked, this, [this, renumber] {
        const int r = d->grid->currentRow();
        if (r < 0)
            return;
        d->grid->removeRow(r);
        renumber();
        // The selection stays at the same position, or moves to the new last row when the last one
        // was removed.
        if (d->grid->rowCount() > 0)
            d->grid->selectRow(std::min(r, d->grid->rowCount() - 1));
    });
    connect(import, &QPushButton::clicked, this, [this] {
        // Commits any open editor first, so its typed text is in rows before the import sees it.
        commitEditors(this);
        std::vector<RoomRow> rows = d->rows();
        const size_t before = rows.size();
        if (!d->host->services().importRooms(*d->host, rows))
            return;
        // Only entries appended beyond the earlier row count are added to the grid.
        for (size_t i = before; i < rows.size(); ++i)
            d->appendRow(rows[i]);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        // refuseViewer is checked first, so nothing is committed or validated when it refuses.
        if (d->host->refuseViewer())
            return;
        commitEditors(this);
        const std::vector<RoomRow> rows = d->rows();
        // On a problem the message is shown, its row is selected and the dialog stays open.
        if (const auto problem = validateRooms(rows)) {
            d->host->hooks().inform(this, q(problem->message));
            d->grid->selectRow(problem->row);
            return;
        }
        RoomSaveResult result;
        // If runSave reports failure, the dialog stays open and the subject page is not notified.
        if (!runSave(*d->host, [&] { result = saveRooms(d->host->dataFile().db(), rows); }))
            return;
        // The subject page gets each rename as an old and a new name, each deleted kind with an
        // empty new name, and then one call with both names empty.
        if (d->subjectPage) {
            for (const auto& [from, to] : result.renamed)
                subjectPageRoomsChanged(d->subjectPage, from, to);
            for (const auto& name : result.deleted)
                subjectPageRoomsChanged(d->subjectPage, name, {});
            subjectPageRoomsChanged(d->subjectPage, {}, {});
        }
        accept();
    });
}

TfrmRoom::~TfrmRoom() = default;

// Stores the page to notify after a save; the dialog never deletes it.
void TfrmRoom::setSubjectPage(QWidget* page) { d->subjectPage = page; }

void TfrmRoom::showRooms()
{
    // Rows from an earlier showing are cleared before the load.
    d->grid->setRowCount(0);
    try {
        for (const RoomRow& row : loadRooms(d->host->dataFile().db()))
            d->appendRow(row);
    } catch (const std::exception&) {
        return;
    }
    // No row is selected after the load, so Delete starts disabled.
    d->btnDel->setEnabled(false);
    d->host->hooks().exec(this);
}

// ---- groups ----

struct TFrmZ_Tea::Impl {
    app::PageHost* host = nullptr;
    GroupKind kind = GroupKind::Teacher;
    QComboBox* cbbZ = nullptr;
    QListWidget* members = nullptr;
    QListWidget* candidates = nullptr;
    QCheckBox* chkNever = nullptr;
    QPushButton *btnIn = nullptr, *btnAllIn = nullptr, *btnOut = nullptr, *btnAllOut = nullptr;

    store::Database& db() { return host->dataFile().db(); }
    // saveGroupNames renumbers ZIds to 1..G and loadGroups lists groups by ZId, so combo position
    // i is ZId i+1.
    int zid() const { return cbbZ->currentIndex() + 1; }
    // Each item shows a 1-based number and the name, and keeps the id in UserRole and the bare
    // name in UserRole+1 for the find boxes.
    void fill(QListWidget* list, const std::vector<Named>& rows)
    {
        list->clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            auto* item = new QListWidgetItem(QStringLiteral("%1. ").arg(i + 1) + q(rows[i].name), list);
            item->setData(Qt::UserRole, rows[i].id);
            item->setData(Qt::UserRole + 1, q(rows[i].name));
        }
    }
    void reload()
    {
        if (cbbZ->count() == 0) {
            // Candidates show before any group exists; adding one then asks for a group name.
            members->clear();
            // zid 0 is passed because the combo has no current group.
            fill(candidates, loadCandidates(db(), kind, 0, chkNever->isChecked()));
        } else {
            fill(members, loadMembers(db(), kind, zid()));
            fill(candidates, loadCandidates(db(), kind, zid(), chkNever->isChecked()));
        }
        updateButtons();
    }
    void reloadGroups()
    {
        // Signals are blocked so that clearing and refilling the combo do not trigger a reload for
        // each change; a single reload follows at the end.
        cbbZ->blockSignals(true);
        cbbZ->clear();
        for (const Named& g : loadGroups(db(), kind))
            cbbZ->addItem(q(g.name));
        // The first group is selected whenever any exists.
        cbbZ->setCurrentIndex(cbbZ->count() > 0 ? 0 : -1);
        cbbZ->blockSignals(false);
        reload();
    }
    void updateButtons()
    {
        btnIn->setEnabled(!candidates->selectedItems().isEmpty());
        btnAllIn->setEnabled(candidates->count() > 0);
        btnOut->setEnabled(!members->selectedItems().isEmpty());
        btnAllOut->setEnabled(members->count() > 0);
    }
    // Callers read the ids out before a reload, because the clear() in fill deletes the items.
    static std::vector<int> ids(const QList<QListWidgetItem*>& items)
    {
        std::vector<int> out;
        for (auto* item : items)
            out.push_back(item->data(Qt::UserRole).toInt());
        return out;
    }
};

namespace {

// The group names dialog "组名称".
bool editGroupNames(app::PageHost& host, QWidget* parent, GroupKind kind)
{
    // Works on an in-memory copy; the database is written only by saveGroupNames on OK.
    GroupNames names = loadGroupNames(host.dataFile().db(), kind);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FrmZMC"));
    dialog.setWindowTitle(QStringLiteral("组名称"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new QTableWidget(0, 2, &dialog);
    grid->setObjectName(QStringLiteral("sgZMC"));
    grid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("组名称")});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto* delegate = new app::EditorDelegate(grid, static_cast<int>(text::kShortTextColumnLength));
    // Enter moves to the next row's name; on the last row it returns an invalid index and stays.
    delegate->nextCell = [grid](const QModelIndex& from, int key) {
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        return enter && from.row() + 1 < grid->rowCount() ? grid->model()->index(from.row() + 1, 1) : QModelIndex();
    };
    grid->setItemDelegate(delegate);
    layout->addWidget(grid, 1);
    // Rebuilds the grid from names.rows, so grid row r always matches names.rows[r]. The number
    // cell is enabled but neither selectable nor editable.
    const auto show = [&] {
        grid->setRowCount(static_cast<int>(names.rows.size()));
        for (int r = 0; r < grid->rowCount(); ++r) {
            auto* number = new QTableWidgetItem(QString::number(r + 1));
            number->setFlags(Qt::ItemIsEnabled);
            grid->setItem(r, 0, number);
            grid->setItem(r, 1, new QTableWidgetItem(q(names.rows[static_cast<size_t>(r)].name)));
        }
    };
    // Copies the edited names back before the rows change, so a rebuild by show() does not lose
    // typed text.
    const auto take = [&] {
        for (int r = 0; r < grid->rowCount(); ++r)
            names.rows[static_cast<size_t>(r)].name = s8(grid->item(r, 1)->text());
    };
    show();
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) { return addButton(buttons, &dialog, name, text); };
    QPushButton* ok = button("btnOkZMC", "确定(&O)");
    QPushButton* add = button("btnAddZMC", "增加(&A)");
    QPushButton* del = button("btnDelZMC", "删除(&D)");
    QPushButton* cancel = button("btnCancelZMC", "取消(&C)");
    layout->addLayout(buttons);
    noDefaultButton(&dialog);
    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        commitEditors(&dialog);
        take();
        // When every id up to 999 is taken, nothing is added.
        if (addGroupName(names)) {
            show();
            grid->setCurrentCell(grid->rowCount() - 1, 1);
            grid->editItem(grid->item(grid->rowCount() - 1, 1));
        }
    });
    QObject::connect(del, &QPushButton::clicked, &dialog, [&] {
        commitEditors(&dialog);
        take();
        // currentRow() is -1 when there is no current row, and removeGroupName ignores that.
        removeGroupName(names, grid->currentRow());
        show();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        if (host.refuseViewer())
            return;
        commitEditors(&dialog);
        take();
        // On a problem the dialog stays open with the cursor on the refused row's name.
        if (const auto problem = validateGroupNames(names)) {
            host.hooks().inform(&dialog, q(problem->message));
            grid->setCurrentCell(problem->row, 1);
            return;
        }
        // The dialog closes only after a successful save.
        if (runSave(host, [&] { saveGroupNames(host.dataFile().db(), kind, names); }))
            dialog.accept();
    });
    // Returns true only when OK saved. Cancel or closing gives false, and callers then skip
    // reloading.
    return host.hooks().exec(&dialog) == QDialog::Accepted;
}

}  // namespace

TFrmZ_Tea::TFrmZ_Tea(app::PageHost& host, GroupKind kind) : QDialog(host.dialogParent()), d(std::make_unique<Impl>())
{
    d->host = &host;
    d->kind = kind;
    const bool teachers = kind == GroupKind::Teacher;
    setObjectName(teachers ? QStringLiteral("FrmZ_Tea") : QStringLiteral("FrmZ_Kemu"));
    setWindowTitle(teachers ? QStringLiteral("教师分组") : QStringLiteral("科目分组"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("分组的目的在于方便批量操作，不影响正常排课，非必要设置。"), this);
    banner->setStyleSheet(QStringLiteral("color: #505050;"));
    layout->addWidget(banner);

    auto* top = new QHBoxLayout;
    d->cbbZ = new QComboBox(this);
    d->cbbZ->setObjectName(QStringLiteral("cbbZ"));
    d->cbbZ->setToolTip(QStringLiteral("选择分组"));
    top->addWidget(d->cbbZ, 1);
    auto* btnNames = new QPushButton(QStringLiteral("组名称..."), this);
    btnNames->setObjectName(QStringLiteral("btnZMC"));
    btnNames->setToolTip(QStringLiteral("增加、删除分组"));
    top->addWidget(btnNames);
    layout->addLayout(top);

    auto* lists = new QHBoxLayout;
    // Builds one list column with its header, list and find box. The find box is passed back
    // through the reference, since the returned pair carries only the list and the layout.
    auto makeList = [&](const char* name, const char* header, const char* hint, QLineEdit*& find) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf8(header), this));
        auto* list = new QListWidget(this);
        list->setObjectName(QLatin1String(name));
        list->setToolTip(QString::fromUtf8(hint));
        // ExtendedSelection lets one button move several names at once.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        column->addWidget(list, 1);
        find = new QLineEdit(this);
        find->setPlaceholderText(QStringLiteral("姓名/拼音首码"));
        find->setToolTip(QStringLiteral("输入部分名称或拼音首字后回车"));
        column->addWidget(find);
        return std::pair{list, column};
    };
    QLineEdit *findMembers = nullptr, *findCandidates = nullptr;
    auto [members, left] = makeList("lvMember", "名称 <双击退出>", "双击 移出分组", findMembers);
    auto [candidates, right] = makeList("lvCandidate", "名称 <双击添加>", "双击 加入分组", findCandidates);
    findMembers->setObjectName(QStringLiteral("edtFindMember"));
    findCandidates->setObjectName(QStringLiteral("edtFindCandidate"));
    d->members = members;
    d->candidates = candidates;
    lists->addLayout(left, 1);
    auto* middle = new QVBoxLayout;
    auto button = [&](const char* name, const char* text, QBoxLayout* into) { return addButton(into, this, name, text); };
    middle->addStretch();
    d->btnIn = button("btnIn", "<<   加入组", middle);
    d->btnAllIn = button("btnAllIn", "<<<全选入组", middle);
    d->btnOut = button("btnOut", "退出组   >>", middle);
    d->btnAllOut = button("btnAllOut", "全清本组>>>", middle);
    middle->addStretch();
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    layout->addLayout(lists, 1);

    auto* bottom = new QHBoxLayout;
    d->chkNever = new QCheckBox(QStringLiteral("只显示从未分组"), this);
    d->chkNever->setObjectName(QStringLiteral("chkNever"));
    d->chkNever->setToolTip(QStringLiteral("是否只显示未加入任何分组的名单（含其他分组）"));
    bottom->addWidget(d->chkNever);
    bottom->addStretch();
    QPushButton* importZ = button("btnImportZ", "导入...", bottom);
    QPushButton* exportZ = button("btnExportZ", "导出", bottom);
    QPushButton* close = button("btnCloseZ", "关闭(&C)", bottom);
    close->setToolTip(QStringLiteral("返回主界面"));
    layout->addLayout(bottom);
    // Enter in a find box searches; it presses no button.
    noDefaultButton(this);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { d->host->showHelp("groups"); });

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(importZ, &QPushButton::clicked, this, [this] {
        if (d->host->refuseViewer())
            return;
        // After a successful import, the combo and both lists are rebuilt from the database.
        if (d->host->services().importGroups(*d->host, d->kind))
            d->reloadGroups();
    });
    connect(exportZ, &QPushButton::clicked, this, [this] { d->host->services().exportGroups(*d->host, d->kind); });
    // Changing the group or the never-grouped filter reloads both lists.
    connect(d->cbbZ, &QComboBox::currentIndexChanged, this, [this] { d->reload(); });
    connect(d->chkNever, &QCheckBox::toggled, this, [this] { d->reload(); });
    connect(d->members, &QListWidget::itemSelectionChanged, this, [this] { d->updateButtons(); });
    connect(d->candidates, &QListWidget::itemSelectionChanged, this, [this] { d->updateButtons(); });
    connect(btnNames, &QPushButton::clicked, this, [this] {
        // Saving names renumbers the group ids, so the combo and lists are rebuilt.
        if (editGroupNames(*d->host, this, d->kind))
            d->reloadGroups();
    });

    const auto join = [this](const QList<QListWidgetItem*>& chosen) {
        if (d->host->refuseViewer() || chosen.isEmpty())
            return;
        // Without a group nothing is joined: the names dialog opens, and the items must be chosen
        // again afterwards.
        if (d->cbbZ->count() == 0) {
            d->host->hooks().inform(this, QStringLiteral("先设置分组名称"));
            if (editGroupNames(*d->host, this, d->kind))
                d->reloadGroups();
            return;
        }
        // The row and the ids are read before the reload, which deletes the chosen items.
        const int lastRow = d->candidates->row(chosen.back());
        const auto ids = Impl::ids(chosen);
        if (!runSave(*d->host, [&] { addMembers(d->db(), d->kind, d->zid(), ids); }))
            return;
        d->reload();
        // The last joined member is made current and scrolled to, and the candidate cursor stays
        // at the same position, clamped to the shorter list.
        for (int r = 0; r < d->members->count(); ++r)
            if (d->members->item(r)->data(Qt::UserRole).toInt() == ids.back()) {
                d->members->setCurrentRow(r);
                d->members->scrollToItem(d->members->item(r));
            }
        if (d->candidates->count() > 0)
            d->candidates->setCurrentRow(std::min(lastRow, d->candidates->count() - 1));
    };
    const auto leave = [this](const QList<QListWidgetItem*>& chosen) {
        // With no group there is nothing to leave.
        if (d->host->refuseViewer() || chosen.isEmpty() || d->cbbZ->count() == 0)
            return;
        const int lastRow = d->members->row(chosen.back());
        const auto ids = Impl::ids(chosen);
        if (!runSave(*d->host, [&] { removeMembers(d->db(), d->kind, d->zid(), ids); }))
            return;
        d->reload();
        // The last removed name becomes the current candidate if it is listed; with never-grouped
        // on, a name that is still in another group does not appear.
        for (int r = 0; r < d->candidates->count(); ++r)
            if (d->candidates->item(r)->data(Qt::UserRole).toInt() == ids.back())
                d->candidates->setCurrentRow(r);
        if (d->members->count() > 0)
            d->members->setCurrentRow(std::min(lastRow, d->members->count() - 1));
    };
    connect(d->btnIn, &QPushButton::clicked, this, [this, join] { join(d->candidates->selectedItems()); });
    // A double-click joins just that item.
    connect(d->candidates, &QListWidget::itemDoubleClicked, this, [join](QListWidgetItem* item) { join({item}); });
    // Joins every candidate shown, whatever is selected.
    connect(d->btnAllIn, &QPushButton::clicked, this, [this, join] {
        QList<QListWidgetItem*> all;
        for (int r = 0; r < d->candidates->count(); ++r)
            all << d->candidates->item(r);
        join(all);
    });
    connect(d->btnOut, &QPushButton::clicked, this, [this, leave] { leave(d->members->selectedItems()); });
    connect(d->members, &QListWidget::itemDoubleClicked, this, [leave](QListWidgetItem* item) { leave({item}); });
    // Clears the whole group in one statement, then reloads.
    connect(d->btnAllOut, &QPushButton::clicked, this, [this] {
        if (d->host->refuseViewer() || d->cbbZ->count() == 0)
            return;
        if (runSave(*d->host, [&] { clearGroup(d->db(), d->kind, d->zid()); }))
            d->reload();
    });

    // The search starts at the current row if it is selected, otherwise at row 0, and matches the
    // bare name in UserRole+1 rather than the numbered text.
    const auto finder = [](QListWidget* list, QLineEdit* box) {
        const std::string typed = s8(box->text());
        const int selected = list->currentRow() >= 0 && list->currentItem()->isSelected() ? list->currentRow() : 0;
        list->clearSelection();
        const int row = text::findRow(
            list->count(), [list](int r) { return s8(list->item(r)->data(Qt::UserRole + 1).toString()); }, typed,
            selected);
        // When findRow returns a negative row, the selection stays cleared.
        if (row >= 0) {
            list->setCurrentRow(row);
            list->scrollToItem(list->item(row));
        }
    };
    // The list and box pointers are captured by value; both are children of this dialog.
    connect(findMembers, &QLineEdit::returnPressed, this, [=, this] { finder(d->members, findMembers); });
    connect(findCandidates, &QLineEdit::returnPressed, this, [=, this] { finder(d->candidates, findCandidates); });
}

TFrmZ_Tea::~TFrmZ_Tea() = default;

void TFrmZ_Tea::showGroups()
{
    // If the box was checked, unchecking it fires toggled, which reloads once before reloadGroups
    // does.
    d->chkNever->setChecked(false);
    try {
        d->reloadGroups();
    } catch (const std::exception&) {
        return;
    }
    d->host->hooks().exec(this);
}

}  // namespace qv::basedata
