#pragma once
// The list imports: rows of the first sheet of a workbook put into a base-data editor's working
// state as if typed (they reach the data file when that editor saves), or, for groups, written
// at once. The header must stand in row 1, where the program's own sheets and templates put it;
// a sheet whose header is elsewhere is refused (text::SheetRefusal), never guessed. Blank rows
// and columns are skipped. Names are compared trimmed of blanks of both widths, and a name the
// naming rule refuses refuses the sheet, naming the row and column, before anything changes.

#include "basedata/class_page.h"
#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "import/import_changes.h"
#include "sheets/workbook.h"

#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::importing {

// Removes " ", "　", "\n" and "\r".
std::string cleaned(const std::string& text);

// One grade per column (row 1 its name, rows 2.. its classes). Grades are added after the page's
// own; a grade beyond the last free number is not added.
ImportCount importGradesAndClasses(const sheets::Sheet& sheet, basedata::ClassPage& page);
inline constexpr const char* kClassesImported = "成功从Excel导入班级名称";

// "科目" in A1, grade columns matched by name in row 1, subjects by name in column 1; a subject
// the page lacks becomes a new row.
ImportCount importLessonCounts(const sheets::Sheet& sheet, basedata::SubjectPage& page);

// Name, count and capacity per row from row 2; counts that are not whole numbers become 1.
ImportCount importRooms(const sheets::Sheet& sheet, std::vector<basedata::RoomRow>& rooms);
inline constexpr const char* kRoomsImported = "成功导入公共场室";

// Whether the import must first ask before it replaces the stored groups of this kind.
bool groupsExist(store::Database& db, basedata::GroupKind kind);
std::string groupsOverwriteQuestion(basedata::GroupKind kind);

// The groups a sheet gives (one per column: row 1 the group's name, then member names), read
// without writing.
struct GroupsPlan {
    basedata::GroupKind kind = basedata::GroupKind::Teacher;
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, int>> members;  // name, id
    };
    std::vector<Group> groups;
    std::vector<std::string> repeatedMembers, unmatched;
    bool matchedNothing = false;
};
GroupsPlan readGroups(store::Database& db, const sheets::Sheet& sheet, basedata::GroupKind kind);
ImportChanges groupChanges(store::Database& db, const GroupsPlan& plan);
// Replaces every group of the kind in one transaction. Returns the message to show: "导入完成",
// then repeated names that joined a group and cells that match nothing.
std::string writeGroups(store::Database& db, const GroupsPlan& plan);
// readGroups then writeGroups.
std::string importGroups(store::Database& db, const sheets::Sheet& sheet, basedata::GroupKind kind);

}  // namespace qv::importing
