#include "basedata/base_pages.h"

#include "app/main_window.h"
#include "app/ui_hooks.h"
#include "basedata/page_support.h"
#include "basedata/rooms_window.h"
#include "store/database.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace qv::basedata {

bool runSave(app::TForm1& form, const std::function<void()>& save)
{
    try {
        save();
        return true;
    } catch (const std::exception& e) {
        form.hooks().inform(&form, QStringLiteral("保存失败，数据未作修改：") + QString::fromUtf8(e.what()));
        return false;
    }
}

QPushButton* addButton(QBoxLayout* into, QWidget* owner, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), owner);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
}

void commitEditors(QWidget* page)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && page->isAncestorOf(focus))
        focus->clearFocus();
}

void installBaseDataPages(app::TForm1& form)
{
    auto* rooms = new TfrmRoom(form);
    auto* groupsTea = new TFrmZ_Tea(form, GroupKind::Teacher);
    auto* groupsKemu = new TFrmZ_Tea(form, GroupKind::Subject);

    form.setPageContent(store::Page::Classes, buildClassPage(form));
    form.setPageContent(store::Page::Periods, buildPeriodPage(form));
    QWidget* subjects = buildSubjectPage(form, [rooms] { rooms->showRooms(); });
    form.setPageContent(store::Page::Subjects, subjects);
    rooms->setSubjectPage(subjects);

    form.setToolHandler(store::Tool::Rooms, [rooms] { rooms->showRooms(); });
    form.setToolHandler(store::Tool::TeacherGroups, [groupsTea] { groupsTea->showGroups(); });
    form.setToolHandler(store::Tool::SubjectGroups, [groupsKemu] { groupsKemu->showGroups(); });
}

}  // namespace qv::basedata
