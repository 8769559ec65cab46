#pragma once
// A class's or teacher's timetable as a plain text grid for a terminal: days as columns, periods
// as rows, "科目(教师)" in a class cell and "科目(班级)" in a teacher cell; a slot shared by two
// alternate-week lessons shows both, "/" between them, "-" for a free half.

#include "engine/timetable_model.h"

#include <string>

namespace qv::engine {

enum class TimetableOf { Class, Teacher };

// Reads the model's own grids (as left by a load); the id must be valid for the kind.
std::string timetableText(const TimetableModel& m, TimetableOf kind, int id);

// Terminal columns a text takes: wide (CJK) characters count two.
size_t displayWidth(const std::string& text);

}  // namespace qv::engine
