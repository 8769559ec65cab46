/*
 * Runs the publish dialog. It loads the stored timetable into a model, proposes a folder beside
 * the data file and a term from today's date, and builds the form. On OK it checks the folder and
 * dates, then calls publishSite with a progress callback that keeps the window painting. The OK
 * button is rewired, so a refused input or a PublishError leaves the dialog open. Only a finished
 * publish fills `index`, and the code after exec uses that path to offer opening the site.
 */
#include "export/publish_dialog.h"

#include "export/publish.h"

#include "pagehost/date_edit.h"
#include "pagehost/page_helpers.h"
#include "pagehost/ui_hooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::exporting {

namespace {

// Field-by-field conversion between the engine's Date and QDate, with no range check of its own.
QDate qdate(Date d) { return QDate(d.year, d.month, d.day); }
Date date(const QDate& d) { return {d.year(), d.month(), d.day()}; }

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

void runPublishDialog(QWidget* parent, store::Database& db, app::UiHooks& hooks, const QString& dataFile)
{
    // The model is loaded before any widget is built. With no stored timetable the user is told
    // and no dialog appears.
    engine::TimetableModel m;
    if (!loadStoredTimetable(db, m)) {
        hooks.inform(parent, QString::fromUtf8(kNoTimetable));
        return;
    }
    const QFileInfo file(dataFile);
    // The proposed term fills both date edits and is also the term used when the box is unticked.
    const Term proposed = defaultTerm(tmpkb::today());

    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("frmPublish"));
    dlg.setWindowTitle(QStringLiteral("发布网页课表"));
    auto* root = new QVBoxLayout(&dlg);
    auto* form = new QFormLayout;
    // The default folder is the data file's directory plus its base name and a suffix, e.g. data
    // file /d/school.db proposes /d/school-网页课表.
    auto* edtFolder = named(new QLineEdit(QDir(file.absolutePath()).filePath(file.completeBaseName() + "-网页课表"), &dlg),
                            "edtFolder");
    edtFolder->setMinimumWidth(420);  // the whole path in sight, not only its end
    auto* btnBrowse = named(new QPushButton(QStringLiteral("浏览..."), &dlg), "btnBrowse");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtFolder, 1);
    folderRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("发布到文件夹："), folderRow);
    auto* chkTerm = named(new QCheckBox(QStringLiteral("指定学期日期（日历的课程在此期间每周重复）"), &dlg), "chkTerm");
    // Starts ticked, so the date edits start enabled; the toggled handler below only keeps them in
    // step afterwards.
    chkTerm->setChecked(true);
    form->addRow(chkTerm);
    auto* dtFrom = named(new app::DateEdit(qdate(proposed.from), &dlg), "dtFrom");
    auto* dtTo = named(new app::DateEdit(qdate(proposed.to), &dlg), "dtTo");
    for (auto* d : {dtFrom, dtTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    form->addRow(QStringLiteral("开学日期："), dtFrom);
    form->addRow(QStringLiteral("结束日期："), dtTo);
    root->addLayout(form);
    root->addWidget(new QLabel(QStringLiteral("不指定日期时，日历按下周一起的20周计算。"), &dlg));
    auto* bar = named(new QProgressBar(&dlg), "progress");
    bar->hide();
    root->addWidget(bar);
    // The row's accepted signal is disconnected from accept below and replaced by the checking
    // handler.
    auto* buttons = app::okCancelRow(&dlg);
    root->addWidget(buttons);

    QObject::connect(chkTerm, &QCheckBox::toggled, &dlg, [=](bool on) {
        dtFrom->setEnabled(on);
        dtTo->setEnabled(on);
    });
    // Captures by reference the dialog and edit that live in this function's frame. A cancelled
    // picker returns an empty string, which leaves the typed folder unchanged.
    QObject::connect(btnBrowse, &QPushButton::clicked, &dlg, [&] {
        const QString dir = QFileDialog::getExistingDirectory(&dlg, QStringLiteral("发布到文件夹"), edtFolder->text());
        if (!dir.isEmpty())
            edtFolder->setText(dir);
    });
    // The dialog stays open on a refusal so the user can mend the folder or the dates.
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    // Stays empty unless publishSite returned without throwing. The code after exec uses it as the
    // success flag, because an accepted exec alone is not checked for it.
    QString index;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        // Trimmed, so a folder of only spaces counts as empty and is refused.
        const QString folder = edtFolder->text().trimmed();
        if (folder.isEmpty()) {
            hooks.inform(&dlg, QStringLiteral("请选择发布网页课表的文件夹。"));
            return;
        }
        // Unticked, the proposed term stands. Ticked, the edits' dates replace it with the third
        // field set true. Equal start and end dates pass; only an end before the start is refused.
        Term term = proposed;
        if (chkTerm->isChecked()) {
            term = {date(dtFrom->date()), date(dtTo->date()), true};
            if (term.to < term.from) {
                hooks.inform(&dlg, QStringLiteral("结束日期早于开学日期。"));
                return;
            }
        }
        PublishOptions o;
        // The data file's base name stands as the school name in the published pages.
        o.schoolName = file.completeBaseName().toStdString();
        o.term = term;
        // Buttons are disabled before publishing because processEvents inside the callback would
        // otherwise let OK or Cancel be pressed mid-run.
        buttons->setEnabled(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->show();
        try {
            // Scales done/total to percent with integer division, e.g. 3 of 8 gives 37. A total of
            // 0 shows 100 instead of dividing by zero. The callback always returns true.
            publishSite(db, m, folder.toStdString(), o, [&](int done, int total) {
                bar->setValue(total ? done * 100 / total : 100);
                QApplication::processEvents();
                return true;
            });
        } catch (const PublishError& e) {
            bar->hide();
            buttons->setEnabled(true);
            hooks.inform(&dlg, QString::fromUtf8(e.what()));
            return;
        }
        // The index page is joined to the folder as an absolute path, used by both the message and
        // the file URL.
        index = QDir(folder).absoluteFilePath(QString::fromUtf8(kIndexPage));
        dlg.accept();
    });
    // A rejected dialog, or one that closed without a finished publish, returns without asking
    // anything.
    if (hooks.exec(&dlg) != QDialog::Accepted || index.isEmpty())
        return;
    // Asked on `parent` because the dialog is already closed. The message shows native separators,
    // while the URL is built from the unconverted path.
    if (hooks.askYesNo(parent, QStringLiteral("发布网页课表"),
                       QStringLiteral("网页课表已发布到：\n%1\n\n是否打开？").arg(QDir::toNativeSeparators(index))))
        QDesktopServices::openUrl(QUrl::fromLocalFile(index));
}

}  // namespace qv::exporting
