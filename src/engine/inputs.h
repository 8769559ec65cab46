#pragma once
// Stored base data and timetables into the model: the base-data load chain with the demand
// builder, and the three ways stored lessons enter the grids.

#include "engine/timetable_model.h"

#include <map>
#include <utility>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::engine {

// The base-data load chain, in its fixed order (later steps size their arrays from counts the
// earlier ones set): days, periods, grades, classes and fixed activities; then subjects, their
// marks and rooms; then teachers, the lesson demands and the teacher marks.
void loadBaseData(store::Database& db, TimetableModel& m);
void loadWeekAndClasses(store::Database& db, TimetableModel& m);
void loadSubjects(store::Database& db, TimetableModel& m);
void actLoadTeaData(store::Database& db, TimetableModel& m);

// The loads below expect the base data loaded (loadBaseData).

// Full load for the timetable views: conditions, grids with ranks, history level 0 and the
// saved copies of the class grids.
void LoadKeChenData(store::Database& db, TimetableModel& m);
// Light load for statistics: Paied and the four grids, ranks left at 0, no history.
void LoadKechenMin(store::Database& db, TimetableModel& m);
// Selective load of a run: the stored lessons of the excluded classes, with their ranks and
// without the fixed-activity test. The run arrays must be allocated and ClassExcluded set.
void loadKeptLessons(store::Database& db, TimetableModel& m);

// One stored lesson into the model's grids (the stored-lesson rule). Returns false for a row that does
// not map into the model (outside the loaded ids or slots, or no longer a demand): such a row
// changes nothing.
struct StoredLesson {
    int32_t theban = 0, thetea = 0, theke = 0, theday = 0, thejie = 0, ishalf = 0, teshu = 0;
};
enum class LessonRule { Full, Light, Kept };
bool applyStoredLesson(TimetableModel& m, const StoredLesson& row, LessonRule rule);

// Merged groups for the merged-class editor.
struct HebanGroup {
    int32_t teaid = 0;
    int32_t keid = 0;
    std::vector<std::pair<int32_t, int32_t>> members;  // (class id, units), at most 50
};
struct HebanTable {
    int32_t maxHeban = 0;                 // G, the largest group id
    std::map<int32_t, HebanGroup> groups;  // by group id 1..G, groups without rows absent
};
inline constexpr size_t kMaxHebanMembers = 50;
HebanTable loadHebanArr(store::Database& db);

}  // namespace qv::engine
