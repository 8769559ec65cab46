#pragma once
// The base tables as the timetable checker sees them, read straight from the rows without the
// scheduler's loads, so that a fault in a load cannot hide itself in both the run and its check.
// A row that cannot be taken as it stands is left out and described in damaged(), never a crash.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::engine {

// One teaching assignment: a teacher teaches a subject to a class, units a week (10 a lesson).
struct VerifyAssignment {
    int teacher = 0, cls = 0, subject = 0;
    int32_t units = 0;
    int32_t group = 0;  // merged group, 0 = none
};

struct VerifySubject {
    std::string name;
    int maxPerSlot = 0;  // classes at once, 0 = no limit
    int doubles = 0;     // wanted double periods a week, 0 = none
    int room = 0;        // room kind needed, 0 = none
};

struct VerifyRoom {
    std::string name;
    int32_t capacity = 0;  // classes at once over all rooms of the kind
};

// Custom count limits of one scope: 0 period, 1 part of day, 2 weekday.
enum class LimitScope { Period = 0, Part = 1, Day = 2 };

class VerifyTables {
public:
    static VerifyTables read(store::Database& db);

    // Rows left out, one text each, in the order of the tables.
    const std::vector<std::string>& damaged() const { return damaged_; }

    // The week: slots 1..slotCount(), day by day, each day the periods 1..periodsPerDay().
    int days() const { return static_cast<int>(weekdays_.size()); }
    int periodsPerDay() const { return mor_ + aft_ + nig_; }
    int morning() const { return mor_; }
    int afternoon() const { return aft_; }
    int slotCount() const { return days() * periodsPerDay(); }
    bool taught(int weekday) const;
    int slotOf(int weekday, int period) const;  // 0 when outside the week
    int slotOfDay(int day, int period) const { return (day - 1) * periodsPerDay() + period; }
    int dayOf(int slot) const { return (slot - 1) / periodsPerDay() + 1; }
    int weekdayOfDay(int day) const { return weekdays_[static_cast<size_t>(day - 1)]; }
    int weekdayOf(int slot) const { return weekdayOfDay(dayOf(slot)); }
    int periodOf(int slot) const { return slot - (dayOf(slot) - 1) * periodsPerDay(); }
    int partOf(int slot) const;  // 1 morning, 2 afternoon, 3 evening
    bool adjacent(int slot) const;  // slot and slot + 1 in one part of one day
    std::string weekdayName(int weekday) const;
    std::string periodName(int period) const;
    std::string partName(int part) const;

    int maxClass() const { return maxClass_; }
    int maxTeacher() const { return static_cast<int>(teachers_.size()) - 1; }
    int maxSubject() const { return static_cast<int>(subjects_.size()) - 1; }
    bool hasClass(int c) const { return classes_.count(c) > 0; }
    bool hasTeacher(int t) const { return t >= 1 && t <= maxTeacher() && teacherRead_[static_cast<size_t>(t)]; }
    bool hasSubject(int k) const { return k >= 1 && k <= maxSubject() && subjectRead_[static_cast<size_t>(k)]; }
    const std::string& className(int c) const { return classes_.at(c); }
    const std::string& teacherName(int t) const { return teachers_[static_cast<size_t>(t)]; }
    const VerifySubject& subject(int k) const { return subjects_[static_cast<size_t>(k)]; }
    bool roomsOn() const { return roomsOn_; }
    const std::map<int, VerifyRoom>& rooms() const { return rooms_; }

    const std::vector<VerifyAssignment>& assignments() const { return assignments_; }
    int assignmentOf(int cls, int teacher, int subject) const;  // -1 when there is none
    // Assignments taken out of their merged group because their count holds a half lesson.
    const std::vector<int>& ungrouped() const { return ungrouped_; }

    int subjectMark(int subject, int cls, int slot) const;  // 0 none, 1 try, 2 must, 3 never
    int teacherMark(int teacher, int slot) const;
    const std::string* fixedActivity(int cls, int slot) const;  // nullptr when none

    // Custom limits: "at most N" and "exactly N" (never is -1 in exactly), 0 = none. Index is
    // the period, the part or the weekday.
    int32_t classAtMost(LimitScope scope, int cls, int subject, int index) const;
    int32_t classExactly(LimitScope scope, int cls, int subject, int index) const;
    int32_t teacherAtMost(LimitScope scope, int teacher, int index) const;
    int32_t teacherExactly(LimitScope scope, int teacher, int index) const;

    int partner(int teacher) const;  // 0 = none
    const std::vector<std::pair<int, int>>& exclusivePairs() const { return exclusive_; }  // never on one day
    const std::vector<std::pair<int, int>>& adjacencyPairs() const { return adjacency_; }  // first never directly before second

    bool noSameSubjectInARow() const { return noSameSubjectInARow_; }
    bool noLessonsAcrossNoon() const { return noLessonsAcrossNoon_; }

private:
    void readWeek(store::Database& db);
    void readClasses(store::Database& db);
    void readTeachers(store::Database& db);
    void readSubjects(store::Database& db);
    void readRooms(store::Database& db);
    void readAssignments(store::Database& db);
    void readMarks(store::Database& db);
    void readFixedActivities(store::Database& db);
    void readConditions(store::Database& db, const char* table);
    void readPartners(store::Database& db);
    std::vector<std::pair<int, int>> readPairs(store::Database& db, const char* table, const char* what);
    void readRunOptions(store::Database& db);
    void leftOut(const std::string& what, int row, const std::string& why);
    int32_t lookup(const std::map<std::tuple<int, int, int, int>, int32_t>& table, int scope, int a, int b, int index) const;

    std::vector<std::string> damaged_;
    std::vector<int> weekdays_;  // weekday id of each day taught, in order
    int mor_ = 0, aft_ = 0, nig_ = 0;
    std::map<int, std::string> periodNames_;
    std::map<int, std::string> classes_;
    int maxClass_ = 0;
    std::vector<std::string> teachers_{""};
    std::vector<bool> teacherRead_{false};
    std::vector<VerifySubject> subjects_{VerifySubject{}};
    std::vector<bool> subjectRead_{false};
    bool roomsOn_ = false;
    std::map<int, VerifyRoom> rooms_;
    std::vector<VerifyAssignment> assignments_;
    std::map<std::tuple<int, int, int>, int> assignmentIndex_;
    std::vector<int> ungrouped_;
    std::map<std::tuple<int, int, int>, int> subjectMarks_;  // subject, class (0 = every class), slot
    std::map<std::pair<int, int>, int> teacherMarks_;
    std::map<std::pair<int, int>, std::string> fixed_;
    // Keys: scope, class (0 = every class) or teacher, subject (0 for a teacher), index.
    std::map<std::tuple<int, int, int, int>, int32_t> classAtMost_, classExactly_, teacherAtMost_, teacherExactly_;
    std::map<int, int> partners_;
    std::vector<std::pair<int, int>> exclusive_, adjacency_;
    bool noSameSubjectInARow_ = false, noLessonsAcrossNoon_ = false;
};

}  // namespace qv::engine
