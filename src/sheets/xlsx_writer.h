#pragma once
// Writes a workbook as an .xlsx file. The file is written beside the chosen name, as
// ".NAME.partPID.xlsx", and renamed to it at the end, so a failed write never leaves half a
// workbook under that name; such a part left by a writer that died is removed at the next
// write into that folder. Every text is written so that the file is well-formed XML and reads
// back as given (see cell_text.h), whatever bytes it holds.

#include "sheets/workbook.h"

#include <string>

namespace qv::sheets {

// Writes over `path`. Throws SheetError("无法保存EXCEL文件。\n" what to do, detail) when the
// file cannot be written.
void writeXlsx(const Workbook& book, const std::string& path);

// Writes into `folder` as `fileName`, or, when that is taken, as "NAME (2).xlsx", "NAME (3).xlsx"
// ...: never over another file. Returns the path written.
std::string writeXlsxBeside(const Workbook& book, const std::string& folder, const std::string& fileName);

// Removes the parts other processes left in `folder` before this one began.
void removeStaleParts(const std::string& folder);

}  // namespace qv::sheets
