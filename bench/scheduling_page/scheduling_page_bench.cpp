// How live the window stays during a run from the scheduling page: the medium sample school with
// one afternoon period fewer (it cannot take every lesson, so the run repairs at length) runs at
// effort 10 from the page, and a 1 ms timer records the longest time the event loop went
// without turning. Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/scheduling_page_bench [runs]

#include "app/main_window.h"
#include "app/page_registry.h"
#include "engine/demo_school.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/users.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

// Every dialog is closed at once, the result dialog included.
struct QuietHooks : qv::app::UiHooks {
    void inform(QWidget*, const QString&) override {}
    int exec(QDialog*) override { return QDialog::Accepted; }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir home;
    qputenv("QUORVEX_HOME", home.path().toUtf8());
    const std::string path = home.filePath(QStringLiteral("db.dat")).toStdString();
    qv::engine::createDemoFile(path, qv::engine::DemoSize::Medium, 2);
    {
        qv::store::DataFile f;
        if (!f.open(path).ok())
            return 1;
        f.db().exec("update jieshu set aft=aft-1");
        f.close();
    }
    QuietHooks hooks;
    qv::app::TForm1 w(&hooks);
    qv::app::installPages(w);
    if (!w.startUp())
        return 1;
    w.state().login.theUserType = qv::store::kOperator;
    w.LoadMain();
    w.openPage(qv::shell::Page::Scheduling);
    w.findChild<QRadioButton*>(QStringLiteral("rbP13"))->click();
    auto* start = w.findChild<QPushButton*>(QStringLiteral("btnStart"));

    std::printf("run  ms     longest stall ms\n");
    qint64 worst = 0;
    for (int r = 1; r <= runs; ++r) {
        QElapsedTimer clock, tick;
        qint64 longest = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, tick.restart() - 1); });
        clock.start();
        tick.start();
        probe.start();
        start->click();
        while (start->text() == QStringLiteral("取消"))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        probe.stop();
        worst = std::max(worst, longest);
        std::printf("%3d  %5lld  %lld\n", r, static_cast<long long>(clock.elapsed()), static_cast<long long>(longest));
    }
    std::printf("longest stall over %d runs: %lld ms\n", runs, static_cast<long long>(worst));
    w.state().QuitWithoutAsking = true;
    w.close();
    return 0;
}
