#pragma once
// What must not be left to chance is placed before the ordinary lessons: lessons of merged
// groups whose partner classes keep their timetable, lessons on must slots, then every lesson
// of merged groups and of double-period subjects. Also the preset summary of the scheduling page.

#include "engine/placement.h"
#include "engine/run_progress.h"
#include "engine/timetable_model.h"

#include <string>
#include <vector>

namespace qv::engine {

// Runs the four phases with PrePlacementMode set; the caller clears the mode afterwards.
void PaiTeshu(Placement& p, RunProgress& progress);

// The preset summary: every subject and teacher mark by weekday, period and kind, one text line
// per entry. hideTry leaves out the try marks.
std::vector<std::string> reshowYupaiAtStartPai(const TimetableModel& m, bool hideTry);

}  // namespace qv::engine
