#pragma once
// The stored temporary timetables: the task list (kechenbd_list) and each task's difference rows
// (kechenbd_tmp), the list's changes (clone, rename, delete, delete all; each one transaction),
// and the questions other subsystems ask: a task's base chain, and every task covering a date or
// a date range with its differences resolved through that chain.

#include "tmpkb/tmp_dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::tmpkb {

struct TmpTask {
    int32_t tmpkbid = 0;
    std::string tmpkbname;
    std::optional<Date> begin, end;  // "调代期限"; unset when the task has no range
    std::string chntime;             // last change, as stored
    int32_t parentid = 0;            // 0 = the main timetable
};

// One kechenbd_tmp row: the class's cell at (theday, thejie), whole (ishalf 0) or one half (1, 2),
// set to the lesson (theban, thetea, theke); theke < 1 means the class has no lesson there.
struct DiffRow {
    int32_t theday = 0, thejie = 0, theban = 0, thetea = 0, theke = 0, ishalf = 0;
    bool removes() const { return theke < 1; }
    bool operator==(const DiffRow&) const = default;
};

inline constexpr const char* kCloneSuffix = " 副本";
inline constexpr const char* kMainTimetableName = "原始课表";
inline constexpr const char* kUnnamedTask = "未命名调代任务";

// Every task in id order.
std::vector<TmpTask> readTasks(store::Database& db);
std::optional<TmpTask> readTask(store::Database& db, int32_t id);
std::vector<DiffRow> taskRows(store::Database& db, int32_t id);

// Appends rows to a task, numbering kechenid from firstKechenid; missing teacher, subject and
// half are stored as empty values.
void writeTaskRows(store::Database& db, int32_t id, const std::vector<DiffRow>& rows, int64_t firstKechenid);

// The first id missing from ascending `ids`, starting at 1.
int32_t firstFreeTaskId(const std::vector<int32_t>& ids);

// Clones a task and its rows under the first free id, named after it with " 副本"; returns the id.
int32_t cloneTask(store::Database& db, int32_t id);
void renameTask(store::Database& db, int32_t id, const std::string& name);
// Deletes a task. Its children are re-based onto its parent and take over its rows on the slots
// they do not change themselves, so that they keep showing what they showed.
void deleteTask(store::Database& db, int32_t id);
void deleteAllTasks(store::Database& db);

// The task's bases, the oldest first, then the task itself. A base that is missing ends the
// chain; a loop in stored parent ids is cut where it closes.
std::vector<int32_t> taskChain(store::Database& db, int32_t id);
// The rows of every task of the chain, the bases' first: applied in this order they give the
// task's timetable from the main one.
std::vector<DiffRow> chainRows(store::Database& db, int32_t id);
std::vector<DiffRow> ancestorRows(store::Database& db, int32_t id);  // the chain without the task

// A task whose range covers a date, with its chain-resolved rows.
struct CoveringTask {
    TmpTask task;
    std::vector<DiffRow> rows;
};
// Every task whose range overlaps [from, to] (both inclusive), ordered by start date (then id):
// applied in this order the later start wins.
std::vector<CoveringTask> tasksCovering(store::Database& db, Date from, Date to);
inline std::vector<CoveringTask> tasksCovering(store::Database& db, Date day) { return tasksCovering(db, day, day); }

// The task chart: where the chart puts each task: a base's first task on its row, each further one on a new
// row 100 pixels lower; 145 pixels right of the main timetable, 142 right of a task.
struct ChartPlace {
    int32_t id = 0;  // 0 the main timetable
    int32_t parent = 0;
    int x = 0, y = 0;
};
std::vector<ChartPlace> chartLayout(const std::vector<TmpTask>& tasks);

}  // namespace qv::tmpkb
