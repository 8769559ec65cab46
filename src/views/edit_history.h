#pragma once
// The ring of edit levels: every manual edit opens the next level as a copy of the current one,
// undo and redo walk between levels, and the list of timetables that differ from the loaded one.
// The model's own grids stay as loaded; the views show the current level.

#include "views/cell_text.h"

#include <string>
#include <vector>

namespace qv::views {

// Opens the next level for an edit made on page `page` (10000 + class or 20000 + teacher) and
// returns it; the oldest level is dropped when the ring is full.
LessonGrids& openLevel(TimetableModel& m, int32_t page);
// After the edit has written the level: the level keeps only the cells it changed, and the full
// copy of the level before is let go.
void closeLevel(TimetableModel& m);
// An edit of the current level itself (no new level), recorded with the level's own changes.
// Returns the copy to compare with once the edit is done: pass it to recordInPlace.
LessonGrids beginInPlace(TimetableModel& m);
void recordInPlace(TimetableModel& m, const LessonGrids& before);

bool canUndo(const TimetableModel& m);
bool canRedo(const TimetableModel& m);
// Steps back or forward; returns the page to show (the page of the edit undone or redone), 0 when
// nothing happened.
int32_t undoEdit(TimetableModel& m);
int32_t redoEdit(TimetableModel& m);

// "被调动的表": classes, then teachers, whose current level differs from the loaded grids.
struct ChangedTimetable {
    std::string key;  // "B" + class id or "T" + teacher id
    std::string name;
};
std::vector<ChangedTimetable> changedTimetables(const TimetableModel& m);

}  // namespace qv::views
