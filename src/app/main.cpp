#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/ui_hooks.h"
#include "basedata/base_pages.h"
#include "store/app_state.h"
#include "store/datafile.h"

#include <QApplication>
#include <QTimer>

#include <map>

namespace {

// QUORVEX_TEST_PAGE opens a page right after start (skipping the automatic login's pause) and
// QUORVEX_GRAB saves a picture of the window, then ends the program: used by the screenshot script.
const std::map<QString, qv::store::Page> kPageNames = {
    {QStringLiteral("welcome"), qv::store::Page::Welcome},
    {QStringLiteral("classes"), qv::store::Page::Classes},
    {QStringLiteral("periods"), qv::store::Page::Periods},
    {QStringLiteral("subjects"), qv::store::Page::Subjects},
    {QStringLiteral("teachers"), qv::store::Page::TeacherList},
    {QStringLiteral("assignments"), qv::store::Page::Assignments},
    {QStringLiteral("scheduling"), qv::store::Page::Scheduling},
    {QStringLiteral("timetable"), qv::store::Page::Timetable},
    {QStringLiteral("kball"), qv::store::Page::WholeTimetable},
    {QStringLiteral("rkall"), qv::store::Page::WholeAssignments},
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvex"));

    qv::app::TForm1 form;
    qv::basedata::installBaseDataPages(form);
    if (!form.startUp())
        return 0;

    const QString page = qEnvironmentVariable("QUORVEX_TEST_PAGE");
    const QString grab = qEnvironmentVariable("QUORVEX_GRAB");
    if (page == QStringLiteral("login")) {
        auto* dialog = new qv::app::TfrmLogin(form.hooks(), &form);
        dialog->prepare(form.dataFile().db());
        dialog->show();
        QTimer::singleShot(1200, &form, [&form, dialog, grab] {
            if (!grab.isEmpty())
                dialog->grab().save(grab);
            form.state().QuitWithoutAsking = true;
            form.close();
        });
        return app.exec();
    }

    if (!form.login(!page.isEmpty()))
        return 0;
    form.showAsSettings();
    if (auto it = kPageNames.find(page); it != kPageNames.end())
        form.openPage(it->second);
    if (!grab.isEmpty()) {
        QTimer::singleShot(1200, &form, [&form, grab] {
            form.grab().save(grab);
            form.state().QuitWithoutAsking = true;
            form.close();
        });
    }
    return app.exec();
}
