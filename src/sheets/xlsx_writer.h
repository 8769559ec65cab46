#pragma once
// Writes a workbook as an .xlsx file. The file is written beside the chosen name and renamed
// over it at the end, so a failed write never leaves half a workbook under that name.

#include "sheets/workbook.h"

#include <string>

namespace qv::sheets {

// Throws SheetError("无法保存EXCEL文件。", detail) when the file cannot be written.
void writeXlsx(const Workbook& book, const std::string& path);

}  // namespace qv::sheets
