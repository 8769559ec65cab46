#pragma once
// Rules of the main window that do not need a window: its pages, the welcome page's steps and
// clear buttons as the presence flags allow them, the tools' preconditions, help topics, tips.

#include "store/datafile.h"

#include <array>
#include <string>
#include <vector>

namespace qv::store {

enum class Page {
    Welcome,
    Classes,
    Periods,
    Subjects,
    TeacherList,
    Assignments,
    Scheduling,
    Timetable,
    WholeTimetable,
    WholeAssignments,
};
inline constexpr int kPageCount = 10;

std::string pageCaption(Page page);
// Topic of the help page for the page showing; a temporary timetable has its own.
std::string helpTopic(Page page, bool temporaryTimetableOpen);
// "提示：" text shown when an editing page opens; empty for pages without one.
std::string pageTip(Page page);

// Items of a page's command menu, in order; an empty item stands for a separator line. The
// welcome page's menu is built by the main window itself.
std::vector<std::string> pageMenu(Page page);

// Welcome page state. Steps and clear buttons are indexed 1..6 (index 0 unused; step 5 has no
// clear button).
struct WelcomeState {
    std::array<bool, 7> stepEnabled{};
    std::array<bool, 7> clearShown{};
    bool notScheduledShown = true;  // "未排！"
    std::string statusText;         // the idle status line
};
WelcomeState welcomeState(const PresenceFlags& f);

std::string stepStatusText(int step);
inline constexpr const char* kIdleAreaText = "说明：将鼠标移至按钮上，此处会有相应的功能说明。";
inline constexpr const char* kClearButtonText = "清除该部分数据（慎重）。";

enum class Tool {
    Rooms,
    TeacherGroups,
    SubjectGroups,
    PrePlacement,
    MergedClasses,
    CustomConditions,
    TimetableImport,
    BasicData,
    FreeTeachers,
    Distribution,
    TemporaryTimetables,
    Workload,
    Invigilation,
};
inline constexpr int kToolCount = 13;

struct ToolInfo {
    std::string caption;
    std::string statusText;  // shown while pointed at
    std::string hint;        // tooltip
};
ToolInfo toolInfo(Tool tool);
// The message that refuses the tool without its data; empty when it may open.
std::string toolRefusal(Tool tool, const PresenceFlags& f);

// The closing caption of the main window for an open file.
std::string windowCaption(const std::string& path);

}  // namespace qv::store
