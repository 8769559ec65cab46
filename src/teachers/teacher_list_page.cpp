// The teacher list view "4.教师": teachers on the left, the lessons that still have no teacher on
// the right; a remaining lesson dragged onto a teacher becomes an assignment. It works on the
// same memory as the assignment page and is stored by the same save.

#include "engine/timetable_model.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "teachers/roster_window.h"
#include "teachers/teacher_list_page.h"
#include "teachers/teacher_rows.h"
#include "teachers/teacher_sheets.h"
#include "teachers/teacher_ui.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::teachers {

namespace {

// Column indexes into the six columns of the teacher table. ColBlank is column 0: it is hidden but
// still gets an empty item on every refill. ColName and ColShort are handed to TeacherRows as the
// two editable columns.
enum Column { ColBlank, ColNumber, ColName, ColShort, ColSummary, ColPreset };
// Even teacher rows are white and odd rows (r % 2 == 1) use kOddRow. kSubjectRow is the background
// of subject lines in the remainder list, while class header lines there stay white.
const QColor kOddRow(245, 245, 245), kSubjectRow(235, 235, 235);

// A list that takes drops from the page's other lists and hands them to the page.
template <typename Base>
class DropTarget : public Base {
public:
    using Handler = std::function<void(QObject* source, const QPoint& at)>;
    // Wraps any Qt list or table as Base. The handler gets the widget the drag came from and the
    // drop point in this widget's coordinates, and it alone decides what the drop means.
    DropTarget(QWidget* parent, Handler onDrop) : Base(parent), onDrop_(std::move(onDrop)) {}

protected:
    // Drags that begin in this same widget are refused, so a list never takes its own items. Drags
    // with no source widget are refused as well.
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->source() && e->source() != this)
            e->acceptProposedAction();
    }
    // Repeats the enter test on every move, so the cursor keeps showing the same accept or refuse
    // result while the drag is over the widget.
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->source() && e->source() != this)
            e->acceptProposedAction();
    }
    // The base dropEvent is never called, so Qt does not insert or move items by itself. The
    // handler changes the data, and the page then rebuilds its lists from it.
    void dropEvent(QDropEvent* e) override
    {
        // The drop is left unaccepted even when the handler runs, so the drag ends without an
        // accepted action.
        e->ignore();
        if (e->source() && e->source() != this)
            onDrop_(e->source(), e->position().toPoint());
    }

private:
    // Set once at construction. It may be an empty lambda, which makes the widget accept drags
    // that then do nothing.
    Handler onDrop_;
};

}  // namespace

// Defaulted here, after teacher_rows.h is included, so the TeacherRows created with
// std::make_unique is destroyed where its type is complete.
TeacherListPage::~TeacherListPage() = default;

// Builds a left column holding the toolbar, the heading row, the teacher table and the hidden
// assignment panel. It is weighted 3 against the right column (remainder label and list) at 1. It
// then wires the signals, registers a redraw with the session, and registers load/save and menu
// commands with the host.
TeacherListPage::TeacherListPage(TeacherSession& s) : s_(s)
{
    setObjectName(QStringLiteral("tsTea"));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 3);

    auto* bar = new QHBoxLayout;
    QPushButton* add = app::addButton(bar, this, "btnAddTea2", "添加教师");
    btnDel_ = app::addButton(bar, this, "btnDelTea2", "删除教师");
    btnFirst_ = app::addButton(bar, this, "btnTeaFirst2", "移至首位");
    btnUp_ = app::addButton(bar, this, "btnTeaUp2", "上移一行");
    btnDown_ = app::addButton(bar, this, "btnTeaDown2", "下移一行");
    btnLast_ = app::addButton(bar, this, "btnTeaLast2", "移至末尾");
    edtFind_ = new QLineEdit(this);
    edtFind_->setObjectName(QStringLiteral("edtFindTea"));
    edtFind_->setPlaceholderText(QStringLiteral("姓名/拼音首码"));
    edtFind_->setMinimumWidth(100);
    bar->addWidget(edtFind_);
    QPushButton* find = app::addButton(bar, this, "btnFindTea", "查找教师");
    btnAddKe_ = app::addButton(bar, this, "btnAddKeBatch", "批量添加任课");
    app::addButton(bar, this, "btnImportTea2", "导入数据◢")->setMenu(importMenu(s_, this));
    app::addButton(bar, this, "btnExportTea2", "导出数据◢")->setMenu(exportMenu(s_, this));
    bar->addStretch();
    QPushButton* back = app::addButton(bar, this, "btnNewView", "任课视角");
    back->setToolTip(QStringLiteral("切换至新版本录入界面"));
    left->addLayout(bar);

    auto* head = new QHBoxLayout;
    // A label with a positive width gets that fixed width and stretch 0. Width 0 gives stretch 1,
    // so the summary heading takes the leftover space, matching the Stretch mode on ColSummary.
    // The widths 45, 80, 80 and 100 equal the column widths set below, so these labels line up
    // with the table's hidden header.
    const auto heading = [&](const QString& text, int width) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        if (width > 0)
            l->setFixedWidth(width);
        head->addWidget(l, width > 0 ? 0 : 1);
        return l;
    };
    heading(QStringLiteral("序号"), 45);
    heading(QStringLiteral("教师全称"), 80);
    // The short-name heading is a flat button that opens the fill menu, not a plain label.
    auto* shortHead = new QPushButton(QStringLiteral("简称"), this);
    shortHead->setObjectName(QStringLiteral("btnShortFill"));
    shortHead->setFlat(true);
    shortHead->setFixedWidth(80);
    head->addWidget(shortHead);
    lblSummaryHead_ = heading(QStringLiteral("任课情况"), 0);
    lblSummaryHead_->setObjectName(QStringLiteral("lblRkHead"));
    heading(QStringLiteral("尽量、一定、不排"), 100);
    left->addLayout(head);

    // Drops on the table go to dropOnTeacher, which tells a remaining lesson apart from an
    // assignment dragged out of the panel.
    list_ = new DropTarget<QTableWidget>(this, [this](QObject* source, const QPoint& at) { dropOnTeacher(source, at); });
    list_->setObjectName(QStringLiteral("lvTea2"));
    list_->setColumnCount(6);
    list_->horizontalHeader()->hide();
    list_->verticalHeader()->hide();
    list_->setColumnHidden(ColBlank, true);
    list_->setColumnWidth(ColNumber, 45);
    list_->setColumnWidth(ColName, 80);
    list_->setColumnWidth(ColShort, 80);
    list_->setColumnWidth(ColPreset, 100);
    list_->horizontalHeader()->setSectionResizeMode(ColSummary, QHeaderView::Stretch);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Edit triggers apply to the whole table, but refillTeachers marks only the name and
    // short-name items as editable.
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    list_->setAcceptDrops(true);
    // The table takes drops but is never a drag source, so remain_ never receives a drag from it.
    list_->setDragDropMode(QAbstractItemView::DropOnly);
    // The first callback lets TeacherRows rebuild this page's rows after its own changes (adding,
    // moving, renaming). The second callback is left empty here.
    rows_ = std::make_unique<TeacherRows>(s_, list_, TeacherRows::Columns{ColName, ColShort},
                                          [this] { refillTeachers(); }, [] {});
    left->addWidget(list_, 1);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("pnlRenke"));
    auto* panelLayout = new QHBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The empty handler means drops onto the panel are accepted visually and then ignored. The
    // panel matters as a drag source: its items can be dragged onto another teacher or onto the
    // remainder list.
    panelList_ = new DropTarget<QListWidget>(panel_, [](QObject*, const QPoint&) {});
    panelList_->setObjectName(QStringLiteral("lstRenke"));
    panelList_->setDragEnabled(true);
    panelList_->setMaximumHeight(110);
    panelLayout->addWidget(panelList_, 1);
    // Up and Down pressed in the panel are redirected to the teacher table (see eventFilter).
    panelList_->installEventFilter(this);
    auto* panelButtons = new QVBoxLayout;
    btnDelKe_ = app::addButton(panelButtons, panel_, "btnDelRenke", "删任课");
    QPushButton* addKe = app::addButton(panelButtons, panel_, "btnAddRenke", "添任课");
    QPushButton* preset = app::addButton(panelButtons, panel_, "btnPresetTea", "设置...");
    QPushButton* copyPreset = app::addButton(panelButtons, panel_, "btnCopyPreset", "复制");
    btnPaste_ = app::addButton(panelButtons, panel_, "btnPastePreset", "粘贴");
    panelLayout->addLayout(panelButtons);
    left->addWidget(panel_);
    // Stays hidden until selectionChanged finds a selected teacher.
    panel_->hide();

    auto* right = new QVBoxLayout;
    outer->addLayout(right, 1);
    lblRemain_ = new QLabel(this);
    lblRemain_->setObjectName(QStringLiteral("lblShengYu"));
    right->addWidget(lblRemain_);
    // Only a drag from the assignment panel means anything here. Dropping an assignment on the
    // remainder list deletes it, and deleteAssignment reads which one from the panel's current
    // item.
    remain_ = new DropTarget<QListWidget>(this, [this](QObject* source, const QPoint&) {
        if (source == panelList_)
            deleteAssignment();
    });
    remain_->setObjectName(QStringLiteral("lvShengYu"));
    remain_->setDragEnabled(true);
    remain_->setAcceptDrops(true);
    // Mouse tracking makes itemEntered fire while merely hovering. The handler below relies on
    // this.
    remain_->setMouseTracking(true);
    // Cleared after the first successful drop in dropRemainder.
    remain_->setToolTip(QStringLiteral("　　拖动任课至左边教师栏。"));
    right->addWidget(remain_, 1);

    fillMenu_ = new QMenu(this);
    // fillTeacherShortNames returns the old short names, and they are kept in undo_. This gives
    // one level of undo: a second fill replaces the saved state. redrawAll runs every registered
    // redraw, including this page's own hook.
    const auto fill = [this](TeacherShortNameFill f) {
        undo_ = fillTeacherShortNames(s_.page, f);
        s_.changed();
        s_.redrawAll();
    };
    fillMenu_->addAction(QStringLiteral("全填为不含姓氏的名字"), this, [fill] { fill(TeacherShortNameFill::NoSurname); });
    fillMenu_->addAction(QStringLiteral("全填为姓名首字"), this, [fill] { fill(TeacherShortNameFill::FirstChar); });
    fillMenu_->addAction(QStringLiteral("全填为姓名末字"), this, [fill] { fill(TeacherShortNameFill::LastChar); });
    fillMenu_->addAction(QStringLiteral("全填为序号"), this, [fill] { fill(TeacherShortNameFill::Number); });
    // Restores the saved names, then empties undo_. showFillMenu then disables this action until
    // the next fill.
    actUndo_ = fillMenu_->addAction(QStringLiteral("撤消"), this, [this] {
        restoreTeacherShortNames(s_.page, undo_);
        undo_.clear();
        s_.changed();
        s_.redrawAll();
    });

    connect(add, &QPushButton::clicked, this, [this] { addTeacherRow(); });
    connect(btnDel_, &QPushButton::clicked, this, [this] { deleteTeacher(); });
    rows_->connectMoves(btnFirst_, btnUp_, btnDown_, btnLast_);
    connect(find, &QPushButton::clicked, this, [this] { rows_->find(edtFind_->text()); });
    connect(edtFind_, &QLineEdit::returnPressed, this, [this] { rows_->find(edtFind_->text()); });
    connect(btnAddKe_, &QPushButton::clicked, this, [this] { openAddKe(); });
    connect(addKe, &QPushButton::clicked, this, [this] { openAddKe(); });
    connect(btnDelKe_, &QPushButton::clicked, this, [this] { deleteAssignment(); });
    // Does nothing when no teacher is selected (selectedTeacher returns 0). After editing, the
    // callback finds the teacher's id in page.rows and reselects that position, so the same
    // teacher stays selected.
    connect(preset, &QPushButton::clicked, this, [this] {
        if (const int t = selectedTeacher())
            editTeacherPresets(s_, this, {t}, [this](int teacher) {
                const auto& rows = s_.page.rows;
                selectRow(static_cast<int>(std::find(rows.begin(), rows.end(), teacher) - rows.begin()));
            });
    });
    // Stores a teacher id, not a copy of the marks. Paste reads that teacher's marks as they are
    // at paste time.
    connect(copyPreset, &QPushButton::clicked, this, [this] {
        copiedMarks_ = selectedTeacher();
        btnPaste_->setEnabled(copiedMarks_ != 0);
    });
    connect(btnPaste_, &QPushButton::clicked, this, [this] {
        const int t = selectedTeacher();
        // Both a target teacher and a copied source are needed.
        if (t == 0 || copiedMarks_ == 0)
            return;
        copyMarks(s_.page, copiedMarks_, t);
        s_.changed();
        refillTeachers();
    });
    connect(back, &QPushButton::clicked, this, [this] { s_.switchTo(shell::Page::Assignments); });
    connect(shortHead, &QPushButton::clicked, this, [this] { showFillMenu(); });
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // Clicking the summary cell moves focus to the panel, so the following Up/Down keys pass
    // through eventFilter.
    connect(list_, &QTableWidget::cellClicked, this, [this](int, int col) {
        if (col == ColSummary)
            panelList_->setFocus();
    });
    connect(panelList_, &QListWidget::itemSelectionChanged, this,
            [this] { btnDelKe_->setEnabled(!panelList_->selectedItems().isEmpty()); });
    // Pressing a remaining lesson clears the teacher selection, which hides the panel through
    // selectionChanged. It also closes the add window.
    connect(remain_, &QListWidget::itemPressed, this, [this] {
        list_->clearSelection();
        if (addKe_)
            addKe_->close();
    });
    // Class header lines carry no UserRole data and read as 0, so only subject lines become
    // current on hover. dropOnTeacher takes the dragged lesson from remain_'s current item.
    connect(remain_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        if (item->data(Qt::UserRole).toInt() != 0)
            remain_->setCurrentItem(item);
    });

    // Hidden pages skip the rebuild. load() refills everything when the page is shown.
    s_.redraws.push_back([this] {
        if (isVisible())
            refillAll();
    });
    s_.host.setPageOps(shell::Page::TeacherList, {[this] { load(); }, [this] { return s_.save(); }});
    s_.host.setMenuCommand(shell::Page::TeacherList, shell::Command::AddTeacher, [this] { addTeacherRow(); });
    s_.host.setMenuCommand(shell::Page::TeacherList, shell::Command::ImportTeachers,
                           [this] {
                               // A fresh menu is built for each command and deleted when it
                               // closes.
                               QMenu* menu = importMenu(s_, this);
                               menu->setAttribute(Qt::WA_DeleteOnClose);
                               menu->popup(QCursor::pos());
                           });
    s_.host.setMenuCommand(shell::Page::TeacherList, shell::Command::ExportTeachers, [this] { exportAssignments(s_); });
    s_.host.setMenuCommand(shell::Page::TeacherList, shell::Command::ExportTeacherWorkload, [this] { exportStatistics(s_); });
    s_.host.setMenuCommand(shell::Page::TeacherList, shell::Command::DeleteTeacher, [this] { deleteTeacher(); });
    s_.host.setMenuCommand(shell::Page::TeacherList, shell::Command::FillTeacherShortNames, [this] { showFillMenu(); });
}

// When s_.switching is set, the session data is kept and only the view is rebuilt. Otherwise the
// session reloads first. Clearing the selection and then calling selectionChanged hides the panel
// and disables the row buttons.
void TeacherListPage::load()
{
    if (!s_.switching)
        s_.load();
    if (addKe_)
        addKe_->close();
    refillAll();
    list_->clearSelection();
    selectionChanged();
}

bool TeacherListPage::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down in the assignment panel walk the teachers, not the panel's items.
    if (watched == panelList_ && event->type() == QEvent::KeyPress) {
        // r is the selected teacher row. For example, r = 3 with Up gives next = 2. At the first
        // row with Up, or the last row with Down, the key is still consumed but nothing moves.
        // Other keys, or keys pressed with no selection, fall through to QWidget::eventFilter.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int r = selectedRow();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && r >= 0) {
            const int next = r + (key == Qt::Key_Up ? -1 : 1);
            if (next >= 0 && next < list_->rowCount()) {
                selectRow(next);
                // Focus goes back to the panel so the next arrow key also arrives here.
                panelList_->setFocus();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The add window works for this page's selected teacher, so it closes whenever the page is hidden.
void TeacherListPage::hideEvent(QHideEvent* e)
{
    if (addKe_)
        addKe_->close();
    QWidget::hideEvent(e);
}

// The panel is refilled last because it reads the teacher selection that the table refill
// restores.
void TeacherListPage::refillAll()
{
    refillTeachers();
    refillRemainders();
    refillPanel();
}

// TeacherRows calls the lambda once per row with the row index r, the teacher id t and the summary
// text. Every item stores t through put().
void TeacherListPage::refillTeachers()
{
    rows_->fill([this](int r, int t, const QString& summary) {
        const auto set = [&](int col, const QString& text, bool editable) {
            QTableWidgetItem* item = rows_->put(r, col, text, editable, t);
            item->setBackground(r % 2 ? kOddRow : QColor(Qt::white));
            if (col != ColSummary)
                item->setTextAlignment(Qt::AlignCenter);
        };
        set(ColBlank, QString(), false);
        set(ColNumber, QString::number(r + 1), false);
        set(ColName, q(s_.page.TeaName[static_cast<size_t>(t)]), true);
        set(ColShort, q(s_.page.TeaName2[static_cast<size_t>(t)]), true);
        set(ColSummary, summary, false);
        set(ColPreset, hasMarks(s_.page, t) ? QStringLiteral("有预设") : QStringLiteral("..."), false);
    });
    // The heading shows a count only when some units are assigned. With total 0 it falls back to
    // the plain title.
    const int total = totalAssignedUnits(s_.page);
    lblSummaryHead_->setText(total > 0 ? QStringLiteral("任课情况（已分配") + q(engine::unitsText(total)) +
                                             QStringLiteral("节）")
                                       : QStringLiteral("任课情况"));
}

void TeacherListPage::refillRemainders()
{
    // The scroll position is saved and restored around clear(), so after a drop the list does not
    // jump back to the top.
    const int scroll = remain_->verticalScrollBar()->value();
    remain_->clear();
    const auto rows = remainderRows(s_.page);
    for (const RemainderRow& r : rows) {
        auto* item = new QListWidgetItem(remain_);
        // Class lines are headers: enabled only, and neither selectable nor draggable. Subject
        // lines store kemuid, banid and units in UserRole, +1 and +2, and dropRemainder reads them
        // back from there.
        if (r.isClass) {
            item->setText(q(s_.page.className(r.banid)));
            item->setFlags(Qt::ItemIsEnabled);
            item->setBackground(Qt::white);
        } else {
            item->setText(QStringLiteral("    ") + q(s_.page.subjectName(r.kemuid)) + QStringLiteral("    ") +
                          q(engine::unitsText(r.units)));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            item->setBackground(kSubjectRow);
            item->setData(Qt::UserRole, r.kemuid);
            item->setData(Qt::UserRole + 1, r.banid);
            item->setData(Qt::UserRole + 2, r.units);
        }
    }
    const int total = totalRemainder(rows);
    lblRemain_->setText(total > 0 ? QStringLiteral("剩余任课 ") + q(engine::unitsText(total)) + QStringLiteral(" 节")
                                  : QStringLiteral("剩余任课"));
    remain_->verticalScrollBar()->setValue(scroll);
}

// select is the panel row to make current after the refill, clamped to the last row. For example,
// removing item 2 of 3 leaves 2 items and selects row 1. A negative value leaves no row current.
// Each item stores its demand id in UserRole.
void TeacherListPage::refillPanel(int select)
{
    const int t = selectedTeacher();
    panelList_->clear();
    if (t == 0)
        return;
    for (int d : teacherDemands(s_.page, t)) {
        auto* item = new QListWidgetItem(q(demandText(s_.page, d)), panelList_);
        item->setData(Qt::UserRole, d);
    }
    if (select >= 0 && panelList_->count() > 0)
        panelList_->setCurrentRow(std::min(select, panelList_->count() - 1));
    btnDelKe_->setEnabled(!panelList_->selectedItems().isEmpty());
}

int TeacherListPage::selectedRow() const { return rows_->selectedRow(); }

// Maps the selected table row to a teacher id through page.rows. It returns 0 when nothing is
// selected, and callers test for that 0.
int TeacherListPage::selectedTeacher() const
{
    const int r = selectedRow();
    return r < 0 ? 0 : s_.page.rows[static_cast<size_t>(r)];
}

void TeacherListPage::selectRow(int row) { rows_->selectRow(row); }

// Every teacher-dependent button and the panel follow whether a row is selected. Paste depends
// only on whether something was copied.
void TeacherListPage::selectionChanged()
{
    const bool any = selectedRow() >= 0;
    for (QPushButton* b : {btnDel_, btnFirst_, btnUp_, btnDown_, btnLast_, btnAddKe_})
        b->setEnabled(any);
    panel_->setVisible(any);
    btnPaste_->setEnabled(copiedMarks_ != 0);
    refillPanel();
    // A refill empties the selection for a moment: the open add window follows the next
    // teacher chosen instead of asking for one.
    if (addKe_ && addKe_->isVisible() && any)
        openAddKe();
}

void TeacherListPage::addTeacherRow() { rows_->add(this); }

// Closes the add window first, since it may target the removed teacher. The same index is
// reselected, or the new last row: deleting row 4 of 5 leaves 4 rows and selects row 3. If the
// list becomes empty, -1 is passed. The remainder list is rebuilt because the deletion can change
// what remains unassigned.
void TeacherListPage::deleteTeacher()
{
    const int r = selectedRow();
    if (r < 0)
        return;
    if (addKe_)
        addKe_->close();
    deleteTeacherRows(s_.page, {r});
    s_.changed();
    refillTeachers();
    refillRemainders();
    selectRow(std::min(r, list_->rowCount() - 1));
}

// Undo is enabled only while a fill's saved names exist. exec blocks until the menu closes.
void TeacherListPage::showFillMenu()
{
    actUndo_->setEnabled(!undo_.empty());
    fillMenu_->exec(QCursor::pos());
}

// The target row comes from the drop's y coordinate, and drops below the last row are ignored. The
// dragged item is read from the source list's current item, not from the drag's mime data.
void TeacherListPage::dropOnTeacher(QObject* source, const QPoint& at)
{
    const int row = list_->rowAt(at.y());
    if (row < 0)
        return;
    if (source == remain_) {
        if (QListWidgetItem* item = remain_->currentItem())
            dropRemainder(remain_->row(item), row);
    } else if (source == panelList_) {
        if (QListWidgetItem* item = panelList_->currentItem())
            moveAssignment(item->data(Qt::UserRole).toInt(), row);
    }
}

// Returns false for a class header (UserRole 0), for a teacher row out of range, for a cancelled
// dialog, or for a chosen count of 0.
bool TeacherListPage::dropRemainder(int remainderRow, int teacherRow)
{
    QListWidgetItem* item = remain_->item(remainderRow);
    if (!item || item->data(Qt::UserRole).toInt() == 0 || teacherRow < 0 || teacherRow >= list_->rowCount())
        return false;
    const int kemuid = item->data(Qt::UserRole).toInt(), banid = item->data(Qt::UserRole + 1).toInt();
    const int units = item->data(Qt::UserRole + 2).toInt();
    const int t = s_.page.rows[static_cast<size_t>(teacherRow)];

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FrmDropCount"));
    dialog.setWindowTitle(q(s_.page.TeaName[static_cast<size_t>(t)]) + QStringLiteral(" ") + q(s_.page.className(banid)) +
                          QStringLiteral(" ") + q(s_.page.subjectName(kemuid)) + QStringLiteral("节数:"));
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("节　数:"), &dialog));
    auto* spin = new QDoubleSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("spnJieshu"));
    // Units are stored in tenths. For example, units 35 give remainder 3.5, a range from min(1,
    // 3.5) = 1 to floor(3.5) + 1 = 4, and a start value of 3.5. Stepping up to 4 is clamped back
    // to 3.5. With units 5 the range is 0.5 to 1, so the value stays at 0.5.
    const double remainder = units / 10.0;
    spin->setDecimals(1);
    spin->setSingleStep(1);
    spin->setRange(std::min(1.0, remainder), std::floor(remainder) + 1);
    spin->setValue(remainder);
    // The text field is read-only, so only the arrows change the value, and the clamp below sees
    // every change.
    spin->findChild<QLineEdit*>()->setReadOnly(true);
    connect(spin, &QDoubleSpinBox::valueChanged, spin, [spin, remainder](double v) {
        if (v > remainder)
            spin->setValue(remainder);
    });
    layout->addWidget(spin);
    layout->addWidget(app::okCancelRow(&dialog, "btnOkDrop", "btnCancelDrop"));
    dialog.move(QCursor::pos() - QPoint(240, 55));
    // The dialog runs through the host hooks rather than QDialog::exec directly.
    if (s_.host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    // Converts back to tenths. The 1e-9 keeps a product such as 2.3 * 10 = 22.999… from truncating
    // to 22 instead of 23.
    const int chosen = static_cast<int>(spin->value() * 10 + 1e-9);
    if (chosen <= 0)
        return false;
    addRenke(s_.page, t, banid, 0, chosen, kemuid);
    remain_->setToolTip(QString());  // the hint has served once it was followed
    s_.changed();
    refillTeachers();
    refillRemainders();
    // Reselecting the row makes selectionChanged rebuild the panel with the new assignment.
    selectRow(teacherRow);
    return true;
}

// Moves one assignment (demand) to the teacher at teacherRow. Remaining lessons are not touched,
// so only the teacher rows and the panel are rebuilt.
void TeacherListPage::moveAssignment(int demand, int teacherRow)
{
    if (teacherRow < 0 || teacherRow >= list_->rowCount())
        return;
    moveDemandToTeacher(s_.page, demand, s_.page.rows[static_cast<size_t>(teacherRow)]);
    s_.changed();
    refillTeachers();
    selectRow(teacherRow);
    refillPanel();
}

// The panel position and the selected row are saved before the refills, because a refill empties
// the selection. The cursor then lands on the same panel position. An open add window is reopened
// so its subject list shows the freed lesson.
void TeacherListPage::deleteAssignment()
{
    QListWidgetItem* item = panelList_->currentItem();
    if (!item)
        return;
    const int removedAt = panelList_->row(item);
    removeDemandWithGroup(s_.page, item->data(Qt::UserRole).toInt());
    s_.changed();
    const int row = selectedRow();
    refillTeachers();
    refillRemainders();
    selectRow(row);
    refillPanel(removedAt);
    if (addKe_ && addKe_->isVisible())
        openAddKe();
}

// The add window is created once, parented to the page, and reused. showFor points it at the
// current teacher each time.
void TeacherListPage::openAddKe()
{
    const int t = selectedTeacher();
    if (t == 0) {
        s_.host.hooks().inform(this, QStringLiteral("请选择教师进行添加任课。"));
        return;
    }
    if (!addKe_)
        addKe_ = new TFrmAddKe(s_, this);
    addKe_->showFor(t);
}

// ---- TFrmAddKe ----

TFrmAddKe::TFrmAddKe(TeacherSession& s, TeacherListPage* page) : QDialog(page), s_(s), page_(page)
{
    // A non-modal window. Classes and open subjects are both multi-select. The count box is shown
    // only when exactly one class and one subject are picked.
    setObjectName(QStringLiteral("FrmAddKe"));
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* leftCol = new QVBoxLayout;
    leftCol->addWidget(new QLabel(QStringLiteral("选择班级"), this));
    classes_ = new QListWidget(this);
    classes_->setObjectName(QStringLiteral("lstBan"));
    classes_->setSelectionMode(QAbstractItemView::MultiSelection);
    leftCol->addWidget(classes_);
    lists->addLayout(leftCol);
    auto* rightCol = new QVBoxLayout;
    rightCol->addWidget(new QLabel(QStringLiteral("未分配课程"), this));
    subjects_ = new QListWidget(this);
    subjects_->setObjectName(QStringLiteral("lstKe"));
    subjects_->setSelectionMode(QAbstractItemView::MultiSelection);
    rightCol->addWidget(subjects_);
    lists->addLayout(rightCol);
    layout->addLayout(lists, 1);
    auto* bar = new QHBoxLayout;
    lblCount_ = new QLabel(QStringLiteral("节数:"), this);
    bar->addWidget(lblCount_);
    count_ = new QDoubleSpinBox(this);
    count_->setObjectName(QStringLiteral("spnAddKe"));
    count_->setDecimals(1);
    count_->findChild<QLineEdit*>()->setReadOnly(true);
    bar->addWidget(count_);
    bar->addStretch();
    btnAdd_ = app::addButton(bar, this, "btnAddKe", "添加>>(&A)");
    QPushButton* close = app::addButton(bar, this, "btnCloseAddKe", "关闭(&C) ");
    layout->addLayout(bar);
    auto* tip = new QLabel(QStringLiteral("提示：1、添加后不用关闭可选择其他老师继续添加。2、可以多选。"), this);
    layout->addWidget(tip);

    connect(classes_, &QListWidget::itemSelectionChanged, this, [this] { refillSubjects(); });
    connect(subjects_, &QListWidget::itemSelectionChanged, this, [this] { updateCount(); });
    // Double-clicking a subject adds it at once with the current selection.
    connect(subjects_, &QListWidget::itemDoubleClicked, this, [this] { add(); });
    // Caps the value at the remainder of the single chosen class and subject, as the drop dialog
    // does.
    connect(count_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (v > remainder_)
            count_->setValue(remainder_);
    });
    connect(btnAdd_, &QPushButton::clicked, this, [this] { add(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// The class list is rebuilt only when its count differs from base.classes. Otherwise the existing
// items and their selection stay, ready for the next teacher. show() and raise() bring it forward
// even when it is already open.
void TFrmAddKe::showFor(int teacher)
{
    teacher_ = teacher;
    setWindowTitle(QStringLiteral("添加任课→") + q(s_.page.TeaName[static_cast<size_t>(teacher)]));
    if (classes_->count() != static_cast<int>(s_.page.base.classes.size())) {
        classes_->clear();
        for (const auto& c : s_.page.base.classes) {
            auto* item = new QListWidgetItem(q(c.name), classes_);
            item->setData(Qt::UserRole, c.banid);
        }
    }
    refillSubjects();
    show();
    raise();
}

// Returns the UserRole ids of the selected items, in list order.
std::vector<int> TFrmAddKe::selectedIds(QListWidget* list) const
{
    std::vector<int> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

// Lists the subjects still open for all the selected classes. Clearing the list drops any subject
// selection, so updateCount runs afterwards.
void TFrmAddKe::refillSubjects()
{
    subjects_->clear();
    for (int k : subjectsOpenFor(s_.page, selectedIds(classes_))) {
        auto* item = new QListWidgetItem(q(s_.page.subjectName(k)), subjects_);
        item->setData(Qt::UserRole, k);
    }
    updateCount();
}

// Adding needs at least one class and one subject. Only the single-pair case sets remainder_ and
// the range. For example, 2.0 remaining gives range 1 to 3, value 2.0.
void TFrmAddKe::updateCount()
{
    const auto cls = selectedIds(classes_), subj = selectedIds(subjects_);
    const bool single = cls.size() == 1 && subj.size() == 1;
    lblCount_->setVisible(single);
    count_->setVisible(single);
    btnAdd_->setEnabled(!cls.empty() && !subj.empty());
    if (!single)
        return;
    remainder_ = remainderUnits(s_.page, cls[0], subj[0]) / 10.0;
    count_->setRange(std::min(1.0, remainder_), std::floor(remainder_) + 1);
    count_->setValue(remainder_);
}

// The count is converted to tenths as in dropRemainder. When several classes or subjects are
// picked, the hidden box keeps its last value and that value is passed on. The subject list is
// rebuilt afterwards so it shows only what is still open.
void TFrmAddKe::add()
{
    const auto cls = selectedIds(classes_), subj = selectedIds(subjects_);
    if (cls.empty() || subj.empty())
        return;
    addAssignments(s_.page, teacher_, cls, subj, static_cast<int>(count_->value() * 10 + 1e-9));
    s_.changed();
    page_->assignmentsAdded();
    refillSubjects();
}

// The row is saved before the refill empties the selection, then reselected before the panel is
// rebuilt.
void TeacherListPage::assignmentsAdded()
{
    const int row = selectedRow();
    refillTeachers();
    refillRemainders();
    selectRow(row);
    refillPanel();
}

// The page is created without a parent, so the caller must own or parent the returned widget.
QWidget* buildTeacherListPage(TeacherSession& session) { return new TeacherListPage(session); }

}  // namespace qv::teachers
