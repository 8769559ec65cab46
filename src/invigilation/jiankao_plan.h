#pragma once
// One invigilation plan in memory: exams per grade and subject, the plan's own exam rooms, the
// invigilators of every exam and room, the rules of the assignment run, and the plan list's
// operations on the data file. Dates are day numbers (days since 1970-01-01, 0 unset), times
// minutes since midnight (-1 unset).

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::store {
class Database;
}
namespace qv::sheets {
class Sheet;
}

namespace qv::invigilation {

inline constexpr int kMaxRooms = 1000;
inline constexpr int kMaxPlanNameChars = 50;
inline constexpr int kNoInvigilation = -1;  // first slot: the room sits this exam unwatched
inline constexpr const char* kCloneSuffix = " 副本";

struct ExamRoom {
    std::string name;
    int teaNum = 1;  // 1..3
};

struct Exam {
    bool examined = false;
    int date = 0;     // day number, 0 unset
    int start = -1;   // minutes of the day
    int end = -1;
    bool timed() const { return date > 0 && start >= 0 && end >= 0; }
};

using Slots = std::array<int, 3>;  // teacher numbers; 0 empty; slot 0 may hold kNoInvigilation

// Rule values by RulerID.
enum Rule : int {
    kAvoidMode = 0, kBalance = 1, kSameSubject = 2, kOneDay = 3, kSameRoom = 4, kWholeHalfDay = 5,
    kSameGrade = 6, kOneHalfDayPerDay = 7, kSameGradeSubject = 8,
};
inline constexpr std::array<int, 9> kDefaultRules{3, 1, 0, 0, 0, 0, 0, 0, 0};
enum TeacherFlag : int { kFlagNone = 0, kFlagNever = 1, kFlagMust = 2 };

struct Plan {
    int id = 0;  // 0: never saved
    std::string name;
    int crtDate = 0, chnDate = 0;
    bool changed = false;

    std::vector<ExamRoom> rooms;                          // room number = index + 1
    std::map<int, std::vector<bool>> roomUse;             // grade -> by room index
    std::map<std::pair<int, int>, Exam> exams;            // (grade, subject)
    std::map<std::pair<int, int>, std::vector<Slots>> tea;  // (grade, subject) -> by room index
    std::vector<int> duties;                              // by teacher number

    std::array<int, 9> rules = kDefaultRules;
    std::vector<int> avoidSubjects;           // kemuid, ascending
    std::map<int, int> teacherFlags;          // teaid -> kFlagNever / kFlagMust

    int roomCount() const { return static_cast<int>(rooms.size()); }
    bool uses(int grade, int room) const;     // room 1-based
    void setUse(int grade, int room, bool on);
    const Exam* exam(int grade, int subject) const;
    bool examined(int grade, int subject) const;
    // The slots of an exam and room (room 1-based), made when missing.
    Slots& slotsAt(int grade, int subject, int room);
    Slots slotsOf(int grade, int subject, int room) const;
    int flag(int teacher) const;
    bool avoids(int subject) const;
    // Grades with at least one examined subject, ascending.
    std::vector<int> examGrades() const;
    // Examined subjects of a grade in order of start (date, hour, minute), subject order on ties.
    std::vector<int> examsByStart(int grade) const;
    // Rooms (1-based) a grade uses, in room order.
    std::vector<int> usedRooms(int grade) const;
};

// ---- rooms (the "选择试室" dialog's rules) ----
// A new room with no name and one invigilator, used by `grade`; returns its number.
int addRoom(Plan& plan, int grade, const std::string& name = {}, int teaNum = 1);
// Later rooms move up one number with their use flags and invigilators.
void deleteRoom(Plan& plan, int room);
// Invigilator counts above 3 become 3.
int cappedTeaNum(int typed);
// Whether the count box takes this text: digits only and at most two characters.
bool acceptsCountText(const std::string& text);
// The first room that cannot be accepted and the message; nullopt when all are fine.
struct RoomProblem {
    int room;
    std::string message;
};
std::optional<RoomProblem> checkRooms(const Plan& plan);
inline constexpr const char* kRoomNameMissing = "请将试室名称填写完整";
inline constexpr const char* kRoomCountMissing = "请设置监考教师数（一般每个试室1位监考教师）";

// ---- exams (the "设置考试科目" dialog's rules) ----
struct ExamProblem {
    int grade, subject;
    std::string message;
};
std::optional<ExamProblem> checkExams(const Plan& plan);
inline constexpr const char* kExamTimeMissing = "考试时间未填写，请填好。";
inline constexpr const char* kExamTimeReversed = "“闭卷时间”反而在“开考时间”之前。请正确录入考试时间。";
// "设全校…": every grade gets this grade's date and times of the subject; ticks stay.
void copyExamTimeToAllGrades(Plan& plan, int grade, int subject, const std::vector<int>& grades);
std::string setAllGradesCaption(const std::string& subjectName);

// ---- rules (the "监考表规则" dialog's interlocks) ----
// Ticking an avoidance button unticks the preferences it contradicts.
void setAvoidMode(std::array<int, 9>& rules, int mode);
// Must/never pickers: ticked teachers get the flag, unticked ones lose it.
void applyTeacherFlags(Plan& plan, int flag, const std::vector<int>& ticked);

// ---- duties ----
void recountDuties(Plan& plan, int teacherCount);

// ---- dates ----
int dayNumber(int y, int m, int d);
void civilDate(int dayNumber, int& y, int& m, int& d);
std::string isoDate(int dayNumber);       // "yyyy-mm-dd"
int parseIsoDate(const std::string& text);  // 0 when it is no date
std::string clockText(int minutes);       // "hh:nn"
int parseClock(const std::string& text);  // -1 when it is no time
std::string monthDayText(int dayNumber);  // "m月d日"
int today();

// ---- the data file ----
struct PlanRow {
    int id;
    std::string name, crtTime, chnTime;
};
// Ordered by creation date.
std::vector<PlanRow> listPlans(store::Database& db);
int freePlanNumber(store::Database& db);
Plan loadPlan(store::Database& db, int id, int teacherCount);
// Writes the plan in one transaction; a plan never saved takes the first free number and `name`.
// Returns the plan number.
int savePlan(store::Database& db, Plan& plan);
// False when the name is empty or the same; names longer than 50 characters are refused by throwing.
bool renamePlan(store::Database& db, int id, const std::string& oldName, const std::string& newName);
// The copy's number.
int clonePlan(store::Database& db, int id);
void deletePlan(store::Database& db, int id);
inline constexpr const char* kDeleteQuestion = "确认要删除监考表吗？（删除后除非有备份，否则不能恢复。）";
// Cuts a name to 50 characters, room left for the clone's suffix when asked.
std::string fittedPlanName(const std::string& name, bool roomForSuffix = false);

// The exam-room import: a header in row 1, then from row 2 (blank rows skipped, up to row 500) the
// name and the count when it reads as a whole number, else 1. A name the naming rule refuses
// refuses the whole sheet (text::SheetRefusal) and leaves the plan as it was.
int importExamRooms(const sheets::Sheet& sheet, Plan& plan, int grade);
inline constexpr const char* kExamRoomsImported = "成功从Excel导入试室";

}  // namespace qv::invigilation
