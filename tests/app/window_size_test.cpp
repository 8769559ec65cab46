// The main window fits a 1366×768 laptop with every page of the large sample school open: its
// minimum size stays within 1240×640, so that a window manager's frame and a task bar still fit,
// and it never grows by itself as pages change.

#include "app/main_window.h"
#include "app/page_registry.h"
#include "engine/demo_school.h"
#include "engine/scheduling_run.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "shell/page_table.h"
#include "store/datafile.h"
#include "store/settings.h"
#include "support/scripted_hooks.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace qv;
using shell::Page;

class WindowSizeTest : public QObject {
    Q_OBJECT

private slots:
    void everyPageFitsALaptopScreen()
    {
        QTemporaryDir home;
        qputenv("QUORVEX_HOME", home.path().toUtf8());
        const std::string path = home.filePath(QStringLiteral("db.dat")).toStdString();
        engine::createDemoFile(path, engine::DemoSize::Large, 1);
        {
            store::DataFile f;
            QVERIFY(f.open(path).ok());
            engine::scheduleWithStoredOptions(f.db(), 1);
        }
        test::ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        app::installPages(w);
        QVERIFY(w.startUp());
        QVERIFY(w.login(true));
        w.resize(1240, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const shell::PageInfo& info : shell::pages()) {
            if (info.page != Page::Welcome)
                w.openPage(info.page);
            QCoreApplication::processEvents();
            const QSize min = w.minimumSizeHint().expandedTo(w.minimumSize());
            QVERIFY2(min.width() <= 1240 && min.height() <= 640,
                     qPrintable(QStringLiteral("%1: %2×%3").arg(QString::fromUtf8(info.name.data(), int(info.name.size())))
                                    .arg(min.width()).arg(min.height())));
            QCOMPARE(w.size(), QSize(1240, 640));  // never resized by itself
            if (info.page != Page::Welcome) {
                w.setDataChanged(false);
                QVERIFY(w.btnCancelClick());
            }
        }
        w.state().QuitWithoutAsking = true;
        w.close();
    }

    // A dialog placed beside a cell at the screen's right edge opens whole on the screen.
    void dialogsOpenWholeOnTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        owner.setGeometry(screen.right() - 200, screen.top() + 50, 300, 300);
        owner.show();
        QDialog dialog(&owner);
        dialog.resize(screen.width() / 2, screen.height() / 2);
        dialog.move(screen.right() - 50, screen.top() + 100);
        QRect shown;
        QTimer::singleShot(50, &dialog, [&] {
            shown = dialog.geometry();
            dialog.reject();
        });
        app::UiHooks().exec(&dialog);
        QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3×%4").arg(shown.x()).arg(shown.y())
                                                        .arg(shown.width()).arg(shown.height())));
        QCOMPARE(shown.size(), QSize(screen.width() / 2, screen.height() / 2));
    }

    // A place on a screen that is no longer there comes back on screen.
    void aWindowOffEveryScreenComesBack()
    {
        QTemporaryDir home;
        qputenv("QUORVEX_HOME", home.path().toUtf8());
        test::ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        store::Settings& s = w.settings();
        s.window = 0;
        s.width = screen.width() / 2;
        s.height = screen.height() / 2;
        s.left = screen.right() + 3000;  // a second monitor, unplugged since
        s.top = 40;
        w.showAsSettings();
        QVERIFY2(screen.contains(w.geometry().topLeft()), qPrintable(QStringLiteral("%1,%2").arg(w.x()).arg(w.y())));
        w.state().QuitWithoutAsking = true;
        w.close();
    }
};

QTEST_MAIN(WindowSizeTest)
#include "window_size_test.moc"
