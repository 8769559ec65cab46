/*
 * Builds the holding area of a class or teacher timetable, which a room timetable does not have.
 * collectTiles turns each demand's unplaced units into tiles, and tileText and tileLocked describe
 * each tile. layOutTiles places the tiles, reading and updating the TilePositions kept for the
 * area.
 */
#include "text/index.h"
#include "views/holding_area.h"

#include <cstdint>
#include <set>

namespace qv::views {

namespace {

// The classes a merged group is taught to, as a teacher's tile names them.
std::string groupClasses(const TimetableModel& m, int32_t d)
{
    std::string list;
    for (int32_t member : m.groupDemands(m.RenkeHeban[at(d)])) {
        std::string name = nameOf(m.BanName, m.RenkeBan[at(member)]);
        // Grade, class and space characters are removed so the joined list stays short.
        for (const char* cut : {"年", "级", "班", " ", "\u3000"})
            for (size_t p; (p = name.find(cut)) != std::string::npos;)
                name.erase(p, std::char_traits<char>::length(cut));
        list += (list.empty() ? "" : "/") + name;
    }
    return list;
}

TileList collectTiles(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id, size_t room)
{
    TileList out;
    if (kind == TimetableKind::Room)
        return out;
    const auto& demands = kind == TimetableKind::Class ? m.classDemands(id) : m.teacherDemands(id);
    std::set<int32_t> groupsSeen;
    for (int32_t d : demands) {
        // The set's insert fails for a group already listed, so the later demands of a merged
        // group are skipped.
        if (kind == TimetableKind::Teacher && m.merged(d) && !groupsSeen.insert(m.RenkeHeban[at(d)]).second)
            continue;
        int32_t uncounted = m.RenkeJieshu[at(d)] - g.Paied(d);
        // Each pass takes a whole tile's units, or a half tile's once less than a whole tile is
        // left; a demand with nothing left gives no tile.
        for (int ordinal = 1; uncounted > 0; ++ordinal) {
            // Stops at once on reaching the room, leaving the later demands unlisted.
            if (out.tiles.size() >= room) {
                out.truncated = true;
                return out;
            }
            const bool half = uncounted < engine::kWholeUnits;
            out.tiles.push_back({d, ordinal, half});
            uncounted -= half ? engine::kHalfUnits : engine::kWholeUnits;
        }
    }
    return out;
}

}  // namespace

TileList holdingTiles(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id)
{
    // The room is the week's slot count, clamped at zero.
    return collectTiles(m, g, kind, id, static_cast<size_t>(std::max(0, m.slotCount())));
}

int holdingCount(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id)
{
    return static_cast<int>(collectTiles(m, g, kind, id, SIZE_MAX).tiles.size());
}

std::string truncatedMessage(TimetableKind kind)
{
    return kind == TimetableKind::Teacher ? "该教师未排课节太多，可能是课节空间未够容纳任课，未能全部列出！"
                                          : "该班未排课节太多，可能是课节空间未够容纳任课，未能全部列出！";
}

std::string tileText(const TimetableModel& m, TimetableKind kind, const Tile& tile, NameOptions opt)
{
    const int32_t d = tile.demand;
    std::string text;
    if (opt.subject)
        text = nameOf(m.KemuName, m.RenkeKe[at(d)]) + (m.merged(d) ? "(合班)" : "");
    if (opt.other) {
        const std::string other = kind == TimetableKind::Class ? nameOf(m.TeaName, m.RenkeTea[at(d)])
                                  : m.merged(d)                ? groupClasses(m, d)
                                                               : nameOf(m.BanName, m.RenkeBan[at(d)]);
        // A half tile puts the other name in parentheses on the same line; a whole tile puts it on
        // a new line in full-width parentheses, or alone when no subject is shown.
        text += tile.half ? "(" + other + ")" : (text.empty() ? other : "\n（" + other + "）");
    }
    return text;
}

bool tileLocked(const TimetableModel& m, const Tile& tile)
{
    const int c = m.RenkeBan[at(tile.demand)], t = m.RenkeTea[at(tile.demand)];
    const bool cls = at(c) < m.ClassLock.size() && m.ClassLock[at(c)] != 0;
    // TeacherLock is indexed from 0, so teacher t is at t - 1; ids outside either lock list count
    // as unlocked.
    const bool tea = t >= 1 && at(t - 1) < m.TeacherLock.size() && m.TeacherLock[at(t - 1)] != 0;
    return cls || tea;
}

const TilePoint* TilePositions::find(int32_t demand, int ordinal) const
{
    auto it = points_.find({demand, ordinal});
    return it == points_.end() ? nullptr : &it->second;
}

std::vector<TilePoint> layOutTiles(const std::vector<Tile>& tiles, const std::vector<std::string>& texts,
                                   const TileFlow& flow, TilePositions& positions)
{
    std::vector<TilePoint> out(tiles.size());
    std::map<std::string, size_t> lastWithText;
    int x = 1, row = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        const TilePoint* kept = positions.find(t.demand, t.ordinal);
        // A position with x + y of 9 or less is treated as never set, and the tile is placed
        // again.
        if (kept && kept->x + kept->y > 9) {
            out[i] = *kept;
        } else if (auto same = lastWithText.find(texts[i]); flow.gathering && same != lastWithText.end()) {
            // Stacks on the latest tile with the same text, which may itself be a stacked or
            // remembered one.
            out[i] = {out[same->second].x + 5, out[same->second].y};
            positions.remember(t.demand, t.ordinal, out[i]);
        } else {
            out[i] = {x, row * flow.cellHeight + 1};
            positions.remember(t.demand, t.ordinal, out[i]);
            // Wraps when a further tile would not fit: with cells 100 wide in a 350-pixel area,
            // tiles land at x 1, 101 and 201, then 401 > 350 starts the next row.
            if (x + 2 * flow.cellWidth > flow.areaWidth) {
                ++row;
                x = 1;
            } else {
                x += flow.cellWidth;
            }
        }
        lastWithText[texts[i]] = i;
    }
    return out;
}

}  // namespace qv::views
