#pragma once
// The reverse import of a whole-school timetable: a sheet in the whole-school export's layout
// (a day row, a period row two below it, then one row per class with one cell per slot) is
// checked against the school, then replaces the matched classes' lesson counts, assignments
// and timetable, creating the subjects and teachers it names that the school lacks.

#include "import/import_changes.h"
#include "sheets/workbook.h"

#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::importing {

// What the check needs of the school.
struct ImportSchool {
    std::vector<std::pair<int, std::string>> days;  // taught weekdays in order: weekday id, name
    std::vector<std::string> periodNames;           // periods 1..P of a day
    std::vector<std::pair<int, std::string>> classes;   // class id, name
    std::vector<std::string> subjectNames;  // [1..]; index 0 unused
    std::vector<std::string> teacherNames;  // [1..]; index 0 unused
    int slotCount() const { return static_cast<int>(days.size() * periodNames.size()); }
};
ImportSchool loadImportSchool(store::Database& db);
bool hasRepeatedTeacherNames(const ImportSchool& school);

inline constexpr int kMaxImportSubjects = 498;
inline constexpr int kMaxImportTeachers = 998;

// A lesson read from a cell: subject and teacher numbers (new ones continue the school's).
struct ImportLesson {
    int subject = 0, teacher = 0;
};

struct TimetableSheetCheck {
    std::vector<std::string> errors;  // each line as the error box shows it
    std::vector<std::string> unmatchedClasses;
    std::vector<std::string> newSubjects, newTeachers;  // numbered on from the school's counts
    // Per matched class (by id), per slot 1..D×P: the lesson and the second alternate-week one.
    std::map<int, std::vector<std::pair<ImportLesson, ImportLesson>>> lessons;
    std::map<std::pair<int, int>, int> subjectUnits;                  // (class, subject)
    std::map<std::tuple<int, int, int>, int> assignmentUnits;         // (class, teacher, subject)
    bool ok() const { return errors.empty(); }
};

// Reads and checks the sheet; nothing is written.
TimetableSheetCheck checkTimetableSheet(const sheets::Sheet& sheet, const ImportSchool& school);

// A check's error line without the error box's indent, for the command line.
std::string withoutIndent(const std::string& line);

// The lessons of the matched classes before and after the import (the whole timetable counts as
// stored).
ImportChanges timetableChanges(store::Database& db, const ImportSchool& school, const TimetableSheetCheck& check);

// Writes a clean check in one transaction: the matched classes' counts, assignments and
// lessons replaced, new subjects and teachers added, every class and teacher unlocked.
// Stages are reported through `stage` (the progress panel's texts).
void importTimetable(store::Database& db, const ImportSchool& school, const TimetableSheetCheck& check,
                     const std::function<void(const std::string&)>& stage = {});

inline constexpr const char* kTimetableImportCaption =
    "反导入数据：EXCEL或WPS总课表→Quorvex（自动生成科目、节数、教师、任课、课程表）";
inline constexpr const char* kTimetableImportWarning =
    "反导入是隐藏功能，若非熟悉Quorvex及EXCEL的操作，请谨慎使用本功能。";
inline constexpr const char* kRepeatedTeachersNote =
    "原有数据存在重名教师，如果不把重名的教师改一下名字以区分，有可能会造成导入数据混乱。";
inline constexpr const char* kRepeatedTeachersQuestion =
    "原有数据存在重名教师，建议将教师名改一下，不然可能会造成导入混乱。还要继续强制导入吗？";
inline constexpr const char* kRepeatedTeachersTitle = "原数据存在重名教师";
inline constexpr const char* kImportTimetableQuestion = "导入后会无条件覆盖相关班级的课程数据，真的要反导入课程表？";
inline constexpr const char* kImportTimetableTitle = "反导入课程表";
inline constexpr const char* kSheetFormatWrong = "要导入的EXCEL文件格式有误，请参照总课程表。";

}  // namespace qv::importing
