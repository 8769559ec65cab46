/*
 * Provides the dialogs of the invigilation plan: exam subjects with date and times per grade, exam
 * rooms per grade, avoidance mode and rules, and teacher pickers for flags and for one exam cell.
 * `ExamDialog` and `RoomDialog` edit a copy of the `Plan`. `editExams` and `editRooms` copy the
 * relevant parts back and set `changed` only on OK. The pickers write through `applyTeacherFlags`,
 * `setCellTeachers` or `avoidSubjects` once accepted. The helpers in the unnamed namespace build
 * the shared pieces: sortable tick lists, find rows and OK/Cancel rows.
 */
#include "invigilation/jiankao_dialogs.h"

#include "import/import_changes.h"
#include "pagehost/date_edit.h"
#include "pagehost/import_dialog.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "store/datafile.h"
#include "text/names.h"
#include "text/pinyin.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::invigilation {

using app::q;
using app::s8;

namespace {

// Each row keeps its subject, room or teacher number in column 0 under this role. `checkedIds`,
// `exam()` and the pickers read it back.
constexpr int kIdRole = Qt::UserRole;

// A row whose number columns sort by value; the others sort as text.
class SortItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Columns listed in the tree's `numericColumns` property compare as integers, so "10" follows
    // "9"; the others compare as text. `toInt` gives 0 for empty text, so blank cells come first
    // when sorting ascending.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant numeric = treeWidget() ? treeWidget()->property("numericColumns") : QVariant();
        if (numeric.toList().contains(c))
            return text(c).toInt() < other.text(c).toInt();
        return text(c) < other.text(c);
    }
};

// `numeric` is stored as the property that `SortItem` reads, so numeric sorting works only for
// rows made as `SortItem`. The list starts sorted ascending on column 0.
QTreeWidget* sortableList(QWidget* parent, const char* name, const QStringList& heads, QVariantList numeric)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(heads);
    list->setRootIsDecorated(false);
    list->setProperty("numericColumns", numeric);
    list->setSortingEnabled(true);
    list->header()->setSortIndicatorShown(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    return list;
}

// Returns the ids of ticked rows in their current display order, which follows the active sort.
std::vector<int> checkedIds(QTreeWidget* list)
{
    std::vector<int> ids;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            ids.push_back(list->topLevelItem(i)->data(0, kIdRole).toInt());
    return ids;
}

void checkAll(QTreeWidget* list, bool on)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// A find box beside its button: Enter or the button moves to the next row whose name (in
// `nameColumn`) or pinyin initials hold the text.
QLayout* finderRow(QWidget* owner, QTreeWidget* list, int nameColumn)
{
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(QStringLiteral("edtFind"));
    QPushButton* find = app::addButton(row, owner, "btnFind", "查找(Enter)");
    row->insertWidget(0, edit, 1);
    auto go = [list, edit, nameColumn] {
        // The current row (−1 when none) is passed as the starting point. This lets repeated Enter
        // presses step on through the matches.
        const int selected = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
        const int at = text::findRow(
            list->topLevelItemCount(), [&](int i) { return s8(list->topLevelItem(i)->text(nameColumn)); },
            s8(edit->text()), selected);
        if (at >= 0) {
            list->setCurrentItem(list->topLevelItem(at));
            list->scrollToItem(list->topLevelItem(at));
        }
    };
    QObject::connect(edit, &QLineEdit::returnPressed, owner, go);
    QObject::connect(find, &QPushButton::clicked, owner, go);
    return row;
}

// OK runs `ok`, usually an overridden `accept` that validates first; Cancel rejects.
QHBoxLayout* okCancelRow(QDialog* dialog, const std::function<void()>& ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* okButton = app::addButton(row, dialog, "btnOK", "确定");
    QPushButton* cancel = app::addButton(row, dialog, "btnCancel", "取消");
    QObject::connect(okButton, &QPushButton::clicked, dialog, ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// A dialog's name, caption and size; its top-to-bottom layout.
QVBoxLayout* frame(QDialog* dialog, const char* name, const QString& caption, int width, int height)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->setWindowTitle(caption);
    // A width of 0 keeps Qt's own size, as the rules dialog uses.
    if (width > 0)
        dialog->resize(width, height);
    return new QVBoxLayout(dialog);
}

// "全选" and "全不选" at the start of a button row, ticking or unticking every row of `list`.
void addAllNone(QDialog* dialog, QHBoxLayout* buttons, QTreeWidget* list)
{
    auto* all = new QPushButton(QStringLiteral("全选"), dialog);
    all->setObjectName(QStringLiteral("btnAll"));
    auto* none = new QPushButton(QStringLiteral("全不选"), dialog);
    none->setObjectName(QStringLiteral("btnNone"));
    buttons->insertWidget(0, all);
    buttons->insertWidget(1, none);
    QObject::connect(all, &QPushButton::clicked, dialog, [list] { checkAll(list, true); });
    QObject::connect(none, &QPushButton::clicked, dialog, [list] { checkAll(list, false); });
}

// Lists grades 1..maxGrade with the grade number as item data; `gradeNames[0]` is not used. An
// unknown `grade` selects the first entry, because `findData` gives −1 and `max` turns it into 0.
QComboBox* gradeBox(QWidget* parent, const School& school, int grade)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbbJi"));
    for (int g = 1; g <= school.maxGrade(); ++g)
        box->addItem(q(school.gradeNames[static_cast<size_t>(g)]), g);
    box->setCurrentIndex(std::max(0, box->findData(grade)));
    return box;
}

// Converts a plan day number to a `QDate`; `dayOf` below does the reverse, so a picked date
// round-trips.
QDate qDate(int day)
{
    int y, m, d;
    civilDate(day, y, m, d);
    return QDate(y, m, d);
}

int dayOf(const QDate& date)
{
    return dayNumber(date.year(), date.month(), date.day());
}

// ---- "设置考试科目" ----

class ExamDialog : public QDialog {
public:
    // Exams are keyed by (grade, subject) in the copy `work_`. Changing the grade refills the list
    // for that grade.
    ExamDialog(app::PageHost& host, QWidget* parent, const Plan& plan, const School& school, int startGrade)
        : QDialog(parent), host_(host), school_(school), work_(plan)
    {
        auto* layout = frame(this, "FrmJianKao_AddKe", QStringLiteral("设置考试科目"), 560, 520);
        cbbJi_ = gradeBox(this, school, startGrade);
        layout->addWidget(cbbJi_);
        lvKe_ = new QTreeWidget(this);
        lvKe_->setObjectName(QStringLiteral("lvKe"));
        lvKe_->setRootIsDecorated(false);
        lvKe_->setHeaderLabels({QStringLiteral("科目"), QStringLiteral("考试日期"), QStringLiteral("开考时间"),
                                QStringLiteral("闭卷时间")});
        lvKe_->setContextMenuPolicy(Qt::CustomContextMenu);
        layout->addWidget(lvKe_, 1);
        lvKe_->setColumnWidth(0, 140);
        lvKe_->setColumnWidth(1, 140);
        lvKe_->setColumnWidth(2, 100);
        // The pickers lie over the selected row's three columns.
        dtpDate_ = new app::DateEdit(lvKe_->viewport());
        dtpDate_->setObjectName(QStringLiteral("dtpDate"));
        dtpDate_->setCalendarPopup(true);
        dtpFrom_ = new QTimeEdit(lvKe_->viewport());
        dtpFrom_->setObjectName(QStringLiteral("dtpFrom"));
        dtpTo_ = new QTimeEdit(lvKe_->viewport());
        dtpTo_->setObjectName(QStringLiteral("dtpTo"));
        for (QTimeEdit* t : {dtpFrom_, dtpTo_})
            t->setDisplayFormat(QStringLiteral("HH:mm"));
        connect(lvKe_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePickers(); });
        connect(lvKe_->header(), &QHeaderView::sectionResized, this, [this] { placePickers(); });
        auto* buttons = okCancelRow(this, [this] { accept(); });
        addAllNone(this, buttons, lvKe_);
        layout->addLayout(buttons);
        app::noDefaultButton(this);

        connect(cbbJi_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
        // `itemChanged` also fires when `showRow` rewrites text columns. The column-0 test and
        // `filling_` keep refills and those text updates from touching `examined`.
        connect(lvKe_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            if (filling_ || column != 0)
                return;
            exam(item).examined = item->checkState(0) == Qt::Checked;
            showPickers();
        });
        // Toggling here goes through the `itemChanged` handler above, so a double-click ticks or
        // unticks like a click on the box.
        connect(lvKe_, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
        connect(lvKe_, &QTreeWidget::currentItemChanged, this, [this] { showPickers(); });
        makeMenu();
        connect(dtpDate_, &QDateEdit::dateChanged, this, [this] { storePickers(); });
        connect(dtpFrom_, &QTimeEdit::timeChanged, this, [this] { storePickers(); });
        connect(dtpTo_, &QTimeEdit::timeChanged, this, [this] { storePickers(); });
        fill();
    }

    const Plan& work() const { return work_; }

    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        placePickers();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        placePickers();
    }

    // `checkExams` reports the first problem. The dialog moves to that grade and subject and stays
    // open.
    void accept() override
    {
        if (const auto problem = checkExams(work_)) {
            cbbJi_->setCurrentIndex(cbbJi_->findData(problem->grade));
            selectSubject(problem->subject);
            host_.hooks().inform(this, q(problem->message));
            return;
        }
        QDialog::accept();
    }

private:
    int grade() const { return cbbJi_->currentData().toInt(); }
    // `operator[]` inserts a default `Exam` when the (grade, subject) pair is missing. Read-only
    // callers such as `showRow` test `count` first.
    Exam& exam(QTreeWidgetItem* item) { return work_.exams[{grade(), item->data(0, kIdRole).toInt()}]; }

    void fill()
    {
        filling_ = true;
        lvKe_->clear();
        for (int k = 1; k <= school_.maxSubject(); ++k) {
            auto* item = new QTreeWidgetItem(lvKe_, {q(school_.subjectNames[static_cast<size_t>(k)])});
            item->setData(0, kIdRole, k);
            item->setCheckState(0, work_.examined(grade(), k) ? Qt::Checked : Qt::Unchecked);
            item->setSizeHint(0, QSize(0, 26));
            showRow(item);
        }
        filling_ = false;
        showPickers();
    }

    void showRow(QTreeWidgetItem* item)
    {
        const Exam e = work_.exams.count({grade(), item->data(0, kIdRole).toInt()}) ? exam(item) : Exam{};
        item->setText(1, q(examDateText(e)));
        item->setText(2, q(examClockText(e.start)));
        item->setText(3, q(examClockText(e.end)));
    }

    void selectSubject(int subject)
    {
        for (int i = 0; i < lvKe_->topLevelItemCount(); ++i)
            if (lvKe_->topLevelItem(i)->data(0, kIdRole).toInt() == subject)
                lvKe_->setCurrentItem(lvKe_->topLevelItem(i));
    }

    // The three pickers cover columns 1..3 of the current row, but only while that row is ticked;
    // otherwise they are hidden.
    void placePickers()
    {
        QTreeWidgetItem* item = ticked();
        const QRect row = item ? lvKe_->visualItemRect(item) : QRect();
        QWidget* const pickers[] = {dtpDate_, dtpFrom_, dtpTo_};
        for (int c = 1; c <= 3; ++c) {
            QWidget* w = pickers[c - 1];
            w->setVisible(item != nullptr);
            if (item)
                w->setGeometry(lvKe_->header()->sectionViewportPosition(c), row.top(), lvKe_->header()->sectionSize(c),
                               row.height());
        }
    }

    // The pickers belong to a ticked row; a date never set shows 2010-01-01.
    void showPickers()
    {
        placePickers();
        QTreeWidgetItem* item = ticked();
        if (!item)
            return;
        const Exam& e = exam(item);
        // `filling_` makes `storePickers` ignore the change signals while the pickers load.
        // Without it, loading an unset row would store the 2010-01-01 shown date. Times are
        // minutes from midnight: 510 shows as 08:30, and a negative value (unset) shows as 00:00.
        filling_ = true;
        dtpDate_->setDate(e.date > 0 ? qDate(e.date) : QDate(2010, 1, 1));
        dtpFrom_->setTime(e.start >= 0 ? QTime(e.start / 60, e.start % 60) : QTime(0, 0));
        dtpTo_->setTime(e.end >= 0 ? QTime(e.end / 60, e.end % 60) : QTime(0, 0));
        filling_ = false;
    }

    // Stores all three pickers together into the current ticked row, converting times back to
    // minutes (09:45 → 585). It then refreshes the row's text.
    void storePickers()
    {
        QTreeWidgetItem* item = lvKe_->currentItem();
        if (filling_ || !item || item->checkState(0) != Qt::Checked)
            return;
        Exam& e = exam(item);
        e.date = dayOf(dtpDate_->date());
        e.start = dtpFrom_->time().hour() * 60 + dtpFrom_->time().minute();
        e.end = dtpTo_->time().hour() * 60 + dtpTo_->time().minute();
        showRow(item);
    }

    // The context menu's commands are actions of the list, so that they are reachable by name.
    void makeMenu()
    {
        // Its caption is set on each right-click from the clicked subject's name.
        mniSetAll_ = new QAction(lvKe_);
        mniSetAll_->setObjectName(QStringLiteral("mniSetAll"));
        mniCopy_ = new QAction(QStringLiteral("复制考试时间"), lvKe_);
        mniCopy_->setObjectName(QStringLiteral("mniCopy"));
        mniPaste_ = new QAction(QStringLiteral("粘贴考试时间"), lvKe_);
        mniPaste_->setObjectName(QStringLiteral("mniPaste"));
        connect(mniSetAll_, &QAction::triggered, this, [this] { setForAllGrades(); });
        connect(mniCopy_, &QAction::triggered, this, [this] {
            if (QTreeWidgetItem* item = ticked())
                copied_ = exam(item);
        });
        connect(mniPaste_, &QAction::triggered, this, [this] { pasteTime(); });
        // The menu opens only on ticked rows. The clicked row becomes current, so the three
        // actions act on it. Paste is offered only after a copy whose date is positive.
        connect(lvKe_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QTreeWidgetItem* item = lvKe_->itemAt(at);
            if (!item || item->checkState(0) != Qt::Checked)
                return;
            lvKe_->setCurrentItem(item);
            mniSetAll_->setText(q(setAllGradesCaption(school_.subjectNames[static_cast<size_t>(item->data(0, kIdRole).toInt())])));
            mniPaste_->setEnabled(copied_.date > 0);
            QMenu menu(this);
            menu.addActions({mniSetAll_, mniCopy_, mniPaste_});
            menu.exec(lvKe_->viewport()->mapToGlobal(at));
        });
    }

    QTreeWidgetItem* ticked() const
    {
        QTreeWidgetItem* item = lvKe_->currentItem();
        return item && item->checkState(0) == Qt::Checked ? item : nullptr;
    }

    // Every grade 1..maxGrade is passed as a target, with the current grade and subject as the
    // source.
    void setForAllGrades()
    {
        QTreeWidgetItem* item = ticked();
        if (!item)
            return;
        std::vector<int> grades;
        for (int g = 1; g <= school_.maxGrade(); ++g)
            grades.push_back(g);
        copyExamTimeToAllGrades(work_, grade(), item->data(0, kIdRole).toInt(), grades);
        host_.hooks().inform(this, QStringLiteral("已设一致"));
    }

    // Copies date, start and end only; the target's tick is left as it is. `showPickers` reloads
    // under `filling_`, so the reload does not store back.
    void pasteTime()
    {
        QTreeWidgetItem* item = ticked();
        if (!item || copied_.date <= 0)
            return;
        Exam& e = exam(item);
        e.date = copied_.date;
        e.start = copied_.start;
        e.end = copied_.end;
        showRow(item);
        showPickers();
    }

private:
    app::PageHost& host_;
    const School& school_;
    Plan work_;
    // The last copied exam; paste needs its date to be positive.
    Exam copied_;
    bool filling_ = false;
    QComboBox* cbbJi_;
    QTreeWidget* lvKe_;
    QDateEdit* dtpDate_;
    QTimeEdit* dtpFrom_;
    QTimeEdit* dtpTo_;
    QAction* mniSetAll_ = nullptr;
    QAction* mniCopy_ = nullptr;
    QAction* mniPaste_ = nullptr;
};

// ---- "选择试室" ----

// The room list's in-place editors: names up to the column's 50 characters; counts digits only,
// two at most.
class RoomDelegate : public app::EditorDelegate {
public:
    explicit RoomDelegate(QAbstractItemView* view) : app::EditorDelegate(view, kMaxPlanNameChars) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = app::EditorDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() == 1) {
            line->setMaxLength(2);
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        }
        return editor;
    }
};

class RoomDialog : public QDialog {
public:
    // The rooms (rows) are shared by all grades. The tick in the name column is this grade's use
    // of a room, so changing the grade refills only the ticks.
    RoomDialog(app::PageHost& host, QWidget* parent, const Plan& plan, const School& school, int startGrade)
        : QDialog(parent), host_(host), work_(plan)
    {
        auto* layout = frame(this, "FrmJianKao_AddRoom", QStringLiteral("选择试室"), 420, 520);
        cbbJi_ = gradeBox(this, school, startGrade);
        layout->addWidget(cbbJi_);
        tbRoom_ = new QTableWidget(0, 2, this);
        tbRoom_->setObjectName(QStringLiteral("lvRoom"));
        tbRoom_->setHorizontalHeaderLabels({QStringLiteral("试室名称"), QStringLiteral("监考教师数")});
        tbRoom_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        tbRoom_->setSelectionBehavior(QAbstractItemView::SelectRows);
        tbRoom_->setSelectionMode(QAbstractItemView::SingleSelection);
        // `CurrentChanged` opens an editor as soon as a cell becomes current, so moving with
        // `nextCell` goes straight into editing the next cell.
        tbRoom_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        auto* delegate = new RoomDelegate(tbRoom_);
        delegate->nextCell = [this](const QModelIndex& from, int key) { return nextCell(from, key); };
        tbRoom_->setItemDelegate(delegate);
        layout->addWidget(tbRoom_, 1);
        auto* buttons = new QHBoxLayout;
        QPushButton* add = app::addButton(buttons, this, "btnAdd", "添试室(&A)");
        QPushButton* del = app::addButton(buttons, this, "btnDel", "删试室(&D)");
        QPushButton* import = app::addButton(buttons, this, "btnImport", "导入试室...");
        layout->addLayout(buttons);
        layout->addLayout(okCancelRow(this, [this] { accept(); }));
        app::noDefaultButton(this);

        connect(cbbJi_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
        // `addRoom` returns a positive value when it added a room; the new last row is then
        // selected.
        connect(add, &QPushButton::clicked, this, [this] {
            if (addRoom(work_, grade()) > 0) {
                fill();
                tbRoom_->setCurrentCell(work_.roomCount() - 1, 0);
            }
        });
        // `deleteRoom` takes a 1-based room number. The selection stays on the same row, or on the
        // new last row when the deleted room was last.
        connect(del, &QPushButton::clicked, this, [this] {
            const int row = tbRoom_->currentRow();
            if (row < 0)
                return;
            deleteRoom(work_, row + 1);
            fill();
            if (work_.roomCount() > 0)
                tbRoom_->setCurrentCell(std::min(row, work_.roomCount() - 1), 0);
        });
        connect(import, &QPushButton::clicked, this, [this] { importRooms(); });
        connect(tbRoom_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { store(item); });
        fill();
    }

    const Plan& work() const { return work_; }

    // `commitEditors` stores any value still open in an editor before `checkRooms` runs. The
    // problem room is 1-based. Counts are capped only here; during editing the typed values stay
    // as they are.
    void accept() override
    {
        app::commitEditors(this);
        if (const auto problem = checkRooms(work_)) {
            tbRoom_->setCurrentCell(problem->room - 1, 0);
            host_.hooks().inform(this, q(problem->message));
            return;
        }
        for (ExamRoom& room : work_.rooms)
            room.teaNum = cappedTeaNum(room.teaNum);
        QDialog::accept();
    }

private:
    int grade() const { return cbbJi_->currentData().toInt(); }

    // Rebuilds every cell for the current grade, with row r−1 showing room r. `filling_` stops
    // `store` from writing while the items are set.
    void fill()
    {
        filling_ = true;
        tbRoom_->setRowCount(work_.roomCount());
        for (int r = 1; r <= work_.roomCount(); ++r) {
            const ExamRoom& room = work_.rooms[static_cast<size_t>(r - 1)];
            auto* name = new QTableWidgetItem(q(room.name));
            name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
            name->setCheckState(work_.uses(grade(), r) ? Qt::Checked : Qt::Unchecked);
            tbRoom_->setItem(r - 1, 0, name);
            tbRoom_->setItem(r - 1, 1, new QTableWidgetItem(QString::number(room.teaNum)));
        }
        filling_ = false;
    }

    // A column-0 change carries both the name and this grade's tick. A count is kept only when
    // `acceptsCountText` allows the text; empty text stores 0, and rejected text leaves the count
    // unchanged.
    void store(QTableWidgetItem* item)
    {
        if (filling_ || item->row() >= work_.roomCount())
            return;
        const int r = item->row() + 1;
        ExamRoom& room = work_.rooms[static_cast<size_t>(r - 1)];
        if (item->column() == 0) {
            room.name = s8(item->text());
            work_.setUse(grade(), r, item->checkState() == Qt::Checked);
            return;
        }
        const std::string typed = s8(item->text());
        if (acceptsCountText(typed))
            room.teaNum = typed.empty() ? 0 : std::stoi(typed);
    }

    // Left and Right switch between the two columns of the same row. Up stops at the top row. Down
    // and Enter move one row down, where the model gives an invalid index past the last row. Other
    // keys also give an invalid index.
    QModelIndex nextCell(const QModelIndex& from, int key) const
    {
        const QAbstractItemModel* m = tbRoom_->model();
        switch (key) {
        case Qt::Key_Left: return from.column() == 1 ? m->index(from.row(), 0) : QModelIndex();
        case Qt::Key_Right: return from.column() == 0 ? m->index(from.row(), 1) : QModelIndex();
        case Qt::Key_Up: return from.row() > 0 ? m->index(from.row() - 1, from.column()) : QModelIndex();
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter: return m->index(from.row() + 1, from.column());
        default: return {};
        }
    }

    // Rooms are read into the copy `read`, so `work_` is untouched when the sheet is refused or
    // adds nothing. Rooms past the old count appear in the preview as added: with 3 rooms and 2
    // imported, `read.rooms[3]` and `[4]` are listed. Cancel is preselected, and the backup must
    // succeed before `work_` is replaced.
    void importRooms()
    {
        app::ImportDialogSpec spec{"FrmExcelToJkRoom", "从EXCEL或WPS表格导入试室", {},
                                         {{"试室名称", "监考教师数"}, {"第1试室", "1"}, {"第2试室", "2"}},
                                         "导入...", {}};
        const auto sheet = app::askForSheet(host_, spec);
        if (!sheet)
            return;
        Plan read = work_;
        int added = 0;
        try {
            added = importExamRooms(*sheet, read, grade());
        } catch (const text::SheetRefusal& e) {
            host_.hooks().inform(this, q(std::string(e.what()) + "\n没有导入，数据未作修改。"));
            return;
        }
        if (added == 0) {
            host_.hooks().inform(this, QStringLiteral("表中没有可导入的试室，数据未作修改。"));
            return;
        }
        importing::ImportChanges changes;
        changes.what = "试室";
        changes.stored = work_.roomCount();
        for (int r = work_.roomCount(); r < read.roomCount(); ++r)
            changes.added.push_back(read.rooms[static_cast<size_t>(r)].name);
        if (!host_.hooks().askOkCancel(this, QStringLiteral("导入试室"),
                                       q(importing::changesText(changes) + "\n确定导入吗？"), app::Preselect::Cancel))
            return;
        std::string backup;
        try {
            backup = importing::backupBeforeImport(host_.dataFile());
        } catch (const std::exception& e) {
            host_.hooks().inform(this, q(e.what()));
            return;
        }
        work_ = std::move(read);
        fill();
        host_.hooks().inform(this, q(std::string(kExamRoomsImported) + "\n" + importing::kBackupMadeLead + backup));
    }

    app::PageHost& host_;
    Plan work_;
    bool filling_ = false;
    QComboBox* cbbJi_;
    QTableWidget* tbRoom_;
};

// ---- pickers ----

// The picker's info line: a click brings the first ticked row into view.
class InfoLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QLabel::mousePressEvent(event);
        if (clicked)
            clicked();
    }
};

// A list of rows with ticks, a find box and OK / Cancel; the caller fills the rows.
class PickDialog : public QDialog {
public:
    // `numeric` lists the columns that sort by value, `nameColumn` is the column the find box
    // searches, and `allNone` adds the tick-all and untick-all buttons.
    PickDialog(QWidget* parent, const char* name, const QString& caption, const QString& info, const QStringList& heads,
               QVariantList numeric, int nameColumn, bool allNone)
        : QDialog(parent)
    {
        auto* layout = frame(this, name, caption, 640, 560);
        lblInfo = new InfoLabel(info, this);
        lblInfo->setObjectName(QStringLiteral("lblInfo"));
        lblInfo->setWordWrap(true);
        layout->addWidget(lblInfo);
        list = sortableList(this, "lvSel", heads, std::move(numeric));
        layout->addWidget(list, 1);
        layout->addLayout(finderRow(this, list, nameColumn));
        auto* buttons = okCancelRow(this, [this] { accept(); });
        if (allNone)
            addAllNone(this, buttons, list);
        layout->addLayout(buttons);
        app::noDefaultButton(this);
    }

    // Rows are made as `SortItem` so that the numeric columns sort by value.
    QTreeWidgetItem* addRow(int id, const QStringList& texts, bool ticked)
    {
        auto* item = new SortItem(list, texts);
        item->setData(0, kIdRole, id);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        return item;
    }

    InfoLabel* lblInfo;
    QTreeWidget* list;
};

// Sorting is turned off so subjects keep their numbering order. The accepted ticks are stored
// sorted by subject number straight into `plan`.
bool pickAvoidSubjects(app::PageHost& host, QWidget* parent, Plan& plan, const School& school)
{
    PickDialog dialog(parent, "FrmSelKe", QStringLiteral("选择科目"), QString(), {QStringLiteral("科目")}, {}, 0, true);
    dialog.list->setSortingEnabled(false);
    for (int k = 1; k <= school.maxSubject(); ++k)
        dialog.addRow(k, {q(school.subjectNames[static_cast<size_t>(k)])}, plan.avoids(k));
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    plan.avoidSubjects = checkedIds(dialog.list);
    std::sort(plan.avoidSubjects.begin(), plan.avoidSubjects.end());
    plan.changed = true;
    return true;
}

// ---- "监考表规则" ----

const char* const kAvoidTexts[] = {"不用避嫌", "任同级的教师都避嫌", "任同科目的教师都避嫌",
                                   "任考试科目(同级)的教师都避嫌(默认)", "任所选择科目(同级)的教师避嫌",
                                   "任同科目(同级)的教师避嫌"};
// Entry i labels checkbox i, which is shown from and read into `rules[i]` for i = 1..8. Entry 0 is
// never used.
const char* const kRuleTexts[] = {nullptr,
                                  "尽量平均分配教师工作量",
                                  "尽量安排“同科”的教师监考",
                                  "教师多次监考时，尽量在一天内完成",
                                  "教师尽量不换试室",
                                  "教师尽量整午监考",
                                  "尽量安排“同级”的教师监考",
                                  "教师每天只监考一午(如:早上监考下午不监考)",
                                  "尽量安排“同级科”的教师监考"};

class RulesDialog : public QDialog {
public:
    RulesDialog(app::PageHost& host, QWidget* parent, Plan& plan, const School& school) : QDialog(parent)
    {
        auto* layout = frame(this, "FrmJianKao_Set", QStringLiteral("监考表规则"), 0, 0);
        group_ = new QButtonGroup(this);
        // Radio ids 0..5 follow `kAvoidTexts`. Mode 4, which uses the selected subjects, gets a
        // "选择..." button on its row.
        for (int i = 0; i < 6; ++i) {
            auto* rb = new QRadioButton(q(kAvoidTexts[i]), this);
            rb->setObjectName(QStringLiteral("rb%1").arg(i));
            group_->addButton(rb, i);
            if (i == 4) {
                auto* row = new QHBoxLayout;
                row->addWidget(rb);
                QPushButton* choose = app::addButton(row, this, "btnSelKe", "选择...");
                row->addStretch();
                layout->addLayout(row);
                // Mode 4 is selected and interlocked before the subject picker opens. What the
                // picker accepts goes into `plan` at once, whatever the rules dialog's own OK or
                // Cancel.
                connect(choose, &QPushButton::clicked, this, [this, &host, &plan, &school] {
                    group_->button(4)->setChecked(true);
                    interlock(4);
                    pickAvoidSubjects(host, this, plan, school);
                });
            } else {
                layout->addWidget(rb);
            }
        }
        for (int i = 1; i <= 8; ++i) {
            chk_[static_cast<size_t>(i)] = new QCheckBox(q(kRuleTexts[i]), this);
            chk_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("chk%1").arg(i));
            layout->addWidget(chk_[static_cast<size_t>(i)]);
        }
        auto* buttons = okCancelRow(this, [this] { accept(); });
        QPushButton* defaults = new QPushButton(QStringLiteral("恢复默认值"), this);
        defaults->setObjectName(QStringLiteral("btnDefault"));
        buttons->insertWidget(0, defaults);
        layout->addLayout(buttons);
        app::noDefaultButton(this);
        show(plan.rules);
        connect(group_, &QButtonGroup::idClicked, this, [this](int id) { interlock(id); });
        connect(defaults, &QPushButton::clicked, this, [this] { show(kDefaultRules); });
    }

    // When no radio button is checked, `checkedId` gives −1, which is stored as 0.
    std::array<int, 9> rules() const
    {
        std::array<int, 9> r{};
        r[kAvoidMode] = std::max(0, group_->checkedId());
        for (int i = 1; i <= 8; ++i)
            r[static_cast<size_t>(i)] = chk_[static_cast<size_t>(i)]->isChecked() ? 1 : 0;
        return r;
    }

private:
    // Modes outside 0..5 are clamped before the radio button is picked.
    void show(const std::array<int, 9>& r)
    {
        if (QAbstractButton* b = group_->button(std::clamp(r[kAvoidMode], 0, 5)))
            b->setChecked(true);
        for (int i = 1; i <= 8; ++i)
            chk_[static_cast<size_t>(i)]->setChecked(r[static_cast<size_t>(i)] != 0);
    }

    // Reads the current choices, lets `setAvoidMode` adjust them for the clicked mode, and shows
    // the result. Any checkbox it changes therefore updates at once.
    void interlock(int mode)
    {
        std::array<int, 9> r = rules();
        setAvoidMode(r, mode);
        show(r);
    }

    QButtonGroup* group_;
    std::array<QCheckBox*, 9> chk_{};
};

}  // namespace

// Only the exams are copied back from the dialog's plan.
bool editExams(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, int grade)
{
    ExamDialog dialog(host, parent, plan, school, grade);
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    plan.exams = dialog.work().exams;
    plan.changed = true;
    return true;
}

// Rooms, room use and `tea` are copied back together. Duties are then recounted for the school's
// teacher count, since room counts may have changed.
bool editRooms(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, int grade)
{
    RoomDialog dialog(host, parent, plan, school, grade);
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    plan.rooms = dialog.work().rooms;
    plan.roomUse = dialog.work().roomUse;
    plan.tea = dialog.work().tea;
    recountDuties(plan, school.teacherCount());
    plan.changed = true;
    return true;
}

bool editRules(app::PageHost& host, QWidget* parent, Plan& plan, const School& school)
{
    RulesDialog dialog(host, parent, plan, school);
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    plan.rules = dialog.rules();
    plan.changed = true;
    return true;
}

// Rows come ticked where a teacher already has this flag. Column 0 (number) sorts by value, and
// the find box searches column 1 (name).
bool pickFlagTeachers(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, int flag)
{
    const bool must = flag == kFlagMust;
    PickDialog dialog(parent, "FrmJianKao_SelTea", must ? QStringLiteral("一定要监考教师") : QStringLiteral("不监考教师"),
                      must ? QStringLiteral("选择一定要监考教师，在前面打上“√”。")
                           : QStringLiteral("选择不监考教师，在前面打上“√”。"),
                      {QStringLiteral("序号"), QStringLiteral("教师"), QStringLiteral("  任课情况")}, {0}, 1, false);
    for (int t = 1; t <= school.teacherCount(); ++t)
        dialog.addRow(t,
                      {QString::number(t), q(school.teacherNames[static_cast<size_t>(t)]),
                       q(school.teachingSummary[static_cast<size_t>(t)])},
                      plan.flag(t) == flag);
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    applyTeacherFlags(plan, flag, checkedIds(dialog.list));
    plan.changed = true;
    return true;
}

// With no candidates, a message is shown and nothing changes. The cell takes `count` teachers, the
// room's capped count. Only the first `count` stored slots with a teacher in them start ticked.
bool pickCellTeachers(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, const Place& p)
{
    const std::vector<Candidate> found = candidates(plan, school, p);
    if (found.empty()) {
        host.hooks().inform(parent, q(kNoCandidate));
        return false;
    }
    const int count = cappedTeaNum(plan.rooms[static_cast<size_t>(p.room - 1)].teaNum);
    const Slots present = plan.slotsOf(p.grade, p.subject, p.room);
    std::vector<int> ticked;
    for (int i = 0; i < count; ++i)
        if (present[static_cast<size_t>(i)] > 0)
            ticked.push_back(present[static_cast<size_t>(i)]);

    // The caption shows the candidate count. Columns 0 (priority) and 2 (duty count) sort by
    // value.
    PickDialog dialog(parent, "FrmJianKao_SelCellTea", q(pickerCaption(static_cast<int>(found.size()))), QString(),
                      {QStringLiteral("优先顺序"), QStringLiteral("教师"), QStringLiteral("监考次数"),
                       QStringLiteral("  任课情况")},
                      {0, 2}, 1, false);
    // The duty counts and the info line depend on `ticked`, so `refresh` recomputes both after
    // every tick change.
    auto nameOf = [&](int t) { return school.teacherNames[static_cast<size_t>(t)]; };
    auto dutiesText = [&](int t) {
        const int n = pickerDuties(plan, p, ticked, t);
        return n > 0 ? QString::number(n) : QString();
    };
    auto refresh = [&] {
        std::vector<std::string> names;
        for (int t : ticked)
            names.push_back(nameOf(t));
        dialog.lblInfo->setText(q(pickerInfo(count, names)));
        for (int i = 0; i < dialog.list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dialog.list->topLevelItem(i);
            const int t = item->data(0, kIdRole).toInt();
            item->setText(2, dutiesText(t));
            item->setCheckState(0, std::count(ticked.begin(), ticked.end(), t) ? Qt::Checked : Qt::Unchecked);
        }
    };
    // While true, `itemChanged` is ignored. This covers both the rows being added and `refresh`
    // resetting the ticks.
    bool filling = true;
    for (size_t i = 0; i < found.size(); ++i) {
        const int t = found[i].teacher;
        dialog.addRow(t,
                      {QString::number(i + 1), q(nameOf(t)), dutiesText(t),
                       q(school.teachingSummary[static_cast<size_t>(t)])},
                      std::count(ticked.begin(), ticked.end(), t) > 0);
    }
    refresh();
    filling = false;
    QObject::connect(dialog.list, &QTreeWidget::itemChanged, &dialog, [&](QTreeWidgetItem* item, int column) {
        if (filling || column != 0)
            return;
        const int t = item->data(0, kIdRole).toInt();
        const bool on = item->checkState(0) == Qt::Checked;
        const bool held = std::count(ticked.begin(), ticked.end(), t) > 0;
        if (on == held)
            return;
        filling = true;
        // An untick removes the teacher. A tick goes through `tickCandidate`, which may answer
        // `Full`. `refresh` then resets every tick from `ticked`, so a refused tick disappears
        // again: with count 2 and two ticked, a third tick shows the message and is cleared.
        if (!on)
            ticked.erase(std::remove(ticked.begin(), ticked.end(), t), ticked.end());
        else if (tickCandidate(ticked, t, count) == TickResult::Full)
            host.hooks().inform(&dialog, q(roomFullMessage(count)));
        refresh();
        filling = false;
    });
    // Clicking the info line scrolls to the first ticked row in the current order.
    dialog.lblInfo->clicked = [&] {
        for (int i = 0; i < dialog.list->topLevelItemCount(); ++i)
            if (dialog.list->topLevelItem(i)->checkState(0) == Qt::Checked) {
                dialog.list->scrollToItem(dialog.list->topLevelItem(i));
                break;
            }
    };
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    // The ticks in list order, as they stand.
    std::vector<int> chosen;
    for (int i = 0; i < dialog.list->topLevelItemCount(); ++i)
        if (dialog.list->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen.push_back(dialog.list->topLevelItem(i)->data(0, kIdRole).toInt());
    setCellTeachers(plan, p, chosen, school.teacherCount());
    return true;
}

}  // namespace qv::invigilation
