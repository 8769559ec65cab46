#pragma once
// What one page needs of another, offered through the host: a page calls a service and never
// links the page that provides it. The registry, which links every page library, has each
// subsystem fill in what it provides before any page is installed; a service called before it
// was provided throws std::bad_function_call.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qv::engine {
class TimetableModel;
}
namespace qv::basedata {
struct ClassPage;
struct SubjectPage;
struct SubjectClass;
struct RoomRow;
enum class GroupKind;
}  // namespace qv::basedata
namespace qv::teachers {
struct TeacherPage;
}
namespace qv::constraints {
struct SubjectChoice;
struct TeacherChoice;
}  // namespace qv::constraints
namespace qv::views {
class Highlights;
enum class TimetableKind;
}  // namespace qv::views

namespace qv::app {

class PageHost;

// The tables an export dialog opens with ticked.
struct ExportPreselect {
    std::vector<int> classes, teachers, rooms;
    bool periodRows = true;  // "每节一行" when the timetable shows each day as a column
};

struct PageServices {
    // Imports of the base-data lists into a page's editor state; true when the state changed.
    std::function<bool(PageHost&, basedata::ClassPage&)> importGrades;
    std::function<bool(PageHost&, basedata::SubjectPage&)> importLessonCounts;
    std::function<bool(PageHost&, std::vector<basedata::RoomRow>&)> importRooms;
    std::function<bool(PageHost&, basedata::GroupKind)> importGroups;  // written at once
    std::function<bool(PageHost&, teachers::TeacherPage&)> importAssignments;
    std::function<bool(PageHost&, teachers::TeacherPage&)> importTeacherNames;

    // Exports of what a page holds, and of the timetable.
    std::function<void(PageHost&, const basedata::SubjectPage&)> exportLessonCounts;
    std::function<void(PageHost&, const teachers::TeacherPage&)> exportAssignments;
    std::function<void(PageHost&, basedata::GroupKind)> exportGroups;
    std::function<void(PageHost&, const teachers::TeacherPage&)> exportTeacherStatistics;
    std::function<void(PageHost&, const engine::TimetableModel&, const ExportPreselect&)> exportTimetables;
    // `highlights` may be null.
    std::function<void(PageHost&, const engine::TimetableModel&, bool teachers, const views::Highlights* highlights)>
        exportWholeSchool;
    std::function<void(PageHost&, const engine::TimetableModel&)> exportDistribution;
    // "发布网页课表": the stored timetable as a web site with calendars.
    std::function<void(PageHost&)> publishWeb;

    // The preset editor "预设“尽量排、一定排、不排”" on a page's rows; true when 确定 handed the
    // working copy back.
    std::function<bool(PageHost&, QWidget* parent, constraints::SubjectChoice&,
                       const std::vector<basedata::SubjectClass>& classes,
                       const std::vector<std::pair<int, std::string>>& grades)>
        editSubjectMarks;
    std::function<bool(PageHost&, QWidget* parent, constraints::TeacherChoice&)> editTeacherMarks;
    // The combined preset editor on the stored marks; `saved` runs after 保存.
    std::function<void(PageHost&, std::function<void()> saved)> editCombinedMarks;

    // One teacher's week, read-only, in a window kept by `owner`.
    std::function<void(QWidget* owner, const engine::TimetableModel&, int32_t teacher)> showTeacherWeek;

    // The timetable pages and the temporary timetables' tools, each offered by one side.
    std::function<void(int32_t taskId, int32_t parentId)> openTemporaryTimetable;  // 0, 0: a new one on the main
    std::function<int32_t()> openTemporaryTask;  // the task open in the timetable pages, 0 when none
    std::function<void()> showTemporaryTasks;    // the task list "临时调课"
    // "寻找教师代课" on the shown class or teacher of an open temporary timetable; true when
    // lessons were given.
    std::function<bool(engine::TimetableModel&, views::TimetableKind, int id)> findSubstitute;
    // "调课通知"; `validity` is the temporary timetable's dates.
    std::function<void(const engine::TimetableModel&, std::optional<std::string> validity)> changeNotices;
};

}  // namespace qv::app
