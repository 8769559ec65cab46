/*
 * Lets a user check a whole-school timetable sheet against the school and then write it, all
 * within one modal window. `showImport` loads a fresh school snapshot and clears the last check.
 * The choose button runs `checkFile`, which stores the check in `Impl` and updates the lists and
 * error box. `importChecked` writes only that stored check, so a sheet must pass the check first;
 * the import button stays disabled until it does. `installImportTools` creates the one window and
 * hands it to the welcome tool, which reopens it through `showImport` each time.
 */
#include "import/timetable_import_window.h"

#include "export/timetable_export.h"
#include "import/page_imports.h"
#include "import/timetable_import.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "pagehost/workbook_output.h"
#include "sheets/workbook_reader.h"
#include "store/datafile.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv::importing {

using app::q;

// Holds the state that `showImport`, `checkFile` and `importChecked` share: the school snapshot,
// the last check and the repeated-name flag. It also keeps the widgets the constructor builds,
// which Qt's parent chain owns.
struct TfrmExcelToKb::Impl {
    app::PageHost* host = nullptr;
    std::function<void()> writeSample;
    ImportSchool school;
    TimetableSheetCheck check;
    // Set by `showImport` from `hasRepeatedTeacherNames`. `askRepeated` reads it before each file
    // choice and before each import.
    bool repeatedNames = false;

    QLabel* warning = nullptr;
    QLabel* progress = nullptr;
    QPushButton* btnImport = nullptr;
    QListWidget* classes = nullptr;
    QWidget* results = nullptr;
    QListWidget* unmatched = nullptr;
    QListWidget* newSubjects = nullptr;
    QListWidget* newTeachers = nullptr;
    QWidget* unmatchedBox = nullptr;
    QWidget* subjectsBox = nullptr;
    QWidget* teachersBox = nullptr;
    QPlainTextEdit* errors = nullptr;

    static QListWidget* list(QWidget* parent, const char* name)
    {
        auto* l = new QListWidget(parent);
        l->setObjectName(QLatin1String(name));
        return l;
    }
    // Puts `content` under a caption and gives it stretch 1 so the list fills the box. An optional
    // note sits below in wrapped dark-yellow text.
    static QWidget* titled(QWidget* parent, const char* title, QWidget* content, const char* note = nullptr)
    {
        auto* box = new QWidget(parent);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new QLabel(q(title), box));
        v->addWidget(content, 1);
        if (note) {
            auto* n = new QLabel(q(note), box);
            n->setWordWrap(true);
            n->setStyleSheet(QStringLiteral("color: #806000;"));
            v->addWidget(n);
        }
        return box;
    }
    static void fill(QListWidget* l, const std::vector<std::string>& items)
    {
        l->clear();
        for (const std::string& s : items)
            l->addItem(q(s));
    }
    // True without asking when no teacher names repeat; otherwise the user's yes or no decides.
    bool askRepeated(QWidget* parent)
    {
        return !repeatedNames ||
               host->hooks().askYesNo(parent, q(kRepeatedTeachersTitle), q(kRepeatedTeachersQuestion));
    }
};

TfrmExcelToKb::TfrmExcelToKb(app::PageHost& host, std::function<void()> writeSample)
    : QDialog(host.dialogParent()), d(std::make_unique<Impl>())
{
    d->host = &host;
    d->writeSample = std::move(writeSample);
    setObjectName(QStringLiteral("frmExcelToKb"));
    setWindowTitle(q(kTimetableImportCaption));
    resize(860, 520);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    QPushButton* choose = app::addButton(buttons, this, "btnOpenExcel", "选择Excel或Wps总课表");
    d->btnImport = app::addButton(buttons, this, "btnImport", "确认导入！");
    QPushButton* sample = app::addButton(buttons, this, "btnSample", "示例表模");
    // The clicked handler calls `writeSample` unconditionally, so the button must stay disabled
    // when it is empty.
    sample->setEnabled(static_cast<bool>(d->writeSample));
    buttons->addStretch();
    QPushButton* close = app::addButton(buttons, this, "btnClose", "退出");
    // Stops any of these buttons from becoming the default on focus, so Enter does not trigger one
    // of them.
    for (QPushButton* b : {choose, d->btnImport, sample, close})
        b->setAutoDefault(false);
    layout->addLayout(buttons);
    d->warning = new QLabel(q(kTimetableImportWarning), this);
    d->warning->setObjectName(QStringLiteral("lblWarning"));
    d->warning->setStyleSheet(QStringLiteral("color: #c03030; font-weight: bold;"));
    layout->addWidget(d->warning);
    d->progress = new QLabel(this);
    d->progress->setObjectName(QStringLiteral("lblProgress"));
    d->progress->hide();
    layout->addWidget(d->progress);

    auto* body = new QHBoxLayout;
    d->classes = Impl::list(this, "lbOldBan");
    body->addWidget(Impl::titled(this, "原有班级", d->classes), 1);
    // The three result lists and the error text, hidden until a file has been checked.
    d->results = new QWidget(this);
    auto* grid = new QHBoxLayout(d->results);
    grid->setContentsMargins(0, 0, 0, 0);
    d->unmatched = Impl::list(d->results, "lbNoBan");
    d->unmatchedBox = Impl::titled(d->results, "未能对应导入的班级", d->unmatched,
                                   "注意：表中的班级名称必须与Quorvex中的班级名称完全一样，才能对应导入。");
    d->newSubjects = Impl::list(d->results, "lbNewKe");
    d->subjectsBox = Impl::titled(d->results, "导入后将会新增的科目", d->newSubjects);
    d->newTeachers = Impl::list(d->results, "lbNewTea");
    d->teachersBox = Impl::titled(d->results, "导入后将会新增的教师", d->newTeachers);
    d->errors = new QPlainTextEdit(d->results);
    d->errors->setObjectName(QStringLiteral("memError"));
    d->errors->setReadOnly(true);
    for (QWidget* w : {d->unmatchedBox, d->subjectsBox, d->teachersBox, static_cast<QWidget*>(d->errors)})
        grid->addWidget(w, 1);
    body->addWidget(d->results, 3);
    layout->addLayout(body, 1);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { d->host->showHelp("timetable_import"); });
    connect(sample, &QPushButton::clicked, this, [this] { d->writeSample(); });
    // Answering no to the repeated-names question closes the whole window, not just the file
    // dialog. Only a non-empty path that exists is checked.
    connect(choose, &QPushButton::clicked, this, [this] {
        if (!d->askRepeated(this)) {
            reject();
            return;
        }
        const QString file = d->host->hooks().openFile(this, QStringLiteral("选择Excel或Wps总课表"),
                                                       QStringLiteral("excel或wps表格 (*.xlsx *.xls)"));
        if (!file.isEmpty() && QFileInfo::exists(file))
            checkFile(app::s8(file));
    });
    connect(d->btnImport, &QPushButton::clicked, this, [this] { importChecked(); });
}

TfrmExcelToKb::~TfrmExcelToKb() = default;

// Reloads the school on every opening and drops any earlier check, so a check made against older
// data cannot be imported.
void TfrmExcelToKb::showImport()
{
    d->school = loadImportSchool(d->host->dataFile().db());
    d->check = {};
    d->classes->clear();
    for (const auto& [id, name] : d->school.classes)
        d->classes->addItem(q(name));
    d->btnImport->setEnabled(false);
    d->results->hide();
    d->warning->show();
    d->repeatedNames = hasRepeatedTeacherNames(d->school);
    if (d->repeatedNames)
        d->host->hooks().inform(this, q(kRepeatedTeachersNote));
    d->host->hooks().exec(this);
}

// Only the first sheet is read. Any exception from reading or checking replaces the check with a
// single error line that carries the box's full-width indent. `ok()` is then false and import
// stays off. The wait cursor is lifted around the message box and set again so the final restore
// stays balanced.
void TfrmExcelToKb::checkFile(const std::string& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    d->errors->clear();
    try {
        const sheets::Workbook book = sheets::readWorkbook(path);
        d->check = checkTimetableSheet(book.sheet(0), d->school);
    } catch (const std::exception&) {
        d->check = {};
        d->check.errors.push_back(std::string("　　") + kSheetFormatWrong);
        QApplication::restoreOverrideCursor();
        d->host->hooks().inform(this, q(kSheetFormatWrong));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    // After a pass, only the non-empty result lists show. After a failure, only the error text
    // shows.
    const bool ok = d->check.ok();
    d->btnImport->setEnabled(ok);
    d->warning->hide();
    d->results->show();
    d->unmatchedBox->setVisible(ok && !d->check.unmatchedClasses.empty());
    d->subjectsBox->setVisible(ok && !d->check.newSubjects.empty());
    d->teachersBox->setVisible(ok && !d->check.newTeachers.empty());
    d->errors->setVisible(!ok);
    Impl::fill(d->unmatched, d->check.unmatchedClasses);
    Impl::fill(d->newSubjects, d->check.newSubjects);
    Impl::fill(d->newTeachers, d->check.newTeachers);
    for (const std::string& e : d->check.errors)
        d->errors->appendPlainText(q(e));
}

// Import needs a passing check that matched at least one class (empty `lessons` means none
// matched), and the host must not refuse viewers. Next come the repeated-names question again, a
// preview of before and after lessons for confirmation, and a backup. A failed backup stops here,
// before anything is written.
void TfrmExcelToKb::importChecked()
{
    if (!d->check.ok() || d->check.lessons.empty() || d->host->refuseViewer())
        return;
    if (!d->askRepeated(this)) {
        reject();
        return;
    }
    const ImportChanges changes = timetableChanges(d->host->dataFile().db(), d->school, d->check);
    if (!d->host->hooks().askYesNo(this, q(kImportTimetableTitle),
                                   q(std::string(kImportTimetableQuestion) + "\n\n" + changesText(changes))))
        return;
    std::string backup;
    try {
        backup = backupBeforeImport(d->host->dataFile());
    } catch (const std::exception& e) {
        d->host->hooks().inform(this, q(e.what()));
        return;
    }
    d->progress->show();
    // Each stage updates the progress label and processes events without user input, so the label
    // repaints but nothing can be clicked mid-write.
    const bool done = app::runSave(*d->host, [this] {
        importTimetable(d->host->dataFile().db(), d->school, d->check, [this](const std::string& stage) {
            d->progress->setText(q(stage));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    d->progress->hide();
    // On failure the window stays open with the check intact.
    if (!done)
        return;
    d->host->hooks().inform(this, q(std::string("导入完成\n") + kBackupMadeLead + backup));
    // Flags are reloaded from the changed data before the window closes as accepted.
    d->host->reloadFlags();
    accept();
}

// The window is built once here and kept for the host's lifetime. The sample button writes the
// whole-school template and reports any exception in a message box.
void installImportTools(app::PageHost& host)
{
    installImportServices(host);
    auto* window = new TfrmExcelToKb(host, [&host] {
        try {
            app::showTemplate(host, exporting::wholeTemplateBook(host.dataFile().db(), true),
                                    std::string(exporting::kTemplateTitle) + ".xlsx", exporting::kTemplateDone);
        } catch (const std::exception& e) {
            host.hooks().inform(host.dialogParent(), q(e.what()));
        }
    });
    host.setToolHandler(shell::Tool::TimetableImport, [window] { window->showImport(); });
}

}  // namespace qv::importing
