#pragma once
// The list imports: rows of the first sheet of a workbook put into a base-data editor's working
// state as if typed (they reach the data file when that editor saves), or, for groups, written
// at once. Texts are matched exactly; "cleaned" texts lose every blank, full-width blank, line
// feed and carriage return.

#include "basedata/class_page.h"
#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "sheets/workbook.h"

#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::importing {

// Removes " ", "　", "\n" and "\r".
std::string cleaned(const std::string& text);

// One grade per column (row 1 its name, rows 2.. its classes); an empty name ends the sheet.
// Grades are added after the page's own. Returns the number of grades added; a grade beyond the
// last free number is not added.
int importGradesAndClasses(const sheets::Sheet& sheet, basedata::ClassPage& page);
inline constexpr const char* kClassesImported = "成功从Excel导入班级名称";

// Grade columns matched by name in row 1, subjects by cleaned name in column 1; a subject the
// page lacks becomes a new row. Returns the number of rows added.
int importLessonCounts(const sheets::Sheet& sheet, basedata::SubjectPage& page);

// Name, count and capacity per row from row 2; counts that are not whole numbers become 1.
int importRooms(const sheets::Sheet& sheet, std::vector<basedata::RoomRow>& rooms);
inline constexpr const char* kRoomsImported = "成功导入公共场室";

// Whether the import must first ask before it replaces the stored groups of this kind.
bool groupsExist(store::Database& db, basedata::GroupKind kind);
std::string groupsOverwriteQuestion(basedata::GroupKind kind);
// Replaces every group of the kind with one per column (row 1 the group's name, then member
// names) in one transaction. Returns the message to show: "导入完成", then repeated names that
// joined a group and cells that match nothing, as the user should see them.
std::string importGroups(store::Database& db, const sheets::Sheet& sheet, basedata::GroupKind kind);

}  // namespace qv::importing
