/*
 * Keeps a ring of edit levels over the model's grids. openLevel then closeLevel bracket each new
 * edit, beginInPlace then recordInPlace bracket an edit of the current level, and undoEdit and
 * redoEdit move one level along the ring. After closeLevel only the current level keeps a full
 * copy of the grids, while each level keeps the cells its own edit changed. A step replays that
 * list forwards or backwards while moving the full copy over. AtdoNum, Oldest and Newest in
 * History mark the current, first and last reachable levels.
 */
#include "views/edit_history.h"

namespace qv::views {

namespace {

int nextLevel(int i) { return (i + 1) % engine::kHistoryLevels; }
// Adds kHistoryLevels before taking the remainder, so level 0 steps back to the last level instead
// of giving a negative index.
int prevLevel(int i) { return (i + engine::kHistoryLevels - 1) % engine::kHistoryLevels; }

bool rowDiffers(const engine::Grid<int32_t>& a, const engine::Grid<int32_t>& b, int row, int slots)
{
    for (int s = 1; s <= slots; ++s)
        if (a(row, s) != b(row, s))
            return true;
    return false;
}

}  // namespace

LessonGrids& openLevel(TimetableModel& m, int32_t page)
{
    engine::EditHistory& h = m.History;
    const int previous = h.AtdoNum;
    // A level with no full copy yet starts from the loaded grids.
    if (!m.historyLevelIfMade(previous))
        m.historyLevel(previous) = m.grids();
    h.AtdoNum = nextLevel(previous);
    // Catching up with Oldest means the ring is full: the oldest level is given up and can no
    // longer be undone to.
    if (h.AtdoNum == h.Oldest)
        h.Oldest = nextLevel(h.Oldest);
    h.HistoryPage[static_cast<size_t>(h.AtdoNum)] = page;
    m.CopyUndoArr(previous, h.AtdoNum);
    // Marking the new level as Newest cuts off any levels that could still have been redone.
    h.Newest = h.AtdoNum;
    return m.historyLevel(h.AtdoNum);
}

void closeLevel(TimetableModel& m)
{
    engine::EditHistory& h = m.History;
    const int now = h.AtdoNum, previous = prevLevel(now);
    auto& changes = h.changes[static_cast<size_t>(now)];
    changes.clear();
    const LessonGrids* before = m.historyLevelIfMade(previous);
    if (!before || previous == now)
        return;
    TimetableModel::diffLevels(*before, m.historyLevel(now), changes);
    h.levels[static_cast<size_t>(previous)].reset();
}

LessonGrids beginInPlace(TimetableModel& m)
{
    if (!m.historyLevelIfMade(m.History.AtdoNum))
        m.historyLevel(m.History.AtdoNum) = m.grids();
    return m.historyLevel(m.History.AtdoNum);
}

void recordInPlace(TimetableModel& m, const LessonGrids& before)
{
    const int now = m.History.AtdoNum;
    TimetableModel::diffLevels(before, m.historyLevel(now), m.History.changes[static_cast<size_t>(now)]);
}

namespace {

// Moves the full copy from level `from` to the neighbouring level `to`, replaying the changes.
void step(TimetableModel& m, int from, int to, bool forward)
{
    engine::EditHistory& h = m.History;
    if (!m.historyLevelIfMade(from))
        m.historyLevel(from) = m.grids();
    LessonGrids& g = m.historyLevel(from);
    // Going forward replays the target level's own edit; going back reverses the edit of the level
    // being left.
    TimetableModel::applyChanges(g, h.changes[static_cast<size_t>(forward ? to : from)], forward);
    h.levels[static_cast<size_t>(to)] = std::move(h.levels[static_cast<size_t>(from)]);
    h.AtdoNum = to;
}

}  // namespace

bool canUndo(const TimetableModel& m) { return m.History.AtdoNum != m.History.Oldest; }

bool canRedo(const TimetableModel& m)
{
    const engine::EditHistory& h = m.History;
    const int next = nextLevel(h.AtdoNum);
    // Redo needs a next level that has not wrapped onto Oldest and was opened (non-zero page), and
    // a current level short of Newest.
    return next != h.Oldest && h.HistoryPage[static_cast<size_t>(next)] != 0 && h.AtdoNum != h.Newest;
}

int32_t undoEdit(TimetableModel& m)
{
    if (!canUndo(m))
        return 0;
    // Read before stepping, because the page belongs to the edit being undone.
    const int32_t page = m.History.HistoryPage[static_cast<size_t>(m.History.AtdoNum)];
    step(m, m.History.AtdoNum, prevLevel(m.History.AtdoNum), false);
    return page;
}

int32_t redoEdit(TimetableModel& m)
{
    if (!canRedo(m))
        return 0;
    step(m, m.History.AtdoNum, nextLevel(m.History.AtdoNum), true);
    return m.History.HistoryPage[static_cast<size_t>(m.History.AtdoNum)];
}

std::vector<ChangedTimetable> changedTimetables(const TimetableModel& m)
{
    std::vector<ChangedTimetable> out;
    const LessonGrids& now = shownGrids(m);
    const LessonGrids& loaded = m.grids();
    const int slots = m.slotCount();
    for (int c = 1; c <= m.MaxBanID; ++c)
        if (rowDiffers(now.Renke_B(), loaded.Renke_B(), c, slots) || rowDiffers(now.Renke_B2(), loaded.Renke_B2(), c, slots))
            out.push_back({"B" + std::to_string(c), nameOf(m.BanName, c)});
    for (int t = 1; t <= m.TeaOldNum; ++t)
        if (rowDiffers(now.Renke_T(), loaded.Renke_T(), t, slots) || rowDiffers(now.Renke_T2(), loaded.Renke_T2(), t, slots))
            out.push_back({"T" + std::to_string(t), nameOf(m.TeaName, t)});
    return out;
}

}  // namespace qv::views
