#pragma once
// A workbook's printed pages handed to the user: written as a PDF, or shown in a print preview
// from which it prints. Both draw the pages the sheets lay out (print/print_workbook.h).

#include "sheets/workbook.h"

#include <string>

class QWidget;

namespace qv::app {

class PageHost;

// Asks where to save (the prefix with the time of day proposed), writes the PDF and says where it
// is. With QUORVEX_SHEETS_DIR set it goes into that folder under the proposed name, unasked.
// Returns the path written, or empty when cancelled or failed (the failure was shown).
std::string savePdf(PageHost& host, QWidget* parent, const sheets::Workbook& book, const std::string& namePrefix);

// The print preview of the workbook's pages on its first sheet's paper ("dlgPrintPreview").
void showPrintPreview(PageHost& host, QWidget* parent, const sheets::Workbook& book);

}  // namespace qv::app
