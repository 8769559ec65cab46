#pragma once
// The names exports propose and the names they write under.

#include "text/dates.h"

#include <string>

namespace qv::sheets {

// prefix + year "." month "." day + two blanks + hour "." minute, numbers without leading zeros:
// "科目节数 数据2026.12.3  9.5".
std::string proposedName(const std::string& prefix, const dates::LocalTime& now);

// The file a chosen name is written to: ".xls" is added unless the name ends exactly so, and
// the workbook format puts ".xlsx" in its place ("X.XLS" -> "X.XLS.xlsx", "X.xls" -> "X.xlsx").
std::string chosenWorkbookPath(const std::string& chosen);

inline constexpr const char* kExportDoneQuestion = "导出EXCEL完成，是否打开？";

}  // namespace qv::sheets
