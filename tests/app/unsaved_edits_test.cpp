// Edits the user has not saved, as the frame keeps them with every page plugged in: moving
// between views, the questions' preselected answers under Enter, and Ctrl+S from another window.

#include "app/main_window.h"
#include "app/page_registry.h"
#include "engine/demo_school.h"
#include "engine/scheduling_run.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "support/scripted_hooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace qv;
using shell::Page;

class UnsavedEditsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;

    // The medium sample school, scheduled, as the program's own data file.
    void makeSchool()
    {
        const std::string path = home->filePath(QStringLiteral("db.dat")).toStdString();
        engine::createDemoFile(path, engine::DemoSize::Medium, 1);
        store::DataFile f;
        QVERIFY(f.open(path).ok());
        engine::scheduleWithStoredOptions(f.db(), 1);
        f.close();
    }

    // The frame with every page, started on the program folder's file and logged in.
    static void startFrame(app::TForm1& w)
    {
        app::installPages(w);
        QVERIFY(w.startUp());
        QVERIFY(w.login(true));
        w.show();
    }

    // Answers the modal box that `ask` opens with a real Enter; what the box's default was.
    static QString enterOn(const std::function<void()>& ask)
    {
        QString defaultText;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        ask();
        return defaultText;
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        qputenv("QUORVEX_HOME", home->path().toUtf8());
    }
    void cleanup() { home.reset(); }

    // An edit on the whole-school page, then its class-view button, then Back: the question comes.
    void switchingViewsCarriesTheUnsavedEdit()
    {
        makeSchool();
        test::ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        startFrame(w);
        w.openPage(Page::WholeTimetable);
        w.setDataChanged(true);
        auto* classView = w.findChild<QWidget*>(QStringLiteral("ts%1").arg(int(Page::WholeTimetable)))
                              ->findChild<QAbstractButton*>(QStringLiteral("btnBiao1"));
        QVERIFY(classView);
        QTest::mouseClick(classView, Qt::LeftButton);
        QCOMPARE(w.currentPage(), Page::Timetable);
        QVERIFY(w.state().DataChanged);

        hooks.saveAnswers = {app::SaveAnswer::Cancel};
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        QCOMPARE(hooks.questions, QStringList{QStringLiteral("已修改过，是否保存？")});
        QCOMPARE(w.currentPage(), Page::Timetable);
        w.state().QuitWithoutAsking = true;
        w.setDataChanged(false);
        w.close();
    }

    // Enter answers "取消": in the save box always, in an OK/Cancel question unless the caller
    // names "确定".
    void enterAnswersCancel()
    {
        app::UiHooks hooks;
        app::SaveAnswer answer = app::SaveAnswer::Save;
        QCOMPARE(enterOn([&] { answer = hooks.askSave(nullptr); }), QStringLiteral("取消(&C)"));
        QCOMPARE(answer, app::SaveAnswer::Cancel);
        bool ok = true;
        QCOMPARE(enterOn([&] { ok = hooks.askOkCancel(nullptr, QStringLiteral("删除调课任务"), QStringLiteral("确定要删除该调课任务吗？")); }),
                 QStringLiteral("取消"));
        QVERIFY(!ok);
        QCOMPARE(enterOn([&] {
                     ok = hooks.askOkCancel(nullptr, QStringLiteral("退出"), QStringLiteral("确定要退出Quorvex吗？"),
                                            app::Preselect::Ok);
                 }),
                 QStringLiteral("确定"));
        QVERIFY(ok);
    }

    // Ctrl+S saves the page whichever of the program's windows has the keyboard.
    void ctrlSReachesThePageFromAnotherWindow()
    {
        makeSchool();
        test::ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        startFrame(w);
        int saves = 0;
        w.setPageOps(Page::Subjects, {{}, [&] {
                                          ++saves;
                                          return true;
                                      }});
        w.openPage(Page::Subjects);
        w.setDataChanged(true);
        QWidget tool;  // a window of its own, as a small timetable or the help window
        tool.show();
        tool.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tool));
        QTest::keyClick(&tool, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
        QVERIFY(!w.state().DataChanged);
        w.state().QuitWithoutAsking = true;
        w.close();
    }
};

QTEST_MAIN(UnsavedEditsTest)
#include "unsaved_edits_test.moc"
