#pragma once
// Manual edits of the timetable: swaps in the class and teacher views, holding tiles placed in a
// slot, lessons sent to the holding area, clearing a slot, and the locks. Each edit opens a new
// history level and writes it through the model's cell protocol; none touches the database.
// The drop was judged by the move checks beforehand: these do not test again.

#include "views/cell_text.h"

namespace qv::views {

// Swap the contents of two slots of class B (halves merge into a vacant twin; a merged lesson
// moves in every class of its group).
void ChnBanJ(TimetableModel& m, int cls, int from, int to);
// Swap the contents of two slots of teacher T, with the other lessons of the classes concerned.
void ChnTeaJ(TimetableModel& m, int teacher, int from, int to);
// Place a holding tile of demand d (a half tile when `half`) in slot `to`; the lessons it
// displaces go to the holding area. `page` is the page of the edit.
void placeTile(TimetableModel& m, int32_t page, int32_t d, bool half, int to);
inline void ChnBanJ_Tmp(TimetableModel& m, int cls, int32_t d, bool half, int to) { placeTile(m, 10000 + cls, d, half, to); }
inline void ChnTeaJ_Tmp(TimetableModel& m, int teacher, int32_t d, bool half, int to)
{
    placeTile(m, 20000 + teacher, d, half, to);
}
// Send the lessons of a class's or a teacher's slot to the holding area.
void MvKbToTmp(TimetableModel& m, TimetableKind kind, int id, int slot);
// Remove a slot's lessons on the current level, without a new level: kind 1 class, 2 teacher;
// twins 0 both, 1 first, 2 second.
void ClearJie(TimetableModel& m, int kind, int id, int slot, int twins);

// "锁定" / "解锁" of the class or teacher shown, "全部锁定" (classes only) and "全部解锁" (classes and
// teachers).
void setLocked(TimetableModel& m, TimetableKind kind, int id, bool locked);
void lockAll(TimetableModel& m);
void unlockAll(TimetableModel& m);

}  // namespace qv::views
