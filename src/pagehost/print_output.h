#pragma once
// A workbook's printed pages handed to the user: written as a PDF, or shown in a print preview
// from which it prints. Both draw the pages the sheets lay out (print/print_workbook.h).

#include "sheets/workbook.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QWidget;

namespace qv::app {

class PageHost;

// Asks where to save (the prefix with the time of day proposed), writes the PDF and says where it
// is. With QUORVEX_SHEETS_DIR set it goes into that folder under the proposed name, unasked.
// Returns the path written, or empty when cancelled or failed (the failure was shown).
std::string savePdf(PageHost& host, QWidget* parent, const sheets::Workbook& book, const std::string& namePrefix);

// The note the whole-school export adds to its closing words when the default printer does not
// take the sheet's paper ("（默认打印机不支持A3纸，打印前记得设置打印参数。）"); empty when it
// does or when there is no printer to ask.
std::string paperNote(sheets::Paper paper);

// The print preview of the workbook's pages on its first sheet's paper ("dlgPrintPreview").
void showPrintPreview(PageHost& host, QWidget* parent, const sheets::Workbook& book);

// One workbook an export window also offers as a PDF and in the print preview: the same one its
// export writes, so that paper and spreadsheet agree.
struct PrintedBook {
    std::string menuText;   // its item in the buttons' menu when the window has several
    std::string pdfPrefix;  // the PDF's proposed name, before the time of day
    // nullopt when there is nothing to draw; the window has said why.
    std::function<std::optional<sheets::Workbook>()> build;
};

// "导出PDF" (btnPdf) and "打印预览" (btnPreview) added to the end of `into`: a click draws the
// window's only workbook, or, with several, opens a menu of them.
void addPrintButtons(PageHost& host, QBoxLayout* into, QWidget* owner, const std::vector<PrintedBook>& books);

}  // namespace qv::app
