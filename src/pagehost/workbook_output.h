#pragma once
// How a window hands a finished workbook to the user: a save dialog proposing the export's
// name, the file written (".xlsx" in place of ".xls"), and the question whether to open it in
// the spreadsheet program. With QUORVEX_SHEETS_DIR set the workbook goes into that folder under
// the proposed name, and nothing is asked or opened.

#include "sheets/export_names.h"
#include "sheets/workbook.h"

#include <string>

namespace qv::app {

class PageHost;

inline constexpr const char* kSheetFilter = "excel或wps表格 (*.xlsx *.xls)";

// What each export says once its workbook is written; each export has its own words.
struct ExportDone {
    enum class Way { Ask, Tell };
    Way way = Way::Ask;  // Ask: Yes opens the workbook; Tell: said, then the workbook opens
    std::string text = sheets::kExportDoneQuestion;
    bool withPath = false;  // the question names the file: "\r\n(" + path + ")"
};
// The timetable exports: told, then shown.
inline ExportDone timetableExportDone() { return {ExportDone::Way::Tell, "课程表导出已完成。（点“OK”后显示）", false}; }

// Returns the path written, or empty when cancelled or failed (the failure was shown). The name
// proposed is the prefix with the time of day (proposedName).
std::string saveWorkbook(app::PageHost& host, const sheets::Workbook& book, const std::string& namePrefix,
                         const ExportDone& done = {});
// The same with the whole name proposed as given.
std::string saveWorkbookNamed(app::PageHost& host, const sheets::Workbook& book, const std::string& proposed,
                              const ExportDone& done = {});

// Writes a workbook for the user to fill in (an import's template) and opens it in the
// spreadsheet program, then says `done` when given; says where it is when no program is found.
void showTemplate(app::PageHost& host, const sheets::Workbook& book, const std::string& baseName,
                  const std::string& done = {});

}  // namespace qv::app
