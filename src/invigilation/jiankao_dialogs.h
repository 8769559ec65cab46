#pragma once
// The setup dialogs of an invigilation plan: exam subjects and times, exam rooms, the rules, the
// must/never teacher pickers, and the manual choice of a cell's invigilators. Each works on its
// own copy and hands its values to the plan only once they pass the checks; true when the plan
// took them (and is marked changed).

#include "invigilation/jiankao_run.h"

class QWidget;

namespace qv::app {
class PageHost;
}

namespace qv::invigilation {

// "设置考试科目", opened on `grade`.
bool editExams(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, int grade);
// "选择试室", opened on `grade`.
bool editRooms(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, int grade);
// "监考表规则".
bool editRules(app::PageHost& host, QWidget* parent, Plan& plan, const School& school);
// "一定要监考教师" (kFlagMust) or "不监考教师" (kFlagNever).
bool pickFlagTeachers(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, int flag);
// "另选教师..": the cell's invigilators from the teachers the rules allow there.
bool pickCellTeachers(app::PageHost& host, QWidget* parent, Plan& plan, const School& school, const Place& p);

}  // namespace qv::invigilation
