#pragma once
// Where the cells of the class, teacher and room timetable lie in its panel: a header column
// and row, a 20-pixel gap between the parts of the day, days as columns or as rows.

#include <vector>

namespace qv::views {

enum class Orientation { DaysAsColumns = 1, DaysAsRows = 2 };  // "每天一列" / "每天一行"

struct CellRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct GridGeometry {
    int cellWidth = 0, cellHeight = 0, fontSize = 8;
    CellRect corner;
    std::vector<CellRect> dayHeaders;     // by day ordinal, entry 0 unused
    std::vector<CellRect> periodHeaders;  // by period, entry 0 unused
    std::vector<CellRect> slotRects;          // by slot, entry 0 unused
};

struct WeekShape {
    int days = 0, mor = 0, aft = 0, nig = 0;
    int periods() const { return mor + aft + nig; }
};

GridGeometry layOutGrid(int panelWidth, int panelHeight, WeekShape week, Orientation orientation);

}  // namespace qv::views
