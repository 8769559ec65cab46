#pragma once
// What the base-data widgets share: the page builders and the frame's page helpers.

#include "pagehost/page_helpers.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace qv::app {
class PageHost;
}

namespace qv::basedata {

using app::addButton;
using app::commitEditors;
using app::EditorDelegate;
using app::kSaveDone;
using app::noDefaultButton;
using app::q;
using app::runSave;
using app::s8;

QWidget* buildClassPage(app::PageHost& host);
QWidget* buildPeriodPage(app::PageHost& host);
// `openRooms` opens the shared rooms window from the room picker.
QWidget* buildSubjectPage(app::PageHost& host, const std::function<void()>& openRooms);
// Reopens the subjects page's room list after the rooms window saved (renamed/deleted kinds).
void subjectPageRoomsChanged(QWidget* subjectPage, const std::string& renamedFrom, const std::string& renamedTo);

}  // namespace qv::basedata
