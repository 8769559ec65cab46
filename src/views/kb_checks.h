#pragma once
// The check window "课程检测": every way a class's timetable departs from the scheduling
// conditions, one line each, in the order the window lists them. Each check is its own function
// over the model; ShowKbInfo_B runs them all.

#include "views/cell_text.h"

#include <string>
#include <vector>

namespace qv::views {

using CheckLines = std::vector<std::string>;

// Lessons of class B and of its teachers by part of day, period and weekday; the teachers of B
// are those of the demands found in B's row.
struct ClassCounts {
    int subjects = 0, teachers = 0;
    std::vector<int32_t> subjectPart, subjectPeriod, subjectDay;  // [subject * width + index]
    std::vector<int32_t> teacherPart, teacherPeriod, teacherDay;  // [teacher * width + index]
    std::vector<uint8_t> teacherOfClass;                          // by teacher id
    static constexpr int kPartWidth = 4, kPeriodWidth = engine::kMaxPeriods + 1, kDayWidth = 8;
};

// Counting, with the teacher-exclusion lines it meets on the way.
ClassCounts countClass(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines);
void checkCustomConditions(const TimetableModel& m, int cls, const ClassCounts& n, CheckLines& lines);
void checkPresets(const TimetableModel& m, const LessonGrids& g, int cls, const ClassCounts& n, CheckLines& lines);
void checkSameDayExclusions(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines);
void checkAdjacentOrder(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines);
void checkDoubleLessons(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines);
void checkProgress(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines);

// Every condition check for class B, in order; `progress` is the window's "是否检测进度一致".
CheckLines conditionChecks(const TimetableModel& m, const LessonGrids& g, int cls, bool progress);

// The window's report: the checks, then how many lessons of B still wait in the holding area,
// and the all-clear line only when there is neither.
CheckLines ShowKbInfo_B(const TimetableModel& m, const LessonGrids& g, int cls, bool progress);

}  // namespace qv::views
