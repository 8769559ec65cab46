#pragma once
// Reads the values of every sheet of a workbook file, .xlsx or the older .xls (told apart by
// their first bytes), into a Workbook: texts and numbers as text, merged ranges; formats are
// not read. A file that is damaged, too big when unpacked, or holds a cell longer than a
// spreadsheet allows gives a SheetError with a message for the user, never a crash.

#include "sheets/workbook.h"

#include <cstddef>
#include <string>

namespace qv::sheets {

// Most bytes a workbook may unpack to; anything larger is refused as damaged or hostile.
inline constexpr size_t kMaxUnpackedBytes = 100u * 1024 * 1024;

Workbook readWorkbook(const std::string& path);

// The two readers, for callers that know the kind.
Workbook readXlsx(const std::string& path);
Workbook readXls(const std::string& path);

}  // namespace qv::sheets
