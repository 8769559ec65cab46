// The periods page "2.课节": weekdays, periods per part of the day, times, public time bands and
// the fixed class activities, drawn as a preview of the week.

#include "basedata/page_support.h"
#include "basedata/period_page.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::basedata {

namespace {

// Preview colours: kShared marks a cell whose classes all carry the same fixed text, kDiffer a
// cell where the classes in scope disagree, and kHeading the heading cells and the gap lines
// between parts of the day.
const QColor kShared(168, 123, 102), kDiffer(228, 41, 41), kHeading(82, 82, 82);
// Colour of an empty period cell, indexed by partOf(): 1 morning, 2 afternoon, 3 evening; slot 0
// is never used.
const QColor kEmptyPart[4] = {QColor(), QColor(89, 172, 255), QColor(141, 202, 0), QColor(255, 128, 64)};

// What one line of the preview stands for.
struct Line {
    // The lines are rebuilt by lines() on each draw, and clicks are mapped back through the same
    // list, so they always match the grid on screen.
    enum Kind { Period, Band, Gap } kind;
    // For Period this is the period number 1..periods(). For Band it is the PublicTime slot: 0
    // means before period 1 and n means after period n. Gap lines leave it at 0.
    int n;
};

class PeriodPageWidget : public QWidget {
public:
    // Builds the controls and wires each one to change page_ directly. The defaults shown here
    // (Monday to Friday checked, 4 morning, 4 afternoon, 0 evening) matter: load() copies them
    // into page_ when the school has no stored days.
    explicit PeriodPageWidget(app::PageHost& host) : host_(host)
    {
        setObjectName(QStringLiteral("tsKeJie"));
        auto* layout = new QHBoxLayout(this);
        auto* side = new QVBoxLayout;
        auto* days = new QGroupBox(QStringLiteral("上课日"), this);
        auto* daysLayout = new QVBoxLayout(days);
        static const char* names[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
        for (int d = 1; d <= 7; ++d) {
            chkDay_[d] = new QCheckBox(QString::fromUtf8(names[d]), days);
            chkDay_[d]->setObjectName(QStringLiteral("chkDay%1").arg(d));
            chkDay_[d]->setChecked(d <= 5);
            daysLayout->addWidget(chkDay_[d]);
            // Each toggle writes straight into page_ and redraws. load() sets loading_ first, so
            // setting the boxes from stored data does not flag the data as changed.
            connect(chkDay_[d], &QCheckBox::toggled, this, [this, d](bool on) {
                if (loading_)
                    return;
                page_.DaySel[static_cast<size_t>(d)] = on;
                edited();
            });
        }
        side->addWidget(days);
        auto* parts = new QGroupBox(QStringLiteral("每天节数"), this);
        auto* partsLayout = new QVBoxLayout(parts);
        const char* partNames[] = {"上午:", "下午:", "晚上:"};
        const char* spinNames[] = {"spnMor", "spnAft", "spnNig"};
        for (int i = 0; i < 3; ++i) {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QString::fromUtf8(partNames[i]), parts));
            spin_[i] = new QSpinBox(parts);
            spin_[i]->setObjectName(QLatin1String(spinNames[i]));
            spin_[i]->setRange(0, kMaxPartPeriods);
            spin_[i]->setValue(i < 2 ? 4 : 0);
            // Typing is ignored; only the arrows change the count.
            spin_[i]->findChild<QLineEdit*>()->setReadOnly(true);
            row->addWidget(spin_[i]);
            partsLayout->addLayout(row);
            // The same handler serves all three spin boxes. i picks which count to write: 0
            // morning, 1 afternoon, 2 evening.
            connect(spin_[i], &QSpinBox::valueChanged, this, [this, i](int v) {
                if (loading_)
                    return;
                (i == 0 ? page_.mor : i == 1 ? page_.aft : page_.nig) = v;
                edited();
            });
        }
        side->addWidget(parts);
        auto* btnBand = new QPushButton(QStringLiteral("公共时段..."), this);
        btnBand->setObjectName(QStringLiteral("btnPublicTime"));
        connect(btnBand, &QPushButton::clicked, this, [this] { bandDialog(0); });
        side->addWidget(btnBand);
        auto* btnTime = new QPushButton(QStringLiteral("节次时间..."), this);
        btnTime->setObjectName(QStringLiteral("btnJieTime"));
        connect(btnTime, &QPushButton::clicked, this, [this] { timeDialog(); });
        side->addWidget(btnTime);
        side->addWidget(new QLabel(QStringLiteral("针对范围设置免任课"), this));
        tree_ = new QTreeWidget(this);
        tree_->setObjectName(QStringLiteral("tvBanGudin"));
        tree_->setHeaderHidden(true);
        // Changing the scope changes only what the cells show, not the data, so this redraws
        // without calling edited().
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { draw(); });
        side->addWidget(tree_, 1);
        layout->addLayout(side);

        grid_ = new QTableWidget(this);
        grid_->setObjectName(QStringLiteral("sgPreview"));
        grid_->horizontalHeader()->hide();
        grid_->verticalHeader()->hide();
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->setSelectionMode(QAbstractItemView::NoSelection);
        grid_->setContextMenuPolicy(Qt::CustomContextMenu);
        grid_->setFocusPolicy(Qt::NoFocus);
        // The gap between parts of the day is a thin line, not a row.
        grid_->verticalHeader()->setMinimumSectionSize(4);
        grid_->horizontalHeader()->setMinimumSectionSize(4);
        // The filter catches resizes of the viewport, so that in the days-as-rows layout the
        // period columns are shared out again (see fitPeriods).
        grid_->viewport()->installEventFilter(this);
        connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { cellClicked(r, c); });
        connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { cellMenu(at); });
        layout->addWidget(grid_, 1);

        // Hands the host this page's load and save actions. The save result tells the host whether
        // the save went through.
        host_.setPageOps(shell::Page::Periods, {[this] { load(); }, [this] { return save(); }});
    }

private:
    void load()
    {
        // Setting the boxes and spin boxes below fires their handlers. loading_ makes those
        // handlers and draw() return at once, so page_ is not overwritten half-way and the page is
        // not marked as changed.
        loading_ = true;
        page_ = loadPeriodPage(host_.dataFile().db());
        // If theDay() is positive, the stored days and counts drive the controls. Otherwise page_
        // takes its values from the controls.
        if (page_.theDay() > 0) {
            for (int d = 1; d <= 7; ++d)
                chkDay_[d]->setChecked(page_.DaySel[static_cast<size_t>(d)]);
            spin_[0]->setValue(page_.mor);
            spin_[1]->setValue(page_.aft);
            spin_[2]->setValue(page_.nig);
        } else {
            // A school without days starts from what the controls show.
            for (int d = 1; d <= 7; ++d)
                page_.DaySel[static_cast<size_t>(d)] = chkDay_[d]->isChecked();
            page_.mor = spin_[0]->value();
            page_.aft = spin_[1]->value();
            page_.nig = spin_[2]->value();
        }
        tree_->clear();
        // Each node stores its Scope kind under UserRole and its id under UserRole + 1: the jiid
        // for a grade and the class index for a class. The root stores no id, so scope() reads 0
        // for it.
        auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("全校")});
        root->setData(0, Qt::UserRole, Scope::School);
        QTreeWidgetItem* grade = nullptr;
        int lastGrade = -1;
        for (size_t c = 0; c < page_.classes.size(); ++c) {
            const auto& cls = page_.classes[c];
            // A new grade node starts whenever jiid changes. This relies on the classes of one
            // grade being next to each other, as the grade-then-class order keeps them; a grade
            // split apart would get two nodes.
            if (!grade || cls.jiid != lastGrade) {
                grade = new QTreeWidgetItem(root, {q(cls.gradeName)});
                grade->setData(0, Qt::UserRole, Scope::Grade);
                grade->setData(0, Qt::UserRole + 1, cls.jiid);
                lastGrade = cls.jiid;
            }
            auto* item = new QTreeWidgetItem(grade, {q(cls.name)});
            item->setData(0, Qt::UserRole, Scope::Class);
            item->setData(0, Qt::UserRole + 1, static_cast<int>(c));
        }
        root->setExpanded(true);
        // This fires currentItemChanged, but draw() still returns early because loading_ is set.
        // The single real draw happens below, after the flag is cleared.
        tree_->setCurrentItem(root);
        loading_ = false;
        draw();
    }

    void edited()
    {
        host_.setDataChanged(true);
        draw();
    }

    Scope scope() const
    {
        // With no current item, the default Scope applies, which is the whole school.
        QTreeWidgetItem* item = tree_->currentItem();
        if (!item)
            return {};
        return {static_cast<Scope::Kind>(item->data(0, Qt::UserRole).toInt()), item->data(0, Qt::UserRole + 1).toInt()};
    }

    std::vector<int> days() const
    {
        std::vector<int> out;
        for (int d = 1; d <= 7; ++d)
            if (page_.DaySel[static_cast<size_t>(d)])
                out.push_back(d);
        return out;
    }

    std::vector<Line> lines() const
    {
        // Example: mor=2, aft=1, a band after period 2 and none at slot 0 give Period 1, Period 2,
        // Band 2, Gap, Period 3. The band comes before the gap because it is added right after its
        // period.
        std::vector<Line> out;
        if (!page_.PublicTime[0].empty())
            out.push_back({Line::Band, 0});
        for (int n = 1; n <= page_.periods(); ++n) {
            if (n > 1 && page_.partOf(n) != page_.partOf(n - 1))
                out.push_back({Line::Gap, 0});
            out.push_back({Line::Period, n});
            if (!page_.PublicTime[static_cast<size_t>(n)].empty())
                out.push_back({Line::Band, n});
        }
        return out;
    }

    // Cell of (line, day column): rows are lines when days are columns, and the other way round.
    QTableWidgetItem* at(int line, int dayColumn)
    {
        return page_.layout == 1 ? grid_->item(line + 1, dayColumn + 1) : grid_->item(dayColumn + 1, line + 1);
    }
    void place(int line, int dayColumn, QTableWidgetItem* item)
    {
        if (page_.layout == 1)
            grid_->setItem(line + 1, dayColumn + 1, item);
        else
            grid_->setItem(dayColumn + 1, line + 1, item);
    }
    void spanLine(int line, int dayCount)
    {
        // A band is one cell stretched across every day. With one day or none there is nothing to
        // merge.
        if (dayCount > 1) {
            if (page_.layout == 1)
                grid_->setSpan(line + 1, 1, 1, dayCount);
            else
                grid_->setSpan(1, line + 1, dayCount, 1);
        }
    }

    static QTableWidgetItem* heading(const QString& text)
    {
        auto* item = new QTableWidgetItem(text);
        item->setBackground(kHeading);
        item->setForeground(Qt::white);
        item->setTextAlignment(Qt::AlignCenter);
        return item;
    }

    void draw()
    {
        // The controls are being set during load(), and page_ is not complete yet.
        if (loading_)
            return;
        const auto ds = days();
        lines_ = lines();
        // clear() only removes items. Spans from a band of the previous drawing must be removed
        // separately, or they would merge cells in the new grid.
        grid_->clearSpans();
        grid_->clear();
        const int nLines = static_cast<int>(lines_.size()), nDays = static_cast<int>(ds.size());
        // Layout 1 puts lines in rows and days in columns; layout 2 swaps them. Both add one
        // heading row and one heading column.
        grid_->setRowCount(page_.layout == 1 ? nLines + 1 : nDays + 1);
        grid_->setColumnCount(page_.layout == 1 ? nDays + 1 : nLines + 1);
        grid_->setItem(0, 0, heading(QStringLiteral("星期/节次\n切换")));
        const auto& week = host_.state().WeekName;
        for (int c = 0; c < nDays; ++c) {
            // WeekName is indexed by weekday number, so each heading is looked up through the
            // selected day, not through the column.
            QTableWidgetItem* h = heading(q(week[static_cast<size_t>(ds[static_cast<size_t>(c)])]));
            if (page_.layout == 1)
                grid_->setItem(0, c + 1, h);
            else
                grid_->setItem(c + 1, 0, h);
        }
        const Scope sc = scope();
        for (int l = 0; l < nLines; ++l) {
            const Line& line = lines_[static_cast<size_t>(l)];
            QTableWidgetItem* h = nullptr;
            // Days as rows: the times go on two lines, so that the periods fit the width.
            const auto stacked = [this](QString text) {
                return page_.layout == 1 ? text : text.replace(QStringLiteral("～"), QStringLiteral("～\n"));
            };
            if (line.kind == Line::Period)
                h = heading(stacked(q(periodHeading(page_, line.n))));
            else if (line.kind == Line::Band)
                h = heading(stacked(q(page_.PublicTimeStr[static_cast<size_t>(line.n)])));
            else
                h = heading({});
            if (page_.layout == 1)
                grid_->setItem(l + 1, 0, h);
            else
                grid_->setItem(0, l + 1, h);
            // A band line gets a single grey cell spanning all days, holding the band's name, and
            // no day cells.
            if (line.kind == Line::Band) {
                auto* band = new QTableWidgetItem(q(page_.PublicTime[static_cast<size_t>(line.n)]));
                band->setTextAlignment(Qt::AlignCenter);
                band->setBackground(QColor(240, 240, 240));
                place(l, 0, band);
                spanLine(l, nDays);
                continue;
            }
            for (int c = 0; c < nDays; ++c) {
                auto* item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                if (line.kind == Line::Gap)
                    item->setBackground(kHeading);
                if (line.kind == Line::Period) {
                    // Example: in a grade scope where one class has 自习 and another has nothing,
                    // differs is set and the cell is red with kClassesDiffer. If every class is
                    // empty, the cell takes its part-of-day colour.
                    const ScopeCell cell = scopeCell(page_, sc, ds[static_cast<size_t>(c)], line.n);
                    item->setText(q(cell.text));
                    item->setBackground(cell.differs         ? kDiffer
                                        : cell.text.empty() ? kEmptyPart[page_.partOf(line.n)]
                                                            : kShared);
                    item->setForeground(Qt::white);
                }
                place(l, c, item);
            }
        }
        QHeaderView* across = grid_->horizontalHeader();
        if (page_.layout == 1) {
            // Every row is 40 high. Band rows are then lowered to 26 and gap rows to 6 so they
            // read as separators.
            for (int r = 0; r < grid_->rowCount(); ++r)
                grid_->setRowHeight(r, 40);
            for (int l = 0; l < nLines; ++l)
                if (lines_[static_cast<size_t>(l)].kind != Line::Period)
                    grid_->setRowHeight(l + 1, lines_[static_cast<size_t>(l)].kind == Line::Gap ? 6 : 26);
            grid_->setWordWrap(true);
            across->setSectionResizeMode(QHeaderView::Stretch);
        } else {
            // Days as rows: periods share the width but never get narrower than their texts; a
            // band is a narrow column and the gap between parts of the day a thin one.
            grid_->setWordWrap(false);
            across->setSectionResizeMode(QHeaderView::Interactive);
            // Columns are first sized to their texts. The widths are recorded after the band and
            // gap columns are adjusted, so later refits start from text widths, not from widths
            // already stretched.
            grid_->resizeColumnsToContents();
            for (int r = 0; r < grid_->rowCount(); ++r)
                grid_->setRowHeight(r, 40);
            // The heading row is taller because the period headings hold a name and a time split
            // over two lines.
            grid_->setRowHeight(0, 60);
            for (int l = 0; l < nLines; ++l)
                if (lines_[static_cast<size_t>(l)].kind != Line::Period)
                    grid_->setColumnWidth(l + 1, lines_[static_cast<size_t>(l)].kind == Line::Gap
                                                     ? 8
                                                     : std::max(grid_->columnWidth(l + 1), 40));
            contentWidths_.clear();
            for (int c = 0; c < grid_->columnCount(); ++c)
                contentWidths_.push_back(grid_->columnWidth(c));
            fitPeriods();
        }
        // The font follows the average column width, clamped to 8..10 points. Example: a 600-pixel
        // viewport with 6 columns gives 100/12 = 8. With 240 per column, 20 is capped at 40/4 =
        // 10.
        const int cellWidth = grid_->columnCount() > 0 ? grid_->viewport()->width() / grid_->columnCount() : 96;
        QFont f = grid_->font();
        f.setPointSize(std::max(8, std::min(cellWidth / 12, 40 / 4)));
        grid_->setFont(f);
    }

    // Days as rows: the periods share what the headings, bands and gaps leave of the width, each
    // at least as wide as its texts.
    void fitPeriods()
    {
        // Runs only after draw() has recorded widths for exactly the columns now shown. This keeps
        // a resize during layout 1, or before the first drawing, from reading stale widths.
        if (page_.layout != 2 || static_cast<int>(contentWidths_.size()) != grid_->columnCount())
            return;
        // Example: heading 60, a gap 8 and a band 40 give fixed = 108. With two periods in a
        // 508-pixel viewport, share = 200, so each period column gets max(text width + 8, 200).
        int fixed = contentWidths_[0], periods = 0;
        for (size_t l = 0; l < lines_.size(); ++l) {
            if (lines_[l].kind == Line::Period)
                ++periods;
            else
                fixed += contentWidths_[l + 1];
        }
        // If fixed is wider than the viewport, share goes negative, and the max below keeps each
        // period at its text width plus 8.
        const int share = periods > 0 ? (grid_->viewport()->width() - fixed) / periods : 0;
        for (size_t l = 0; l < lines_.size(); ++l)
            if (lines_[l].kind == Line::Period)
                grid_->setColumnWidth(static_cast<int>(l) + 1, std::max(contentWidths_[l + 1] + 8, share));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is still passed on, so the viewport handles its resize as usual.
        if (watched == grid_->viewport() && event->type() == QEvent::Resize)
            fitPeriods();
        return QWidget::eventFilter(watched, event);
    }

    // The line and weekday of a cell; line -1 for headings.
    std::pair<int, int> lineAndDay(int row, int col) const
    {
        const int line = page_.layout == 1 ? row - 1 : col - 1;
        const int dayCol = page_.layout == 1 ? col - 1 : row - 1;
        const auto ds = days();
        const int day = dayCol >= 0 && dayCol < static_cast<int>(ds.size()) ? ds[static_cast<size_t>(dayCol)] : 0;
        return {line, day};
    }

    void cellClicked(int row, int col)
    {
        // The corner heading switches between days as columns and days as rows. The layout is part
        // of the saved page, so the switch marks the data as changed.
        if (row == 0 && col == 0) {
            page_.layout = page_.layout == 1 ? 2 : 1;
            host_.setDataChanged(true);
            draw();
            return;
        }
        const auto [line, day] = lineAndDay(row, col);
        if (line < 0 || line >= static_cast<int>(lines_.size()))
            return;
        const Line& l = lines_[static_cast<size_t>(line)];
        if (l.kind != Line::Period)
            return;
        // Day 0 means a period heading was clicked, and that opens the time dialog.
        if (day == 0) {
            timeDialog();
            return;
        }
        const ScopeCell cell = scopeCell(page_, scope(), day, l.n);
        // A click toggles the cell: empty (lessons allowed) becomes 无课, and any text clears it.
        // That includes kClassesDiffer, so a mixed cell is cleared for every class once the user
        // confirms.
        setText(day, l.n, cell.text.empty() ? "无课" : "");
    }

    void setText(int day, int period, const std::string& text)
    {
        const Scope sc = scope();
        // One class cannot disagree with itself. Only a grade or school scope whose classes differ
        // asks the user before overwriting all of them.
        if (sc.kind != Scope::Class && scopeCell(page_, sc, day, period).differs) {
            // In the question, an empty text is shown as 有课, because empty means lessons are
            // allowed.
            const QString shown = text.empty() ? QStringLiteral("有课") : q(text);
            if (!host_.hooks().askOkCancel(host_.dialogParent(), QString(),
                                           QStringLiteral("各个班在这节课上的设置不完全一样，真的要全设置为") + shown))
                return;
        }
        setScopeCell(page_, sc, day, period, text);
        edited();
    }

    void cellMenu(const QPoint& at)
    {
        const QModelIndex index = grid_->indexAt(at);
        if (!index.isValid())
            return;
        const auto [line, dayOfCell] = lineAndDay(index.row(), index.column());
        // Structured bindings cannot be captured by the lambdas below in every standard mode, so
        // the day is copied.
        const int day = dayOfCell;  // a plain variable, so that lambdas can capture it
        if (line < 0 || line >= static_cast<int>(lines_.size()))
            return;
        const Line l = lines_[static_cast<size_t>(line)];
        QMenu menu(this);
        if (l.kind == Line::Band) {
            // Clearing the slot's name removes the band, because lines() shows a band only for a
            // non-empty PublicTime slot.
            menu.addAction(QStringLiteral("删除此公共时段"), this, [this, l] {
                page_.PublicTime[static_cast<size_t>(l.n)].clear();
                edited();
            });
            menu.addAction(QStringLiteral("修改此公共时段"), this, [this, l] {
                const QString name = QInputDialog::getText(this, QString(), QStringLiteral("公共时段名称："),
                                                           QLineEdit::Normal, q(page_.PublicTime[static_cast<size_t>(l.n)]))
                                         .left(app::kMaxNameLength);
                // A cancelled or empty input leaves the band as it is; removing a band goes
                // through the delete entry.
                if (!name.isEmpty()) {
                    page_.PublicTime[static_cast<size_t>(l.n)] = s8(name);
                    edited();
                }
            });
        } else if (l.kind == Line::Period && day > 0) {
            // Each preset becomes a menu entry that writes that text to the clicked cell for the
            // whole current scope, through setText and its confirmation.
            for (const char* text : {"无课", "自习", "劳动", "教研活动", "党团活动"}) {
                const std::string t = text;
                menu.addAction(QString::fromUtf8(text), this, [this, day, l, t] { setText(day, l.n, t); });
            }
            menu.addAction(QStringLiteral("其它名称..."), this, [this, day, l] {
                const QString name = QInputDialog::getText(
                    this, QStringLiteral("设置免任课时显示的文字:"),
                    QStringLiteral("注意:该节课免任课，但设置的文字会打印在课程表上。\n名称:"))
                                         .left(app::kMaxNameLength);
                if (!name.isEmpty())
                    setText(day, l.n, s8(name));
            });
            menu.addSeparator();
            // Offers this period's own slot, so the new band is placed right after the clicked
            // period.
            menu.addAction(QStringLiteral("添加公共时段..."), this, [this, l] { bandDialog(l.n); });
        } else if (l.kind == Line::Period) {
            // Right-clicking a period heading (day 0) offers the time dialog. A gap line gets no
            // entries.
            menu.addAction(QStringLiteral("节次时间..."), this, [this] { timeDialog(); });
        }
        menu.exec(grid_->viewport()->mapToGlobal(at));
    }

    void bandDialog(int preselect)
    {
        // The dialog stays open after each add, so several bands can be set before closing it.
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("TaddPublicTime"));
        dialog.setWindowTitle(QStringLiteral("添加公共时段"));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("于"), &dialog));
        auto* where = new QComboBox(&dialog);
        where->setObjectName(QStringLiteral("cbbWhere"));
        where->addItem(QStringLiteral("“") + q(page_.JieName[1]) + QStringLiteral("”之前↑"));
        for (int n = 1; n <= page_.periods(); ++n)
            where->addItem(QStringLiteral("“") + q(page_.JieName[static_cast<size_t>(n)]) + QStringLiteral("”之后↓"));
        where->setCurrentIndex(std::min(preselect, where->count() - 1));
        row->addWidget(where);
        row->addWidget(new QLabel(QStringLiteral("添加"), &dialog));
        // The name field starts with the text of the slot chosen when the dialog opens.
        auto* name = new QLineEdit(q(page_.PublicTime[static_cast<size_t>(where->currentIndex())]), &dialog);
        name->setObjectName(QStringLiteral("edtBandName"));
        name->setMaxLength(app::kMaxNameLength);
        row->addWidget(name);
        layout->addLayout(row);
        layout->addWidget(new QLabel(QStringLiteral("公共时段可随意修改，不影响排课。"), &dialog));
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("添加"), &dialog);
        add->setObjectName(QStringLiteral("btnAddBand"));
        auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
        close->setObjectName(QStringLiteral("btnCloseBand"));
        buttons->addStretch();
        buttons->addWidget(add);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        connect(add, &QPushButton::clicked, &dialog, [this, where, name] {
            // Adding with an empty name clears the slot, which removes any band there. The preview
            // behind the dialog redraws at once.
            page_.PublicTime[static_cast<size_t>(where->currentIndex())] = s8(name->text());
            edited();
        });
        connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
        host_.hooks().exec(&dialog);
    }

    void timeDialog()
    {
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("TaddTime"));
        dialog.setWindowTitle(QStringLiteral("节次时间设置"));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        dialog.resize(420, 560);
        auto* layout = new QVBoxLayout(&dialog);
        // The rows are band 0, then each period followed by its band when set. The row order and
        // the band and index fields are kept as they are, and only names and times come from the
        // table.
        const auto rows = timeRows(page_);
        auto* table = new QTableWidget(static_cast<int>(rows.size()), 2, &dialog);
        table->setObjectName(QStringLiteral("sgTime"));
        table->setHorizontalHeaderLabels({QStringLiteral("节名称"), QStringLiteral("起止时间")});
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->setItemDelegate(new EditorDelegate(table));
        for (int r = 0; r < table->rowCount(); ++r) {
            const TimeRow& row = rows[static_cast<size_t>(r)];
            table->setItem(r, 0, new QTableWidgetItem(q(row.name)));
            table->setItem(r, 1, new QTableWidgetItem(q(row.time)));
            if (row.band) {
                table->item(r, 0)->setBackground(QColor(240, 240, 240));
                table->item(r, 1)->setBackground(QColor(240, 240, 240));
            }
        }
        layout->addWidget(table, 1);
        for (const char* note : {"1.名称和时间都可随意修改，不影响排课数据。", "2.节名称不填时会直接默认为节次序号。",
                                 "3.起止时间推荐格式：8:00～9:00，但也可不填。"})
            layout->addWidget(new QLabel(QString::fromUtf8(note), &dialog));
        auto* buttons = new QHBoxLayout;
        auto* ok = new QPushButton(QStringLiteral("确定(&O)"), &dialog);
        ok->setObjectName(QStringLiteral("btnOkTime"));
        auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), &dialog);
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        connect(ok, &QPushButton::clicked, &dialog, [&] {
            commitEditors(&dialog);
            std::vector<TimeRow> taken = rows;
            for (int r = 0; r < table->rowCount(); ++r) {
                taken[static_cast<size_t>(r)].name = s8(table->item(r, 0)->text());
                taken[static_cast<size_t>(r)].time = s8(table->item(r, 1)->text());
            }
            // The rows are applied to a copy. A refusal such as a repeated name leaves page_
            // untouched and the dialog open for correction.
            PeriodPage copy = page_;
            if (const auto refusal = applyTimeRows(copy, taken)) {
                host_.hooks().inform(&dialog, q(*refusal));
                return;
            }
            page_ = std::move(copy);
            dialog.accept();
        });
        // The page is marked as changed only when OK succeeded and page_ was replaced; cancelling
        // leaves everything as it was.
        if (host_.hooks().exec(&dialog) == QDialog::Accepted)
            edited();
    }

    bool save()
    {
        // runSave is handed the database write. If it reports failure, the data-changed flag stays
        // set, so the unsaved edits are still flagged.
        if (!runSave(host_, [&] { savePeriodPage(host_.dataFile().db(), page_); }))
            return false;
        host_.setDataChanged(false);
        host_.hooks().inform(host_.dialogParent(), QString::fromUtf8(kSaveDone));
        return true;
    }

    app::PageHost& host_;
    PeriodPage page_;
    // Filled by draw(). cellClicked and cellMenu look up what a clicked cell stands for here.
    std::vector<Line> lines_;
    std::vector<int> contentWidths_;  // of the preview's columns, days as rows
    // Set only inside load(). It makes the control handlers and draw() do nothing while the
    // controls take stored values.
    bool loading_ = false;
    // Indexed by weekday 1..7, matching DaySel; slot 0 stays null.
    QCheckBox* chkDay_[8] = {};
    QSpinBox* spin_[3] = {};
    QTreeWidget* tree_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

}  // namespace

// The widget is created without a parent. Its constructor has already given the host the page's
// load and save actions.
QWidget* buildPeriodPage(app::PageHost& host) { return new PeriodPageWidget(host); }

}  // namespace qv::basedata
