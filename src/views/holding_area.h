#pragma once
// The holding area "课程暂放区": one tile per lesson still to place for the class or teacher
// shown, their texts, and where each tile lies in the area.

#include "views/cell_text.h"

#include <map>
#include <utility>
#include <vector>

namespace qv::views {

struct Tile {
    int32_t demand = 0;
    int ordinal = 1;  // 1 for a demand's first tile, then 2, 3, ...
    bool half = false;
};

struct TileList {
    std::vector<Tile> tiles;
    bool truncated = false;  // more tiles were needed than the week has slots
};

// Tiles of the lessons not yet placed at the shown level: for each demand, remaining units / 10
// rounded half up, the last one a half tile when fewer than 10 units are left for it. In a
// teacher's area a merged group is listed once, under its first demand.
TileList holdingTiles(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id);
// How many tiles the area holds, never cut short.
int holdingCount(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id);

// The message shown when the list was cut short.
std::string truncatedMessage(TimetableKind kind);

std::string tileText(const TimetableModel& m, TimetableKind kind, const Tile& tile, NameOptions opt);
// A tile of a locked class or teacher shows the lock and cannot be dragged.
bool tileLocked(const TimetableModel& m, const Tile& tile);

struct TilePoint {
    int x = 0, y = 0;
};

// Where the user left each tile, by (demand, ordinal); kept apart for the class and the teacher
// area. "排列" and "聚合" forget them all.
class TilePositions {
public:
    const TilePoint* find(int32_t demand, int ordinal) const;
    void remember(int32_t demand, int ordinal, TilePoint p) { points_[{demand, ordinal}] = p; }
    void clear() { points_.clear(); }

private:
    std::map<std::pair<int32_t, int>, TilePoint> points_;
};

struct TileFlow {
    int cellWidth = 0, cellHeight = 0;  // a whole tile; a half tile is half as high
    int areaWidth = 0;
    bool gathering = false;  // tiles with the same text stack 5 pixels apart
};

// Positions of the tiles in the area: a remembered one when x + y > 9, otherwise flowed left to
// right in rows of the cell height (and then remembered).
std::vector<TilePoint> layOutTiles(const std::vector<Tile>& tiles, const std::vector<std::string>& texts,
                                   const TileFlow& flow, TilePositions& positions);

}  // namespace qv::views
