// The subjects page "3.科目": the subject grid with lesson counts per grade, limits, double
// lessons, same pace and preset-mark summaries, with the totals of every grade below it.

#include "basedata/heban_repair.h"
#include "basedata/page_support.h"
#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "constraints/preset_marks.h"
#include "engine/timetable_model.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "store/datafile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <set>

namespace qv::basedata {

namespace {

// Summary cells are white text on kTotalOk, and a total turns kTotalOver when its grade reports it
// is over; the per-class list uses kTotalOver the same way for a class whose total passes its
// capacity.
const QColor kTotalOk(82, 82, 82), kTotalOver(202, 5, 0);
// Shown as the first combo entry for "no room"; setModelData stores it as an empty cell text, and
// setEditorData maps an empty cell back to it.
const QString kNoLimit = QStringLiteral("免限制");
// The last combo entry, which is never stored: choosing it only opens the rooms window through
// askRooms.
const QString kSetRooms = QStringLiteral("设置场室...");

// A count cell takes what acceptsCountChar lets through, character by character.
class CountValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Each character is checked against the text accepted so far, so acceptsCountChar can judge it
    // by position. Any non-ASCII character or refused character makes the whole input Invalid, so
    // it is never typed. Intermediate is never returned, and an empty input is Acceptable.
    State validate(QString& input, int&) const override
    {
        std::string built;
        for (QChar ch : input) {
            if (ch.unicode() > 127 || !acceptsCountChar(built, static_cast<char>(ch.unicode())))
                return Invalid;
            built += static_cast<char>(ch.unicode());
        }
        return Acceptable;
    }
};

// CellDelegate keeps a pointer to the page and asks it for the column layout, so the page type is
// declared before the delegate that uses it.
class SubjectPageWidget;

// The in-place editor of the grid (and, without a page, of the per-class list).
class CellDelegate : public EditorDelegate {
public:
    // page may be null; the delegate then edits the per-class list, where every cell is a count
    // and no key moves between cells.
    CellDelegate(SubjectPageWidget* page, QAbstractItemView* view);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    // Null for the per-class list; createEditor and the constructor test it before asking for
    // columns.
    SubjectPageWidget* page_;
};

// Holds the page's data in page_ and edits only that copy; the stored file changes only in save,
// which writes page_ and then reloads it. The grid is rebuilt from page_ by showGrid, and item
// changes are written back into page_ by cellEdited.
class SubjectPageWidget : public QWidget {
public:
    // Builds the toolbar, the subject grid, the two-row totals table and the limit hint, wires
    // them to the row operations, and registers load and save with the host for the Subjects page;
    // openRooms is kept for askRooms.
    SubjectPageWidget(app::PageHost& host, std::function<void()> openRooms) : host_(host), openRooms_(std::move(openRooms))
    {
        setObjectName(QStringLiteral("tsKemu"));
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QHBoxLayout;
        // Each button is made by addButton into the toolbar row in the order of these calls.
        auto button = [&](const char* name, const char* text) { return addButton(bar, this, name, text); };
        QPushButton* add = button("btnAddKe", "添加科目");
        btnDel_ = button("btnDelKe", "删除科目");
        btnTop_ = button("btnKeTop", "移至顶部");
        btnUp_ = button("btnKeUp", "上移一行");
        btnDown_ = button("btnKeDown", "下移一行");
        btnBottom_ = button("btnKeBottom", "移至底部");
        auto* fill = new QToolButton(this);
        fill->setObjectName(QStringLiteral("btnFillKe2"));
        fill->setText(QStringLiteral("自动填充科目简称"));
        fill->setPopupMode(QToolButton::InstantPopup);
        auto* fillMenu = new QMenu(fill);
        fillMenu->addAction(QStringLiteral("全填为全称首个字"), this, [this] { fillShort(ShortNameFill::FirstChar); });
        fillMenu->addAction(QStringLiteral("全填为全称最末字"), this, [this] { fillShort(ShortNameFill::LastChar); });
        fillMenu->addAction(QStringLiteral("全填为序号"), this, [this] { fillShort(ShortNameFill::Number); });
        // Kept so updateButtons can enable the undo entry only while undo_ holds the short names
        // from the last fill.
        actUndoFill_ = fillMenu->addAction(QStringLiteral("撤消"), this, [this] { undoFill(); });
        fill->setMenu(fillMenu);
        bar->addWidget(fill);
        // It opens the grade of the current column, or the first grade when the current column is
        // not a grade column.
        QPushButton* perClass = button("btnBanJie", "各班节数...");
        connect(button("btnImportKe", "导入数据"), &QPushButton::clicked, this, [this] { importCounts(); });
        connect(button("btnExportKe", "导出数据"), &QPushButton::clicked, this, [this] { exportCounts(); });
        bar->addStretch();
        layout->addLayout(bar);

        grid_ = new QTableWidget(this);
        grid_->setObjectName(QStringLiteral("lvKe"));
        grid_->verticalHeader()->hide();
        grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Several rows (Ctrl or Shift) take one preset together.
        grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        grid_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        // The delegate gets this page so it can tell count, limit and combo columns apart by the
        // current grade count.
        grid_->setItemDelegate(new CellDelegate(this, grid_));
        grid_->setContextMenuPolicy(Qt::CustomContextMenu);
        grid_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
        grid_->setWordWrap(true);
        layout->addWidget(grid_, 1);
        // The totals stay in sight under the grid however many subjects there are.
        sum_ = new QTableWidget(this);
        sum_->setObjectName(QStringLiteral("lvKeSum"));
        sum_->horizontalHeader()->hide();
        sum_->verticalHeader()->hide();
        sum_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        sum_->setSelectionMode(QAbstractItemView::NoSelection);
        sum_->setFocusPolicy(Qt::NoFocus);
        sum_->setWordWrap(false);
        sum_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sum_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sum_->setRowCount(2);
        // Two rows of default height plus 4 each, plus the frame and a margin, so both total rows
        // show without a scroll bar.
        sum_->setFixedHeight(2 * sum_->verticalHeader()->defaultSectionSize() + 2 * sum_->frameWidth() + 8);
        for (int r = 0; r < 2; ++r)
            sum_->setRowHeight(r, sum_->verticalHeader()->defaultSectionSize() + 4);
        layout->addWidget(sum_);
        // sum_ copies every column width and follows the grid's horizontal scroll, so each total
        // stays under its grade column.
        connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int col, int, int width) { sum_->setColumnWidth(col, width); });
        connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, sum_->horizontalScrollBar(),
                &QScrollBar::setValue);
        // Shown only by updateButtons, in limit mode with the current cell on the limit column of
        // a subject row.
        lblHint_ = new QLabel(QStringLiteral("用于简化代替场室限制。如:全校只有2个电脑室，那么电脑课一般设置上限“2”。"), this);
        lblHint_->setObjectName(QStringLiteral("lblLimitHint"));
        lblHint_->setStyleSheet(QStringLiteral("color: #a05000;"));
        lblHint_->hide();
        layout->addWidget(lblHint_);

        connect(add, &QPushButton::clicked, this, [this] { addRow(); });
        connect(btnDel_, &QPushButton::clicked, this, [this] { deleteRow(); });
        // The large steps are clamped in moveRow to the first or last row.
        connect(btnTop_, &QPushButton::clicked, this, [this] { moveRow(-100000); });
        connect(btnUp_, &QPushButton::clicked, this, [this] { moveRow(-1); });
        connect(btnDown_, &QPushButton::clicked, this, [this] { moveRow(1); });
        connect(btnBottom_, &QPushButton::clicked, this, [this] { moveRow(100000); });
        connect(perClass, &QPushButton::clicked, this, [this] {
            const int g = gradeOfColumn(grid_->currentColumn());
            perClassList(g >= 0 ? g : 0);
        });
        connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { cellEdited(item); });
        connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { cellClicked(r, c); });
        connect(grid_, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
        // This menu appears only over grade columns; clicks elsewhere give gradeOfColumn -1 and no
        // menu.
        connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            const QModelIndex index = grid_->indexAt(at);
            const int g = gradeOfColumn(index.column());
            if (g < 0)
                return;
            QMenu menu(this);
            menu.addAction(QStringLiteral("各班节数..."), this, [this, g] { perClassList(g); });
            menu.exec(grid_->viewport()->mapToGlobal(at));
        });
        // The header menu is offered only on the limit column and switches between the rooms list
        // and a typed upper limit.
        connect(grid_->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            if (grid_->horizontalHeader()->logicalIndexAt(at) != colLimit())
                return;
            QMenu menu(this);
            menu.addAction(QStringLiteral("以选择“公共场室”实现场室限制"), this, [this] { switchMode(true); });
            menu.addAction(QStringLiteral("以设置“同科上限”实现场室限制"), this, [this] { switchMode(false); });
            menu.exec(grid_->horizontalHeader()->mapToGlobal(at));
        });

        // The host calls load when the page is shown and save when it is left or saved; save
        // returns false to keep the user on the page.
        host_.setPageOps(shell::Page::Subjects, {[this] { load(); }, [this] { return save(); }});
        host_.setMenuCommand(shell::Page::Subjects, shell::Command::AddSubject, [this] { addRow(); });
        host_.setMenuCommand(shell::Page::Subjects, shell::Command::ImportSheet, [this] { importCounts(); });
        host_.setMenuCommand(shell::Page::Subjects, shell::Command::ExportSheet, [this] { exportCounts(); });
        host_.setMenuCommand(shell::Page::Subjects, shell::Command::DeleteSubject, [this] { deleteRow(); });
        host_.setMenuCommand(shell::Page::Subjects, shell::Command::FillShortNamesFirst,
                             [this] { fillShort(ShortNameFill::FirstChar); });
        host_.setMenuCommand(shell::Page::Subjects, shell::Command::FillShortNamesLast,
                             [this] { fillShort(ShortNameFill::LastChar); });
    }

    // ---- used by the delegate ----
    int gradeColumns() const { return static_cast<int>(page_.grades.size()); }
    // Columns are 0 number, 1 full name, 2 short name, then one per grade, then limit, double
    // lessons, same pace and marks. With 2 grades: grades 3 and 4, limit 5, double 6, pace 7,
    // marks 8.
    int colLimit() const { return 3 + gradeColumns(); }
    int colDouble() const { return colLimit() + 1; }
    int colPace() const { return colLimit() + 2; }
    int colMarks() const { return colLimit() + 3; }
    // Example with 2 grades: column 4 gives grade index 1, column 5 (the limit) gives -1.
    int gradeOfColumn(int col) const { return col >= 3 && col < colLimit() ? col - 3 : -1; }
    bool roomsMode() const { return page_.roomsMode; }
    const SubjectPage& page() const { return page_; }
    bool isDataRow(int r) const { return r >= 0 && r < static_cast<int>(page_.rows.size()); }
    // The rooms window is opened from the event loop after the caller returns, so the combo's
    // activated handler finishes before the window appears.
    void askRooms()
    {
        QTimer::singleShot(0, this, [this] {
            if (openRooms_)
                openRooms_();
        });
    }

    // Empty from means the rooms list itself changed, and the names are reloaded from the file.
    // Otherwise a room was renamed from→to, and in rooms mode every limit naming it follows. In
    // limit mode only the grid is redrawn. Nothing happens before the first load.
    void roomsChanged(const std::string& from, const std::string& to)
    {
        if (!loaded_)
            return;
        if (from.empty()) {
            // The list itself: the stored kinds as they are now.
            page_.rooms.clear();
            for (const RoomRow& r : loadRooms(host_.dataFile().db()))
                page_.rooms.push_back({r.roomid, r.name});
        } else if (page_.roomsMode) {
            for (auto& row : page_.rows)
                if (row.limit == from)
                    row.limit = to;
        }
        showGrid();
    }

private:
    // Replaces all edits with the stored data; the fill undo and the copied marks row are dropped
    // because they refer to the old rows.
    void load()
    {
        page_ = loadSubjectPage(host_.dataFile().db());
        undo_.clear();
        copied_ = -1;
        loaded_ = true;
        showGrid();
        updateButtons();
    }

    void changed() { host_.setDataChanged(true); }

    // Pending editor text is committed first so the import works on current data; the page is
    // marked changed before the import, whether or not it succeeds.
    void importCounts()
    {
        commitEditors(this);
        changed();
        if (host_.services().importLessonCounts(host_, page_))
            showGrid();
    }

    void exportCounts()
    {
        commitEditors(this);
        host_.services().exportLessonCounts(host_, page_);
    }

    // Read-only cells stay selectable, so clicks on pace and marks cells still reach cellClicked
    // and selections can cover them.
    QTableWidgetItem* cell(const QString& text, bool editable)
    {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    }

    // building_ stays set while items are created, so the itemChanged signals from setItem are not
    // written back into page_.
    void showGrid()
    {
        building_ = true;
        // clear drops the header labels as well; they are set again below because the grade
        // columns and the limit title can change.
        grid_->clear();
        grid_->clearSpans();
        const int rows = static_cast<int>(page_.rows.size());
        grid_->setColumnCount(colMarks() + 1);
        grid_->setRowCount(rows);
        sum_->clearSpans();
        sum_->clear();
        sum_->setColumnCount(colMarks() + 1);
        QStringList headers{QStringLiteral("序号"), QStringLiteral("科目全称"), QStringLiteral("简称")};
        for (const auto& [jiid, name] : page_.grades)
            headers << q(name);
        headers << (page_.roomsMode ? QStringLiteral("公共场室　") : QStringLiteral("同科上限　"))
                << QStringLiteral("两节课\n连堂次数") << QStringLiteral("需要同级\n进度一致")
                << QStringLiteral("尽量、不排、一定排");
        grid_->setHorizontalHeaderLabels(headers);
        for (int r = 0; r < rows; ++r)
            showRow(r);
        showSummary();
        building_ = false;
        grid_->resizeColumnsToContents();
        // Wide enough for the footers' lines ("不用连堂"), which never wrap.
        const QFontMetrics fm(sum_->font());
        for (int i = 0; i < 3; ++i)
            grid_->setColumnWidth(colLimit() + i, std::max(grid_->columnWidth(colLimit() + i),
                                                           fm.horizontalAdvance(QStringLiteral("只设主课")) + 16));
        grid_->setColumnWidth(1, std::max(grid_->columnWidth(1), 110));
        for (int g = 0; g < gradeColumns(); ++g)
            grid_->setColumnWidth(3 + g, std::max(grid_->columnWidth(3 + g), 64));
        grid_->setColumnWidth(colLimit(), std::max(grid_->columnWidth(colLimit()), 90));
        // The marks column gets a fixed start width and then stretches with the window.
        grid_->setColumnWidth(colMarks(), 360);
        grid_->horizontalHeader()->setStretchLastSection(true);
        sum_->horizontalHeader()->setStretchLastSection(true);
        // The totals table takes every width after the minimums above; later resizes are copied by
        // the sectionResized connection.
        for (int c = 0; c < grid_->columnCount(); ++c)
            sum_->setColumnWidth(c, grid_->columnWidth(c));
    }

    // Callers set building_ around this, since every setItem raises itemChanged. Pace and marks
    // cells are read-only: pace is toggled in cellClicked and marks are edited through the menu.
    void showRow(int r)
    {
        const SubjectRow& row = page_.rows[static_cast<size_t>(r)];
        grid_->setItem(r, 0, cell(QString::number(r + 1), false));
        grid_->setItem(r, 1, cell(q(row.name), true));
        grid_->setItem(r, 2, cell(q(row.name2), true));
        for (int g = 0; g < gradeColumns(); ++g) {
            auto* item = cell(q(gradeCellText(page_, row, page_.grades[static_cast<size_t>(g)].first)), true);
            item->setTextAlignment(Qt::AlignCenter);
            grid_->setItem(r, 3 + g, item);
        }
        grid_->setItem(r, colLimit(), cell(q(row.limit), true));
        grid_->setItem(r, colDouble(), cell(q(row.lianpai), true));
        auto* pace = cell(row.jdyz ? QStringLiteral("√") : QString(), false);
        pace->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(r, colPace(), pace);
        // A new row with no marks shows kNewRowSummary instead of a summary built from marks.
        const std::string summary = row.isNew && row.marks.empty() ? kNewRowSummary : marksSummary(page_, row);
        grid_->setItem(r, colMarks(), cell(q(summary), false));
    }

    // Row 0 holds the totals and row 1 the capacities for each grade, with columns 0 to 2 spanned
    // as the label. Each of the four columns from the limit gets a grey footer spanning both rows.
    void showSummary()
    {
        const int r = 0;
        auto label = [&](int row, const QString& text) {
            auto* item = cell(text, false);
            item->setBackground(kTotalOk);
            item->setForeground(Qt::white);
            item->setTextAlignment(Qt::AlignCenter);
            sum_->setItem(row, 0, item);
            sum_->setSpan(row, 0, 1, 3);
        };
        label(r, QStringLiteral("节数合计"));
        label(r + 1, QStringLiteral("课时容量"));
        for (int g = 0; g < gradeColumns(); ++g) {
            const GradeSummary s = gradeSummary(page_, page_.grades[static_cast<size_t>(g)].first);
            auto* total = cell(q(s.totals), false);
            total->setBackground(s.over ? kTotalOver : kTotalOk);
            total->setForeground(Qt::white);
            total->setTextAlignment(Qt::AlignCenter);
            sum_->setItem(r, 3 + g, total);
            auto* capacity = cell(q(s.capacities), false);
            capacity->setBackground(kTotalOk);
            capacity->setForeground(Qt::white);
            capacity->setTextAlignment(Qt::AlignCenter);
            sum_->setItem(r + 1, 3 + g, capacity);
        }
        const char* footers[] = {"场室限制", "一般\n不用连堂", "一般\n只设主课", "可弹出预设窗口进行设置"};
        for (int i = 0; i < 4; ++i) {
            auto* item = cell(QString::fromUtf8(footers[i]), false);
            item->setForeground(QColor(120, 120, 120));
            item->setTextAlignment(Qt::AlignCenter);
            sum_->setItem(r, colLimit() + i, item);
            sum_->setSpan(r, colLimit() + i, 2, 1);
        }
    }

    // The row buttons need a current subject row; the hint needs limit mode with the current cell
    // on the limit column.
    void updateButtons()
    {
        const bool on = isDataRow(grid_->currentRow());
        for (QPushButton* b : {btnDel_, btnTop_, btnUp_, btnDown_, btnBottom_})
            b->setEnabled(on);
        actUndoFill_->setEnabled(!undo_.empty());
        lblHint_->setVisible(!page_.roomsMode && grid_->currentColumn() == colLimit() && on);
    }

    // Writes one edited cell into page_. Changes made while building_ is set come from showGrid or
    // showRow and are skipped.
    void cellEdited(QTableWidgetItem* item)
    {
        if (building_ || !isDataRow(item->row()))
            return;
        SubjectRow& row = page_.rows[static_cast<size_t>(item->row())];
        const int col = item->column();
        const std::string text = s8(item->text());
        if (col == 1) {
            row.name = text;
        } else if (col == 2) {
            row.name2 = text;
        } else if (const int g = gradeOfColumn(col); g >= 0) {
            // applyGradeText may give back normalised text; it is written into the cell with
            // building_ set, so this handler does not run again for its own change.
            if (const auto shown = applyGradeText(page_, row, page_.grades[static_cast<size_t>(g)].first, text);
                shown && *shown != text) {
                building_ = true;
                item->setText(q(*shown));
                building_ = false;
            }
            // A grade edit changes that grade's total, so the two summary rows are redrawn.
            showSummary();
        } else if (col == colLimit()) {
            row.limit = text;
        } else if (col == colDouble()) {
            row.lianpai = text;
        } else {
            // Columns with no field here, such as number, pace and marks, do not mark the page
            // changed.
            return;
        }
        changed();
    }

    // Pace cells toggle on a click. Marks cells open a menu to edit, copy or paste the row's
    // marks.
    void cellClicked(int r, int c)
    {
        updateButtons();
        if (!isDataRow(r))
            return;
        SubjectRow& row = page_.rows[static_cast<size_t>(r)];
        if (c == colPace()) {
            row.jdyz = !row.jdyz;
            building_ = true;
            grid_->item(r, c)->setText(row.jdyz ? QStringLiteral("√") : QString());
            building_ = false;
            changed();
        } else if (c == colMarks()) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("设置..."), this, [this, r] { editMarks(r); });
            menu.addAction(QStringLiteral("复制设置"), this, [this, r] { copied_ = r; });
            QAction* paste = menu.addAction(QStringLiteral("粘贴设置"), this, [this, r] {
                // A paste needs a copied row that still exists and is not the target; copied_ is
                // kept in step by deleteRow and reset by moveRow and load.
                if (copied_ < 0 || copied_ >= static_cast<int>(page_.rows.size()) || copied_ == r)
                    return;
                page_.rows[static_cast<size_t>(r)].marks = page_.rows[static_cast<size_t>(copied_)].marks;
                building_ = true;
                showRow(r);
                building_ = false;
                changed();
            });
            // Paste is enabled once any row is copied; pasting onto the copied row itself does
            // nothing.
            paste->setEnabled(copied_ >= 0);
            const QRect rect = grid_->visualItemRect(grid_->item(r, c));
            menu.exec(grid_->viewport()->mapToGlobal(rect.bottomLeft()));
        }
    }

    // The single preset editor on the row's subject, or on every selected row when the row is
    // one of them; its 确定 changes the page, not the file.
    void editMarks(int r)
    {
        // The editor gets every subject's name and a pointer to its marks, so the rows vector must
        // not change size while it is open.
        if (!isDataRow(r))
            return;
        constraints::SubjectChoice choice;
        for (SubjectRow& row : page_.rows) {
            choice.names.push_back(row.name);
            choice.layers.push_back(&row.marks);
        }
        // The set drops the repeated rows of multi-column selections and keeps them in ascending
        // order.
        std::set<size_t> selected;
        for (const QModelIndex& i : grid_->selectionModel()->selectedIndexes())
            if (isDataRow(i.row()))
                selected.insert(static_cast<size_t>(i.row()));
        // If the clicked row is in the selection, all selected rows take the preset; otherwise
        // only the clicked row does.
        if (selected.count(static_cast<size_t>(r)))
            choice.chosen.assign(selected.begin(), selected.end());
        else
            choice.chosen = {static_cast<size_t>(r)};
        // As the editor steps through subjects, the grid follows on the marks cell of that row.
        choice.onStep = [this](size_t row) { grid_->setCurrentCell(static_cast<int>(row), colMarks()); };
        if (!host_.services().editSubjectMarks(host_, this, choice, page_.classes, page_.grades))
            return;
        // After 确定 every row is redrawn, since a preset may have changed any chosen row.
        building_ = true;
        for (int i = 0; i < static_cast<int>(page_.rows.size()); ++i)
            showRow(i);
        building_ = false;
        changed();
    }

    // The new row is appended, and its full name is opened for typing at once.
    void addRow()
    {
        commitEditors(this);
        addSubjectRow(page_);
        changed();
        showGrid();
        const int r = static_cast<int>(page_.rows.size()) - 1;
        grid_->setCurrentCell(r, 1);
        grid_->editItem(grid_->item(r, 1));
        updateButtons();
    }

    // copied_ follows the deletion. Example: copied row 4, delete row 2 → copied_ becomes 3;
    // deleting the copied row itself clears it.
    void deleteRow()
    {
        const int r = grid_->currentRow();
        if (!isDataRow(r))
            return;
        if (copied_ == r)
            copied_ = -1;
        else if (copied_ > r)
            --copied_;
        page_.rows.erase(page_.rows.begin() + r);
        changed();
        showGrid();
        // The row now at the same index is selected, or the last row when the deleted row was the
        // last.
        if (!page_.rows.empty())
            grid_->setCurrentCell(std::min(r, static_cast<int>(page_.rows.size()) - 1), 0);
        updateButtons();
    }

    void moveRow(int step)
    {
        commitEditors(this);
        const int r = grid_->currentRow();
        if (!isDataRow(r))
            return;
        // Example: 5 rows, current row 3, step 100000 → to = 4; at row 4 the step gives 4 again
        // and nothing moves.
        const int to = std::clamp(r + step, 0, static_cast<int>(page_.rows.size()) - 1);
        if (to == r)
            return;
        SubjectRow moved = std::move(page_.rows[static_cast<size_t>(r)]);
        page_.rows.erase(page_.rows.begin() + r);
        page_.rows.insert(page_.rows.begin() + to, std::move(moved));
        // Row indexes shift, so the copied marks row is no longer known.
        copied_ = -1;
        changed();
        const int col = grid_->currentColumn();
        showGrid();
        grid_->setCurrentCell(to, col == 0 ? 0 : 0);
        updateButtons();
    }

    // Only the short names from before the latest fill are kept, so undo reaches back one fill.
    void fillShort(ShortNameFill fill)
    {
        commitEditors(this);
        undo_.clear();
        for (const auto& r : page_.rows)
            undo_.push_back(r.name2);
        fillShortNames(page_, fill);
        changed();
        showGrid();
        updateButtons();
    }

    // Restores by index; rows added since keep their names, and undo_ is not cleared, so a second
    // undo gives the same result.
    void undoFill()
    {
        for (size_t i = 0; i < page_.rows.size() && i < undo_.size(); ++i)
            page_.rows[i].name2 = undo_[i];
        changed();
        showGrid();
    }

    // setRoomsMode converts page_ to the chosen mode; the redraw changes the limit column title
    // and its editor.
    void switchMode(bool rooms)
    {
        commitEditors(this);
        setRoomsMode(page_, rooms);
        changed();
        showGrid();
    }

    // Opens a modal list of lesson counts per class of one grade, with a row per subject plus
    // total and capacity rows. Edits go into page_ at once and update the grade cell, the summary
    // and the list's totals.
    void perClassList(int g)
    {
        if (g < 0 || g >= gradeColumns())
            return;
        commitEditors(this);
        const int jiid = page_.grades[static_cast<size_t>(g)].first;
        const auto classes = page_.classesOfGrade(jiid);
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("frmBanJie"));
        dialog.setWindowTitle(q(page_.grades[static_cast<size_t>(g)].second));
        // Width grows by 70 per class; the row labels take the fixed part.
        dialog.resize(160 + 70 * static_cast<int>(classes.size()), 480);
        auto* layout = new QVBoxLayout(&dialog);
        const int rows = static_cast<int>(page_.rows.size());
        auto* table = new QTableWidget(rows + 2, static_cast<int>(classes.size()), &dialog);
        table->setObjectName(QStringLiteral("sgBanJie"));
        QStringList headers, names;
        for (int c : classes)
            headers << q(page_.classes[static_cast<size_t>(c)].name);
        for (const auto& row : page_.rows)
            names << q(row.name);
        names << QStringLiteral("合计") << QStringLiteral("课时容量");
        table->setHorizontalHeaderLabels(headers);
        table->setVerticalHeaderLabels(names);
        // A delegate without a page makes every cell a count editor.
        table->setItemDelegate(new CellDelegate(nullptr, table));
        // filling stays set while totals or normalised text are written, so those item changes are
        // not taken as edits.
        bool filling = true;
        const auto totals = [&] {
            filling = true;
            for (size_t i = 0; i < classes.size(); ++i) {
                const int c = classes[i];
                const int total = page_.classTotal(c);
                const int capacity = page_.classes[static_cast<size_t>(c)].capacity;
                auto* t = cell(q(engine::unitsText(total)), false);
                // Totals are in units and capacity in whole lessons, so capacity is scaled by
                // kWholeUnits before comparing.
                t->setBackground(total > engine::kWholeUnits * capacity ? kTotalOver : QColor(123, 123, 123));
                t->setForeground(Qt::white);
                table->setItem(rows, static_cast<int>(i), t);
                auto* k = cell(QString::number(capacity), false);
                k->setBackground(QColor(123, 123, 123));
                k->setForeground(Qt::white);
                table->setItem(rows + 1, static_cast<int>(i), k);
            }
            filling = false;
        };
        for (int r = 0; r < rows; ++r)
            for (size_t i = 0; i < classes.size(); ++i) {
                const int units = page_.rows[static_cast<size_t>(r)].units[static_cast<size_t>(classes[i])];
                // A zero count shows as an empty cell.
                table->setItem(r, static_cast<int>(i), cell(units ? q(engine::unitsText(units)) : QString(), true));
            }
        totals();
        // The handler captures locals by reference; exec keeps the dialog modal inside this call,
        // so they outlive it. Edits on the total and capacity rows are ignored.
        connect(table, &QTableWidget::itemChanged, &dialog, [&](QTableWidgetItem* item) {
            if (filling || item->row() >= rows)
                return;
            const std::string text = s8(item->text());
            auto& row = page_.rows[static_cast<size_t>(item->row())];
            if (const auto shown = applyClassText(row, classes[static_cast<size_t>(item->column())], text)) {
                if (*shown != text) {
                    filling = true;
                    item->setText(q(*shown));
                    filling = false;
                }
                building_ = true;
                // The grade cell is rewritten with building_ set so cellEdited does not apply the
                // grade text over the per-class counts.
                grid_->item(item->row(), 3 + g)->setText(q(gradeCellText(page_, row, jiid)));
                building_ = false;
                showSummary();
                totals();
                changed();
            }
        });
        layout->addWidget(table, 1);
        auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
        connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(close, 0, Qt::AlignRight);
        // The dialog runs through the host's hooks rather than QDialog::exec directly.
        host_.hooks().exec(&dialog);
    }

    // Checks run before anything is written: a validation problem selects that row's full name and
    // stops the save. A total over capacity needs the user's confirmation.
    bool save()
    {
        commitEditors(this);
        if (const auto problem = validateSubjectPage(page_)) {
            grid_->setCurrentCell(problem->row, 1);
            host_.hooks().inform(host_.dialogParent(), q(problem->message));
            return false;
        }
        if (page_.overCapacity() &&
            !host_.hooks().askOkCancel(host_.dialogParent(), QStringLiteral("退出"), QString::fromUtf8(kOverCapacityQuestion)))
            return false;
        // The window is disabled and a wait cursor shown for the write; both are undone before any
        // message appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        host_.dialogParent()->setEnabled(false);
        bool repaired = false;
        // saveSubjectPage returns whether stored data had to be repaired, reported after the save.
        const bool ok = runSave(host_, [&] { repaired = saveSubjectPage(host_.dataFile().db(), page_); });
        // A successful save reloads page_ from the file so the page shows what was stored.
        if (ok)
            load();
        QApplication::restoreOverrideCursor();
        host_.dialogParent()->setEnabled(true);
        if (!ok)
            return false;
        if (repaired)
            host_.hooks().inform(host_.dialogParent(), QString::fromUtf8(kHebanBrokenMessage));
        host_.hooks().inform(host_.dialogParent(), QString::fromUtf8(kSaveDone));
        return true;
    }

    app::PageHost& host_;
    std::function<void()> openRooms_;
    // The working copy of the page: rows, grades, classes, rooms and the limit mode.
    SubjectPage page_;
    // Short names from before the last fill, by row index.
    std::vector<std::string> undo_;
    // Row whose marks were copied, or -1 for none.
    int copied_ = -1;
    // Set while code fills cells, so cellEdited ignores those changes.
    bool building_ = false;
    // roomsChanged does nothing until load has filled page_.
    bool loaded_ = false;
    QTableWidget* grid_ = nullptr;
    QTableWidget* sum_ = nullptr;
    QLabel* lblHint_ = nullptr;
    QPushButton *btnDel_ = nullptr, *btnTop_ = nullptr, *btnUp_ = nullptr, *btnDown_ = nullptr, *btnBottom_ = nullptr;
    QAction* actUndoFill_ = nullptr;
};

// ---- delegate ----

CellDelegate::CellDelegate(SubjectPageWidget* page, QAbstractItemView* view) : EditorDelegate(view), page_(page)
{
    // Key moves are set only for the main grid.
    if (!page_)
        return;
    // Up/Down and Enter move between rows, Left/Right between the typed columns (from the full
    // name to the double lessons), Home to the full name, End to the limit.
    nextCell = [page, view](const QModelIndex& from, int key) -> QModelIndex {
        int r = from.row(), c = from.column();
        switch (key) {
        case Qt::Key_Up: --r; break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter: ++r; break;
        case Qt::Key_Left: c = std::max(1, c - 1); break;
        case Qt::Key_Right: c = std::min(page->colDouble(), c + 1); break;
        case Qt::Key_Home: c = 1; break;
        case Qt::Key_End: c = page->colLimit(); break;
        default: return {};
        }
        if (!page->isDataRow(r) || (r == from.row() && c == from.column()))
            return {};
        return view->model()->index(r, c);
    };
}

// Grade and double-lesson cells get a count editor; the limit gets a room combo in rooms mode or a
// whole number 0 to 255 in limit mode; names get a plain line edit.
QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Without a page this is the per-class list: every cell is a count.
    const bool count = !page_ || page_->gradeOfColumn(index.column()) >= 0 || index.column() == page_->colDouble();
    if (page_ && index.column() == page_->colLimit() && page_->roomsMode()) {
        auto* box = new QComboBox(parent);
        box->addItem(kNoLimit);
        for (const auto& room : page_->page().rooms)
            box->addItem(q(room.name));
        box->addItem(kSetRooms);
        // Picking "设置场室..." opens the rooms window at once and leaves the cell as it was.
        SubjectPageWidget* page = page_;
        // Choosing 设置场室... puts back the entry held when editing started, saved by setEditorData
        // in qvWas.
        QObject::connect(box, &QComboBox::activated, box, [page, box](int i) {
            if (box->itemText(i) != kSetRooms)
                return;
            box->setCurrentIndex(box->property("qvWas").toInt());
            page->askRooms();
        });
        return box;
    }
    // If the base editor is not a line edit, one made by the base delegate is returned without any
    // validator.
    auto* line = qobject_cast<QLineEdit*>(EditorDelegate::createEditor(parent, option, index));
    if (!line)
        return EditorDelegate::createEditor(parent, option, index);
    if (count) {
        line->setValidator(new CountValidator(line));
        // Counts are at most 5 characters, as well as passing CountValidator.
        line->setMaxLength(5);
    } else if (page_ && index.column() == page_->colLimit()) {
        line->setValidator(new QIntValidator(0, 255, line));
    }
    return line;
}

// An empty cell or a room no longer in the list opens on 免限制 at index 0.
void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data().toString();
        const int at = box->findText(text);
        box->setCurrentIndex(text.isEmpty() || at < 0 ? 0 : at);
        box->setProperty("qvWas", box->currentIndex());
        return;
    }
    EditorDelegate::setEditorData(editor, index);
}

// Setting the model's data raises itemChanged, so cellEdited stores the limit; 免限制 is stored as
// empty text.
void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QString text = box->currentText();
        if (text == kSetRooms)
            return;
        model->setData(index, text == kNoLimit ? QString() : text);
        return;
    }
    EditorDelegate::setModelData(editor, model, index);
}

}  // namespace

// The widget is created without a parent; the caller places it.
QWidget* buildSubjectPage(app::PageHost& host, const std::function<void()>& openRooms)
{
    return new SubjectPageWidget(host, openRooms);
}

// The widget must be one made by buildSubjectPage. An empty renamedFrom means the rooms list
// changed; otherwise it is a rename.
void subjectPageRoomsChanged(QWidget* subjectPage, const std::string& renamedFrom, const std::string& renamedTo)
{
    static_cast<SubjectPageWidget*>(subjectPage)->roomsChanged(renamedFrom, renamedTo);
}

}  // namespace qv::basedata
