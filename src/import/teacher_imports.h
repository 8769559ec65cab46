#pragma once
// The imports into the teacher pages: teaching assignments (replacing every demand in memory)
// and teacher names (added to the roster), and the blank templates the import dialogs offer.

#include "import/list_imports.h"
#include "sheets/workbook.h"
#include "teachers/teacher_page.h"

namespace qv::importing {

inline constexpr const char* kAssignmentsQuestionTitle = "导入任课信息";
inline constexpr const char* kAssignmentsQuestion = "确定导入任课数据吗？\r\n（会覆盖现有任课信息）";
inline constexpr const char* kTeacherNamesQuestionTitle = "导入教师姓名";
inline constexpr const char* kTeacherNamesQuestion =
    "确定导入教师吗？\n（只添加不覆盖，如果教师已录入，切记不要重复导入）";
inline constexpr const char* kImportDone = "导入完成";
inline constexpr const char* kTeacherNamesDone = "导入教师名单完成";

// "科目" in A1, subjects by full name down column 1, classes by name across row 1; each cell
// holds one teacher (who takes what the class still lacks of the subject) or "name,count,..."
// pairs. Every demand in memory is replaced; a merged group whose members all come back keeps
// its group. A teacher the roster lacks is added to it. `added` counts the demands.
ImportCount importAssignments(const sheets::Sheet& sheet, teachers::TeacherPage& page);

// Full names (column 1) and short names (column 2) from row 2, each appended to the roster
// without comparing with the teachers already there.
ImportCount importTeacherNames(const sheets::Sheet& sheet, teachers::TeacherPage& page);

// The templates: "科目", then grade names across and subjects down (lesson counts), or class
// names across and subjects down (assignments).
sheets::Workbook lessonCountsTemplate(const basedata::SubjectPage& page);
sheets::Workbook assignmentsTemplate(const teachers::TeacherPage& page);

}  // namespace qv::importing
