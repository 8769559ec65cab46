#pragma once
// An independent look at a stored timetable against the hard rules, written apart from the
// scorer: it reads the kechenbd rows as they are and asks each rule of the whole week.
//
// A violation is something no run may produce. A warning is something the scheduler allows on
// purpose: members of a merged group brought into a slot together with it beyond a parallel
// limit or a room's capacity, rules it waives on must slots, the same-day exclusion it examines
// in the first half of a slot only, and a merged group standing apart where the partner's
// lessons are all placed elsewhere (a run that kept the partner class).

#include <cstdint>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::engine {

struct VerifyFinding {
    bool violation = false;
    std::string text;
};

struct VerifyReport {
    std::vector<VerifyFinding> findings;
    int violations = 0;
    int warnings = 0;
    int lessons = 0;  // rows looked at
    int unplaced = 0;  // units of the assignments below their weekly count (the holding area)
};

// Reads the base tables on its own (verify_tables.h), then the stored lessons, and checks them;
// rows of the base tables it cannot take are warnings.
VerifyReport verifyTimetable(store::Database& db);

// How good a stored timetable is, beyond its rules.
struct QualityReport {
    int32_t placedUnits = 0, totalUnits = 0;
    int doublesPlaced = 0, doublesWanted = 0;
    int subjectTwiceADay = 0;   // (class, day, subject) without double periods holding it more than once
    int teacherIdle = 0;        // empty periods between a teacher's first and last lesson of a day
    int teacherDays = 0;        // days on which teachers teach, summed over the teachers
    int firstPeriodGaps = 0;    // class days that start after the first period
    // Free periods between two lessons of a class on a day (fixed activities other than "不排" and
    // "无课" count as lessons; those two neither as lessons nor as free periods).
    int classHoles = 0;
    int subjectSplits = 0;      // a class's subject in separate runs on a day, extra runs counted
    int64_t scorerTotal = 0;    // the quality stage's scorer total, where the caller asked for it
    std::vector<std::string> lines() const;
    std::string json() const;
};
// From verify's own reading of the tables and lessons.
QualityReport timetableQuality(store::Database& db);
class TimetableModel;
QualityReport qualityOf(const TimetableModel& m);  // of the model's grids

}  // namespace qv::engine
