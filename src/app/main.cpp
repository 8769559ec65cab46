#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/page_registry.h"
#include "app/translations.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "shell/page_table.h"
#include "store/datafile.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // No display name: the desktop would append it to the caption, which is exactly as stated.
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    qv::app::loadQtTranslations();

    qv::app::TForm1 form;
    qv::app::installPages(form);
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
    // QUORVEX_TEST_PAGE opens a page right after start (skipping the automatic login's pause) and
    // QUORVEX_GRAB saves a picture of the window, then ends the program: the screenshot script.
    if (qv::shell::Page p{}; qv::shell::pageByName(page.toStdString(), p))
        form.openPage(p);
    if (!grab.isEmpty()) {
        QTimer::singleShot(1200, &form, [&form, grab] {
            form.grab().save(grab);
            form.state().QuitWithoutAsking = true;
            form.close();
        });
    }
    return app.exec();
}
