#pragma once
// The small dialogs that start a list import: a note, a sample of the expected sheet, the
// optional "第一步：生成表模" template step, and the file choice; then the first sheet read,
// with a clear message when the file cannot be read.

#include "sheets/workbook.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::app {

class PageHost;

struct ImportDialogSpec {
    std::string objectName;  // the dialog's name, for tests ("FrmExcelToBan")
    std::string caption;
    std::string note;                                // empty for none
    std::vector<std::vector<std::string>> sample;    // the sample sheet, row by row
    std::string importButton = "导入...";
    // When set, the dialog shows the three steps and the first one calls this.
    std::function<void()> makeTemplate;
};

// The chosen file, or empty when the user cancelled the dialog or the file choice, or chose a
// file that does not exist.
std::string chooseImportFile(app::PageHost& host, const ImportDialogSpec& spec);

// The first sheet of the workbook; the error is shown and nullopt returned when it cannot be read.
std::optional<sheets::Sheet> readFirstSheet(app::PageHost& host, const std::string& path);

// chooseImportFile then readFirstSheet.
std::optional<sheets::Sheet> askForSheet(app::PageHost& host, const ImportDialogSpec& spec);

}  // namespace qv::app
