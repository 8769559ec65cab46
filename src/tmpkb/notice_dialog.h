#pragma once
// `TfrmChnInfo` "调课通知": the notice text, the issuing office, the date and the validity of the
// open temporary timetable; exports the notices of the changed timetables.

#include "tmpkb/change_notices.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv::app {
class PageHost;
}

namespace qv::tmpkb {

class TfrmChnInfo : public QDialog {
public:
    TfrmChnInfo(app::PageHost& host, QWidget* parent);

    // Shows the dialog for the timetable in memory; `validity` is set while a temporary
    // timetable is open.
    void showFor(const engine::TimetableModel& m, std::optional<std::string> validity);
    // Stores the text and office in info.ini, then writes the workbook and opens it. Returns the
    // path written, empty when nothing was written.
    std::string btnOutClick();

private:
    // The settings stored, then the notices' workbook, which the export, the PDF and the preview
    // share; nullopt (said) when no timetable changed.
    std::optional<sheets::Workbook> noticeBook();

    app::PageHost& host_;
    const engine::TimetableModel* m_ = nullptr;
    QPlainTextEdit* mmo1;
    QLineEdit *edtName, *edtTime, *edtLmtTime;
    QLabel* lblLmtTime;
    QCheckBox *chkTea, *chkBan;
    QPushButton *btnOut, *btnCancel;
};

// The notice text and office as info.ini keeps them (sections ChnInfo and ChnName).
NoticeOptions readNoticeSettings(const std::string& iniPath);
bool writeNoticeSettings(const std::string& iniPath, const NoticeOptions& o);

}  // namespace qv::tmpkb
