#pragma once
// A workbook drawn on paper the way its sheets lay it out: each sheet on its paper, orientation
// and margins, scaled as its page setup fits it, columns and rows at their widths and heights,
// merged cells as one box, borders as lines, each text in its font, aligned, wrapped and clipped
// to its box. The PDF export and the print preview both draw through here, so they show the
// same pages. A page starts at each row break the sheet sets; a sheet still taller than its paper
// breaks after a blank row between tables where it can, never inside a merged cell; every sheet
// starts a page.

#include "sheets/workbook.h"

#include <memory>
#include <string>
#include <vector>

class QGuiApplication;
class QPagedPaintDevice;
class QPageLayout;

namespace qv::print {

// A QGuiApplication for a program without one (the command line), on the offscreen platform
// unless QT_QPA_PLATFORM names another; nothing when an application exists already.
class GuiSession {
public:
    GuiSession();
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

private:
    int argc_ = 1;
    char name_[12] = "quorvex-cli";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

// A printed page: which sheet, and which of its rows and columns.
struct PageSlice {
    size_t sheet = 0;
    int firstRow = 1, lastRow = 1, firstCol = 1, lastCol = 1;
};

// The paper and orientation of a sheet, without margins (the sheet's margins are drawn).
QPageLayout pageLayout(const sheets::Sheet& sheet);

// The pages of the workbook in print order; measured on `device` (autofitted rows).
std::vector<PageSlice> pages(const sheets::Workbook& book, QPagedPaintDevice& device);

// Paints every page on `device`. With `followPaper` each page is given its sheet's paper (a PDF
// writer); without, the device keeps its paper and each page is fitted onto it (a printer, whose
// paper is fixed once it prints). Returns the number of pages.
int paint(const sheets::Workbook& book, QPagedPaintDevice& device, bool followPaper = true);

// The path with ".pdf" at its end: added, or put in place of ".xlsx" or ".xls".
std::string withPdfSuffix(const std::string& path);

inline constexpr const char* kPdfSaveFailed = "无法保存PDF文件。";

// Writes the workbook as a PDF with its fonts embedded, beside `path` first and renamed onto it.
// Throws sheets::SheetError(kPdfSaveFailed, detail) when it cannot be written. Needs a
// QGuiApplication (GuiSession).
void writePdf(const sheets::Workbook& book, const std::string& path);

}  // namespace qv::print
