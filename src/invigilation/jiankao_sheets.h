#pragma once
// The two invigilation sheets as workbooks: "监考总表" (one block per grade, exams by rooms) and
// "教师分配表" (one row per teacher with every duty). The caller saves or shows them.

#include "invigilation/jiankao_run.h"
#include "sheets/workbook.h"

#include <optional>

namespace qv::invigilation {

// nullopt when no grade sits an exam.
std::optional<sheets::Workbook> masterSheet(const Plan& plan, const School& school);
inline constexpr const char* kPlanUnfinished = "监考表未设计完成，无法导出。";
inline constexpr const char* kMasterDone = "监考总表导出完成。";

sheets::Workbook teacherSheet(const Plan& plan, const School& school);
inline constexpr const char* kTeacherSheetDone = "教师监考分配表导出完成。";

}  // namespace qv::invigilation
