/*
 * Builds the week grid of the preset editors. loadPresetWeek reads the taught days, day names and
 * period names from the database into a PresetWeek. setWeek sizes the table to one column per
 * taught weekday and one row per period, then showMarks paints each cell from the mark the chosen
 * grids share. A left click cycles that shared mark and a right click offers the four marks; both
 * go through writeMark, which writes to every chosen grid and repaints, so nothing is stored in
 * the cells themselves.
 */
#include "constraints/mark_grid_view.h"

#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "store/datafile.h"

#include <QHeaderView>
#include <QMenu>

namespace qv::constraints {

using app::q;

PresetWeek loadPresetWeek(app::PageHost& host)
{
    engine::TimetableModel m;
    engine::loadWeekAndClasses(host.dataFile().db(), m);
    PresetWeek w;
    // Day indexes run from 1 to theDay; DayToWeek turns each into the weekday number that the
    // names and the mark grids are indexed by, and that order becomes the column order.
    for (int d = 1; d <= m.theDay; ++d)
        w.weekdays.push_back(m.DayToWeek[static_cast<size_t>(d)]);
    w.weekName = m.WeekName;
    w.periods = m.periodsPerDay();
    // Copies periods + 1 names so that period p reads jieName[p] directly with [0] unused, which
    // needs JieName to hold at least that many entries.
    w.jieName.assign(m.JieName.begin(), m.JieName.begin() + w.periods + 1);
    return w;
}

MarkGridView::MarkGridView(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("sgTeshu"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTableWidget::cellClicked, this, [this](int r, int c) {
        // An unset or empty chosen makes the click do nothing, as does a column past the taught
        // days.
        const auto grids = chosen ? chosen() : std::vector<MarkGrid*>{};
        if (grids.empty() || static_cast<size_t>(c) >= week_.weekdays.size())
            return;
        const std::vector<const MarkGrid*> view(grids.begin(), grids.end());
        // Rows are 0-based and periods 1-based, so row 0 is period 1.
        const uint8_t now = commonMark(view, week_.weekdays[static_cast<size_t>(c)], r + 1);
        // Where the chosen grids differ, an unset confirmMixed resets the slot to automatic
        // without asking; a refusal writes nothing and only repaints.
        if (now == kMixedMark) {
            if (!confirmMixed || confirmMixed())
                writeMark(r, c, 0);
            else
                showMarks();
            return;
        }
        // For example a shared 2 (一定排) becomes 3 (不排), and 3 wraps back to 0 (automatic).
        writeMark(r, c, nextMark(now));
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = indexAt(at);
        if (!index.isValid() || !chosen || chosen().empty())
            return;
        QMenu menu(this);
        const char* texts[] = {"自动", "尽量排", "一定排", "不排"};
        // The action's position is the mark it writes: 0 自动, 1 尽量排, 2 一定排, 3 不排, the same values
        // markLook shows.
        for (uint8_t m = 0; m < 4; ++m)
            menu.addAction(q(texts[m]), this, [this, index, m] { writeMark(index.row(), index.column(), m); });
        menu.exec(viewport()->mapToGlobal(at));
    });
}

void MarkGridView::setWeek(const PresetWeek& week)
{
    week_ = week;
    setColumnCount(static_cast<int>(week_.weekdays.size()));
    setRowCount(week_.periods);
    QStringList days, periods;
    for (int d : week_.weekdays)
        days << q(week_.weekName[static_cast<size_t>(d)]);
    for (int p = 1; p <= week_.periods; ++p)
        periods << q(week_.jieName[static_cast<size_t>(p)]);
    setHorizontalHeaderLabels(days);
    setVerticalHeaderLabels(periods);
    showMarks();
}

void MarkGridView::writeMark(int row, int col, uint8_t mark)
{
    // Guards against a click outside the taught columns and against writing with no chosen
    // callback.
    if (row < 0 || col < 0 || static_cast<size_t>(col) >= week_.weekdays.size() || !chosen)
        return;
    if (QTableWidgetItem* cell = item(row, col))
        cell->setBackground(cell->background().color().lighter(106));  // lightened while written
    setMark(chosen(), week_.weekdays[static_cast<size_t>(col)], row + 1, mark);
    showMarks();
}

void MarkGridView::showMarks()
{
    const auto grids = chosen ? chosen() : std::vector<MarkGrid*>{};
    const std::vector<const MarkGrid*> view(grids.begin(), grids.end());
    for (int c = 0; c < columnCount(); ++c)
        for (int r = 0; r < rowCount(); ++r) {
            // With no grid chosen every cell is blank and grey, whatever the stored marks.
            MarkLook look{" ", 0xEEEEEE, 0};
            if (!view.empty())
                look = markLook(commonMark(view, week_.weekdays[static_cast<size_t>(c)], r + 1), mixedText);
            auto* cell = item(r, c);
            // Cells are created on the first paint and reused by every later one.
            if (!cell) {
                cell = new QTableWidgetItem;
                cell->setTextAlignment(Qt::AlignCenter);
                setItem(r, c, cell);
            }
            cell->setText(q(look.text));
            cell->setBackground(QColor::fromRgb(look.background));
            cell->setForeground(look.foreground == 0 ? palette().text().color() : QColor::fromRgb(look.foreground));
        }
}

}  // namespace qv::constraints
