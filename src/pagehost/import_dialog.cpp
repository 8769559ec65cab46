/*
 * Builds the modal dialog that starts a list import and goes on to the file choice and the reading
 * of the workbook's first sheet. chooseImportFile lays the dialog out in one of two forms,
 * depending on whether the spec has a template step, and returns the chosen path. readFirstSheet
 * turns any read error into a message box and an empty result. askForSheet chains the two, so a
 * cancel at any point yields nullopt.
 */
#include "pagehost/import_dialog.h"

#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "sheets/sheet_error.h"
#include "sheets/workbook_reader.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::app {

namespace {

// Read-only, unselectable preview with lettered column heads. The column count is that of the
// longest row, and shorter rows leave their tail cells empty.
QTableWidget* sampleTable(const std::vector<std::vector<std::string>>& rows, QWidget* parent)
{
    size_t cols = 0;
    for (const auto& r : rows)
        cols = std::max(cols, r.size());
    auto* t = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(cols), parent);
    t->setObjectName(QStringLiteral("sampleSheet"));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    QStringList letters;
    for (size_t c = 0; c < cols; ++c)
        letters << QString(QChar('A' + static_cast<int>(c)));
    t->setHorizontalHeaderLabels(letters);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            t->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(q(rows[r][c])));
    t->resizeColumnsToContents();
    t->horizontalHeader()->setMinimumSectionSize(56);
    t->verticalHeader()->setDefaultSectionSize(22);
    // The fixed size adds every column width and row height to the header sizes, plus 4 pixels on
    // each axis for the frame. It is capped at 520×360, so a larger sample scrolls inside the box.
    int width = t->verticalHeader()->width() + 4, height = t->horizontalHeader()->height() + 4;
    for (int c = 0; c < t->columnCount(); ++c)
        width += t->columnWidth(c);
    for (int r = 0; r < t->rowCount(); ++r)
        height += t->rowHeight(r);
    t->setFixedSize(std::min(width, 520), std::min(height, 360));
    return t;
}

}  // namespace

std::string chooseImportFile(app::PageHost& host, const ImportDialogSpec& spec)
{
    QDialog dialog(host.dialogParent());
    dialog.setObjectName(q(spec.objectName));
    dialog.setWindowTitle(q(spec.caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* go = new QPushButton(&dialog);
    go->setObjectName(QStringLiteral("btnOpenExcel"));
    go->setAutoDefault(false);
    // With a template step, the import button sits in the list as "第三步" and the note goes below
    // the sample. Without one, the note comes first and the import button joins the bottom row
    // beside 取消.
    if (spec.makeTemplate) {
        layout->addWidget(new QLabel(QStringLiteral("导入步骤："), &dialog));
        auto* make = new QPushButton(QStringLiteral("第一步：生成表模"), &dialog);
        make->setObjectName(QStringLiteral("btnCreatExcel"));
        make->setAutoDefault(false);
        // The spec is captured by reference; the dialog is a local that is gone before this
        // function returns, so the reference never outlives the spec.
        QObject::connect(make, &QPushButton::clicked, &dialog, [&spec] { spec.makeTemplate(); });
        layout->addWidget(make);
        layout->addWidget(new QLabel(QStringLiteral("第二步：在表模中录入数据并保存"), &dialog));
        go->setText(QStringLiteral("第三步：导入..."));
        layout->addWidget(go);
        layout->addWidget(new QLabel(QStringLiteral("表模例图："), &dialog));
    } else {
        if (!spec.note.empty()) {
            auto* note = new QLabel(q(spec.note), &dialog);
            note->setWordWrap(true);
            layout->addWidget(note);
        }
        layout->addWidget(new QLabel(QStringLiteral("样表"), &dialog));
        go->setText(q(spec.importButton));
    }
    layout->addWidget(sampleTable(spec.sample, &dialog));
    if (spec.makeTemplate && !spec.note.empty())
        layout->addWidget(new QLabel(q(spec.note), &dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (!spec.makeTemplate)
        buttons->addWidget(go);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(go, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Running the dialog through the hooks lets tests answer it. Only accepting by the import
    // button goes on to the file choice.
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return {};
    const QString file =
        host.hooks().openFile(host.dialogParent(), QStringLiteral("打开"), QStringLiteral("excel或wps表格 (*.xlsx *.xls)"));
    // A cancelled file choice, or a name typed for a file that does not exist, both give the empty
    // string that callers read as "no file".
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    return app::s8(file);
}

std::optional<sheets::Sheet> readFirstSheet(app::PageHost& host, const std::string& path)
{
    // Any std::exception from reading the workbook or from taking its first sheet is caught here.
    // Its text is shown to the user instead of the exception going further.
    try {
        sheets::Workbook book = sheets::readWorkbook(path);
        return book.sheet(0);
    } catch (const std::exception& e) {
        host.hooks().inform(host.dialogParent(), q(sheets::errorText(e)));
        return std::nullopt;
    }
}

std::optional<sheets::Sheet> askForSheet(app::PageHost& host, const ImportDialogSpec& spec)
{
    const std::string path = chooseImportFile(host, spec);
    if (path.empty())
        return std::nullopt;
    return readFirstSheet(host, path);
}

}  // namespace qv::app
