// The assignment page "4.教师2": one column per class, one row per subject with lessons, the
// teachers of each class and subject in its cell. The cells are painted from the demands by a
// model, so a grid of a thousand classes costs no more than the part on screen.

#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "store/settings.h"
#include "teachers/roster_window.h"
#include "teachers/teacher_sheets.h"
#include "teachers/teacher_ui.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace qv::teachers {

namespace {

// One background colour for each CellState value returned by cellState, then kHover for the cell
// under the mouse and kMarked for the cell the roster is picking for.
const QColor kDisabled(249, 249, 249), kComplete(238, 238, 234), kIncomplete(231, 234, 241);
const QColor kHover(250, 250, 246), kMarked(255, 236, 179);
// Every column is kCellWidth pixels wide and every row kCellHeight pixels high, since the headers
// are fixed below. eventFilter uses the same two numbers as the length of one wheel notch.
constexpr int kCellWidth = 70, kCellHeight = 33;

// Columns follow s_.page.base.classes in order, and rows follow subjects_, the kemuids taken at
// rebuild(). A cell keeps nothing of its own: data() looks up its demands in cells_ by (banid,
// kemuid) and works out the text and colour only when the view asks, which is only for cells on
// screen.
class AssignmentModel : public QAbstractTableModel {
public:
    explicit AssignmentModel(TeacherSession& s) : s_(s) {}

    // The model is a flat table, so only the invisible root has rows or columns.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(subjects_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The column count reads the session's class list live, while the rows are the copy taken
        // by the last rebuild().
        return parent.isValid() ? 0 : static_cast<int>(s_.page.base.classes.size());
    }
    int banid(int col) const { return s_.page.base.classes[static_cast<size_t>(col)].banid; }
    int kemuid(int row) const { return subjects_[static_cast<size_t>(row)]; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // cells_ stays null until the first rebuild() or refresh(), so a view that asks before
        // then gets empty values.
        if (!index.isValid() || !cells_)
            return {};
        const int c = banid(index.column()), k = kemuid(index.row());
        const auto& demands = cells_->demands(c, k);
        switch (role) {
        case Qt::DisplayRole:
        // The tooltip repeats the display text, so a cell too narrow for all its teachers still
        // shows them all on hover.
        case Qt::ToolTipRole: return q(cellText(s_.page, demands, s_.showCounts));
        case Qt::BackgroundRole: {
            // The cell the roster is picking for stays marked while it is open.
            if (s_.roster && s_.roster->isVisible() && s_.roster->cellClass() == c && s_.roster->cellSubject() == k)
                return kMarked;
            // The roster's mark is checked before this, so it wins over hover. Disabled cells
            // never take the hover colour and so look inert under the mouse.
            if (index == hover_ && cellState(s_.page, c, k, demands) != CellState::Disabled)
                return kHover;
            switch (cellState(s_.page, c, k, demands)) {
            case CellState::Disabled: return kDisabled;
            case CellState::Complete: return kComplete;
            case CellState::Incomplete: return kIncomplete;
            }
            return {};
        }
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // A cell is enabled only when the class has lessons of that subject (lessonUnits > 0). The
        // page's click and context-menu handlers test this flag, so cells without lessons ignore
        // both, although data() still paints them with kDisabled.
        if (!index.isValid() || s_.page.lessonUnits(banid(index.column()), kemuid(index.row())) <= 0)
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role == Qt::FontRole) {
            // The hovered cell's class and subject stand out in the headers.
            QFont f;
            // The bold section is the hovered cell's column in the horizontal header or its row in
            // the vertical one. setHover emits headerDataChanged for exactly those sections so
            // they repaint.
            f.setBold(hover_.isValid() && section == (o == Qt::Horizontal ? hover_.column() : hover_.row()));
            return f;
        }
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Horizontal)
            return q(s_.page.base.classes[static_cast<size_t>(section)].name);
        return q(s_.page.subjectName(kemuid(section)));
    }

    // The grid's shape changed (a load): rows and columns anew.
    void rebuild()
    {
        // A reset is used because both the row count and the column count may change. A reset also
        // makes the persistent hover_ invalid, which clears any stale hover.
        beginResetModel();
        subjects_ = subjectsWithLessons(s_.page);
        cells_ = std::make_unique<CellIndex>(s_.page);
        endResetModel();
    }
    // Only the cells changed.
    void refresh()
    {
        // Unlike rebuild(), this keeps subjects_ and assumes the grid's shape is unchanged. One
        // dataChanged over the whole grid repaints only the visible cells. The guard skips the
        // signal on an empty grid, where index(0, 0) would be invalid.
        cells_ = std::make_unique<CellIndex>(s_.page);
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    // The early return keeps every mouse move inside the same cell from causing repaints.
    void setHover(const QModelIndex& i)
    {
        if (i == hover_)
            return;
        // The old index is copied before hover_ is overwritten, so that both the cell being left
        // and the cell being entered get repainted.
        const QModelIndex old = hover_;
        hover_ = i;
        for (const QModelIndex& x : {old, i})
            if (x.isValid()) {
                emit dataChanged(x, x);
                emit headerDataChanged(Qt::Horizontal, x.column(), x.column());
                emit headerDataChanged(Qt::Vertical, x.row(), x.row());
            }
    }

private:
    TeacherSession& s_;
    // The kemuid of each row, in row order, fixed at each rebuild().
    std::vector<int> subjects_;
    // Maps (banid, kemuid) to the cell's demands. It is rebuilt from s_.page by both rebuild() and
    // refresh(), so it is current only after one of them has run.
    std::unique_ptr<CellIndex> cells_;
    // The hovered cell, or an invalid index when the mouse is outside the cells.
    QPersistentModelIndex hover_;
};

// The page holds the toolbar, the grid, a floating copy label and a cell menu. Copy mode starts
// from the menu: startCopy stores one teacher in copied_, the label follows the mouse, and each
// click on an enabled cell gives that teacher to the cell. A right click, hiding the page or a
// load ends copy mode. Outside copy mode, a click opens the roster to pick teachers for that cell.
class AssignmentPage : public QWidget {
public:
    explicit AssignmentPage(TeacherSession& s) : s_(s)
    {
        setObjectName(QStringLiteral("tsRenke2"));
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QHBoxLayout;
        chkShowJie_ = new QCheckBox(QStringLiteral("显示节数"), this);
        chkShowJie_->setObjectName(QStringLiteral("chkShowJie"));
        chkShowJie_->setChecked(s_.showCounts);
        bar->addWidget(chkShowJie_);
        QPushButton* roster = app::addButton(bar, this, "btnTeaList", "教师名单");
        QPushButton* toList = app::addButton(bar, this, "btnOldView", "教师视角");
        toList->setToolTip(QStringLiteral("切换至旧版本录入界面"));
        app::addButton(bar, this, "btnImportRk", "导入数据◢")->setMenu(importMenu(s_, this));
        app::addButton(bar, this, "btnExportRk", "导出数据◢")->setMenu(exportMenu(s_, this));
        bar->addStretch();
        layout->addLayout(bar);

        model_ = new AssignmentModel(s_);
        model_->setParent(this);  // a view does not own its model
        grid_ = new QTableView(this);
        grid_->setObjectName(QStringLiteral("sgRenke"));
        grid_->setModel(model_);
        grid_->setToolTip(QStringLiteral("滚动滑轮可左右滚动； Ctrl+直接滚动滑轮可上下滚动。"));
        // Clicks act at once, either picking or copying, instead of selecting. The cell being
        // picked for is shown by the model's kMarked colour rather than by a selection.
        grid_->setSelectionMode(QAbstractItemView::NoSelection);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->setWordWrap(true);
        // Tracking on both the view and its viewport makes MouseMove reach eventFilter with no
        // button pressed, which drives the hover and the copy label.
        grid_->setMouseTracking(true);
        grid_->viewport()->setMouseTracking(true);
        grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        grid_->horizontalHeader()->setDefaultSectionSize(kCellWidth);
        grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid_->verticalHeader()->setDefaultSectionSize(kCellHeight);
        grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid_->setStyleSheet(QStringLiteral("QHeaderView::section { background: rgb(64,64,64); color: white; "
                                            "border: 1px solid rgb(90,90,90); padding: 2px; }"));
        grid_->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter sits on the viewport because wheel and mouse events over the cells are
        // delivered there, not to the view itself.
        grid_->viewport()->installEventFilter(this);
        layout->addWidget(grid_, 1);

        copyLabel_ = new QLabel(this);
        copyLabel_->setObjectName(QStringLiteral("lblCopyTea"));
        copyLabel_->setStyleSheet(QStringLiteral("background: rgb(255,255,225); border: 1px solid gray; padding: 2px;"));
        // The label floats under the cursor, so it must let clicks through to the cell beneath it.
        // As a child of the page it is positioned in the page's coordinates.
        copyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        copyLabel_->hide();

        cellMenu_ = new QMenu(this);
        cellMenu_->setObjectName(QStringLiteral("pmCell"));
        // All three actions act on menuCell_, which is set just before the menu pops up.
        actCopy_ = cellMenu_->addAction(QStringLiteral("复制教师"), this, [this] { startCopy(); });
        actCount_ = cellMenu_->addAction(QStringLiteral("修改节数"), this, [this] { editCounts(); });
        actClear_ = cellMenu_->addAction(QStringLiteral("清空此处"), this, [this] { clearCell(); });

        // The checkbox sets the session flag that cellText reads and stores it in the settings as
        // 1 or 0. It then repaints every view registered with the session.
        connect(chkShowJie_, &QCheckBox::toggled, this, [this](bool on) {
            s_.showCounts = on;
            s_.host.settings().ShowJie = on ? 1 : 0;
            s_.redrawAll();
        });
        connect(roster, &QPushButton::clicked, this, [this] { s_.roster->showList(); });
        connect(toList, &QPushButton::clicked, this, [this] { s_.switchTo(shell::Page::TeacherList); });
        connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) { cellClicked(i); });
        connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
            // During copy mode a right click ends the copy instead of opening the menu.
            if (copying_) {
                endCopy();
                return;
            }
            menuCell_ = grid_->indexAt(p);
            if (!menuCell_.isValid() || !(model_->flags(menuCell_) & Qt::ItemIsEnabled))
                return;
            // All three actions need at least one teacher in the cell. An empty lesson cell still
            // shows the menu, with every action greyed out.
            const bool shows = !cellDemands(s_.page, model_->banid(menuCell_.column()), model_->kemuid(menuCell_.row()))
                                    .empty();
            for (QAction* a : {actCopy_, actCount_, actClear_})
                a->setEnabled(shows);
            cellMenu_->popup(grid_->viewport()->mapToGlobal(p));
        });

        // Changes made elsewhere, such as in the roster or the count dialog, reach the grid
        // through the session's redraw list. This calls refresh(), not rebuild(), so a change of
        // the grid's shape needs load().
        s_.redraws.push_back([this] { model_->refresh(); });
        s_.host.setPageOps(shell::Page::Assignments, {[this] { load(); }, [this] { return s_.save(); }});
        s_.host.setMenuCommand(shell::Page::Assignments, shell::Command::TeacherRoster, [this] { s_.roster->showList(); });
        s_.host.setMenuCommand(shell::Page::Assignments, shell::Command::ImportAssignments,
                               [this] { importAssignments(s_); });
        s_.host.setMenuCommand(shell::Page::Assignments, shell::Command::ExportAssignments,
                               [this] { exportAssignments(s_); });
    }

    // For the tests and the menu: the cell of a class and subject.
    QModelIndex cellOf(int banid, int kemuid) const
    {
        // The search finds the subject's row first, then the class's column. It returns an invalid
        // index when the subject has no row (no lessons) or the class is not among the columns.
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->kemuid(r) == kemuid)
                for (int c = 0; c < model_->columnCount(); ++c)
                    if (model_->banid(c) == banid)
                        return model_->index(r, c);
        return {};
    }

protected:
    // Leaving the page, for the welcome page or the list view, closes the roster with it.
    void hideEvent(QHideEvent* e) override
    {
        // Copy mode is ended so that coming back to the page never resumes a copy left half done.
        endCopy();
        if (s_.roster && s_.roster->isVisible())
            s_.roster->close();
        QWidget::hideEvent(e);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the viewport's events are handled; events for any other watched object pass through
        // untouched.
        if (watched != grid_->viewport())
            return false;
        switch (event->type()) {
        case QEvent::Wheel: {
            // The wheel scrolls sideways, with Ctrl up and down: a cell per notch, so that a
            // thousand classes are crossed in reasonable time.
            auto* w = static_cast<QWheelEvent*>(event);
            const bool vertical = w->modifiers() & Qt::ControlModifier;
            QScrollBar* bar = vertical ? grid_->verticalScrollBar() : grid_->horizontalScrollBar();
            // A standard notch is 120 in angleDelta. One notch down (y = -120) gives value +
            // (-(-120) × 70 / 120) = value + 70, which is one column; with Ctrl it is one row of
            // 33. A touchpad delta of 30 moves 70 × 30 / 120 = 17 pixels. Returning true stops the
            // view's own scrolling.
            bar->setValue(bar->value() - w->angleDelta().y() * (vertical ? kCellHeight : kCellWidth) / 120);
            return true;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            // indexAt returns an invalid index off the cells, which clears the hover.
            model_->setHover(grid_->indexAt(m->position().toPoint()));
            if (copying_) {
                // The point is mapped into the page's coordinates because the label is the page's
                // child. The offset of 14, 14 keeps the label clear of the cursor's tip.
                copyLabel_->move(mapFromGlobal(m->globalPosition().toPoint()) + QPoint(14, 14));
                copyLabel_->raise();
            }
            // Returning false lets the view still handle the move itself.
            return false;
        }
        // Clearing the hover on Leave stops a cell and its headers from staying lit once the mouse
        // is gone.
        case QEvent::Leave: model_->setHover({}); return false;
        default: return false;
        }
    }

private:
    // When s_.switching is set, s_.load() is skipped and the grid is rebuilt from the data the
    // session already holds. rebuild() must come before redrawAll(), because the redraw only
    // refreshes cells and relies on the rows and columns already being set.
    void load()
    {
        if (!s_.switching)
            s_.load();
        endCopy();
        model_->rebuild();
        s_.redrawAll();
    }


    // These two helpers turn a cell's column and row into its banid and kemuid.
    int cellClass(const QModelIndex& i) const { return model_->banid(i.column()); }
    int cellSubject(const QModelIndex& i) const { return model_->kemuid(i.row()); }

    void cellClicked(const QModelIndex& i)
    {
        // Cells without lessons ignore clicks, whether or not copy mode is on.
        if (!i.isValid() || !(model_->flags(i) & Qt::ItemIsEnabled))
            return;
        if (copying_) {
            const int c = cellClass(i), k = cellSubject(i);
            // Copy mode stays on after each click, so one teacher can be put into many cells. When
            // the cell needs a replacement, cancelling leaves it unchanged and skips changed().
            // Any other result goes straight on to changed() and redrawAll().
            if (pickTeacher(s_.page, copied_, c, k) == PickResult::AskReplace) {
                if (!s_.host.hooks().askOkCancel(this, QString::fromUtf8(kReplaceTitle), QString::fromUtf8(kReplaceQuestion)))
                    return;
                replaceCellTeacher(s_.page, copied_, c, k);
            }
            s_.changed();
            s_.redrawAll();
            return;
        }
        // refresh() repaints the grid, so this cell takes kMarked now that the roster is visible
        // and picking for it.
        s_.roster->showPicking(cellClass(i), cellSubject(i));
        model_->refresh();
    }

    void startCopy()
    {
        const auto demands = cellDemands(s_.page, cellClass(menuCell_), cellSubject(menuCell_));
        // Copying works only from a cell with exactly one teacher. A cell with several teachers
        // gives a message; an empty cell returns silently, since the menu had already disabled the
        // action for it.
        if (demands.size() > 1) {
            s_.host.hooks().inform(this, QString::fromUtf8(kCopySeveral));
            return;
        }
        if (demands.empty())
            return;
        // The teacher index is taken from the cell's single demand through RenkeTea. The same
        // index selects the name shown in the label.
        copied_ = s_.page.RenkeTea[static_cast<size_t>(demands.front())];
        copying_ = true;
        copyLabel_->setText(q(s_.page.TeaName[static_cast<size_t>(copied_)]) + QString::fromUtf8(kCopyLabelTail));
        copyLabel_->adjustSize();
        // The label is placed at the cursor right away, so it shows before the first mouse move.
        copyLabel_->move(mapFromGlobal(QCursor::pos()) + QPoint(14, 14));
        copyLabel_->show();
        copyLabel_->raise();
    }

    void endCopy()
    {
        // Calling endCopy outside copy mode changes nothing visible, so load() and hideEvent()
        // call it unconditionally.
        copying_ = false;
        copied_ = 0;
        copyLabel_->hide();
    }

    // The grid is passed as the anchor, so the dialog opens beside the grid's right edge.
    void editCounts() { editCellCounts(s_, cellClass(menuCell_), cellSubject(menuCell_), grid_); }

    void clearCell()
    {
        // Every demand of the cell is removed, not just one teacher.
        removeCellDemands(s_.page, cellClass(menuCell_), cellSubject(menuCell_));
        s_.changed();
        s_.redrawAll();
    }

    TeacherSession& s_;
    AssignmentModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QCheckBox* chkShowJie_ = nullptr;
    QLabel* copyLabel_ = nullptr;
    QMenu* cellMenu_ = nullptr;
    QAction *actCopy_ = nullptr, *actCount_ = nullptr, *actClear_ = nullptr;
    // The cell the menu was opened on. The action handlers read it after popup() has returned,
    // because popup() does not wait for a choice.
    QPersistentModelIndex menuCell_;
    bool copying_ = false;
    // The teacher being copied, or 0 when not copying.
    int copied_ = 0;
};

}  // namespace

// The constructor has already registered the page's callbacks with the session and the host by the
// time the page is returned.
QWidget* buildAssignmentPage(TeacherSession& session) { return new AssignmentPage(session); }

}  // namespace qv::teachers
