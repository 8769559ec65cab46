#pragma once
// The spreadsheet program of the desktop: finding one (LibreOffice Calc, WPS, Gnumeric, in that
// order), opening a written workbook with it, printing through it, and where exports write.
// QUORVEX_SHEETS_DIR makes every export write into that folder and open nothing (tests, batch).

#include "sheets/workbook.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::sheets {

struct SpreadsheetProgram {
    std::string name;  // "libreoffice", "et", "gnumeric"
    std::string path;
};

// The first of the known programs found on PATH; nullopt when there is none.
std::optional<SpreadsheetProgram> findSpreadsheetProgram();

// QUORVEX_SHEETS_DIR, or empty when unset.
std::string sheetsDirOverride();

// Where exports go when the user chose no file: QUORVEX_SHEETS_DIR when set, else the folder
// "导出" in the program folder, made for this user alone (mode 0700). Throws SheetError when
// it cannot be made or is not this user's.
std::string exportFolder();

// Writes `book` into the export folder as `fileName` ("调课通知.xlsx"), or with " (2)" ... when
// that name is taken: an export never overwrites an earlier one. Returns the path written;
// throws SheetError.
std::string writeExport(const Workbook& book, const std::string& fileName);

// The chosen name with ".xlsx" in place of ".xls" (or added).
std::string withXlsxSuffix(const std::string& path);

enum class ShowResult { Opened, Kept, NoProgram };
// Opens the workbook in the spreadsheet program without waiting for it. Kept: the file stays
// where it is and nothing is opened (QUORVEX_SHEETS_DIR is set).
ShowResult showWorkbook(const std::string& path);

// Prints the workbook on the default printer through the spreadsheet program; false when no
// program that can print without a window was found.
bool printWorkbook(const std::string& path);

// Starts `argv` detached from this process (no zombie left behind); false when it could not start.
bool startDetached(const std::vector<std::string>& argv);

}  // namespace qv::sheets
