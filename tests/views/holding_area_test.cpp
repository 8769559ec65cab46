/*
 * Checks the holding area, where a timetable's unplaced lessons become tiles, and the weekly grid
 * those tiles are dropped on. holdingTiles turns the unplaced lessons of one class or teacher into
 * Tiles keyed by demand and ordinal, with a leftover half flagged. The list stops at the week's
 * slot count and is then marked truncated. tileText and tileLocked read the same model for each
 * tile. layOutTiles places tiles in rows, or gathered by demand, and stores every position in a
 * TilePositions, which later calls consult first. layOutGrid derives cell sizes, font size and
 * slot rectangles from the widget size and the shape of the day.
 */
#include "views/holding_area.h"

#include "view_school.h"

#include <gtest/gtest.h>

namespace qv::views {
namespace {

using test::slot;

// Reduces each tile to its ordinal and half flag, so a whole list compares against a table of
// expected pairs in one EXPECT_EQ.
std::vector<std::pair<int, bool>> ordinalsAndHalves(const TileList& list)
{
    std::vector<std::pair<int, bool>> out;
    for (const Tile& t : list.tiles)
        out.emplace_back(t.ordinal, t.half);
    return out;
}

TEST(HoldingArea, RemainingUnitsBecomeTiles)
{
    // Units go in tens per lesson, and five left over make a half: 15 units give whole tile 1 and
    // half tile 2; 25 units with one lesson placed leave the same pair; 20 units with both lessons
    // placed leave nothing.
    struct Case {
        int units, placedWhole;
        std::vector<std::pair<int, bool>> tiles;
    } cases[] = {
        {15, 0, {{1, false}, {2, true}}},
        {5, 0, {{1, true}}},
        {25, 1, {{1, false}, {2, true}}},
        {20, 2, {}},
    };
    for (const auto& c : cases) {
        engine::TimetableModel m;
        test::makeViewSchool(m, {{1, 1, 1, c.units}});
        for (int i = 0; i < c.placedWhole; ++i)
            m.placeWhole(0, slot(1, i + 1));
        const TileList list = holdingTiles(m, shownGrids(m), TimetableKind::Class, 1);
        EXPECT_EQ(ordinalsAndHalves(list), c.tiles) << c.units;
        // None of these lists reaches the week's slot count, so none is marked truncated.
        EXPECT_FALSE(list.truncated);
    }
}

TEST(HoldingArea, TooManyTilesStopAtTheWeeksSlots)
{
    engine::TimetableModel m;
    test::makeViewSchool(m, {{1, 1, 1, 60}, {1, 2, 2, 40}});  // 10 lessons, 8 slotRects
    const TileList list = holdingTiles(m, shownGrids(m), TimetableKind::Class, 1);
    EXPECT_EQ(list.tiles.size(), 8u);
    EXPECT_TRUE(list.truncated);
    EXPECT_EQ(truncatedMessage(TimetableKind::Class), "该班未排课节太多，可能是课节空间未够容纳任课，未能全部列出！");
}

TEST(HoldingArea, TeacherListsAMergedGroupOnceWithItsClasses)
{
    engine::TimetableModel m;
    test::makeViewSchool(m, {{2, 3, 3, 10, 7}, {3, 3, 3, 10, 7}, {1, 3, 2, 5}});
    const TileList list = holdingTiles(m, shownGrids(m), TimetableKind::Teacher, 3);
    // The two entries that share the extra value 7 come back as one tile carrying demand 0, and
    // the half lesson is the second tile with demand 2.
    ASSERT_EQ(list.tiles.size(), 2u);
    EXPECT_EQ(list.tiles[0].demand, 0);
    EXPECT_EQ(list.tiles[1].demand, 2);
    EXPECT_EQ(tileText(m, TimetableKind::Teacher, list.tiles[0], {}), "美术(合班)\n（一2/一3）");
    EXPECT_EQ(tileText(m, TimetableKind::Teacher, list.tiles[1], {}), "数学(一年1班)");  // a half tile
    EXPECT_EQ(tileText(m, TimetableKind::Class, list.tiles[1], {false, true}), "(王五)");
    // Locking one class of the merged group locks the group's tile, while the half tile of another
    // class stays unlocked.
    m.ClassLock[2] = 1;
    EXPECT_TRUE(tileLocked(m, list.tiles[0]));
    EXPECT_FALSE(tileLocked(m, list.tiles[1]));
}

TEST(HoldingArea, TilesFlowInRowsAndGatherWhenAsked)
{
    const std::vector<Tile> tiles{{0, 1, false}, {0, 2, false}, {1, 1, false}, {1, 2, true}};
    const std::vector<std::string> texts{"语文", "语文", "数学", "数学"};
    TilePositions kept;
    const TileFlow flow{50, 40, 160, false};
    // Tiles are 50 wide and 40 high, rows stop at 160, and gathering is off; kept starts empty and
    // collects each flowed position.
    auto flowed = layOutTiles(tiles, texts, flow, kept);
    // 1 + 2 x 50 fits in 160, 51 + 100 fits, 101 + 100 does not: a new row after the third.
    const std::vector<std::pair<int, int>> spread{{1, 1}, {51, 1}, {101, 1}, {1, 41}};
    for (size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(std::make_pair(flowed[i].x, flowed[i].y), spread[i]) << i;

    // A tile the user moved keeps its place; the rest flow around it.
    kept.clear();
    kept.remember(1, 1, {300, 200});
    // The remembered tile is matched by demand 1 and ordinal 1, which is the third tile. It uses
    // no flow position, so the fourth tile takes x 101, the place the third had before.
    flowed = layOutTiles(tiles, texts, flow, kept);
    EXPECT_EQ(flowed[2].x, 300);
    EXPECT_EQ(flowed[3].x, 101);

    kept.clear();
    // With gathering on, tiles of one demand overlap 5 pixels apart: demand 0 sits at 1 and 6, and
    // demand 1 starts a full tile width on, at 51 and then 56.
    flowed = layOutTiles(tiles, texts, {50, 40, 160, true}, kept);
    EXPECT_EQ(std::make_pair(flowed[1].x, flowed[1].y), std::make_pair(6, 1));
    EXPECT_EQ(std::make_pair(flowed[2].x, flowed[2].y), std::make_pair(51, 1));
    EXPECT_EQ(std::make_pair(flowed[3].x, flowed[3].y), std::make_pair(56, 1));
    ASSERT_NE(kept.find(1, 2), nullptr);  // flowed positions are remembered
}

}  // namespace
}  // namespace qv::views

#include "views/grid_layout.h"

namespace qv::views {
namespace {

TEST(GridLayout, PartsOfTheDayAreTwentyPixelsApart)
{
    const WeekShape week{5, 4, 3, 0};
    // The width less a 2-pixel margin is split over six columns, one heading plus five days. The
    // rows are one heading plus seven periods, four in the morning and three in the afternoon.
    const GridGeometry g = layOutGrid(602, 500, week, Orientation::DaysAsColumns);
    EXPECT_EQ(g.cellWidth, 100);                    // trunc(600 / 6)
    EXPECT_EQ(g.cellHeight, (500 + 20 - 42) / 8);  // no evening: one gap more
    // Slot 1 starts after the margin and the heading cell in both directions.
    EXPECT_EQ(g.slotRects[1].x, 102);
    EXPECT_EQ(g.slotRects[1].y, g.cellHeight + 2);
    // Slot 5 lies below the heading and four morning rows, and is pushed down 2 pixels by the
    // margin and 20 by the gap between morning and afternoon.
    EXPECT_EQ(g.slotRects[5].y, g.cellHeight * 5 + 22);  // first afternoon period
    EXPECT_EQ(g.slotRects[8].x, 202);                    // Tuesday, period 1
    EXPECT_EQ(g.fontSize, std::max(std::min(100 / 12, g.cellHeight / 4), 8));
    // Turning the grid swaps the axes: periods run across with the same 20-pixel gap, and days run
    // down.
    const GridGeometry r = layOutGrid(602, 500, week, Orientation::DaysAsRows);
    EXPECT_EQ(r.slotRects[5].x, r.cellWidth * 5 + 22);
    EXPECT_EQ(r.slotRects[8].y, r.cellHeight * 2 + 2);
    // A week with no days and no periods yields an empty list of slot rectangles.
    EXPECT_TRUE(layOutGrid(600, 500, {0, 0, 0, 0}, Orientation::DaysAsRows).slotRects.empty());
}

}  // namespace
}  // namespace qv::views
