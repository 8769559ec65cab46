#pragma once
// Teachers and their teaching assignments as the assignment page, the roster and the teacher
// list view hold them between loading and the teacher save: names by teacher number, the roster
// order, preset marks, and the lesson demands in parallel arrays. Every rule of those windows
// that changes this state lives here; the windows only show it.

#include "basedata/subject_page.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::teachers {

inline constexpr int kMaxTeachers = 1000;

using basedata::MarkGrid;

struct TeacherPage {
    // Classes (with grades), subjects and the lesson counts per class, as the subjects page has them.
    basedata::SubjectPage base;
    std::map<int, size_t> classIndex;    // banid -> index into base.classes
    std::map<int, size_t> subjectIndex;  // kemuid -> index into base.rows

    // Teachers by number 1..1000 (index 0 unused).
    std::vector<std::string> TeaName, TeaName2;
    std::vector<MarkGrid> TeshuTea;  // marks by weekday and period
    int TeaOldNum = 0;               // the highest number loaded
    std::vector<int> rows;           // teacher numbers in roster order

    // Lesson demands; a slot whose teacher is 0 is free.
    std::vector<uint16_t> RenkeTea, RenkeBan, RenkeKe;
    std::vector<int32_t> RenkeJieshu, RenkeHeban;
    int RenKeNum = 0;
    int lastAdded = -1;

    int demandSlots() const { return static_cast<int>(RenkeTea.size()); }
    bool inUse(int d) const { return RenkeTea[static_cast<size_t>(d)] != 0; }
    // The class's lesson units of a subject (0 for an unknown class or subject).
    int lessonUnits(int banid, int kemuid) const;
    const std::string& className(int banid) const;
    const std::string& subjectName(int kemuid) const;
};

TeacherPage loadTeacherPage(store::Database& db);

// ---- demands ----
// Takes the first free slot, or appends one; returns the demand number.
int addRenke(TeacherPage& page, int teacher, int banid, int heban, int units, int kemuid);
void removeDemand(TeacherPage& page, int d);
// Removes every demand of a class and subject.
void removeCellDemands(TeacherPage& page, int banid, int kemuid);
// Demand numbers of a class and subject, in demand order.
std::vector<int> cellDemands(const TeacherPage& page, int banid, int kemuid);
int assignedUnits(const TeacherPage& page, int banid, int kemuid);
// Lesson units still without a teacher (may be negative when over-assigned).
int remainderUnits(const TeacherPage& page, int banid, int kemuid);
// "共N节:[class<subject>n节];  [...]" or empty when the teacher has no lessons.
std::string RenKeStr(const TeacherPage& page, int teacher);
// RenKeStr of every teacher at once, by teacher number: one pass over the demands.
std::vector<std::string> allRenKeStr(const TeacherPage& page);
// "[class<subject>n节]" of one demand.
std::string demandText(const TeacherPage& page, int d);
int teacherDemandUnits(const TeacherPage& page, int teacher);
std::vector<int> teacherDemands(const TeacherPage& page, int teacher);
int totalAssignedUnits(const TeacherPage& page);

// ---- the assignment grid ----
// The demands of every cell at once, for drawing a whole grid without a pass per cell.
class CellIndex {
public:
    explicit CellIndex(const TeacherPage& page);
    const std::vector<int>& demands(int banid, int kemuid) const;

private:
    std::map<std::pair<int, int>, std::vector<int>> cells_;
};
enum class CellState { Disabled, Complete, Incomplete };
CellState cellState(const TeacherPage& page, int banid, int kemuid, const std::vector<int>& demands);
// One line per teacher of the cell: short name, or short name + "," + lessons.
std::string cellText(const TeacherPage& page, const std::vector<int>& demands, bool showCounts);
// Subjects with lessons in at least one class, in subject order (the grid's rows).
std::vector<int> subjectsWithLessons(const TeacherPage& page);

enum class PickResult { Added, AskReplace };
// Adds the cell's remainder for the teacher, or says that the cell is full.
PickResult pickTeacher(TeacherPage& page, int teacher, int banid, int kemuid);
// The teacher alone takes the cell's whole lesson count.
void replaceCellTeacher(TeacherPage& page, int teacher, int banid, int kemuid);
inline constexpr const char* kReplaceTitle = "是否替换原任课教师";
inline constexpr const char* kReplaceQuestion = "任课节数已分配，无需再添加。\n是否替换";
inline constexpr const char* kCopySeveral = "此处存在多位教师任课，不能复制。";
inline constexpr const char* kNoTeacherToEdit = "未填充教师，没必要修改。";
inline constexpr const char* kCopyLabelTail = "（点击鼠标左键粘贴，右键取消）";

// The count dialog: one row per demand of the cell.
struct CountRow {
    int teacher = 0;
    std::string count;  // as typed
};
std::vector<CountRow> countRows(const TeacherPage& page, int banid, int kemuid);
// Checks every count and replaces the cell's demands by the rows; the message when refused.
std::optional<std::string> applyCounts(TeacherPage& page, int banid, int kemuid, const std::vector<CountRow>& rows);
inline constexpr const char* kCountNotNumber = "节数必须录入数字";

// The first teacher whose full or short name the naming rule refuses, as the user should read it.
std::optional<std::string> teacherNameProblem(const TeacherPage& page);

// ---- roster rows ----
// The smallest number above TeaOldNum, at most 1000, that no row carries; 0 when none is free.
int newTeacherNumber(const TeacherPage& page);
// Appends an unnamed teacher; its row index, or -1 when no number is free.
int addTeacher(TeacherPage& page);
inline constexpr const char* kNoFreeTeacherNumber = "教师数量已达上限（1000名），不能再添加。";
// Deletes the rows (any order) with their marks and demands.
void deleteTeacherRows(TeacherPage& page, std::vector<int> rowIndexes);
// Moves row `from` to insertion point `to` (0..row count); the new index of the row, or -1 when
// the move is refused.
int moveTeacherRow(TeacherPage& page, int from, int to);
int findTeacherRow(const TeacherPage& page, const std::string& typed, int selected);

enum class TeacherShortNameFill { NoSurname, FirstChar, LastChar, Number };
// Returns the short names before the fill, for its undo.
std::vector<std::string> fillTeacherShortNames(TeacherPage& page, TeacherShortNameFill fill);
void restoreTeacherShortNames(TeacherPage& page, const std::vector<std::string>& before);

bool hasMarks(const TeacherPage& page, int teacher);
// One line of the teacher's preset marks, as the subjects page sums up a subject's.
std::string teacherMarksSummary(const TeacherPage& page, int teacher);
void copyMarks(TeacherPage& page, int from, int to);

// ---- the list view ----
struct RemainderRow {
    bool isClass = false;  // a class heading
    int banid = 0, kemuid = 0;
    int units = 0;  // remaining units of a subject row
};
std::vector<RemainderRow> remainderRows(const TeacherPage& page);
int totalRemainder(const std::vector<RemainderRow>& rows);
// Removes a demand together with every member of its merged group.
void removeDemandWithGroup(TeacherPage& page, int d);
// The demand moves to another teacher and leaves its merged group.
void moveDemandToTeacher(TeacherPage& page, int d, int teacher);
// The add-assignment window: subjects with a remainder in one of the classes, in subject order.
std::vector<int> subjectsOpenFor(const TeacherPage& page, const std::vector<int>& banids);
// One class and one subject take `singleUnits`; otherwise each pair takes its whole remainder.
void addAssignments(TeacherPage& page, int teacher, const std::vector<int>& banids, const std::vector<int>& kemuids,
                    int singleUnits);

}  // namespace qv::teachers
