#pragma once
// Small helpers the base-data widgets share.

#include <QString>

#include <functional>
#include <string>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace qv::app {
class TForm1;
}

namespace qv::basedata {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s8(const QString& s) { return s.toStdString(); }

// Runs a save; a store error is shown and reported as failure, the page keeping its edits.
bool runSave(app::TForm1& form, const std::function<void()>& save);
// A named push button of `owner`, added to the end of `into`.
QPushButton* addButton(QBoxLayout* into, QWidget* owner, const char* name, const char* text);
// Commits an in-place editor that still has the focus.
void commitEditors(QWidget* page);

inline constexpr const char* kSaveDone = "保存完成";

QWidget* buildClassPage(app::TForm1& form);
QWidget* buildPeriodPage(app::TForm1& form);
// `openRooms` opens the shared rooms window from the room picker.
QWidget* buildSubjectPage(app::TForm1& form, const std::function<void()>& openRooms);
// Reopens the subjects page's room list after the rooms window saved (renamed/deleted kinds).
void subjectPageRoomsChanged(QWidget* subjectPage, const std::string& renamedFrom, const std::string& renamedTo);

}  // namespace qv::basedata
