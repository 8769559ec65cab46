/*
 * Turns a workbook into printed output. savePdf writes a PDF to a chosen path or to the override
 * folder. showPrintPreview paints the same sheets in a preview dialog. addPrintButtons wires both
 * to buttons that build the workbook at click time. paperNote checks whether the default printer
 * takes A3 or A4.
 */
#include "pagehost/print_output.h"

#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "print/print_workbook.h"
#include "sheets/export_names.h"
#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "text/dates.h"

#include <QBoxLayout>
#include <QDir>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <filesystem>

namespace qv::app {

std::string savePdf(PageHost& host, QWidget* parent, const sheets::Workbook& book, const std::string& namePrefix)
{
    // The proposed name is the prefix plus the current local time.
    const std::string proposed = sheets::proposedName(namePrefix, dates::localNow());
    std::string path;
    // With the override folder set, no dialog is shown.
    if (!sheets::sheetsDirOverride().empty()) {
        path = (std::filesystem::path(sheets::sheetsDirOverride()) / (proposed + ".pdf")).string();
    } else {
        const QString chosen = host.hooks().saveFile(parent, QStringLiteral("导出PDF"), QDir::home().filePath(q(proposed)),
                                                     QStringLiteral("PDF文件 (*.pdf)"));
        // An empty choice means the user cancelled: nothing is written or shown.
        if (chosen.isEmpty())
            return {};
        path = print::withPdfSuffix(s8(chosen));
    }
    // A write failure is shown through errorText and returns empty, so callers only test for an
    // empty path.
    try {
        print::writePdf(book, path);
    } catch (const std::exception& e) {
        host.hooks().inform(parent, q(sheets::errorText(e)));
        return {};
    }
    host.hooks().inform(parent, QStringLiteral("PDF已导出：\n") + q(path));
    return path;
}

void showPrintPreview(PageHost& host, QWidget* parent, const sheets::Workbook& book)
{
    QPrinter printer(QPrinter::HighResolution);
    // An empty workbook leaves the printer's default page layout.
    if (book.sheetCount() > 0)
        printer.setPageLayout(print::pageLayout(book.sheet(0)));
    // The sheets draw their own margins: the painter starts at the paper's corner.
    printer.setFullPage(true);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("dlgPrintPreview"));
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    // The lambda holds `book` by reference; the dialog is local and modal, so the lambda runs only
    // before the function returns.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&book](QPrinter* p) { print::paint(book, *p, false); });
    // Going through hooks places the dialog on screen and lets tests answer it.
    host.hooks().exec(&dlg);
}

void addPrintButtons(PageHost& host, QBoxLayout* into, QWidget* owner, const std::vector<PrintedBook>& books)
{
    const auto add = [&](const char* name, const char* text, bool pdf) {
        QPushButton* button = addButton(into, owner, name, text);
        // build runs on every click, so each drawing uses the data as it is then. A nullopt result
        // draws nothing.
        const auto draw = [&host, owner, pdf](const PrintedBook& p) {
            const std::optional<sheets::Workbook> book = p.build();
            if (!book)
                return;
            if (pdf)
                savePdf(host, owner, *book, p.pdfPrefix);
            else
                showPrintPreview(host, owner, *book);
        };
        if (books.size() == 1) {
            // The PrintedBook is copied into the slot, so `books` need not outlive the buttons.
            QObject::connect(button, &QPushButton::clicked, owner, [draw, p = books[0]] { draw(p); });
            return;
        }
        // The menu is owned by the button, and each action copies its PrintedBook. An empty
        // `books` gives a menu without items.
        auto* menu = new QMenu(button);
        for (const PrintedBook& p : books)
            menu->addAction(q(p.menuText), owner, [draw, p] { draw(p); });
        button->setMenu(menu);
    };
    add("btnPdf", "导出PDF", true);
    add("btnPreview", "打印预览", false);
}

std::string paperNote(sheets::Paper paper)
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // With no default printer, or with any paper other than A3 or A4, there is no note.
    if (printer.isNull() || (paper != sheets::Paper::A3 && paper != sheets::Paper::A4))
        return {};
    const QPageSize wanted(paper == sheets::Paper::A3 ? QPageSize::A3 : QPageSize::A4);
    // isEquivalentTo compares dimensions, so any supported size of the same measure counts as
    // support.
    for (const QPageSize& size : printer.supportedPageSizes())
        if (size.isEquivalentTo(wanted))
            return {};
    return paper == sheets::Paper::A3 ? "（默认打印机不支持A3纸，打印前记得设置打印参数。）"
                                      : "（默认打印机不支持A4纸，打印前记得设置打印参数。）";
}

}  // namespace qv::app
