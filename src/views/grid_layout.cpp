/*
 * Computes the pixel rectangles of a timetable grid from the panel size and the week's shape, with
 * the cells placed along a day axis and a period axis.
 */
#include "views/grid_layout.h"

#include <algorithm>

namespace qv::views {

namespace {

// Offset of a period row (or column) for the gaps between the parts of the day.
int partGap(int period, const WeekShape& w)
{
    // Night periods are offset past both gaps (40), afternoon periods past the first (20).
    if (period > w.mor + w.aft)
        return 40;
    return period > w.mor ? 20 : 0;
}

}  // namespace

GridGeometry layOutGrid(int panelWidth, int panelHeight, WeekShape week, Orientation orientation)
{
    GridGeometry g;
    const int P = week.periods();
    if (week.days < 1 || P < 1)
        return g;
    // Each empty afternoon or night adds 20 pixels back to the length the period cells share.
    const int gaps = (week.aft == 0 ? 20 : 0) + (week.nig == 0 ? 20 : 0);
    const bool columns = orientation == Orientation::DaysAsColumns;
    if (columns) {
        // Example: an 802-pixel panel with 5 days gives (802 - 2) / 6 = 133 per column, the extra
        // column being the header.
        g.cellWidth = (panelWidth - 2) / (week.days + 1);
        g.cellHeight = (panelHeight + gaps - 42) / (P + 1);
    } else {
        g.cellWidth = (panelWidth + gaps - 42) / (P + 1);
        g.cellHeight = (panelHeight - 2) / (week.days + 1);
    }
    g.cellWidth = std::max(g.cellWidth, 8);
    g.cellHeight = std::max(g.cellHeight, 8);
    // The font follows the tighter of width / 12 and height / 4, never below 8; cells 133 wide and
    // 53 high give 11.
    g.fontSize = std::max(std::min(g.cellWidth / 12, g.cellHeight / 4), 8);
    const int W = g.cellWidth, H = g.cellHeight;
    // Position of the day index and of the period index along their axes.
    auto dayPos = [&](int d) { return columns ? CellRect{W * d + 2, 0, W - 1, 0} : CellRect{0, H * d + 2, 0, H - 1}; };
    auto periodPos = [&](int p) {
        return columns ? CellRect{0, H * p + 2 + partGap(p, week), 0, H - 1} : CellRect{W * p + 2 + partGap(p, week), 0, W - 1, 0};
    };
    auto cell = [&](int d, int p) {
        const CellRect a = dayPos(d), b = periodPos(p);
        // Each position sets only one axis, so adding the two gives a full cell; index 0 on either
        // axis is the header.
        return CellRect{a.x + b.x, a.y + b.y, a.w + b.w, a.h + b.h};
    };
    g.corner = cell(0, 0);
    g.dayHeaders.assign(static_cast<size_t>(week.days + 1), {});
    g.periodHeaders.assign(static_cast<size_t>(P + 1), {});
    g.slotRects.assign(static_cast<size_t>(week.days * P + 1), {});
    for (int d = 1; d <= week.days; ++d)
        g.dayHeaders[static_cast<size_t>(d)] = cell(d, 0);
    for (int p = 1; p <= P; ++p) {
        g.periodHeaders[static_cast<size_t>(p)] = cell(0, p);
        for (int d = 1; d <= week.days; ++d)
            g.slotRects[static_cast<size_t>((d - 1) * P + p)] = cell(d, p);
    }
    return g;
}

}  // namespace qv::views
