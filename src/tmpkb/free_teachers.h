#pragma once
// Which teachers are free or busy at chosen slots: the timetable of a date (the main timetable
// with every task covering the date laid over it), the qualifying rule, the substitution filters,
// and the substitution itself (one edit, one history level).

#include "sheets/workbook.h"
#include "tmpkb/tmp_timetable.h"
#include "views/cell_text.h"

#include <vector>

namespace qv::tmpkb {

// A slot's mark in the query: no condition, the teacher must be free, or must have a lesson.
enum class SlotMark : int32_t { None = 0, Free = 1, Busy = 2 };

// Loads the stored timetable into `m` for the query and lays every task covering `day` over
// history level 0, each with its base chain, in order of start date (the later start wins).
// The model carries spare demands so that a substitute without an assignment counts as busy.
// Returns the number of covering tasks.
int loadTimetableOn(store::Database& db, TimetableModel& m, Date day);

// Teachers in id order whose main teacher cell at every slot marked Free is empty and at every
// slot marked Busy is not. `marks` is indexed by slot (entry 0 unused); no mark, no teacher.
std::vector<int32_t> qualifyingTeachers(const TimetableModel& m, const LessonGrids& g, const std::vector<SlotMark>& marks);

// The substitution window's filters, against the lesson in the main cell of the shown class or
// teacher at each selected slot. A slot without such a lesson sets no condition.
struct SubstituteFilters {
    bool sameSubject = false;  // "只显示同科"
    bool sameGrade = false;    // "只显示同级"
    bool sameClass = false;    // "只显示同班"
};
struct ShownTimetable {
    views::TimetableKind kind = views::TimetableKind::Class;
    int id = 0;
};
// Teachers free at every selected slot (at the current level) who pass the filters.
std::vector<int32_t> substituteCandidates(const TimetableModel& m, const LessonGrids& g, const std::vector<int>& slots,
                                          ShownTimetable shown, SubstituteFilters f);

// Gives the lessons of the shown timetable at the selected slots to `teacher`, under `subject`
// when it is 1 or more (else each lesson keeps its own), as one history level. A merged lesson
// goes to the substitute in every class of its group; the other half of a half slot leaves the
// slot with its own teacher. Slots without a lesson (and no subject chosen), on a fixed
// activity, or without a demand or free spare are skipped. Returns the slots given.
int substitute(TimetableModel& m, ShownTimetable shown, const std::vector<int>& slots, int teacher, int subject);

inline constexpr const char* kFreeListName = "查询空闲或有课教师结果 ";

// The exported list: "姓名", "节数", "任课"; one row per listed teacher with the weekly lessons
// and one column per assignment ("class【subject】n节").
sheets::Workbook freeTeacherWorkbook(const TimetableModel& m, const std::vector<int32_t>& teachers);

}  // namespace qv::tmpkb
