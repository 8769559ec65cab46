#pragma once
// Subjects, their weekly lesson counts per class, limits and preset marks as the subjects page
// holds them; the count rules and the subject save with its adjustment of assignments and
// stored lessons.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::basedata {

inline constexpr int kMaxSubjects = 500;
inline constexpr int kMarkPeriods = 28;  // periods 0..27
inline constexpr int kSummaryMax = 110;

// Marks of one class layer by weekday 1..7 and period 1..27.
struct MarkGrid {
    std::array<uint8_t, 8 * kMarkPeriods> cell{};
    uint8_t at(int weekday, int period) const { return cell[static_cast<size_t>(weekday * kMarkPeriods + period)]; }
    uint8_t& at(int weekday, int period) { return cell[static_cast<size_t>(weekday * kMarkPeriods + period)]; }
    bool operator==(const MarkGrid&) const = default;
};

struct SubjectClass {
    int banid = 0;
    int jiid = 0;
    std::string name;
    int capacity = 0;  // lesson slots of the week left free by fixed activities
};

struct RoomKind {
    int roomid = 0;
    std::string name;
};

struct SubjectRow {
    int number = 0;       // stored kemuid, or the number given to a new row; 0 = none left
    bool isNew = false;
    std::string name, name2;
    std::vector<int> units;  // per class index, lesson units
    std::string limit;       // room name in rooms mode, the upper limit otherwise
    std::string lianpai;
    bool jdyz = false;
    int roomid = 0;          // as stored
    std::vector<MarkGrid> marks;  // layer 0 (all classes), then one per class; empty = none
};

struct SubjectPage {
    std::vector<SubjectClass> classes;                   // class order
    std::vector<std::pair<int, std::string>> grades;     // grade columns: jiid, name
    std::vector<SubjectRow> rows;
    int KemuOldNum = 0;
    bool roomsMode = false;
    std::vector<RoomKind> rooms;
    std::array<std::string, 8> weekName{};               // captions of the weekdays
    std::array<std::string, kMarkPeriods> jieName{};     // names of the periods
    std::vector<int> taughtDays;                         // weekdays taught, in order

    std::vector<int> classesOfGrade(int jiid) const;
    int classTotal(int cls) const;
    bool overCapacity() const;
};

SubjectPage loadSubjectPage(store::Database& db);

// ---- counts as typed ----
// "x.y" with y other than 5 becomes "x.5"; other text is returned unchanged.
std::string normaliseCount(const std::string& text);
// Units of a typed count: whole part of value × 10; empty or not a number = 0.
int unitsOf(const std::string& text);
// Units of a count confirmed in a dialog: any "." makes the count its whole part + .5; nullopt
// when the text is not a number.
std::optional<int> confirmedUnitsOf(const std::string& text);
// Whether a typed character may be appended to a count cell.
bool acceptsCountChar(const std::string& current, char c);

// Grade cell: one value when the classes agree (empty for 0), else their counts joined by ",".
std::string gradeCellText(const SubjectPage& page, const SubjectRow& row, int jiid);
// The heading row of the lesson-count sheet, as the export writes it and the import and its
// template expect it: "科目", then a column per grade.
std::vector<std::string> lessonCountHeading(const SubjectPage& page);
// Applies a grade cell's text to every class of the grade when it holds no "," and is shorter
// than 5 characters; returns the text shown afterwards (the .5 rule may change it), or nullopt
// when the text is not applied.
std::optional<std::string> applyGradeText(SubjectPage& page, SubjectRow& row, int jiid, const std::string& text);
// A grade's counts handed over as text by an import: one value for every class of the grade, or
// values joined by "," that its classes take in class order; a missing value or one that is not
// a number counts 0. Returns the grade cell's text afterwards.
std::string InputJie(SubjectPage& page, SubjectRow& row, int jiid, const std::string& text);
// The same for one class of the per-class list (at most 5 characters).
std::optional<std::string> applyClassText(SubjectRow& row, int cls, const std::string& text);

// Summary cells of a grade column: totals as lessons and capacities, one value or a list.
struct GradeSummary {
    std::string totals, capacities;
    bool over = false;
};
GradeSummary gradeSummary(const SubjectPage& page, int jiid);

// One-line summary of a subject's marks, cut to 107 characters + "..." beyond 110.
std::string marksSummary(const SubjectPage& page, const SubjectRow& row);
inline constexpr const char* kNewRowSummary = "      　　...";

// ---- rows ----
// The smallest number above KemuOldNum, up to 500, that no row uses; 0 when none.
int newSubjectNumber(const SubjectPage& page);
SubjectRow& addSubjectRow(SubjectPage& page);
enum class ShortNameFill { FirstChar, LastChar, Number };
void fillShortNames(SubjectPage& page, ShortNameFill fill);
// Switches the limit column between rooms and the upper limit; every limit cell is emptied.
void setRoomsMode(SubjectPage& page, bool on);

struct SubjectProblem {
    std::string message;
    int row = -1;
};
std::optional<SubjectProblem> validateSubjectPage(const SubjectPage& page);
inline constexpr const char* kOverCapacityQuestion =
    "有的年级的节数合计超出了课时容量，这样会导致一些课无法排进去，确定要保存吗？";

// Writes the page in one transaction (subjects renumbered 1..S in display order, counts and
// marks stored, assignments and stored lessons brought into line). Throws store::DbError;
// nothing is written then. True when the merged-group repair changed something.
bool saveSubjectPage(store::Database& db, const SubjectPage& page);

// Assignments follow the stored counts: each (subject, class) gets the difference added to or
// taken from its assignments in table order.
void adjustAssignments(store::Database& db);
// Stored lessons beyond a subject's count in a class go, latest first in day and period order.
void trimLessons(store::Database& db);

}  // namespace qv::basedata
