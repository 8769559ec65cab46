#pragma once
// The workload as the window lists it and as its two exports write it: the seven shown values
// per teacher, the status line, "实际统计工作量" (the list over a date range) and "平均每周工作量"
// (each teacher's weekly assignments, also the teacher pages' "任课统计表格").

#include "engine/timetable_model.h"
#include "export/basedata_export.h"
#include "sheets/workbook.h"
#include "stats/workload.h"

#include <array>
#include <string>
#include <vector>

namespace qv::stats {

inline constexpr std::array<const char*, 8> kWorkloadColumns{"序号", "姓名", "应上节数", "实上节数", "调代节数",
                                                             "应上权重", "实上权重", "调代权重"};

// One list row: the teacher's id, then the seven values as shown. The differences are empty
// when the actual count equals the due count, even where the weights differ.
using WorkloadRow = std::array<std::string, 8>;
std::vector<WorkloadRow> workloadRows(const engine::TimetableModel& m, const Workload& w);

// "共N人;应上课节数共X节;实际上课节数共Y节。"
std::string workloadStatus(const Workload& w);

// "教师任课统计（2026-5-4~2026-5-8）"
std::string actualWorkloadName(Date from, Date to);
// The title, the header row, one row per teacher with the values as numbers, and a "合计" row
// that sums each value column.
sheets::Workbook actualWorkloadBook(const std::vector<WorkloadRow>& rows, Date from, Date to);

inline constexpr const char* kWeeklyWorkloadPrefix = "教师任课统计（平均每周工作量）";
inline constexpr const char* kTeacherStatisticsPrefix = "教师任课统计";
// The demands of the model, for the weekly sheet.
exporting::AssignmentData assignmentDataOf(const engine::TimetableModel& m);
// "姓名", "节数", "任课"; teacher i on row i + 1 with his weekly total and one cell per demand,
// "class【subject】n节", in demand order; every column as wide as its longest text.
sheets::Workbook weeklyWorkloadBook(const exporting::AssignmentData& data);

}  // namespace qv::stats
