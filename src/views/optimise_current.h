#pragma once
// "优化当前课表": the quality stage on the saved timetable, for the window to show as one edit.
// Nothing is written to the data file: the stage runs on a private copy, and the grids it leaves
// come back to be opened as an undo level and saved, or not, like any manual edit.

#include "engine/quality.h"
#include "engine/timetable_model.h"

#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::views {

struct OptimisedTimetable {
    bool cancelled = false;
    engine::LessonGrids grids;       // the saved timetable after the stage
    std::vector<std::string> lines;  // the stage's figures, before and after, and the holes left
};

// Throws store::DbError when the copy cannot be made or read.
OptimisedTimetable optimiseSavedTimetable(store::Database& db, const engine::OptimiseRequest& request);

}  // namespace qv::views
