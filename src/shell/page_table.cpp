/*
 * Builds the page and tool tables once, as function-local statics, and answers every lookup from
 * them. pageInfo and toolInfo index by the enum's value, so each table's rows must stay in its
 * enum's order. pageByName scans names, and toolRefusal checks a tool's Needs against the data
 * file's presence flags. The texts are views of string literals, so the references, spans and
 * views handed out stay valid for the program's run.
 */
#include "shell/page_table.h"

#include <stdexcept>

namespace qv::shell {

namespace {

using C = Command;

// Menu items shared by several pages; a separator carries empty text.
constexpr MenuItem kSep{C::Separator, {}};
constexpr MenuItem kSave{C::Save, "保存"};
constexpr MenuItem kBack{C::Back, "退回"};
constexpr MenuItem kHelp{C::Help, "帮助"};

const std::vector<PageInfo>& table()
{
    // Row i must describe Page value i. The welcome page has no menu or tip of its own. The three
    // timetable pages share help topic "6" and give "23" while a temporary timetable is shown. The
    // classes page's Back item keeps the Back command but reads "返回" instead of kBack's text.
    static const std::vector<PageInfo> rows = {
        {Page::Welcome, "welcome", "0.欢迎使用", "0", {}, {}, {}},
        {Page::Classes, "classes", "1.班级", "1", {},
         "提示：点击年级名称可以修改；点击班级名称可以修改；自动填充班级名称时会以“年级名+班序”的方式对所有班级名"
         "称进行修改。按回车键、方向键可方便修改。",
         {{C::AddGrade, "新增年级组"}, {C::AddClassTo, "新增班级"}, {C::DeleteClass, "删除班级"},
          {C::DeleteGrade, "删除年级组"}, kSep, {C::FillClassNames, "自动填充班级名称"}, kSep, kSave, {C::Back, "返回"}, kSep,
          kHelp}},
        {Page::Periods, "periods", "2.课节", "2", {},
         "提示：点击课节可以将课节设为免任课，默认为无课。若需要在免任课地方打印文字，可右键选择菜单项或自定义其它"
         "名称；“公共时段”指课间操、眼健操等时段。",
         {kSave, kBack, kSep, kHelp}},
        {Page::Subjects, "subjects", "3.科目", "3", {},
         "提示：“课时容量”指在第二环节设置的各班的课时总数，科目节数“合计”是不能大于“课时容量”的，当合计数为红色"
         "时，表示总节数超过“课时容量”而出错。",
         {kSave, kBack, kSep, {C::AddSubject, "添加科目"}, {C::DeleteSubject, "删除科目"}, kSep,
          {C::FillShortNamesFirst, "填充简称(首字)"}, {C::FillShortNamesLast, "填充简称(末字)"}, kSep,
          {C::ImportSheet, "导入电子表格数据"}, {C::ExportSheet, "导出电子表格数据"}, kSep, kHelp}},
        {Page::TeacherList, "teachers", "4.教师", "4", {}, {},
         {kSave, kBack, kSep, {C::AddTeacher, "添加教师"}, {C::DeleteTeacher, "删除教师"}, kSep,
          {C::FillTeacherShortNames, "填充简称"}, kSep, {C::ImportTeachers, "导入数据"},
          {C::ExportTeachers, "导出可用于导入的数据"}, {C::ExportTeacherWorkload, "导出教师任课统计表格"}, kSep, kHelp}},
        {Page::Assignments, "assignments", "4.教师2", "4_n", {}, {},
         {kSave, kBack, kSep, {C::TeacherRoster, "教师名单"}, kSep, {C::ImportAssignments, "导入任课数据"},
          {C::ExportAssignments, "导出任课数据"}, kSep, kHelp}},
        {Page::Scheduling, "scheduling", "5.自动排课", "5", {}, {},
         {{C::StartScheduling, "开始排课"}, kBack, kSep, kHelp}},
        {Page::Timetable, "timetable", "课程表", "6", "23",
         "提示：选择“表格样式”，选择一种自己习惯的课程表格式进行操作和打印。",
         {kSave, kBack, kSep, {C::Lock, "锁定"}, {C::Unlock, "解锁"}, kSep, {C::PreviousPage, "前一页"},
          {C::NextPage, "后一页"}, kSep, {C::Undo, "撤消"}, {C::Redo, "重做"}, kSep, {C::ClassTimetable, "班级表"},
          {C::TeacherTimetable, "教师表"}, {C::OpenWholeTimetable, "总课程表"}, {C::OpenWholeAssignments, "总任课表"},
          kSep, {C::ExportPrint, "导出打印"}, {C::PublishWeb, "发布网页课表"}, kSep, kHelp}},
        {Page::WholeTimetable, "kball", "总课程表", "6", "23", {},
         {kSave, kBack, kSep, {C::LockAll, "全校锁定"}, {C::UnlockAll, "全校解锁"}, kSep, {C::Undo, "撤消"},
          {C::Redo, "重做"}, kSep, {C::ClassTimetable, "班级表"}, {C::TeacherTimetable, "教师表"},
          {C::OpenWholeTimetable, "总课程表"}, {C::OpenWholeAssignments, "总任课表"}, kSep, {C::ExportPrint, "导出打印"},
          kSep, kHelp}},
        {Page::WholeAssignments, "rkall", "总任课表", "6", "23",
         "说明：该表只供浏览，调课请于班级表、教师表、总课程表中调课。",
         {kSave, kBack, kSep, {C::ExportPrint, "导出打印"}, kSep, kHelp}},
    };
    return rows;
}

const std::vector<ToolInfo>& toolTable()
{
    // Row i must describe Tool value i. Tools that need nothing carry an empty refusal.
    // TeacherGroups and SubjectGroups give a tooltip and no status text; every other tool does the
    // reverse.
    static const std::vector<ToolInfo> rows = {
        {Tool::Rooms, "公共场室", "说明：设置公共场室（若不需公共场室限制，可以忽略此步。）", {}, Needs::Nothing, {}},
        {Tool::TeacherGroups, "教师分组", {}, "对教师进行分组", Needs::Nothing, {}},
        {Tool::SubjectGroups, "科目分组", {}, "对科目进行分组", Needs::Nothing, {}},
        {Tool::PrePlacement, "预排", "说明：对科目进行预排，此功能对科目设置中的预设进行整合，作用是一样的。", {},
         Needs::LessonCounts, "必须将班级、课时、科目设置好之后，才能进行预排"},
        {Tool::MergedClasses, "合班设置",
         "说明：合班设置（若不需合班，可以忽略此步。合班指一个教师同时上多上班级）。", {}, Needs::Nothing, {}},
        {Tool::CustomConditions, "自定义排课条件", "说明：自定义排课条件，若有其他特殊要求，可以在此进行设置。", {},
         Needs::Assignments, "请将班级、科目、教师设置好之后再进入。"},
        {Tool::TimetableImport, "总课表反导入", "说明：从EXCEL或WPS总课表反导入数据至Quorvex。", {},
         Needs::ClassesAndDays, "至少要先将班级、课时节数设置好，才可以从EXCEL或WPS反导入总课程表。"},
        {Tool::BasicData, "基本数据", "说明：显示基本数据。", {}, Needs::Assignments, "录入信息不完整，无法统计。"},
        {Tool::FreeTeachers, "空闲教师", "说明：查询选定课节有哪些教师正空闲（或忙碌）。", {}, Needs::Timetable,
         "课程表未排，不能查询。"},
        {Tool::Distribution, "课程分布", "说明：查询教师和科目的课程分布情况。", {}, Needs::Timetable,
         "课程表未排，不能统计教师、课程分布情况。"},
        {Tool::TemporaryTimetables, "调代课", "说明：进行学期中途的调代课，可以设定时间并保存，且不影响原有课程表。", {},
         Needs::Timetable, "课程表未排，不能调代课。"},
        {Tool::Workload, "工作量", "说明：生成选定时间段内的教师任课节数。", {}, Needs::Timetable,
         "课程表未排，不能计算工作量。"},
        {Tool::Invigilation, "排监考", "附加功能：自动排监考表。", {}, Needs::Assignments,
         "至少要完成班级、科目、教师任课的录入才能制作监考表。"},
    };
    return rows;
}

// ClassesAndDays needs both flags; the return after the switch covers values outside the enum.
bool met(Needs needs, const store::PresenceFlags& f)
{
    switch (needs) {
    case Needs::Nothing: return true;
    case Needs::LessonCounts: return f.HasLessonCounts;
    case Needs::Assignments: return f.HasAssignments;
    case Needs::ClassesAndDays: return f.HasClasses && f.HasDays;
    case Needs::Timetable: return f.HasTimetable;
    }
    return false;
}

}  // namespace

std::span<const PageInfo> pages() { return table(); }

const PageInfo& pageInfo(Page page)
{
    // Page::Count or any larger value throws instead of reading past the rows.
    const auto i = static_cast<size_t>(page);
    if (i >= table().size())
        throw std::out_of_range("no such page");
    return table()[i];
}

bool pageByName(std::string_view name, Page& page)
{
    // Exact, linear comparison; `page` is left untouched when no name matches.
    for (const PageInfo& p : table())
        if (p.name == name) {
            page = p.page;
            return true;
        }
    return false;
}

std::string pageCaption(Page page) { return std::string(pageInfo(page).caption); }

std::string helpTopic(Page page, bool temporaryTimetableOpen)
{
    const PageInfo& p = pageInfo(page);
    // The temporary topic is used only when one is set: Timetable with a temporary timetable open
    // gives "23", while Classes gives "1" either way.
    return std::string(temporaryTimetableOpen && !p.temporaryHelpTopic.empty() ? p.temporaryHelpTopic : p.helpTopic);
}

std::string pageTip(Page page) { return std::string(pageInfo(page).tip); }

std::string_view commandShortcut(Command command)
{
    // Only these four commands have keys; every other one, Separator included, gets an empty view.
    switch (command) {
    case Command::PreviousPage: return "F3";
    case Command::NextPage: return "F4";
    case Command::Undo: return "Ctrl+Z";
    case Command::Redo: return "Ctrl+R";
    default: return {};
    }
}

std::span<const ToolInfo> tools() { return toolTable(); }

const ToolInfo& toolInfo(Tool tool)
{
    const auto i = static_cast<size_t>(tool);
    if (i >= toolTable().size())
        throw std::out_of_range("no such tool");
    return toolTable()[i];
}

std::string toolRefusal(Tool tool, const store::PresenceFlags& f)
{
    const ToolInfo& t = toolInfo(tool);
    // For example, FreeTeachers with HasTimetable false returns its refusal text, and Rooms always
    // returns an empty string.
    return met(t.needs, f) ? std::string() : std::string(t.refusal);
}

}  // namespace qv::shell

namespace qv::shell {

std::string programVersion() { return QUORVEX_VERSION; }

// With version "1.0" and path "plan.dat" this gives "Quorvex1.0    (plan.dat)".
std::string windowCaption(const std::string& path) { return "Quorvex" + programVersion() + "    (" + path + ")"; }

}  // namespace qv::shell
