/*
 * Writes workbooks as spreadsheet files and hands them to the user. saveWorkbook adds the time of
 * day to the prefix and defers to saveWorkbookNamed. That function either writes straight into the
 * override folder or asks for a path, writes the file, tells or asks as ExportDone says, and opens
 * it. showTemplate writes into the export folder and opens the file. Both local writers show the
 * text of any std::exception and report failure, so callers only check the result.
 */
#include "pagehost/workbook_output.h"

#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "sheets/export_names.h"
#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "sheets/xlsx_writer.h"
#include "text/dates.h"

#include <QDir>

namespace qv::app {


namespace {

bool write(app::PageHost& host, const sheets::Workbook& book, const std::string& path)
{
    try {
        sheets::writeXlsx(book, path);
        return true;
    } catch (const std::exception& e) {
        host.hooks().inform(host.dialogParent(), q(sheets::errorText(e)));
        return false;
    }
}

// Into the export folder, beside earlier exports of the same name; empty when it failed (shown).
std::string writeExport(app::PageHost& host, const sheets::Workbook& book, const std::string& fileName)
{
    try {
        // Returns the path sheets::writeExport reports.
        return sheets::writeExport(book, fileName);
    } catch (const std::exception& e) {
        host.hooks().inform(host.dialogParent(), q(sheets::errorText(e)));
        return {};
    }
}

}  // namespace

std::string saveWorkbook(app::PageHost& host, const sheets::Workbook& book, const std::string& namePrefix,
                         const ExportDone& done)
{
    return saveWorkbookNamed(host, book, sheets::proposedName(namePrefix, dates::localNow()), done);
}

std::string saveWorkbookNamed(app::PageHost& host, const sheets::Workbook& book, const std::string& proposed,
                              const ExportDone& done)
{
    // In override mode no dialog, done message or opening happens; ".xlsx" is appended to the
    // proposed name.
    if (!sheets::sheetsDirOverride().empty())
        return writeExport(host, book, proposed + ".xlsx");
    const QString chosen = host.hooks().saveFile(host.dialogParent(), QStringLiteral("导出"),
                                                 QDir::home().filePath(q(proposed)), q(kSheetFilter));
    if (chosen.isEmpty())
        return {};
    // The path written can differ from the name chosen in the dialog.
    const std::string path = sheets::chosenWorkbookPath(s8(chosen));
    if (!write(host, book, path))
        return {};
    // Example: text "X" with withPath and the path C:\a.xlsx gives "X\r\n(C:\a.xlsx)".
    const QString text = q(done.text) + (done.withPath ? QStringLiteral("\r\n(") + q(path) + QStringLiteral(")") : QString());
    // Tell always opens the file after its message; Ask opens it only on Yes. The question has no
    // title.
    bool open = true;
    if (done.way == ExportDone::Way::Ask)
        open = host.hooks().askYesNo(host.dialogParent(), QString(), text);
    else
        host.hooks().inform(host.dialogParent(), text);
    // The path is returned even when no program could show it, since the file was written.
    if (open && sheets::showWorkbook(path) == sheets::ShowResult::NoProgram)
        host.hooks().inform(host.dialogParent(), q(sheets::kNoSpreadsheetProgram));
    return path;
}

void showTemplate(app::PageHost& host, const sheets::Workbook& book, const std::string& baseName,
                  const std::string& done)
{
    const std::string path = writeExport(host, book, baseName);
    // An empty path means the failure was already shown.
    if (path.empty())
        return;
    // With no program found, one message gives both the file's place and `done`; otherwise `done`,
    // if given, is shown alone.
    if (sheets::showWorkbook(path) == sheets::ShowResult::NoProgram)
        host.hooks().inform(host.dialogParent(), q(sheets::kNoSpreadsheetProgram) + QStringLiteral("\n表模已保存在：") +
                                                     q(path) + (done.empty() ? QString() : QStringLiteral("\n") + q(done)));
    else if (!done.empty())
        host.hooks().inform(host.dialogParent(), q(done));
}

}  // namespace qv::app
