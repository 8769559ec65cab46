/*
 * A modal dialog that edits the subject marks of one class, one grade or the whole school, slot by
 * slot. open() loads a working copy of the stored marks and the preset week, fills the class tree,
 * and sizes the grid to periods by weekdays. Each grid cell then summarises the marks that the
 * classes of the tree's current item have in that slot. A click selects a cell and pops a menu
 * whose commands change marks_ for every class in the range. 确定 saves marks_ through runSave and
 * closes only if saving succeeds; until then nothing is written.
 */
#include "constraints/yupai_window.h"

#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "store/datafile.h"
#include "store/school_lists.h"
#include "text/pinyin.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::constraints {

namespace {

using app::q;
using app::s8;

// The range kind is kept in a tree item's Qt::UserRole; the grade or class id is kept in
// Qt::UserRole + 1.
constexpr int kRangeAll = 0, kRangeGrade = 1, kRangeClass = 2;
constexpr uint32_t kSelectedColour = 0x1079D8, kDifferColour = 0xD28E00;
// Indexed by the mark value 0 to 3; showMark shows mark 0 as empty text rather than its name.
const char* const kMarkNames[] = {"不预设", "尽量排", "一定排", "不排"};

}  // namespace

// Only the widgets are built here; week_, marks_ and subjectNames_ stay empty until open() fills
// them, so the grid has no rows or columns before then.
TfrmYuPai::TfrmYuPai(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("frmYuPai"));
    setWindowTitle(QStringLiteral("课程预排"));
    setWindowModality(Qt::ApplicationModal);
    build();
}

void TfrmYuPai::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    tvBan_ = new QTreeWidget(this);
    tvBan_->setObjectName(QStringLiteral("tvBan"));
    tvBan_->setHeaderLabel(QStringLiteral("班级"));
    tvBan_->setMaximumWidth(180);
    // The selection is a grid position, so it is dropped when the range changes. copied_ is kept,
    // so a slot copied in one range can be pasted in another.
    connect(tvBan_, &QTreeWidget::currentItemChanged, this, [this] {
        selected_.reset();
        showGrid();
    });
    row->addWidget(tvBan_);
    auto* right = new QVBoxLayout;
    auto* note = new QLabel(QStringLiteral("这里是对科目预设中尽量排、一定排、不排的整合。\r\n科目中的预设跟此处的预排，作用是一样的。"), this);
    right->addWidget(note);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("sgYuPai"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // selectSlot toggles the selection, so a second click on the selected cell deselects it and no
    // menu appears. The menu deletes itself when it closes, and paste is enabled only after a
    // copy.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) {
        selectSlot(r, c);
        if (!selected_)
            return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("设置..."), this, &TfrmYuPai::setSlot);
        menu->addAction(QStringLiteral("清空此节"), this, &TfrmYuPai::clearSelectedSlot);
        menu->addAction(QStringLiteral("复制此节"), this, &TfrmYuPai::copySelectedSlot);
        menu->addAction(QStringLiteral("粘贴至此"), this, &TfrmYuPai::pasteToSelectedSlot)->setEnabled(copied_.has_value());
        // The menu opens at the bottom-left corner of the clicked cell, mapped from viewport to
        // global coordinates.
        menu->popup(grid_->viewport()->mapToGlobal(grid_->visualItemRect(grid_->item(r, c)).bottomLeft()));
    });
    right->addWidget(grid_, 1);
    row->addLayout(right, 1);
    outer->addLayout(row, 1);
    auto* buttons = new QHBoxLayout;
    auto* clear = app::addButton(buttons, this, "btnClearAll", "全部清空(&D)");
    buttons->addStretch();
    auto* ok = app::addButton(buttons, this, "btnOk", "确定(&O)");
    auto* cancel = app::addButton(buttons, this, "btnCancel", "取消(&C)");
    outer->addLayout(buttons);
    app::noDefaultButton(this);
    connect(clear, &QPushButton::clicked, this, &TfrmYuPai::clearAll);
    connect(ok, &QPushButton::clicked, this, &TfrmYuPai::store);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(980, 620);
}

// Reloading marks_ from the database drops any edits from an earlier showing that were not stored.
void TfrmYuPai::open()
{
    auto& db = host_.dataFile().db();
    marks_ = loadStoredMarks(db);
    week_ = loadPresetWeek(host_);
    // subjectNames_ is indexed by subject id and sized to marks_.subjects. Ids outside that size
    // are skipped, and ids without a name stay empty, so setSlot leaves them out of the chooser.
    subjectNames_.assign(marks_.subjects.size(), std::string());
    for (const store::Named& k : store::subjectList(db))
        if (k.id >= 0 && static_cast<size_t>(k.id) < subjectNames_.size())
            subjectNames_[static_cast<size_t>(k.id)] = k.name;
    // Signals are blocked so that clearing the tree and setting its current item do not run
    // showGrid before the grid is resized; showGrid is called explicitly below.
    tvBan_->blockSignals(true);
    tvBan_->clear();
    auto* all = new QTreeWidgetItem(tvBan_, {QStringLiteral("全校")});
    all->setData(0, Qt::UserRole, kRangeAll);
    for (const store::Named& grade : store::gradeList(db)) {
        auto* g = new QTreeWidgetItem(all, {q(grade.name)});
        g->setData(0, Qt::UserRole, kRangeGrade);
        g->setData(0, Qt::UserRole + 1, grade.id);
        for (const store::Named& cls : store::classesOfGrade(db, grade.id)) {
            auto* c = new QTreeWidgetItem(g, {q(cls.name)});
            c->setData(0, Qt::UserRole, kRangeClass);
            c->setData(0, Qt::UserRole + 1, cls.id);
        }
    }
    tvBan_->expandAll();
    tvBan_->setCurrentItem(all);
    tvBan_->blockSignals(false);
    // Column c shows weekday week_.weekdays[c], which weekdayOf reads back, and row r is period r
    // + 1. For example, weekdays {1,2,3,4,5} give five columns, and column 0 is day 1.
    grid_->setColumnCount(static_cast<int>(week_.weekdays.size()));
    grid_->setRowCount(week_.periods);
    QStringList days, periods;
    for (int d : week_.weekdays)
        days << q(week_.weekName[static_cast<size_t>(d)]);
    for (int p = 1; p <= week_.periods; ++p)
        periods << q(week_.jieName[static_cast<size_t>(p)]);
    grid_->setHorizontalHeaderLabels(days);
    grid_->setVerticalHeaderLabels(periods);
    selected_.reset();
    copied_.reset();
    showGrid();
    show();
}

// The result holds indexes into marks_.classIds, not class ids. For example, a grade whose classes
// have ids 7 and 9, with classIds {3,7,9}, gives {1,2}. Ids missing from classIds are dropped, and
// there is no result when no item is current.
std::vector<size_t> TfrmYuPai::range() const
{
    std::vector<size_t> out;
    const QTreeWidgetItem* item = tvBan_->currentItem();
    if (!item)
        return out;
    const int kind = item->data(0, Qt::UserRole).toInt();
    std::vector<int> ids;
    if (kind == kRangeClass) {
        ids.push_back(item->data(0, Qt::UserRole + 1).toInt());
    } else {
        // For the whole-school item this loops over every grade child; for a grade it runs once,
        // with the grade item itself.
        for (int g = 0; g < (kind == kRangeAll ? item->childCount() : 1); ++g) {
            const QTreeWidgetItem* grade = kind == kRangeAll ? item->child(g) : item;
            for (int c = 0; c < grade->childCount(); ++c)
                ids.push_back(grade->child(c)->data(0, Qt::UserRole + 1).toInt());
        }
    }
    for (int id : ids)
        if (auto it = std::find(marks_.classIds.begin(), marks_.classIds.end(), id); it != marks_.classIds.end())
            out.push_back(static_cast<size_t>(it - marks_.classIds.begin()));
    return out;
}

QString TfrmYuPai::rangeName() const { return tvBan_->currentItem() ? tvBan_->currentItem()->text(0) : QString(); }

// Every cell is recomputed from marks_. One subject's mark shows that subject's name on a second
// line, several subjects show the mixed look, and differing classes get their own colours. Items
// are created on the first draw and reused afterwards.
void TfrmYuPai::showGrid()
{
    const auto classes = range();
    for (int c = 0; c < grid_->columnCount(); ++c)
        for (int r = 0; r < grid_->rowCount(); ++r) {
            const PrePlacementCell cell = prePlacementCell(marks_, classes, weekdayOf(c), r + 1);
            MarkLook look;
            switch (cell.kind) {
            case PrePlacementCell::Kind::None: look = markLook(0, ""); break;
            case PrePlacementCell::Kind::One:
                look = markLook(cell.mark, "");
                look.text += "\n" + subjectNames_[static_cast<size_t>(cell.subject)];
                break;
            case PrePlacementCell::Kind::Several: look = markLook(kMixedMark, "多科预设"); break;
            case PrePlacementCell::Kind::ClassesDiffer: look = {"各班不同", kDifferColour, 0xFFFFFF}; break;
            }
            if (selected_ && selected_->first == r && selected_->second == c)
                look.background = kSelectedColour;
            auto* item = grid_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                grid_->setItem(r, c, item);
            }
            item->setText(q(look.text));
            item->setBackground(QColor::fromRgb(look.background));
            // A foreground of 0 means the palette's text colour.
            item->setForeground(look.foreground == 0 ? palette().text().color() : QColor::fromRgb(look.foreground));
        }
}

void TfrmYuPai::selectSlot(int row, int col)
{
    if (selected_ && selected_->first == row && selected_->second == col)
        selected_.reset();
    else
        selected_ = std::make_pair(row, col);
    showGrid();
}

// The chooser shows only the first class's marks, so it refuses when the classes disagree, because
// applying it would overwrite their differing settings. An empty range returns silently.
void TfrmYuPai::setSlot()
{
    if (!selected_)
        return;
    const auto classes = range();
    const int day = weekdayOf(selected_->second), period = selected_->first + 1;
    if (!classesAgree(marks_, classes, day, period)) {
        host_.hooks().inform(this, QStringLiteral("各班原有设置并不完全一样，除非[清空此节]，否则不能统一预排。"));
        return;
    }
    if (classes.empty())
        return;
    // The subject chooser "科目预排", on the marks of the range's first class.
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmYuPai2"));
    dlg.setWindowTitle(QStringLiteral("科目预排"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* find = new QLineEdit(&dlg);
    find->setObjectName(QStringLiteral("edtFind"));
    find->setPlaceholderText(QStringLiteral("科目或拼音首码"));
    layout->addWidget(find);
    auto* list = new QTableWidget(0, 2, &dlg);
    list->setObjectName(QStringLiteral("lvKe"));
    list->setHorizontalHeaderLabels({QStringLiteral("科目"), QStringLiteral("预设")});
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The mark column holds the mark (Qt::UserRole) and shows its name; none shows nothing.
    const auto showMark = [](QTableWidgetItem* item, uint8_t mark) {
        item->setData(Qt::UserRole, mark);
        item->setText(mark == 0 ? QString() : q(kMarkNames[mark]));
    };
    // Indexed by subject id. Entries stay null for id 0 and for unnamed subjects, and these keep
    // mark 0 when the result is collected.
    std::vector<QTableWidgetItem*> markItems(marks_.subjects.size(), nullptr);
    for (size_t k = 1; k < marks_.subjects.size(); ++k) {
        if (subjectNames_[k].empty())
            continue;
        const int r = list->rowCount();
        list->insertRow(r);
        list->setItem(r, 0, new QTableWidgetItem(q(subjectNames_[k])));
        auto* mark = new QTableWidgetItem;
        mark->setTextAlignment(Qt::AlignCenter);
        // The first class stands for the whole range, which is valid because classesAgree has
        // passed.
        showMark(mark, marks_.subjects[k][classes.front()].at(day, period));
        list->setItem(r, 1, mark);
        markItems[k] = mark;
    }
    // A click in the mark column offers the marks under the cell.
    connect(list, &QTableWidget::cellClicked, &dlg, [&dlg, list, showMark](int r, int c) {
        if (c != 1)
            return;
        QTableWidgetItem* item = list->item(r, 1);
        auto* menu = new QMenu(&dlg);
        menu->setObjectName(QStringLiteral("pmMark"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (uint8_t m : {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{0}})
            menu->addAction(q(kMarkNames[m]), &dlg, [item, m, showMark] { showMark(item, m); });
        menu->popup(list->viewport()->mapToGlobal(list->visualItemRect(item).bottomLeft()));
    });
    layout->addWidget(list);
    // Enter searches from the current row, and a match is made current and scrolled into view.
    connect(find, &QLineEdit::returnPressed, &dlg, [list, find] {
        const int r = text::findRow(list->rowCount(), [list](int i) { return s8(list->item(i, 0)->text()); },
                                    s8(find->text()), list->currentRow());
        if (r >= 0) {
            list->setCurrentCell(r, 0);
            list->scrollToItem(list->item(r, 0));
        }
    });
    auto* buttons = new QHBoxLayout;
    auto* clear = app::addButton(buttons, &dlg, "btnClear", "清除预设(&C)");
    buttons->addStretch();
    auto* ok = app::addButton(buttons, &dlg, "btnOk", "确定(&O)");
    auto* cancel = app::addButton(buttons, &dlg, "btnCancel", "取消");
    layout->addLayout(buttons);
    app::noDefaultButton(&dlg);
    // Only the chooser's rows are reset, after confirmation; marks_ changes only if the dialog is
    // then accepted.
    connect(clear, &QPushButton::clicked, &dlg, [&] {
        if (!host_.hooks().askYesNo(&dlg, QStringLiteral("清空"), QStringLiteral("是否清空该节的预设。")))
            return;
        for (QTableWidgetItem* item : markItems)
            if (item)
                showMark(item, 0);
    });
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    dlg.resize(360, 480);
    if (host_.hooks().exec(&dlg) != QDialog::Accepted)
        return;
    // bySubject holds one mark per subject id, and setSlotMarks writes it to each class in the
    // range at this day and period.
    std::vector<uint8_t> bySubject(marks_.subjects.size(), 0);
    for (size_t k = 1; k < markItems.size(); ++k)
        if (markItems[k])
            bySubject[k] = static_cast<uint8_t>(markItems[k]->data(Qt::UserRole).toInt());
    setSlotMarks(marks_, classes, day, period, bySubject);
    showGrid();
}

void TfrmYuPai::clearSelectedSlot()
{
    if (!selected_)
        return;
    clearSlot(marks_, range(), weekdayOf(selected_->second), selected_->first + 1);
    showGrid();
}

// The position is stored, not the marks, so paste reads the source slot as it is at paste time,
// for the range that is current then.
void TfrmYuPai::copySelectedSlot() { copied_ = selected_; }

void TfrmYuPai::pasteToSelectedSlot()
{
    if (!selected_ || !copied_)
        return;
    copySlot(marks_, range(), weekdayOf(copied_->second), copied_->first + 1, weekdayOf(selected_->second),
             selected_->first + 1);
    showGrid();
}

// The prompt names the whole school or the current item; clearRange then clears the marks of every
// class in range().
void TfrmYuPai::clearAll()
{
    const bool whole = tvBan_->currentItem() && tvBan_->currentItem()->data(0, Qt::UserRole).toInt() == kRangeAll;
    const QString text = whole ? QStringLiteral("真的要清空【全校】所有的预设。")
                               : QStringLiteral("真的要清空【") + rangeName() + QStringLiteral("】的预设。");
    if (!host_.hooks().askYesNo(this, QStringLiteral("清空"), text))
        return;
    clearRange(marks_, range());
    showGrid();
}

// If saving fails, the dialog stays open with its edits; it is accepted only after a successful
// save.
void TfrmYuPai::store()
{
    if (host_.refuseViewer())
        return;
    if (!app::runSave(host_, [this] { savePrePlacement(host_.dataFile().db(), marks_); }))
        return;
    accept();
}

}  // namespace qv::constraints
