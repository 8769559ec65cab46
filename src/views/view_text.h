#pragma once
// Timetables as plain text for a terminal, from the same cell rules the windows paint: one
// room's timetable, and the whole school (classes by slots).

#include "views/cell_text.h"
#include "views/whole_school.h"

#include <string>
#include <vector>

namespace qv::views {

// Days as columns, periods as rows; several classes in one room cell are joined by "、".
std::string roomTimetableText(const TimetableModel& m, int room);
// One row per named class, one column per slot, "科目 教师" per lesson, "/" between two halves.
// A school over the whole-school view's capacity gets its message instead.
std::string wholeTimetableText(const TimetableModel& m, WholeOptions opt);

// Columns padded to their widest cell (wide characters count two), a rule before each row
// listed in `rulesBefore`.
std::string textTable(const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& rulesBefore);

}  // namespace qv::views
