#pragma once
// The one table of the main window's pages and welcome tools: captions, help topics, tips,
// command menus with their command ids, the tools' preconditions, and the names the screenshot
// script opens pages by. The frame draws from it; pages bind their commands by id.

#include "store/datafile.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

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
    Count
};
inline constexpr int kPageCount = static_cast<int>(Page::Count);

// What a page's menu item runs. Save, Back and Help are the frame's own; a page binds the rest.
enum class Command {
    Separator,
    Save,
    Back,
    Help,
    AddSubject,
    DeleteSubject,
    FillShortNamesFirst,
    FillShortNamesLast,
    ImportSheet,
    ExportSheet,
    AddTeacher,
    DeleteTeacher,
    FillTeacherShortNames,
    ImportTeachers,
    ExportTeachers,
    ExportTeacherWorkload,
    TeacherRoster,
    ImportAssignments,
    ExportAssignments,
    StartScheduling,
    Lock,
    Unlock,
    LockAll,
    UnlockAll,
    PreviousPage,
    NextPage,
    Undo,
    Redo,
    ClassTimetable,
    TeacherTimetable,
    OpenWholeTimetable,
    OpenWholeAssignments,
    ExportPrint,
    PublishWeb,
    // The classes page.
    AddGrade,
    AddClassTo,
    DeleteClass,
    DeleteGrade,
    FillClassNames,
};

struct MenuItem {
    Command command;
    std::string_view text;  // empty for a separator
};

struct PageInfo {
    Page page;
    std::string_view name;     // what QUORVEX_TEST_PAGE and the screenshot script call it
    std::string_view caption;  // the tab label
    std::string_view helpTopic;
    std::string_view temporaryHelpTopic;  // while the page shows a temporary timetable; empty if none
    std::string_view tip;                 // "提示：" text when the page opens; empty for none
    std::vector<MenuItem> menu;           // the welcome page's menu is the frame's own
};

// Every page, in the order of `Page`.
std::span<const PageInfo> pages();
const PageInfo& pageInfo(Page page);
// The page of a QUORVEX_TEST_PAGE name; false when no page has it.
bool pageByName(std::string_view name, Page& page);

std::string pageCaption(Page page);
std::string helpTopic(Page page, bool temporaryTimetableOpen);
std::string pageTip(Page page);

// The key that runs a command on any page that binds it ("F3", "Ctrl+Z"); empty for none.
std::string_view commandShortcut(Command command);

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
    Count
};
inline constexpr int kToolCount = static_cast<int>(Tool::Count);

// What a tool needs in the data file before it may open.
enum class Needs { Nothing, LessonCounts, Assignments, ClassesAndDays, Timetable };

struct ToolInfo {
    Tool tool;
    std::string_view caption;
    std::string_view statusText;  // shown while pointed at
    std::string_view hint;        // tooltip
    Needs needs;
    std::string_view refusal;     // said when `needs` is not met
};

std::span<const ToolInfo> tools();
const ToolInfo& toolInfo(Tool tool);
// The message that refuses the tool without its data; empty when it may open.
std::string toolRefusal(Tool tool, const store::PresenceFlags& f);

}  // namespace qv::shell

namespace qv::shell {

// The program's version as the build states it ("1.0").
std::string programVersion();
// The main window's caption for an open file: "Quorvex" + version + four blanks + "(" + path + ")".
std::string windowCaption(const std::string& path);

}  // namespace qv::shell
