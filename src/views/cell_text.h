#pragma once
// What a cell of the class, teacher and room timetables shows: its text, its picture and whether
// it may be dragged. The widgets paint what these return and decide nothing themselves.

#include "engine/timetable_model.h"

#include <string>
#include <vector>

namespace qv::views {

using engine::LessonGrids;
using engine::TimetableModel;

enum class TimetableKind { Class, Teacher, Room };

// The two name options of the display panel: the subject, and the other party (the teacher in a
// class timetable, the class in a teacher or room timetable).
struct NameOptions {
    bool subject = true;
    bool other = true;
};

enum class CellPicture { Normal, Half, Lock, Fixed, Changed };

struct CellView {
    std::string text;
    CellPicture picture = CellPicture::Normal;
    bool hasLesson = false;
    bool draggable = false;
    bool enabled = true;  // a fixed activity disables its cell
};

// The grids the views show: the current level of the edit history once it exists, else the
// model's own grids as loaded.
const LessonGrids& shownGrids(const TimetableModel& m);

// The classes of a merged lesson as the teacher timetable names them: every member class that
// holds its group at this slot, with "年", "级", "班" and spaces taken out, "/" between them.
std::string mergedClassList(const TimetableModel& m, const LessonGrids& g, int32_t d, int slot);

CellView classCell(const TimetableModel& m, const LessonGrids& g, int cls, int slot, NameOptions opt);
CellView teacherCell(const TimetableModel& m, const LessonGrids& g, int teacher, int slot, NameOptions opt);
// One line per class whose lesson at this slot is of a subject that needs the room.
std::string roomCellText(const TimetableModel& m, const LessonGrids& g, int room, int slot, NameOptions opt);

// Slots holding at least one lesson (main or half).
int occupiedSlots(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id);
// The corner cell: the name, a space, the count of occupied slots and "节".
std::string cornerText(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id);

// A period header: the period name, and its time on a second line when one is set.
std::string periodHeaderText(const TimetableModel& m, int period);
// The weekday name of a day ordinal.
const std::string& dayName(const TimetableModel& m, int dayOrdinal);

// Name of an id in a 1-based name table; empty outside it.
const std::string& nameOf(const std::vector<std::string>& names, int id);
// The short subject name, or the first character of the full name when none is set.
std::string shortSubject(const TimetableModel& m, int subject);

}  // namespace qv::views
