/*
 * Keeps the notice text and the issuing office in info.ini, and builds the change-notice workbook
 * from the dialog's fields. The constructor lays out the form, loads the stored text and office,
 * and puts the current date in the date field. showFor points m_ at a model only for the length of
 * the modal run. noticeBook, shared by the export button and the print buttons, saves the settings
 * first and builds notices only when some timetable changed. btnOutClick writes that workbook,
 * opens it, and closes the dialog.
 */
#include "tmpkb/notice_dialog.h"

#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/print_output.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "sheets/xlsx_writer.h"
#include "store/paths.h"
#include "store/settings.h"
#include "tmpkb/tmp_dates.h"
#include "views/cell_text.h"
#include "views/edit_history.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace qv::tmpkb {

using app::q;
using app::s8;

namespace {

std::string iniFile() { return (std::filesystem::path(store::programFolder()) / "info.ini").string(); }

// Year, month and day are joined by dots without zero padding.
std::string issueDate(Date d)
{
    return std::to_string(d.year) + "." + std::to_string(d.month) + "." + std::to_string(d.day);
}

}  // namespace

NoticeOptions readNoticeSettings(const std::string& iniPath)
{
    const store::IniFile ini = store::IniFile::load(iniPath);
    NoticeOptions o;
    o.memo.clear();
    // Keys are read as 0, 1, 2 and so on. The first missing key ends the list, so a gap hides
    // every line after it.
    for (int i = 0;; ++i) {
        const auto line = ini.value("ChnInfo", std::to_string(i));
        if (!line)
            break;
        o.memo.push_back(*line);
    }
    // No stored line, or no stored office, falls back to the defaults, so the dialog never opens
    // with either one empty.
    if (o.memo.empty())
        o.memo = {kDefaultMemoLine};
    o.office = ini.text("ChnName", "schoolName", "");
    if (o.office.empty())
        o.office = kDefaultOffice;
    return o;
}

bool writeNoticeSettings(const std::string& iniPath, const NoticeOptions& o)
{
    store::IniFile ini = store::IniFile::load(iniPath);
    // Both sections are erased first, so a shorter memo does not leave older numbered lines behind
    // for readNoticeSettings to read back.
    ini.eraseSection("ChnInfo");
    ini.eraseSection("ChnName");
    for (size_t i = 0; i < o.memo.size(); ++i)
        ini.set("ChnInfo", std::to_string(i), o.memo[i]);
    ini.set("ChnName", "schoolName", o.office);
    return ini.save(iniPath);
}

TfrmChnInfo::TfrmChnInfo(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TfrmChnInfo"));
    setWindowTitle(QStringLiteral("调课通知"));
    resize(560, 380);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);
    left->addWidget(new QLabel(QStringLiteral("通知内容："), this));
    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    left->addWidget(mmo1, 1);
    auto* form = new QFormLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtTime = new QLineEdit(this);
    edtTime->setObjectName(QStringLiteral("edtTime"));
    edtLmtTime = new QLineEdit(this);
    edtLmtTime->setObjectName(QStringLiteral("edtLmtTime"));
    form->addRow(QStringLiteral("发文单位："), edtName);
    form->addRow(QStringLiteral("发文日期："), edtTime);
    lblLmtTime = new QLabel(QStringLiteral("调代期限："), this);
    lblLmtTime->setObjectName(QStringLiteral("lblLmtTime"));
    form->addRow(lblLmtTime, edtLmtTime);
    left->addLayout(form);
    auto* checks = new QHBoxLayout;
    chkTea = new QCheckBox(QStringLiteral("教师通知"), this);
    chkTea->setObjectName(QStringLiteral("chkTea"));
    chkTea->setChecked(true);
    chkBan = new QCheckBox(QStringLiteral("班级通知"), this);
    chkBan->setObjectName(QStringLiteral("chkBan"));
    checks->addWidget(chkTea);
    checks->addWidget(chkBan);
    checks->addStretch();
    left->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    btnOut = new QPushButton(QStringLiteral("导出电子表格"), this);
    btnOut->setObjectName(QStringLiteral("btnOut"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOut);
    // The print buttons build their workbook through noticeBook as well, so printing also saves
    // the settings and needs m_ to be set.
    app::addPrintButtons(host_, buttons, this, {app::PrintedBook{"", "调课通知", [this] { return noticeBook(); }}});
    buttons->addWidget(btnCancel);
    left->addLayout(buttons);

    auto* sample = new QLabel(QStringLiteral("样表：A4纵向\n\n某某某老师（班级）调课通知\n\n"
                                             "┌────┬────┬──────┬──────┐\n"
                                             "│班级│科目│原上课时间│现上课时间│\n"
                                             "└────┴────┴──────┴──────┘"),
                              this);
    sample->setObjectName(QStringLiteral("lblSample"));
    sample->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(sample);
    app::noDefaultButton(this);

    const NoticeOptions stored = readNoticeSettings(iniFile());
    QStringList lines;
    for (const std::string& line : stored.memo)
        lines << q(line);
    mmo1->setPlainText(lines.join(QLatin1Char('\n')));
    edtName->setText(q(stored.office));
    edtTime->setText(q(issueDate(today())));
    connect(btnOut, &QPushButton::clicked, this, [this] { btnOutClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChnInfo::showFor(const engine::TimetableModel& m, std::optional<std::string> validity)
{
    m_ = &m;
    // Only the date field is refilled on construction. The notice text and office keep whatever
    // was last loaded or typed.
    edtLmtTime->setText(validity ? q(*validity) : QString());
    // The caption goes with its field: the main timetable has no validity.
    edtLmtTime->setVisible(validity.has_value());
    lblLmtTime->setVisible(validity.has_value());
    host_.hooks().exec(this);
    // m_ is reset after the run, so outside showFor noticeBook returns nullopt.
    m_ = nullptr;
}

std::optional<sheets::Workbook> TfrmChnInfo::noticeBook()
{
    if (!m_)
        return std::nullopt;
    NoticeOptions o;
    o.memo.clear();
    // Each line of the text box becomes one memo entry, including empty lines.
    for (const QString& line : mmo1->toPlainText().split(QLatin1Char('\n')))
        o.memo.push_back(s8(line));
    o.office = s8(edtName->text());
    o.issued = s8(edtTime->text());
    // The validity is taken only while the field is shown, so notices for the main timetable carry
    // none.
    if (edtLmtTime->isVisibleTo(this))
        o.validity = s8(edtLmtTime->text());
    o.teachers = chkTea->isChecked();
    o.classes = chkBan->isChecked();
    // Settings are saved before the change check, so they are stored even when no notice results.
    // The save's result is not checked.
    writeNoticeSettings(iniFile(), o);

    if (views::changedTimetables(*m_).empty()) {
        host_.hooks().inform(this, q(kNoChanges));
        return std::nullopt;
    }
    // The notices are built from the shown grids, for teachers, classes or both as the check boxes
    // choose.
    return noticeWorkbook(changeNotices(*m_, views::shownGrids(*m_), o.teachers, o.classes), o);
}

std::string TfrmChnInfo::btnOutClick()
{
    const std::optional<sheets::Workbook> book = noticeBook();
    if (!book)
        return {};
    std::string path;
    try {
        // When writing throws, the error is reported and the dialog stays open with an empty path
        // returned.
        path = sheets::writeExport(*book, "调课通知.xlsx");
    } catch (const std::exception& e) {
        host_.hooks().inform(this, q(sheets::errorText(e)));
        return {};
    }
    host_.hooks().inform(this, QStringLiteral("导出完成"));
    // A missing spreadsheet program only changes the message. The file has already been written,
    // and the dialog still closes.
    if (sheets::showWorkbook(path) == sheets::ShowResult::NoProgram)
        host_.hooks().inform(this, q(sheets::kNoSpreadsheetProgram) + QStringLiteral("\n") + q(path));
    accept();
    return path;
}

}  // namespace qv::tmpkb
