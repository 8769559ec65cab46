/*
 * The teacher roster dialog. It runs modally as a plain list (showList) or modelessly to pick
 * teachers for one class and subject (showPicking), with a side panel listing that cell's
 * teachers. Table row r stands for teacher s_.page.rows[r], and rows_ fills, edits and moves the
 * rows. Each change goes to s_.page, marks the session changed, refreshes the list or the panel,
 * and redraws the other views through redrawOthers. banid_ and kemuid_ name the picked cell; 0
 * means no cell.
 */
#include "teachers/roster_window.h"

#include "basedata/rooms_groups.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "store/datafile.h"
#include "store/settings.h"
#include "teachers/teacher_rows.h"
#include "teachers/teacher_sheets.h"
#include "teachers/teacher_ui.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::teachers {

namespace {

// ColSummary holds each teacher's assignments and is hidden unless s_.showAssignments is set.
enum Column { ColNumber, ColName, ColShort, ColSummary };
const QColor kSelected(187, 206, 238);

}  // namespace

// Rows dragged within the list move to the row they are dropped on; other drops are ignored.
class RosterTable : public QTableWidget {
public:
    // This table reorders teachers itself instead of letting the widget move cells.
    RosterTable(TFrmSelTea_Rk* owner, QWidget* parent) : QTableWidget(parent), owner_(owner) {}

protected:
    void dropEvent(QDropEvent* event) override
    {
        // The drop is always ignored, so QTableWidget never moves the items itself. The reordering
        // goes through the owner and the page data. The dragged row is taken as the current row,
        // because the list uses single selection. A drop below the last row gives rowAt -1 and
        // does nothing.
        event->ignore();
        if (event->source() != this)
            return;
        const int to = rowAt(event->position().toPoint().y());
        const int from = currentRow();
        if (to >= 0 && from >= 0 && to != from)
            owner_->moveDropped(from, to);
    }

private:
    TFrmSelTea_Rk* owner_;
};

TFrmSelTea_Rk::TFrmSelTea_Rk(TeacherSession& session) : QDialog(session.host.dialogParent()), s_(session)
{
    setObjectName(QStringLiteral("FrmSelTea_Rk"));
    resize(820, 560);
    auto* outer = new QHBoxLayout(this);
    auto* main = new QVBoxLayout;
    outer->addLayout(main, 1);

    auto* bar = new QHBoxLayout;
    // setAutoDefault(false) keeps Enter in the search field or the list from being taken as a
    // click on one of these buttons.
    auto button = [&](QBoxLayout* into, const char* name, const char* text, const char* hint) {
        QPushButton* b = app::addButton(into, this, name, text);
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        return b;
    };
    edtFind_ = new QLineEdit(this);
    edtFind_->setObjectName(QStringLiteral("edtFind"));
    edtFind_->setMinimumWidth(120);
    edtFind_->setPlaceholderText(QStringLiteral("姓名/拼音首码"));
    edtFind_->setToolTip(QStringLiteral("输入部分教师名称或拼音首字后回车"));
    bar->addWidget(edtFind_);
    QPushButton* btnFind = button(bar, "btnFind", "查找", "输入部分教师名称或拼音首字后回车");
    QPushButton* btnGroup = button(bar, "btnSelGroup", "选择◢", "选择某分组内的全部教师");
    btnPreset_ = button(bar, "btnPreset", "预设", "设置教师预设（一定排、尽量排、不排）");
    QPushButton* btnAdd = button(bar, "btnAddTea", "添加(&A)", "添加教师（快捷键Alt+A）");
    btnDel_ = button(bar, "btnDelTea", "删除(&D)", "删除所选教师（快捷键Alt+D）");
    bar->addStretch();
    main->addLayout(bar);
    // The moves on a second row: in one row the buttons made the roster wider than a laptop's
    // screen once the picking panel stands beside them.
    auto* moves = new QHBoxLayout;
    btnFirst_ = button(moves, "btnTeaFirst", "移至首位", "将所选教师移到首位");
    btnUp_ = button(moves, "btnTeaUp", "上移一行", "教师向上移动一行");
    btnDown_ = button(moves, "btnTeaDown", "下移一行", "教师向下移动一行");
    btnLast_ = button(moves, "btnTeaLast", "移至末尾", "将所选教师移到末尾");
    connect(button(moves, "btnImportTea", "导入教师", "从Excel快速导入教师名单"), &QPushButton::clicked, this, [this] {
        importTeacherNames(s_);
        refill();
    });
    moves->addStretch();
    QPushButton* btnClose = button(moves, "btnCloseRoster", "关闭(&C)", "关闭并返回任课窗口");
    main->addLayout(moves);

    list_ = new RosterTable(this, this);
    list_->setObjectName(QStringLiteral("lvTea"));
    list_->setColumnCount(4);
    list_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("教师姓名"), QStringLiteral("简称◢"),
                                      QStringLiteral("  已任课：")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    list_->setDragEnabled(true);
    list_->setAcceptDrops(true);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: rgb(187,206,238); color: black; }"));
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setColumnWidth(ColNumber, 70);
    list_->setColumnWidth(ColName, 90);
    list_->setColumnWidth(ColShort, 70);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // rows_ is given the two editable name columns and two callbacks: one to refill the list, and
    // one run after name edits that refreshes the cell panel and the other views.
    rows_ = std::make_unique<TeacherRows>(s_, list_, TeacherRows::Columns{ColName, ColShort}, [this] { refill(); },
                                          [this] {
                                              refreshCell();
                                              redrawOthers();
                                          });
    // The filter watches the list's FocusIn events to end a group selection; see eventFilter.
    list_->installEventFilter(this);
    main->addWidget(list_, 1);
    lblPreset_ = new QLabel(this);
    lblPreset_->setObjectName(QStringLiteral("lblPreset"));
    lblPreset_->setWordWrap(true);
    lblPreset_->hide();
    main->addWidget(lblPreset_);

    side_ = new QWidget(this);
    side_->setObjectName(QStringLiteral("pnlCell"));
    side_->setFixedWidth(170);
    auto* sideLayout = new QVBoxLayout(side_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    lblCell_ = new QLabel(side_);
    lblCell_->setObjectName(QStringLiteral("lblCell"));
    lblCell_->setAlignment(Qt::AlignCenter);
    lblCell_->setMinimumHeight(28);
    lblCell_->setStyleSheet(QStringLiteral("background: rgb(64,64,64); color: white;"));
    sideLayout->addWidget(lblCell_);
    lstCellTea_ = new QListWidget(side_);
    lstCellTea_->setObjectName(QStringLiteral("lstCellTea"));
    lstCellTea_->setToolTip(QStringLiteral("教师任课  (点击定位任课教师）"));
    lstCellTea_->setStyleSheet(QStringLiteral("QListWidget { background: rgb(221,221,215); } "
                                              "QListWidget:hover { background: rgb(231,231,226); }"));
    sideLayout->addWidget(lstCellTea_, 1);
    QPushButton* btnClear = button(sideLayout, "btnClearCell", "清空", "清空该节任课中的教师。");
    QPushButton* btnCount = button(sideLayout, "btnEditCount", "修改", "自定义任课节数");
    btnChoose_ = button(sideLayout, "btnChooseTea", "选中教师", "点击选择教师任课（也可双击教师序号直接选择）");
    outer->addWidget(side_);

    rowMenu_ = new QMenu(this);
    actChoose_ = rowMenu_->addAction(QStringLiteral("选中教师(双击鼠标)"), this, [this] { chooseSelected(); });
    rowMenu_->addAction(QStringLiteral("预设..."), this, [this] { editPresets(); });
    rowMenu_->addAction(QStringLiteral("复制预设"), this, [this] {
        // "Copy presets" stores the selected row's teacher as the source. copiedMarks_ at 0 means
        // nothing has been copied, which keeps Paste disabled.
        const int r = selectedRow();
        if (r >= 0)
            copiedMarks_ = s_.page.rows[static_cast<size_t>(r)];
        actPaste_->setEnabled(copiedMarks_ != 0);
    });
    actPaste_ = rowMenu_->addAction(QStringLiteral("粘贴预设"), this, [this] { pasteMarks(); });
    actShowRk_ = rowMenu_->addAction(QStringLiteral("显示任课"));
    actShowRk_->setCheckable(true);
    connect(actShowRk_, &QAction::toggled, this, [this](bool on) {
        s_.showAssignments = on;
        // The setting is stored inverted: 0 when the assignments are shown, 1 when they are
        // hidden.
        s_.host.settings().ShowRk_SelTea = on ? 0 : 1;
        list_->setColumnHidden(ColSummary, !on);
    });

    fillMenu_ = new QMenu(this);
    // The integer passed to fill is cast to TeacherShortNameFill, so these four entries must stay
    // in that enum's order.
    fillMenu_->addAction(QStringLiteral("全填为不含姓氏的名字"), this, [this] { fill(0); });
    fillMenu_->addAction(QStringLiteral("全填为姓名首字"), this, [this] { fill(1); });
    fillMenu_->addAction(QStringLiteral("全填为姓名末字"), this, [this] { fill(2); });
    fillMenu_->addAction(QStringLiteral("全填为序号"), this, [this] { fill(3); });
    actUndo_ = fillMenu_->addAction(QStringLiteral("撤消"), this, [this] { undoFill(); });

    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnFind, &QPushButton::clicked, this, [this] { find(edtFind_->text()); });
    connect(edtFind_, &QLineEdit::returnPressed, this, [this] { find(edtFind_->text()); });
    connect(btnGroup, &QPushButton::clicked, this, [this, btnGroup] {
        QMenu menu(this);
        // The group menu is rebuilt from the database on each click, so it always lists the
        // current groups.
        for (const auto& g : basedata::loadGroups(s_.host.dataFile().db(), basedata::GroupKind::Teacher))
            menu.addAction(QStringLiteral("选择\"") + q(g.name) + QStringLiteral("\"的成员"), this,
                           [this, id = g.id] { selectGroup(id); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("全选"), this, [this] {
            list_->setSelectionMode(QAbstractItemView::MultiSelection);
            list_->selectAll();
        });
        // The list switches to multi-selection before the menu opens, so a group or "select all"
        // adds to the selection. eventFilter switches it back at the list's next FocusIn.
        list_->setSelectionMode(QAbstractItemView::MultiSelection);
        menu.addAction(QStringLiteral("不选"), this, [this] { list_->clearSelection(); });
        menu.exec(btnGroup->mapToGlobal(QPoint(0, btnGroup->height())));
    });
    connect(btnPreset_, &QPushButton::clicked, this, [this] { editPresets(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { addRow(); });
    connect(btnDel_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    rows_->connectMoves(btnFirst_, btnUp_, btnDown_, btnLast_);
    connect(btnClear, &QPushButton::clicked, this, [this] {
        // Clearing empties the cell, then refreshes the panel and the summaries. refreshSummaries
        // also redraws the other views.
        removeCellDemands(s_.page, banid_, kemuid_);
        s_.changed();
        refreshCell();
        refreshSummaries();
    });
    connect(btnCount, &QPushButton::clicked, this, [this, btnCount] {
        // The panel and the summaries are refreshed only when the dialog reports that the counts
        // were applied.
        if (editCellCounts(s_, banid_, kemuid_, btnCount)) {
            refreshCell();
            refreshSummaries();
        }
    });
    connect(btnChoose_, &QPushButton::clicked, this, [this] { chooseSelected(); });
    connect(lstCellTea_, &QListWidget::itemClicked, this, [this] { locateCellTeacher(); });
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        // Double-clicking the number column picks that teacher, but only while a cell is being
        // picked for.
        if (col == ColNumber && banid_ != 0) {
            selectRow(row);
            chooseSelected();
        }
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // "Choose" is hidden in plain-list mode. "Paste" is enabled only after a copy.
        actChoose_->setVisible(banid_ != 0);
        actPaste_->setEnabled(copiedMarks_ != 0);
        rowMenu_->exec(list_->viewport()->mapToGlobal(p));
    });
    // Only the short-name header opens the fill menu. Undo is enabled only while a fill has saved
    // the earlier names.
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (col != ColShort)
            return;
        actUndo_->setEnabled(!undo_.empty());
        fillMenu_->exec(QCursor::pos());
    });
    // However the dialog ends, the picked cell is forgotten and the preset label is hidden.
    // redrawAll lets the grid drop its marked colour.
    connect(this, &QDialog::finished, this, [this] {
        banid_ = kemuid_ = 0;
        lblPreset_->hide();
        s_.redrawAll();
    });
    // The roster refills only while it is visible. redrawOthers raises redrawingOthers_, so a
    // redraw the roster started itself does not refill its own list.
    s_.redraws.push_back([this] {
        if (isVisible() && !redrawingOthers_)
            refill();
    });
}

TFrmSelTea_Rk::~TFrmSelTea_Rk() = default;

bool TFrmSelTea_Rk::eventFilter(QObject* watched, QEvent* event)
{
    // A group selection lasts until the list is next used.
    if (watched == list_ && event->type() == QEvent::FocusIn && !groupSelecting_)
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
    return QDialog::eventFilter(watched, event);
}

void TFrmSelTea_Rk::prepare(bool picking)
{
    // Both modes start clean: no copied marks, an empty search field, single selection, and the
    // number header and side panel set for the current mode.
    copiedMarks_ = 0;
    edtFind_->clear();
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->horizontalHeaderItem(ColNumber)->setText(picking ? QStringLiteral("序号<双击>") : QStringLiteral("序号"));
    list_->setToolTip(picking ? QStringLiteral("双击序号，直接选择教师。") : QStringLiteral("点击编辑教师名称"));
    side_->setVisible(picking);
    actShowRk_->setChecked(s_.showAssignments);
    list_->setColumnHidden(ColSummary, !s_.showAssignments);
    refill();
    refreshCell();
    updateButtons();
}

void TFrmSelTea_Rk::showList()
{
    picking_ = false;
    banid_ = kemuid_ = 0;
    setWindowTitle(QStringLiteral("教师名单"));
    prepare(false);
    // picking_ is false in plain-list mode, so moveEvent does not store positions from this mode.
    s_.host.hooks().exec(this);
}

void TFrmSelTea_Rk::showPicking(int banid, int kemuid)
{
    banid_ = banid;
    kemuid_ = kemuid;
    setWindowTitle(QStringLiteral("选择教师（双击教师序号）"));
    lblCell_->setText(q(s_.page.className(banid)) + QStringLiteral(" ") + q(s_.page.subjectName(kemuid)));
    prepare(true);
    // The dialog is placed only when it is newly shown, so a roster already open for another cell
    // stays where the user left it.
    if (!isVisible())
        placeForPicking();
    picking_ = true;
    show();
    raise();
    activateWindow();
    edtFind_->setFocus();
}

void TFrmSelTea_Rk::placeForPicking()
{
    // The size is capped to the room, and by default the dialog sits at the room's right edge,
    // centred vertically. For example, a room 1920 wide starting at 0 and a width of 820 give x =
    // 1919 + 1 - 820 = 1100. A stored position is used only when both coordinates are non-negative
    // and the point lies in the room, and keptWithin then pulls the whole dialog inside.
    const QRect room = app::windowRoom(parentWidget());
    if (room.isEmpty())
        return;
    const QSize size = this->size().boundedTo(room.size());
    resize(size);
    const store::Settings& set = s_.host.settings();
    QPoint at(room.right() + 1 - size.width(), room.top() + (room.height() - size.height()) / 2);
    if (set.RosterLeft >= 0 && set.RosterTop >= 0 && room.contains(QPoint(set.RosterLeft, set.RosterTop)))
        at = app::keptWithin(QRect(QPoint(set.RosterLeft, set.RosterTop), size), room).topLeft();
    move(at);
}

void TFrmSelTea_Rk::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Only moves made while picking and visible are stored, so the plain list's position never
    // overwrites the picking position.
    if (picking_ && isVisible()) {
        s_.host.settings().RosterLeft = pos().x();
        s_.host.settings().RosterTop = pos().y();
    }
}

void TFrmSelTea_Rk::refill()
{
    // The number and summary cells are read-only (false), while both name columns are editable.
    rows_->fill([this](int r, int t, const QString& summary) {
        rows_->put(r, ColNumber, QString::number(r + 1), false, t);
        rows_->put(r, ColName, q(s_.page.TeaName[static_cast<size_t>(t)]), true, t);
        rows_->put(r, ColShort, q(s_.page.TeaName2[static_cast<size_t>(t)]), true, t);
        rows_->put(r, ColSummary, summary, false, t);
    });
}

void TFrmSelTea_Rk::refreshSummaries()
{
    rows_->building = true;
    // All the summaries are computed once and indexed by teacher, not by row. rows_->building
    // stays raised while they are written.
    const auto summaries = allRenKeStr(s_.page);
    for (int r = 0; r < list_->rowCount(); ++r)
        list_->item(r, ColSummary)->setText(q(summaries[static_cast<size_t>(s_.page.rows[static_cast<size_t>(r)])]));
    rows_->building = false;
    redrawOthers();
}

void TFrmSelTea_Rk::redrawOthers()
{
    redrawingOthers_ = true;
    s_.redrawAll();
    redrawingOthers_ = false;
}

void TFrmSelTea_Rk::refreshCell()
{
    // The panel is emptied first, so it stays empty when there is no cell. cellText puts one
    // teacher per line, and each line becomes one item.
    lstCellTea_->clear();
    if (banid_ == 0)
        return;
    const std::string text = cellText(s_.page, cellDemands(s_.page, banid_, kemuid_), s_.showCounts);
    if (!text.empty())
        lstCellTea_->addItems(q(text).split(QLatin1Char('\n')));
}

int TFrmSelTea_Rk::selectedRow() const { return rows_->selectedRow(); }

std::vector<int> TFrmSelTea_Rk::selectedRows() const { return rows_->selectedRows(); }

void TFrmSelTea_Rk::selectRow(int row) { rows_->selectRow(row); }

void TFrmSelTea_Rk::updateButtons()
{
    // Every row action needs a selected row. The preset label, when shown, follows the selection.
    const bool any = selectedRow() >= 0;
    for (QPushButton* b : {btnChoose_, btnDel_, btnFirst_, btnUp_, btnDown_, btnLast_, btnPreset_})
        b->setEnabled(any);
    actChoose_->setEnabled(any);
    if (lblPreset_->isVisible())
        showPresets();
}

void TFrmSelTea_Rk::chooseSelected()
{
    const int r = selectedRow();
    // Choosing needs both a selected row and a picked cell.
    if (r < 0 || banid_ == 0)
        return;
    chooseTeacher(s_.page.rows[static_cast<size_t>(r)]);
}

void TFrmSelTea_Rk::chooseTeacher(int teacher)
{
    // The same ask-before-replacing flow as the grid's copy mode; cancelling changes nothing.
    if (pickTeacher(s_.page, teacher, banid_, kemuid_) == PickResult::AskReplace) {
        if (!s_.host.hooks().askOkCancel(this, QString::fromUtf8(kReplaceTitle), QString::fromUtf8(kReplaceQuestion)))
            return;
        replaceCellTeacher(s_.page, teacher, banid_, kemuid_);
    }
    s_.changed();
    refreshCell();
    refreshSummaries();
}

void TFrmSelTea_Rk::locateCellTeacher()
{
    const auto demands = cellDemands(s_.page, banid_, kemuid_);
    const int n = list_->rowCount();
    const int start = selectedRow();
    for (int i = 1; i <= n; ++i) {
        // The search starts after the selected row and wraps, so repeated clicks cycle through the
        // cell's teachers. With n = 5 and row 3 selected, the order is 4, 0, 1, 2, 3. With no
        // selection (start -1), it starts at row 0.
        const int r = (start + i + n) % n;
        const int t = s_.page.rows[static_cast<size_t>(r)];
        if (std::any_of(demands.begin(), demands.end(),
                        [&](int d) { return s_.page.RenkeTea[static_cast<size_t>(d)] == t; })) {
            selectRow(r);
            return;
        }
    }
}

void TFrmSelTea_Rk::addRow() { rows_->add(this); }

void TFrmSelTea_Rk::deleteSelected()
{
    const auto rows = selectedRows();
    if (rows.empty())
        return;
    deleteTeacherRows(s_.page, rows);
    s_.changed();
    refill();
    const int n = list_->rowCount();
    // Deleting rows 2, 3 and 4 of ten leaves seven rows and selects 4 - 3 + 1 = 2, the row that
    // followed the deleted block. The min keeps the choice inside the list.
    selectRow(std::min(rows.back() - static_cast<int>(rows.size()) + 1, n - 1));
    refreshCell();
    redrawOthers();
}

void TFrmSelTea_Rk::moveSelected(int to) { rows_->moveSelected(to); }

void TFrmSelTea_Rk::moveDropped(int from, int to)
{
    // A drop is done as a selection followed by the same move the move buttons use.
    selectRow(from);
    moveSelected(to);
}

void TFrmSelTea_Rk::find(const QString& text) { rows_->find(text); }

void TFrmSelTea_Rk::fill(int kind)
{
    // undo_ keeps only the short names replaced by this fill, so there is one level of undo.
    undo_ = fillTeacherShortNames(s_.page, static_cast<TeacherShortNameFill>(kind));
    s_.changed();
    refill();
    refreshCell();
    redrawOthers();
}

void TFrmSelTea_Rk::undoFill()
{
    // After the restore, undo_ is emptied, which disables Undo until the next fill.
    restoreTeacherShortNames(s_.page, undo_);
    undo_.clear();
    s_.changed();
    refill();
    redrawOthers();
}

void TFrmSelTea_Rk::selectGroup(int zid)
{
    groupSelecting_ = true;
    // The current selection is replaced by the group's members, matched by teacher id. The list
    // scrolls to each member as it goes, so the last one found ends up visible.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->clearSelection();
    const auto members = basedata::loadMembers(s_.host.dataFile().db(), basedata::GroupKind::Teacher, zid);
    for (int r = 0; r < list_->rowCount(); ++r) {
        const int t = s_.page.rows[static_cast<size_t>(r)];
        if (std::any_of(members.begin(), members.end(), [&](const basedata::Named& m) { return m.id == t; })) {
            list_->selectionModel()->select(list_->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            list_->scrollToItem(list_->item(r, 0));
        }
    }
    groupSelecting_ = false;
}

void TFrmSelTea_Rk::pasteMarks()
{
    const int r = selectedRow();
    if (r < 0 || copiedMarks_ == 0)
        return;
    // The copied teacher's marks are applied only to the first selected row's teacher.
    copyMarks(s_.page, copiedMarks_, s_.page.rows[static_cast<size_t>(r)]);
    s_.changed();
    if (lblPreset_->isVisible())
        showPresets();
}

// The preset editor comes with the scheduling windows; until then the marks are shown and kept.
void TFrmSelTea_Rk::editPresets()
{
    // All selected teachers are passed to the editor. The summaries are refreshed only when the
    // editor reports a change, but the preset label is shown either way.
    std::vector<int> teachers;
    for (int r : selectedRows())
        teachers.push_back(s_.page.rows[static_cast<size_t>(r)]);
    if (editTeacherPresets(s_, this, teachers))
        refreshSummaries();
    showPresets();
}

void TFrmSelTea_Rk::showPresets()
{
    const auto rows = selectedRows();
    // With no selection the label hides. With several rows selected it shows a placeholder. With
    // one row it shows that teacher's name and marks, or "无" when there are none.
    if (rows.empty()) {
        lblPreset_->hide();
        return;
    }
    if (rows.size() > 1) {
        lblPreset_->setText(QStringLiteral("多名教师.."));
    } else {
        const int t = s_.page.rows[static_cast<size_t>(rows.front())];
        const std::string summary = teacherMarksSummary(s_.page, t);
        lblPreset_->setText(q(s_.page.TeaName[static_cast<size_t>(t)]) + QStringLiteral(" 课节预设：") +
                            (summary.empty() ? QStringLiteral("无") : q(summary)));
    }
    lblPreset_->show();
}

}  // namespace qv::teachers
