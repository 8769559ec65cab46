/*
 * Connects the import and export menu entries of the teacher pages to the host's spreadsheet
 * services, which work on session.page in memory. A successful import redraws every teacher window
 * and marks the data changed. Exports leave the page untouched. The menu actions hold the session
 * by reference.
 */
#include "teachers/teacher_sheets.h"

#include "import/teacher_imports.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "teachers/roster_window.h"
#include "teachers/teacher_ui.h"

#include <QMenu>

namespace qv::teachers {

void importAssignments(TeacherSession& s)
{
    if (s.roster && s.roster->isVisible())
        s.roster->hide();
    // A false result leaves the page neither redrawn nor marked changed.
    if (!s.host.services().importAssignments(s.host, s.page))
        return;
    s.redrawAll();
    s.changed();
}

void importTeacherNames(TeacherSession& s)
{
    if (!s.host.services().importTeacherNames(s.host, s.page))
        return;
    s.redrawAll();
    s.changed();
    // Only the name import reports completion with a message.
    s.host.hooks().inform(s.host.dialogParent(), q(importing::kTeacherNamesDone));
}

void exportAssignments(TeacherSession& s) { s.host.services().exportAssignments(s.host, s.page); }

void exportStatistics(TeacherSession& s) { s.host.services().exportTeacherStatistics(s.host, s.page); }

QMenu* importMenu(TeacherSession& s, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("导入教师任课信息"), parent, [&s] { importAssignments(s); });
    menu->addAction(QStringLiteral("只导入教师姓名 (添加)"), parent, [&s] { importTeacherNames(s); });
    return menu;
}

QMenu* exportMenu(TeacherSession& s, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("任课数据（可用于导入）"), parent, [&s] { exportAssignments(s); });
    menu->addAction(QStringLiteral("任课统计表格"), parent, [&s] { exportStatistics(s); });
    return menu;
}

}  // namespace qv::teachers
