#pragma once
// A temporary timetable in the model: the difference rule that lays one stored row over a copy
// of the grids, the load of a task (the main timetable and its bases' differences into the
// grids, its own into history level 0), and its save back as differences (one transaction).

#include "engine/timetable_model.h"
#include "tmpkb/tmp_tasks.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::tmpkb {

using engine::LessonGrids;
using engine::TimetableModel;

// The demand of (class, teacher, subject); without a teaching assignment the first free spare
// entry becomes one (a substitute's lesson). -1 when there is none and no spare is free.
int32_t demandOrSpare(TimetableModel& m, int cls, int teacher, int subject);
// Spare entries in use (RenkeTea set), for tests and the status line.
int spareDemandsInUse(const TimetableModel& m);

enum class RowEffect { Applied, Cleared, Skipped };
// Lays one row over `g`. A row that names no demand (a removal, or no spare free) only clears
// the class's cells; a row outside the school's days, periods or classes, or on a fixed
// activity, is skipped. Placed-unit counters follow the cells through the model's protocol.
RowEffect applyDiffRow(TimetableModel& m, LessonGrids& g, const DiffRow& row);

// What the date bar of the timetable page holds for the open task.
struct TaskBar {
    bool hasRange = true;  // "填写调代期限："
    DateRange range;
    std::string name = kUnnamedTask;
    int32_t id = 0;        // the task, 0 until it is first saved
    int32_t parentId = 0;  // its base, 0 for the main timetable
};

struct LoadedTask {
    TaskBar bar;
    int skippedRows = 0;  // rows the grids could not take (outside the school, fixed activities)
};

// The full load of a temporary timetable. The model must have had its spare demands turned on
// before its base data was loaded (the demand arrays then carry the spare half). tmpKbId 0 is a
// new task on the base parentKbId (0 = the main timetable). Nothing is locked in a temporary
// timetable.
LoadedTask loadTemporaryTimetable(store::Database& db, TimetableModel& m, int32_t tmpKbId, int32_t parentKbId,
                                  Date today);

// The rows a task stores: the class cells of the current level that differ from the loaded base.
std::vector<DiffRow> differenceRows(const TimetableModel& m, const LessonGrids& now);

struct TmpSaveOutcome {
    bool ok = false;
    int32_t id = 0;
    int rows = 0;
    std::string error;
};
// Writes the open task (its list row, created with the first free id when it has none, and its
// rows) in one transaction. On success the bar's id is the task's and the saved copies follow the
// current level; on a refusal nothing in the file or in memory changes.
TmpSaveOutcome saveTemporaryTimetable(store::Database& db, TimetableModel& m, TaskBar& bar);

}  // namespace qv::tmpkb
