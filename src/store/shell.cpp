/*
 * Maps the main window's pages and tools to their fixed captions, help topics, tips and menus, and
 * derives the welcome page's state and the tools' refusals from the file's presence flags. Every
 * function is a pure switch or chain of tests over its inputs, so the window only applies the
 * results. The welcome steps form a chain in which each step opens only once the data of the steps
 * before it is present.
 */
#include "store/shell.h"

namespace qv::store {

std::string pageCaption(Page page)
{
    switch (page) {
    case Page::Welcome: return "0.欢迎使用";
    case Page::Classes: return "1.班级";
    case Page::Periods: return "2.课节";
    case Page::Subjects: return "3.科目";
    case Page::TeacherList: return "4.教师";
    case Page::Assignments: return "4.教师2";
    case Page::Scheduling: return "5.自动排课";
    case Page::Timetable: return "课程表";
    case Page::WholeTimetable: return "总课程表";
    case Page::WholeAssignments: return "总任课表";
    }
    // Reached only for a value outside the enum's named cases; such a page gets an empty caption.
    return {};
}

std::string helpTopic(Page page, bool temporaryTimetableOpen)
{
    switch (page) {
    case Page::Welcome: return "0";
    case Page::Classes: return "1";
    case Page::Periods: return "2";
    case Page::Subjects: return "3";
    case Page::TeacherList: return "4";
    case Page::Assignments: return "4_n";
    case Page::Scheduling: return "5";
    // The three timetable pages share one topic, which switches to the temporary timetable's topic
    // while one is open.
    case Page::Timetable:
    case Page::WholeTimetable:
    case Page::WholeAssignments: return temporaryTimetableOpen ? "23" : "6";
    }
    return "0";
}

std::string pageTip(Page page)
{
    switch (page) {
    case Page::Classes:
        return "提示：点击年级名称可以修改；点击班级名称可以修改；自动填充班级名称时会以“年级名+班序”的方式对所有班级名"
               "称进行修改。按回车键、方向键可方便修改。";
    case Page::Periods:
        return "提示：点击课节可以将课节设为免任课，默认为无课。若需要在免任课地方打印文字，可右键选择菜单项或自定义其它"
               "名称；“公共时段”指课间操、眼健操等时段。";
    case Page::Subjects:
        return "提示：“课时容量”指在第二环节设置的各班的课时总数，科目节数“合计”是不能大于“课时容量”的，当合计数为红色"
               "时，表示总节数超过“课时容量”而出错。";
    // Only the three editing pages that have tips return text.
    default: return {};
    }
}

std::vector<std::string> pageMenu(Page page)
{
    switch (page) {
    case Page::Welcome: return {};
    // Empty strings are separator lines: the Classes menu is save, back, a separator, then help.
    case Page::Classes: return {"保存", "返回", "", "帮助"};
    case Page::Periods: return {"保存", "退回", "", "帮助"};
    case Page::Subjects:
        return {"保存", "退回", "", "添加科目", "删除科目", "", "填充简称(首字)", "填充简称(末字)", "",
                "导入电子表格数据", "导出电子表格数据", "", "帮助"};
    case Page::TeacherList:
        return {"保存", "退回", "", "添加教师", "删除教师", "", "填充简称", "", "导入数据", "导出可用于导入的数据",
                "导出教师任课统计表格", "", "帮助"};
    case Page::Assignments: return {"保存", "退回", "", "教师名单", "", "导入任课数据", "导出任课数据", "", "帮助"};
    case Page::Scheduling: return {"开始排课", "退回", "", "帮助"};
    case Page::Timetable:
        return {"保存", "退回", "", "锁定", "解锁", "", "前一页", "后一页", "", "撤消", "重做", "", "班级表", "教师表",
                "总课程表", "总任课表", "", "导出打印", "", "帮助"};
    case Page::WholeTimetable:
        return {"保存", "退回", "", "全校锁定", "全校解锁", "", "撤消", "重做", "", "班级表", "教师表", "总课程表",
                "总任课表", "", "导出打印", "", "帮助"};
    case Page::WholeAssignments: return {"保存", "退回", "", "导出打印", "", "帮助"};
    }
    return {};
}

WelcomeState welcomeState(const PresenceFlags& f)
{
    WelcomeState w;
    // Step 1 is always open; each deeper test runs only when the one before it passed, so HasDays
    // without HasClasses still enables nothing past step 1.
    w.stepEnabled[1] = true;
    if (f.HasClasses) {
        w.clearShown[1] = true;
        w.stepEnabled[2] = true;
        if (f.HasDays) {
            w.clearShown[2] = true;
            w.stepEnabled[3] = true;
            if (f.HasLessonCounts) {
                w.clearShown[3] = true;
                w.stepEnabled[4] = true;
                // Clearing teachers follows HasTeachers alone, while steps 5 and 6 need
                // HasAssignments; step 5 never gets a clear button.
                w.clearShown[4] = f.HasTeachers;
                if (f.HasAssignments) {
                    w.stepEnabled[5] = true;
                    w.stepEnabled[6] = true;
                    if (f.HasTimetable) {
                        w.clearShown[6] = true;
                        // The not-scheduled mark hides only once a timetable exists behind every
                        // earlier flag.
                        w.notScheduledShown = false;
                    }
                }
            }
        }
    }
    // The status asks for the first missing piece in step order: with classes and days but no
    // lesson counts, it asks for subject lesson counts; HasTeachers plays no part here.
    if (!f.HasClasses)
        w.statusText = "说明：请设置班级。";
    else if (!f.HasDays)
        w.statusText = "说明：请设置课时。";
    else if (!f.HasLessonCounts)
        w.statusText = "说明：请设置科目节数。";
    else if (!f.HasAssignments)
        w.statusText = "说明：请设置教师任课。";
    else if (!f.HasTimetable)
        w.statusText = "说明：未排课，点击“开始排课”进行自动排课。";
    else
        w.statusText = "说明：打开课程表，可以进行手工调课、打印课程表或导出至EXCEL或WPS。";
    return w;
}

std::string stepStatusText(int step)
{
    switch (step) {
    case 1: return "说明：设置年级、班级数量、名称。";
    case 2: return "说明：设置天数、课时、公共时段。";
    case 3: return "说明：设置科目数量、名称、各班节数。";
    case 4: return "说明：设置教师数量、名称、任课情况。";
    case 5: return "说明：开始计算机自动排课。";
    case 6: return "说明：打开课程表，可以查询、调整、打印、导出课程表。";
    // Steps outside 1..6 give an empty text.
    default: return {};
    }
}

ToolInfo toolInfo(Tool tool)
{
    switch (tool) {
    // Fields are caption, status text, hint; the two grouping tools have only a hint, and the
    // others only a status text.
    case Tool::Rooms: return {"公共场室", "说明：设置公共场室（若不需公共场室限制，可以忽略此步。）", {}};
    case Tool::TeacherGroups: return {"教师分组", {}, "对教师进行分组"};
    case Tool::SubjectGroups: return {"科目分组", {}, "对科目进行分组"};
    case Tool::PrePlacement:
        return {"预排", "说明：对科目进行预排，此功能对科目设置中的预设进行整合，作用是一样的。", {}};
    case Tool::MergedClasses:
        return {"合班设置", "说明：合班设置（若不需合班，可以忽略此步。合班指一个教师同时上多上班级）。", {}};
    case Tool::CustomConditions:
        return {"自定义排课条件", "说明：自定义排课条件，若有其他特殊要求，可以在此进行设置。", {}};
    case Tool::TimetableImport: return {"总课表反导入", "说明：从EXCEL或WPS总课表反导入数据至Quorvex。", {}};
    case Tool::BasicData: return {"基本数据", "说明：显示基本数据。", {}};
    case Tool::FreeTeachers: return {"空闲教师", "说明：查询选定课节有哪些教师正空闲（或忙碌）。", {}};
    case Tool::Distribution: return {"课程分布", "说明：查询教师和科目的课程分布情况。", {}};
    case Tool::TemporaryTimetables:
        return {"调代课", "说明：进行学期中途的调代课，可以设定时间并保存，且不影响原有课程表。", {}};
    case Tool::Workload: return {"工作量", "说明：生成选定时间段内的教师任课节数。", {}};
    case Tool::Invigilation: return {"排监考", "附加功能：自动排监考表。", {}};
    }
    return {};
}

std::string toolRefusal(Tool tool, const PresenceFlags& f)
{
    // An empty result lets the tool open: the timetable queries need HasTimetable, the data tools
    // HasAssignments, pre-placement HasLessonCounts, and import both HasClasses and HasDays.
    switch (tool) {
    case Tool::PrePlacement:
        return f.HasLessonCounts ? "" : "必须将班级、课时、科目设置好之后，才能进行预排";
    case Tool::CustomConditions: return f.HasAssignments ? "" : "请将班级、科目、教师设置好之后再进入。";
    case Tool::TimetableImport:
        return f.HasClasses && f.HasDays ? "" : "至少要先将班级、课时节数设置好，才可以从EXCEL或WPS反导入总课程表。";
    case Tool::BasicData: return f.HasAssignments ? "" : "录入信息不完整，无法统计。";
    case Tool::FreeTeachers: return f.HasTimetable ? "" : "课程表未排，不能查询。";
    case Tool::Distribution: return f.HasTimetable ? "" : "课程表未排，不能统计教师、课程分布情况。";
    case Tool::TemporaryTimetables: return f.HasTimetable ? "" : "课程表未排，不能调代课。";
    case Tool::Workload: return f.HasTimetable ? "" : "课程表未排，不能计算工作量。";
    case Tool::Invigilation:
        return f.HasAssignments ? "" : "至少要完成班级、科目、教师任课的录入才能制作监考表。";
    // Rooms, the two grouping tools and merged classes fall here and are never refused.
    default: return {};
    }
}

// The file path follows the fixed title, in parentheses.
std::string windowCaption(const std::string& path) { return "Quorvex11.53    (" + path + ")"; }

}  // namespace qv::store
