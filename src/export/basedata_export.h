#pragma once
// The base-data exports: the subjects page's lesson counts and the teaching assignments, each
// in the layout the list imports read back, and the teacher or subject groups.

#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "sheets/workbook.h"
#include "teachers/teacher_page.h"

#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::exporting {

// "科目" and the grade names across, then the limit caption, the double-lesson and same-pace
// captions; one row per subject with the texts the page shows.
sheets::Workbook lessonCountsBook(const basedata::SubjectPage& page);

// The lesson demands as the assignment pages hold them.
struct AssignmentData {
    std::vector<std::string> classNames;    // [1..MaxBanID]; index 0 unused
    std::vector<std::string> subjectNames;  // [1..KemuOldNum]; index 0 unused
    std::vector<std::string> teacherNames;  // [1..]; index 0 unused
    // Weekly units of subject k in class c, [k][c].
    std::vector<std::vector<int>> units;
    struct Demand {
        int teacher = 0;  // 0: nobody teaches it yet
        int cls = 0;
        int subject = 0;
        int units = 0;
    };
    std::vector<Demand> demands;  // in index order
};
AssignmentData loadAssignmentData(store::Database& db);
// The demands as the teacher pages hold them in memory, edits included.
AssignmentData assignmentData(const teachers::TeacherPage& page);

// Class c in column c + 1 and subject k in row k + 1; a teacher with all of a class's lessons
// of the subject stands alone in the cell, otherwise "name,count" pairs are joined by ",".
sheets::Workbook assignmentBook(const AssignmentData& data);

// One column per group with members: the group's name, then its members in stored order.
sheets::Workbook groupsBook(store::Database& db, basedata::GroupKind kind);

}  // namespace qv::exporting
