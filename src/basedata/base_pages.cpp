/*
 * Creates the rooms window and two TFrmZ_Tea group windows, one for teachers and one for subjects.
 * It then fills the classes, periods and subjects pages and binds three tools to those windows.
 * The subjects page and the Rooms tool both open the same rooms window.
 */
#include "basedata/base_pages.h"

#include "basedata/page_support.h"
#include "basedata/rooms_window.h"
#include "pagehost/page_host.h"

#include <QWidget>

namespace qv::basedata {

void installBaseDataPages(app::PageHost& host)
{
    auto* rooms = new TfrmRoom(host);
    auto* groupsTea = new TFrmZ_Tea(host, GroupKind::Teacher);
    auto* groupsKemu = new TFrmZ_Tea(host, GroupKind::Subject);

    host.setPageContent(shell::Page::Classes, buildClassPage(host));
    host.setPageContent(shell::Page::Periods, buildPeriodPage(host));
    QWidget* subjects = buildSubjectPage(host, [rooms] { rooms->showRooms(); });
    host.setPageContent(shell::Page::Subjects, subjects);
    // The rooms window receives the subjects page only after that page has been built.
    rooms->setSubjectPage(subjects);

    host.setToolHandler(shell::Tool::Rooms, [rooms] { rooms->showRooms(); });
    host.setToolHandler(shell::Tool::TeacherGroups, [groupsTea] { groupsTea->showGroups(); });
    host.setToolHandler(shell::Tool::SubjectGroups, [groupsKemu] { groupsKemu->showGroups(); });
}

}  // namespace qv::basedata
