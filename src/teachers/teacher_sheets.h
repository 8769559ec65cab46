#pragma once
// The spreadsheet commands of the teacher windows: the import and export menus of both teacher
// pages, and the imports they run on the teachers in memory.

class QMenu;
class QWidget;

namespace qv::teachers {

struct TeacherSession;

// "导入教师任课信息" (replaces every demand) and "只导入教师姓名 (添加)".
void importAssignments(TeacherSession& s);
void importTeacherNames(TeacherSession& s);
// "任课数据（可用于导入）" and "任课统计表格" from the demands in memory.
void exportAssignments(TeacherSession& s);
void exportStatistics(TeacherSession& s);

// The pop-up menus of the "导入数据◢" and "导出数据◢" buttons.
QMenu* importMenu(TeacherSession& s, QWidget* parent);
QMenu* exportMenu(TeacherSession& s, QWidget* parent);

}  // namespace qv::teachers
