/*
 * Drives the main window end to end under Qt Test, with every dialog, message box, question and
 * file chooser answered by scripted hooks instead of a person. init gives each test a fresh
 * temporary home folder through the QUORVEX_HOME variable. A test then builds a data file there
 * with makeData, and with addUsers for password accounts, calls startUp and then login, and works
 * the window's commands. It checks the messages and questions the hooks collected, widgets found
 * by object name, the written info.ini, and the first 16 bytes of data files compared with
 * marker(). Tests that close the window first set QuitWithoutAsking or script an okCancel answer
 * for the exit question. FixturePage shows a page joining the frame through the registry alone.
 */
#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/page_registry.h"
#include "app/translations.h"
#include "pagehost/help_window.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/backup.h"
#include "store/datafile.h"
#include "store/passwords.h"
#include "store/settings.h"
#include "support/scripted_hooks.h"
#include "support/stale_index.h"
#include "text/dates.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTextBrowser>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <deque>
#include <functional>

using namespace qv;
using shell::Page;

namespace {

// QString::toStdString encodes as UTF-8, which is how the store functions here receive paths and
// SQL.
std::string s8(const QString& s) { return s.toStdString(); }

// The shared scripted answers; the sole default user logs in by itself.
struct ScriptedHooks : test::ScriptedHooks {
    // A test's own onExec script always wins. Without one, only a login dialog that has already
    // logged someone in counts as accepted. That is how tests with no script get past login on a
    // file holding only the default user, while any other dialog comes back Rejected.
    int exec(QDialog* dialog) override
    {
        if (onExec)
            return onExec(dialog);
        // qobject_cast yields null for any dialog that is not a login dialog, so such dialogs fall
        // through to Rejected.
        auto* login = qobject_cast<app::TfrmLogin*>(dialog);
        return login && login->result().loggedIn() ? QDialog::Accepted : QDialog::Rejected;
    }
};

// Fills the login dialog and presses "登录"; the dialog's answer is the result.
std::function<int(QDialog*)> typeLogin(int user, const QString& password)
{
    // The user index and password are captured by value because the lambda is stored in the hooks
    // and runs long after typeLogin returns.
    return [user, password](QDialog* dialog) {
        // The combo index picks a user by position in the list, so with addUsers index 0 is the
        // first inserted account and 1 the second.
        dialog->findChild<QComboBox*>(QStringLiteral("cbbUser"))->setCurrentIndex(user);
        dialog->findChild<QLineEdit*>(QStringLiteral("edtPass"))->setText(password);
        // The result is set to Rejected before the click. If the login button refuses (wrong
        // password, no user), the result stays Rejected, and only a successful click changes what
        // is returned.
        dialog->setResult(QDialog::Rejected);
        dialog->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        return dialog->result();
    };
}

// Returns the file's first 16 bytes, or an empty string when it cannot be opened. Tests compare
// this with marker() to see whether the window has marked the file as closed or left it in its
// open state.
std::string headerOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(16).toStdString();
}

// A page that exists only in this test: it plugs into the frame through the registry, as a
// subsystem's installer does, on the scheduling page's row of the page table.
struct FixturePage {
    // These counters are static and never reset, so they count across the whole run. Only
    // aPagePlugsInThroughTheRegistryAlone reads them, and it expects them to start from zero.
    static inline int loads = 0, saves = 0, started = 0, toolRuns = 0;
    // Decides what the page's save returns. The test flips it to make one save fail and the next
    // succeed.
    static inline bool saveSucceeds = true;
    // The installer runs when installPages is called, before startUp. It gives the Scheduling row
    // of the page table its content, its load and save operations, its start-scheduling menu
    // command and the workload tool.
    static void install(app::PageHost& host)
    {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("fixturePage"));
        auto* button = new QPushButton(QStringLiteral("改动"), content);
        button->setObjectName(QStringLiteral("fixtureEdit"));
        (new QVBoxLayout(content))->addWidget(button);
        // The host is captured by reference, so the host must outlive this button. Clicking the
        // button marks the data changed, which makes Back ask whether to save.
        QObject::connect(button, &QPushButton::clicked, [&host] { host.setDataChanged(true); });
        host.setPageContent(shell::Page::Scheduling, content);
        // The pair is load then save: load only counts, and save counts and reports saveSucceeds
        // back to the frame.
        host.setPageOps(shell::Page::Scheduling, {[] { ++loads; }, [] {
                                                      ++saves;
                                                      return saveSucceeds;
                                                  }});
        // The command is bound by its id, so the frame's menu item reaches this handler without
        // the frame knowing the page.
        host.setMenuCommand(shell::Page::Scheduling, shell::Command::StartScheduling, [] { ++started; });
        // Bound here but, as the test shows, the frame may still refuse the tool before calling
        // it.
        host.setToolHandler(shell::Tool::Workload, [] { ++toolRuns; });
    }
};

// Copies the store's closed-file marker into a std::string so it compares directly with headerOf's
// result.
std::string marker() { return std::string(store::ClosedFileMarker.begin(), store::ClosedFileMarker.end()); }

}  // namespace

// Each test makes its own window on the stack, so the window is destroyed at the end of the test,
// before cleanup removes the folder.
class AppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // The default data file inside the temporary home; firstStartMakesTheEmptyDataFile shows the
    // program creating it there when info.ini names no file.
    QString dataPath;

    // A data file in the program folder, prepared by SQL.
    void makeData(const char* sql = "", const QString& path = {})
    {
        // An empty path means the default dataPath; other tests pass a second file such as a
        // backup or a file meant to be refused.
        const std::string p = s8(path.isEmpty() ? dataPath : path);
        // The file is made first and then opened as a DataFile, so the SQL runs against the
        // program's own schema.
        store::createDataFile(p);
        store::DataFile f;
        // A failing QVERIFY in a helper returns only from the helper. The failure is still
        // recorded, and the calling test carries on.
        QVERIFY(f.open(p).ok());
        // The first character is tested, so an empty script skips execution entirely.
        if (*sql)
            f.db().execScript(sql);
    }
    // Replaces every user with two accounts. Id 1 has type 1 and password "abc" and shows as an
    // operator; id 2 has type 2 and an empty password and shows as a viewer. Passwords are stored
    // only as hashes.
    void addUsers()
    {
        store::DataFile f;
        QVERIFY(f.open(s8(dataPath)).ok());
        f.db().exec("delete from userbd");
        f.db().exec("insert into userbd values(1,'张三',?,1)", store::hashPassword("abc"));
        f.db().exec("insert into userbd values(2,'李四',?,2)", store::hashPassword(""));
    }
    QString homeFile(const QString& name) const { return home->filePath(name); }

    // One grade, class, day, period table, subject with 50 lessons, unlocked teacher and
    // assignment. That is enough for the welcome steps up to assignments, but with no kechenbd
    // rows nothing is scheduled. No short names are filled, so an operator's login asks about
    // filling them, which is why tests using this data push a No answer first.
    static constexpr const char* kAllData =
        "insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);"
        "insert into daybd values(1,'星期一'); insert into jieshu values(4,3,0);"
        "insert into kemubd(kemuid,kemuname) values(1,'语文'); insert into kemujieshu values(1,1,50);"
        "insert into teabd(teaid,teaname,islock) values(1,'王老师',0);"
        "insert into renkebd(difid,teaid,banid,keid,jieshu,heban) values(0,1,1,1,50,0);";

private slots:
    // Every test starts on an empty folder. The program reads info.ini and its default db.dat from
    // QUORVEX_HOME, so no test sees another's files.
    void init()
    {
        // The previous test's folder was already removed by cleanup; make_unique makes a new
        // uniquely named one.
        home = std::make_unique<QTemporaryDir>();
        qputenv("QUORVEX_HOME", home->path().toUtf8());
        dataPath = homeFile(QStringLiteral("db.dat"));
    }

    // Destroying the QTemporaryDir deletes the folder with every file the test wrote.
    void cleanup() { home.reset(); }

    // With a fresh file and the real login dialog, login needs no typing, the welcome page shows,
    // and closing marks the file and stores its path.
    void freshFileStartsOnTheWelcomePageAsDefaultOperator()
    {
        makeData();
        ScriptedHooks hooks;
        // The real dialog: it ends by itself on the second tick of its timer.
        hooks.onExec = [](QDialog* d) { return d->exec(); };
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QVERIFY(w.login());
        QVERIFY(hooks.messages.isEmpty());
        // The caption carries the open file's full path in parentheses after the program name.
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorvex1.0    (") + dataPath + QStringLiteral(")"));
        QCOMPARE(w.currentPage(), Page::Welcome);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblUser"))->text(), QStringLiteral("默认用户（操作员）"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblDataFile"))->text(), dataPath);
        QCOMPARE(w.statusText(), QStringLiteral("说明：请设置班级。"));
        QCOMPARE(w.state().login.theUserType, store::kOperator);
        // While the window holds the file, its first bytes differ from the closed-file marker.
        QVERIFY(headerOf(dataPath) != marker());

        w.show();
        // The single true answers the exit question, which close asks once.
        hooks.okCancel = {true};
        QVERIFY(w.close());
        QCOMPARE(hooks.questions, QStringList{QStringLiteral("确定要退出Quorvex吗？")});
        // After closing, the file's header is the marker, and info.ini remembers the path for the
        // next start.
        QCOMPARE(headerOf(dataPath), marker());
        auto s = store::readSettings(s8(homeFile(QStringLiteral("info.ini"))), "");
        QCOMPARE(QString::fromStdString(s.DataFilePathName), dataPath);
    }

    // Only one window may hold the program at a time; a second startUp is refused with a message,
    // and a third succeeds only after the first is closed and destroyed.
    void secondInstanceIsRefused()
    {
        makeData();
        ScriptedHooks hooks1, hooks2, hooks3;
        auto first = std::make_unique<app::TForm1>(&hooks1);
        QVERIFY(first->startUp());
        app::TForm1 second(&hooks2);
        QVERIFY(!second.startUp());
        QCOMPARE(QStringList(hooks2.messages), QStringList{QStringLiteral("请勿重复运行！")});
        // Skips the exit question, so close needs no scripted answer.
        first->state().QuitWithoutAsking = true;
        QVERIFY(first->close());
        // The third window's startUp comes after this destruction, not merely after close.
        first.reset();
        app::TForm1 third(&hooks3);
        QVERIFY(third.startUp());
    }

    // No makeData here: neither info.ini nor db.dat exists when startUp runs.
    void firstStartMakesTheEmptyDataFile()
    {
        // A fresh install: no info.ini, no db.dat. The program makes the file and starts on it.
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QVERIFY(hooks.messages.isEmpty());
        QVERIFY(QFileInfo::exists(dataPath));
        QCOMPARE(QString::fromStdString(w.state().DataFilePath), dataPath);
        QCOMPARE(w.statusText(), QStringLiteral("说明：请设置班级。"));
        QVERIFY(w.login());
        w.state().QuitWithoutAsking = true;
        QVERIFY(w.close());
        QCOMPARE(headerOf(dataPath), marker());
    }

    // The tools panel stays where it is as the clear buttons and "未排！" come and go.
    void welcomeToolsStayInPlace()
    {
        makeData();
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QVERIFY(w.login());
        w.resize(1100, 720);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tool = w.findChild<QToolButton*>(QStringLiteral("btnTool0"));
        // Waits 20 ms so pending layout settles, then reads the button's top in window
        // coordinates.
        const auto top = [&] {
            QTest::qWait(20);
            return tool->mapTo(&w, QPoint()).y();
        };
        const int before = top();
        // The rows go straight into the open database. LoadMain then re-reads the flags and
        // redraws the welcome page, as the program does after an edit.
        w.dataFile().db().execScript(kAllData);
        // One scheduled lesson is enough to hide the not-scheduled label.
        w.dataFile().db().execScript("insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke,teshu) "
                                     "values(1,1,1,1,1,1,0);");
        w.LoadMain();
        QVERIFY(w.findChild<QToolButton*>(QStringLiteral("imgDel1"))->isVisible());
        QVERIFY(!w.findChild<QLabel*>(QStringLiteral("lblNotScheduled"))->isVisible());
        QCOMPARE(top(), before);
        w.state().QuitWithoutAsking = true;
        w.close();
    }

    // Two ways startUp fails without opening anything: a stored path to a missing file with the
    // chooser cancelled, and a chosen file that is not a data file.
    void missingOrForeignDataFileEndsTheProgram()
    {
        {
            // info.ini names a file that is gone: the file dialog asks, and Cancel ends the program.
            store::writeDataFilePathOnly(s8(homeFile(QStringLiteral("info.ini"))), s8(homeFile(QStringLiteral("gone.dat"))));
            // hooks.openFiles is empty in this block, so the file chooser answers as if cancelled.
            ScriptedHooks hooks;
            app::TForm1 w(&hooks);
            QVERIFY(!w.startUp());
            QVERIFY(hooks.messages.isEmpty());
            // A failed start does not create the default file as a fallback.
            QVERIFY(!QFileInfo::exists(dataPath));
            auto s = store::readSettings(s8(homeFile(QStringLiteral("info.ini"))), "default");
            // The stored path is emptied, so the next start does not try the missing file again.
            QCOMPARE(s.DataFilePathName, std::string());
        }
        const QString foreign = homeFile(QStringLiteral("foreign.dat"));
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a data file of ours, not at all");
        f.close();
        ScriptedHooks hooks;
        // The chooser offers this file; the window refuses it.
        hooks.openFiles = {foreign};
        app::TForm1 w(&hooks);
        QVERIFY(!w.startUp());
        QCOMPARE(QStringList(hooks.messages), QStringList{QString::fromStdString(store::notOursMessage(s8(foreign)))});
        // The refused file keeps its own first 16 bytes: nothing is written into it.
        QCOMPARE(headerOf(foreign), std::string("not a data file "));
    }

    // A damaged default file is refused with a detailed message. The chooser then opens a sound
    // file, and the damaged one is never written.
    void damagedDataFileIsRefusedAndAnotherOneAskedFor()
    {
        // The default file is built with a stale index; the refusal's detail line names that
        // index.
        test::makeStaleIndexFile(s8(dataPath));
        // The file's bytes are kept so later checks can prove the window left it untouched.
        const std::string bytes = test::readFileBytes(s8(dataPath));
        const QString other = homeFile(QStringLiteral("other.dat"));
        makeData("", other);
        // The damaged message is followed by a detail line, so tests match only its start.
        const QString damagedHead = QString::fromStdString(store::damagedMessage() + "\n详细信息：");
        {
            // The chooser is offered; a whole file picked there opens.
            ScriptedHooks hooks;
            // The chooser answers once with the sound file, and startUp then succeeds on it.
            hooks.openFiles = {other};
            app::TForm1 w(&hooks);
            QVERIFY(w.startUp());
            QCOMPARE(hooks.messages.size(), 1);
            QVERIFY(hooks.messages[0].startsWith(damagedHead));
            QVERIFY(hooks.messages[0].contains(QStringLiteral("ix_banbd_jiid")));
            QCOMPARE(w.dataFile().path(), s8(other));
            w.state().QuitWithoutAsking = true;
            QVERIFY(w.close());
        }
        QCOMPARE(test::readFileBytes(s8(dataPath)), bytes);
        // Points info.ini back at the damaged file for the second start.
        store::writeDataFilePathOnly(s8(homeFile(QStringLiteral("info.ini"))), s8(dataPath));
        {
            // Picking the damaged file again asks again; cancelling ends the program with the path emptied.
            ScriptedHooks hooks;
            // The chooser gives the damaged file again and then nothing. That makes two refusals,
            // after which startUp gives up and empties the stored path.
            hooks.openFiles = {dataPath};
            app::TForm1 w(&hooks);
            QVERIFY(!w.startUp());
            QCOMPARE(hooks.messages.size(), 2);
            QCOMPARE(store::readSettings(s8(homeFile(QStringLiteral("info.ini"))), "x").DataFilePathName, std::string());
        }
        QCOMPARE(test::readFileBytes(s8(dataPath)), bytes);
    }

    // A file renamed with ".aside" stands for one left aside by an interrupted compaction. startUp
    // renames it back, opens it and tells the user once.
    void dataFileSetAsideByAnInterruptedCompactionIsPutBackAndSaid()
    {
        makeData();
        QVERIFY(QFile::rename(dataPath, dataPath + QStringLiteral(".aside")));
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QCOMPARE(hooks.messages.size(), 1);
        QVERIFY(hooks.messages[0].contains(QStringLiteral("上次压缩数据库文件时被中断")));
        QVERIFY(!QFile::exists(dataPath + QStringLiteral(".aside")));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblDataFile"))->text(), dataPath);
        w.state().QuitWithoutAsking = true;
        QVERIFY(w.close());
    }

    // Another DataFile holds the file open, so startUp refuses it. Unlike the missing and damaged
    // cases, info.ini keeps its stored path.
    void dataFileHeldByAnotherProgramKeepsItsStoredPath()
    {
        makeData();
        const std::string ini = s8(homeFile(QStringLiteral("info.ini")));
        store::writeDataFilePathOnly(ini, s8(dataPath));
        store::DataFile holder;
        QVERIFY(holder.open(s8(dataPath)).ok());
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(!w.startUp());
        QCOMPARE(QStringList(hooks.messages), QStringList{QString::fromStdString(store::inUseMessage(s8(dataPath)))});
        QCOMPARE(QString::fromStdString(store::readSettings(ini, "").DataFilePathName), dataPath);
    }

    // Runs all 64 combinations of six tables being empty or not. It checks which welcome steps are
    // enabled, which clear buttons show and whether the not-scheduled label is hidden.
    void welcomeStepsAndClearButtonsFollowEveryCombinationOfFlags()
    {
        makeData();
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QVERIFY(w.login());
        auto& db = w.dataFile().db();
        const char* tables[] = {"banbd", "daybd", "kemujieshu", "teabd", "renkebd", "kechenbd"};
        // Bit 1 is classes, 2 days, 4 lesson counts, 8 teachers, 16 assignments and 32 scheduled
        // lessons.
        for (int bits = 0; bits < 64; ++bits) {
            // Foreign keys are off so a child row can exist without its parents, as in bits 16
            // alone.
            db.setForeignKeys(false);
            for (const char* t : tables)
                db.exec(std::string("delete from ") + t);
            if (bits & 1) db.exec("insert into banbd values(1,'1班',1,0)");
            if (bits & 2) db.exec("insert into daybd values(1,'星期一')");
            if (bits & 4) db.exec("insert into kemujieshu values(1,1,50)");
            if (bits & 8) db.exec("insert into teabd(teaid,teaname) values(1,'王')");
            if (bits & 16) db.exec("insert into renkebd(difid,teaid,banid,keid,jieshu,heban) values(0,1,1,1,50,0)");
            if (bits & 32) db.exec("insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke) values(1,1,1,1,1,1)");
            db.setForeignKeys(true);
            w.LoadMain();
            // Each flag needs the ones before it; teachers are not in the chain. For example, bits
            // 23 (1+2+4+16) gives classes, days, lesson counts and assignments but no schedule.
            // All six steps are enabled, clears 1 to 3 show, clear 4 is hidden for want of
            // teachers, clear 6 is hidden and the label shows.
            const bool c = bits & 1, d = c && (bits & 2), l = d && (bits & 4), a = l && (bits & 16),
                       t = a && (bits & 32);
            // The window is never shown in this test, so visibility is read with isHidden, which
            // reports only an explicit hide.
            auto step = [&](int i) { return w.findChild<QToolButton*>(QStringLiteral("imgStep%1").arg(i))->isEnabled(); };
            auto clear = [&](int i) {
                return !w.findChild<QToolButton*>(QStringLiteral("imgDel%1").arg(i))->isHidden();
            };
            // The bit pattern goes into each failure message so a failing combination can be told
            // apart.
            const QByteArray where = QByteArray::number(bits);
            QVERIFY2(step(1) && step(2) == c && step(3) == d && step(4) == l && step(5) == a && step(6) == a, where);
            QVERIFY2(clear(1) == c && clear(2) == d && clear(3) == l && clear(4) == (l && (bits & 8)) && clear(6) == t,
                     where);
            QVERIFY2(w.findChild<QLabel*>(QStringLiteral("lblNotScheduled"))->isHidden() == t, where);
        }
        // After the last round, with all tables filled, the status line points to opening the
        // timetable.
        QCOMPARE(w.statusText(), QStringLiteral("说明：打开课程表，可以进行手工调课、打印课程表或导出至EXCEL或WPS。"));
    }

    // Each clear button asks twice, and a No on the second question leaves the data. Clearing
    // lesson counts also drops the assignments, and clearing classes leaves the days.
    void clearCommandsAskAndEmptyTheirTables()
    {
        makeData(kAllData);
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());
        QCOMPARE(hooks.questions, QStringList{QStringLiteral("发现科目简称、教师简称未填充，是否自动填充？")});
        hooks.questions.clear();
        auto* del1 = w.findChild<QToolButton*>(QStringLiteral("imgDel1"));
        QVERIFY(!del1->isHidden());

        // The first question is answered yes and the second no, so the classes stay.
        hooks.yesNo = {true, false};  // the second question says No
        del1->click();
        QCOMPARE(hooks.questions.size(), 2);
        QCOMPARE(hooks.questions[0], QStringLiteral("确认要清除班级数据吗？"));
        QVERIFY(w.dataFile().flags().HasClasses);

        hooks.questions.clear();
        // Clearing lesson counts also clears assignments, disables step 4, hides its own button
        // and moves the status hint back to lesson counts.
        hooks.yesNo = {true, true};
        w.findChild<QToolButton*>(QStringLiteral("imgDel3"))->click();
        QCOMPARE(hooks.messages.last(), QStringLiteral("清除完成。"));
        QVERIFY(!w.dataFile().flags().HasLessonCounts);
        QVERIFY(!w.dataFile().flags().HasAssignments);
        QVERIFY(!w.findChild<QToolButton*>(QStringLiteral("imgStep4"))->isEnabled());
        QVERIFY(w.findChild<QToolButton*>(QStringLiteral("imgDel3"))->isHidden());
        QCOMPARE(w.statusText(), QStringLiteral("说明：请设置科目节数。"));

        hooks.yesNo = {true, true};
        del1->click();
        QCOMPARE(hooks.messages.last(), QStringLiteral("清除完成。"));
        QVERIFY(!w.dataFile().flags().HasClasses);
        QVERIFY(del1->isHidden());
        // Clearing classes leaves the one day row in place.
        QCOMPARE(w.dataFile().db().queryInt("select count(*) from daybd"), 1);
    }

    // Closing with changes asks Save, No save or Cancel. A failed save keeps everything; a working
    // one clears the change flag, and No save closes after that single question.
    void closingWithUnsavedEditsAsksSaveNoSaveCancel()
    {
        makeData(kAllData);
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());
        w.show();
        bool saveWorks = false;
        int saves = 0;
        // The page gets no load operation and a save that counts calls and returns saveWorks, read
        // when each save runs.
        w.setPageOps(Page::Subjects, {{}, [&] {
                                          ++saves;
                                          return saveWorks;
                                      }});
        w.openPage(Page::Subjects);
        // An open page shows a hint rather than a step explanation in the status line.
        QVERIFY(w.statusText().startsWith(QStringLiteral("提示：")));
        w.setDataChanged(true);

        // Cancel keeps the window open and stays on the page.
        hooks.saveAnswers = {app::SaveAnswer::Cancel};
        QVERIFY(!w.close());
        QCOMPARE(w.currentPage(), Page::Subjects);

        // A failed save keeps the page, the edits and the window.
        hooks.saveAnswers = {app::SaveAnswer::Save};
        QVERIFY(!w.close());
        QCOMPARE(saves, 1);
        QVERIFY(w.state().DataChanged);
        QCOMPARE(w.currentPage(), Page::Subjects);
        QVERIFY(!hooks.questions.contains(QStringLiteral("确定要退出Quorvex吗？")));

        // Ctrl+S with a failing save also keeps the edits; a working one clears them.
        w.btnSaveClick();
        QVERIFY(w.state().DataChanged);
        saveWorks = true;
        hooks.saveAnswers = {app::SaveAnswer::Save};
        // Back with unsaved edits asks; Save with a working save clears the flag and returns to
        // the welcome page.
        QVERIFY(w.btnCancelClick());
        QVERIFY(!w.state().DataChanged);
        QCOMPARE(w.currentPage(), Page::Welcome);

        w.openPage(Page::Subjects);
        w.setDataChanged(true);
        hooks.questions.clear();
        // No save closes without the exit question, which is not asked once the save question was.
        hooks.saveAnswers = {app::SaveAnswer::NoSave};
        QVERIFY(w.close());
        QCOMPARE(hooks.questions, QStringList{QStringLiteral("已修改过，是否保存？")});
        QCOMPARE(headerOf(dataPath), marker());
    }

    // Settings changed during a session reach info.ini under their sections and come back on the
    // next start. The defaults are window 1 and MovKbAlp 120.
    void settingsAreWrittenAndReadBack()
    {
        makeData();
        {
            ScriptedHooks hooks;
            app::TForm1 w(&hooks);
            QVERIFY(w.startUp());
            QCOMPARE(w.settings().window, 1);
            QCOMPARE(w.settings().MovKbAlp, 120);
            QVERIFY(w.login());
            w.settings().window = 0;
            w.settings().width = 1180;
            w.settings().height = 760;
            w.settings().MovKbAlp = 77;
            w.settings().kbAllType = 1;
            // Applies the settings to the window: window 0 means not maximized, at the given
            // width.
            w.showAsSettings();
            QVERIFY(!w.isMaximized());
            QCOMPARE(w.width(), 1180);
            w.state().QuitWithoutAsking = true;
            QVERIFY(w.close());
        }
        const QString ini = homeFile(QStringLiteral("info.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Each key is looked up in the raw ini text, including unchanged defaults, so every listed
        // section and key must be written.
        for (const char* key : {"[Form]", "window=0", "width=1180", "height=760", "[Kebiao]", "show1=1", "show2=1",
                                "showMov=0", "MovKbAlp=77", "showChn=0", "ShowInfo=1", "ShowInfo_YiZi=1", "[KbAll]",
                                "Type=1", "[RkGd2]", "ShowJie=1", "ShowRk_SelTea=0", "[KbHW]", "KTmpHi=25",
                                "MnKbWi=40", "[DataFile]", "DataFilePathName="})
            QVERIFY2(text.contains(QString::fromUtf8(key)), key);

        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QCOMPARE(w.settings().window, 0);
        QCOMPARE(w.settings().width, 1180);
        QCOMPARE(w.settings().MovKbAlp, 77);
        QCOMPARE(w.settings().kbAllType, 1);
    }

    // A viewer is refused every editing command with the same message and backup with its own.
    // Closing keeps the stored path, whatever the session's path became.
    void viewerIsRefusedAndClosingKeepsTheStoredPath()
    {
        makeData();
        addUsers();
        store::writeDataFilePathOnly(s8(homeFile(QStringLiteral("info.ini"))), s8(dataPath));
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        // Index 1 with an empty password logs in as the second account, a viewer.
        hooks.onExec = typeLogin(1, QString());
        QVERIFY(w.login());
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblUser"))->text(), QStringLiteral("李四（浏览者）"));
        QVERIFY(w.state().login.isViewer());

        const QString edit = QStringLiteral("以“浏览者”身份登陆时不能修改数据。");
        // Five commands run here: four editing ones, each giving the same refusal, and then backup
        // with its own message. None asks a question.
        w.clearStep(1);
        w.newUser();
        w.btnReDataClick();
        w.openPage(Page::Classes);
        w.btnSaveClick();
        QCOMPARE(QStringList(hooks.messages), (QStringList{edit, edit, edit, edit}));
        w.btnBackDataClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("以“浏览者”身份登陆时不能使用备份数据的功能。"));
        QVERIFY(hooks.questions.isEmpty());

        // The viewer's file choice is never remembered.
        w.state().DataFilePath = "/elsewhere/db.dat";
        w.state().QuitWithoutAsking = true;
        QVERIFY(w.close());
        auto s = store::readSettings(s8(homeFile(QStringLiteral("info.ini"))), "");
        QCOMPARE(QString::fromStdString(s.DataFilePathName), dataPath);
    }

    // Login refuses no chosen user and a wrong password. The new-user dialog checks the name and
    // the repeated password before adding the account, the password change checks the old one, and
    // deleting oneself leads to a new login.
    void loginRulesAndUserCommands()
    {
        makeData();
        addUsers();
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());

        hooks.onExec = [](QDialog* d) {
            // Index -1 clears the selection, so the login button has no user.
            d->findChild<QComboBox*>(QStringLiteral("cbbUser"))->setCurrentIndex(-1);
            d->setResult(QDialog::Rejected);
            d->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
            return d->result();
        };
        QVERIFY(!w.login());
        QCOMPARE(QStringList(hooks.messages), QStringList{QStringLiteral("请选择用户。")});
        hooks.onExec = typeLogin(0, QStringLiteral("abd"));
        QVERIFY(!w.login());
        QCOMPARE(hooks.messages.last(), QStringLiteral("密码错误。"));
        hooks.onExec = typeLogin(0, QStringLiteral("abc"));
        QVERIFY(w.login());
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblUser"))->text(), QStringLiteral("张三（操作员）"));

        // A cancelled switch keeps the current user.
        hooks.onExec = [](QDialog*) { return int(QDialog::Rejected); };
        w.switchUser();
        QCOMPARE(w.state().login.theUserName, std::string("张三"));

        // A new user: the checks, then id 3.
        int round = 0;
        // The script calls hooks.onExec again on the same dialog while it is still rejected, up to
        // three rounds. Round 1 leaves the name empty, round 2 repeats a different password, and
        // round 3 is accepted. The [&] capture makes hooks.onExec this same lambda.
        hooks.onExec = [&](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(round == 0 ? QString() : QStringLiteral("王五"));
            d->findChild<QLineEdit*>(QStringLiteral("edtPass"))->setText(QStringLiteral("1"));
            d->findChild<QLineEdit*>(QStringLiteral("edtPass2"))->setText(round == 1 ? QStringLiteral("2") : QStringLiteral("1"));
            d->findChild<QRadioButton*>(QStringLiteral("rbViewer"))->setChecked(true);
            d->setResult(QDialog::Rejected);
            ++round;
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            if (d->result() == QDialog::Rejected && round < 3)
                return hooks.onExec(d);
            return d->result();
        };
        hooks.messages.clear();
        w.newUser();
        QCOMPARE(QStringList(hooks.messages), (QStringList{QStringLiteral("用户名未填写"),
                                              QStringLiteral("再输入的密码与第一次输入的密码不相同。"),
                                              QStringLiteral("新建用户完成")}));
        // Ids 1 and 2 are taken, so the new account gets 3, with the viewer type 2 that its radio
        // button chose.
        QCOMPARE(w.dataFile().db().queryInt("select userid from userbd where username='王五'"), 3);
        QCOMPARE(w.dataFile().db().queryInt("select usertype from userbd where username='王五'"), 2);
        QCOMPARE(w.state().login.theUserNum, 3);

        // Changing the password checks the old one.
        hooks.messages.clear();
        // No Rejected reset here: a refused click leaves the dialog's earlier result, and the
        // messages tell success from refusal.
        hooks.onExec = [](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("edtOldPass"))->setText(QStringLiteral("abc"));
            d->findChild<QLineEdit*>(QStringLiteral("edtNewPass"))->setText(QStringLiteral("new"));
            d->findChild<QLineEdit*>(QStringLiteral("edtNewPass2"))->setText(QStringLiteral("new"));
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            return d->result();
        };
        w.changePassword();
        QCOMPARE(QStringList(hooks.messages), QStringList{QStringLiteral("密码修改完成")});
        // The password is now "new", so the same script's old password "abc" is refused.
        w.changePassword();
        QCOMPARE(hooks.messages.last(), QStringLiteral("原始密码错误。"));

        // Deleting oneself and cancelling the new login ends the program without the exit question.
        w.show();
        hooks.questions.clear();
        // Yes to the delete question. The relogin is then rejected, so the program ends without
        // asking to exit, and the window hides with the file marked.
        hooks.okCancel = {true};
        hooks.onExec = [](QDialog*) { return int(QDialog::Rejected); };
        w.deleteUser();
        QCOMPARE(hooks.questions, QStringList{QStringLiteral("确认要删除该用户吗？")});
        QVERIFY(hooks.messages.contains(QStringLiteral("删除完成，重新登录。")));
        QVERIFY(!w.isVisible());
        QCOMPARE(headerOf(dataPath), marker());
    }

    // The short-name question is not asked of a viewer. It is asked on switching to an operator,
    // and yes fills both short-name columns, as the two counts check.
    void shortNameQuestionWaitsForAnOperator()
    {
        makeData(kAllData);
        addUsers();
        {
            ScriptedHooks hooks;
            app::TForm1 w(&hooks);
            QVERIFY(w.startUp());
            QVERIFY(hooks.questions.isEmpty());
            hooks.onExec = typeLogin(1, QString());  // a viewer: not asked
            QVERIFY(w.login());
            QVERIFY(hooks.questions.isEmpty());
            hooks.onExec = typeLogin(0, QStringLiteral("abc"));
            // The only scripted answer goes to the short-name question.
            hooks.yesNo = {true};
            w.switchUser();
            QCOMPARE(hooks.questions, QStringList{QStringLiteral("发现科目简称、教师简称未填充，是否自动填充？")});
            QCOMPARE(w.dataFile().db().queryInt("select count(*) from kemubd where kemuname2='语'"), 1);
            QCOMPARE(w.dataFile().db().queryInt("select count(*) from teabd where teaname2='老师'"), 1);
        }
    }

    // The suggested backup name begins with the program's backup word and today's date. ".tqx" is
    // appended to the chosen name, the copy is revealed and carries the closed-file marker, and
    // the open file stays open.
    void backupProposesItsNameAndWritesAMarkedCopy()
    {
        makeData(kAllData);
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());
        const QString target = homeFile(QStringLiteral("备份一"));
        hooks.saveFiles = {target};
        w.findChild<QPushButton*>(QStringLiteral("btnBackData"))->click();
        const dates::Date now = dates::today();
        // The date is written without leading zeros, in year, month, day order, followed by two
        // spaces.
        QVERIFY(QFileInfo(hooks.proposedName).fileName().startsWith(QStringLiteral("排课备份%1.%2.%3  ")
                                                                        .arg(static_cast<int>(now.year()))
                                                                        .arg(static_cast<unsigned>(now.month()))
                                                                        .arg(static_cast<unsigned>(now.day()))));
        QCOMPARE(QStringList(hooks.messages), QStringList{QStringLiteral("备份成功。")});
        QCOMPARE(hooks.revealed, QStringList{target + QStringLiteral(".tqx")});
        QCOMPARE(headerOf(target + QStringLiteral(".tqx")), marker());
        QVERIFY(headerOf(dataPath) != marker());

        // A name without ".tqx" gets it, so "db.dat" is a new file beside the open one.
        hooks.saveFiles = {dataPath};
        w.findChild<QPushButton*>(QStringLiteral("btnBackData"))->click();
        QCOMPARE(headerOf(dataPath + QStringLiteral(".tqx")), marker());
        QVERIFY(headerOf(dataPath) != marker());
        QCOMPARE(hooks.messages.last(), QStringLiteral("备份成功。"));
    }

    // A path with "./", "sub/.." and no extension still resolves, once ".tqx" is added, to the
    // open school.tqx. The backup is refused and the open file is not touched.
    void backupNeverOverwritesTheOpenFile()
    {
        const QString school = homeFile(QStringLiteral("school.tqx"));
        makeData(kAllData, school);
        store::writeDataFilePathOnly(s8(homeFile(QStringLiteral("info.ini"))), s8(school));
        QDir(home->path()).mkdir(QStringLiteral("sub"));
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());
        const std::string before = headerOf(school);
        hooks.saveFiles = {home->path() + QStringLiteral("/./sub/../school")};
        w.findChild<QPushButton*>(QStringLiteral("btnBackData"))->click();
        QCOMPARE(hooks.messages.last(), QStringLiteral("你要覆盖的文件就是Quorvex正打开着的数据库文件，不需备份。"));
        QVERIFY(hooks.revealed.isEmpty());
        QCOMPARE(headerOf(school), before);
        QVERIFY(w.dataFile().flags().HasAssignments);
    }

    // Restoring asks first, writes an automatic backup of the current data and reopens as the
    // default user, who is then asked about short names. A damaged backup leaves the current data
    // open, the open file itself is refused, and cancelling the login after a restore ends the
    // program.
    void restoreKeepsAnAutomaticBackupAndAsksForALogin()
    {
        makeData("insert into jibd values(1,'初一');");
        const QString backup = homeFile(QStringLiteral("b.tqx"));
        makeData(kAllData, backup);
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());
        // Before the restore, the current file has only a grade, so no classes.
        QVERIFY(!w.dataFile().flags().HasClasses);

        hooks.openFiles = {backup};
        hooks.okCancel = {true};
        w.findChild<QPushButton*>(QStringLiteral("btnReData"))->click();
        // The restored file is asked about its short names once the operator is logged in.
        QCOMPARE(hooks.questions, (QStringList{QStringLiteral("读取载入数据会覆盖现有数据，确定吗？请慎重操作！"),
                                               QStringLiteral("发现科目简称、教师简称未填充，是否自动填充？")}));
        QCOMPARE(QStringList(hooks.messages), QStringList{QString::fromStdString(store::restoreDoneMessage())});
        QVERIFY(w.dataFile().flags().HasAssignments);
        // The automatic backup of the replaced data lies in the home folder under the store's
        // fixed name, closed with the marker.
        QCOMPARE(headerOf(homeFile(QString::fromUtf8(store::kAutoBackupName))), marker());
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblUser"))->text(), QStringLiteral("默认用户（操作员）"));

        // A backup that does not open: the current data comes back, and no success is claimed.
        const QString broken = homeFile(QStringLiteral("broken.tqx"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The marker followed by junk passes the header check, so the refusal is the damaged
        // message rather than the not-ours one.
        f.write(QByteArray(marker().data(), 16) + QByteArray(4096, 'z'));
        f.close();
        hooks.messages.clear();
        hooks.openFiles = {broken};
        hooks.okCancel = {true};
        w.findChild<QPushButton*>(QStringLiteral("btnReData"))->click();
        QCOMPARE(hooks.messages.size(), 1);
        QVERIFY(hooks.messages[0].startsWith(QString::fromStdString(store::damagedMessage())));
        QVERIFY(w.dataFile().isOpen());
        // The data from before this attempt is still open, still holding the assignments of the
        // first restore.
        QVERIFY(w.dataFile().flags().HasAssignments);

        // The open file itself, and a foreign file, are refused.
        hooks.openFiles = {dataPath};
        w.findChild<QPushButton*>(QStringLiteral("btnReData"))->click();
        QCOMPARE(hooks.messages.last(),
                 QStringLiteral("你要载入的恢复数据就是你正打开着的数据文件，请选择正确文件，以免弄错。"));

        // Cancelling the login after a restore ends the program without the exit question.
        w.show();
        hooks.questions.clear();
        hooks.openFiles = {backup};
        hooks.okCancel = {true};
        hooks.onExec = [](QDialog*) { return int(QDialog::Rejected); };
        w.findChild<QPushButton*>(QStringLiteral("btnReData"))->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(hooks.messages.last(), QString::fromStdString(store::restoreDoneMessage()));
        QVERIFY(!hooks.questions.contains(QStringLiteral("确定要退出Quorvex吗？")));
        QCOMPARE(headerOf(dataPath), marker());
    }

    // Opening the file already open, even by a path with "./", does nothing. Opening another
    // switches the caption, session path and flags and marks the previous file closed. A cancelled
    // login on the next switch ends the program, leaving both files marked.
    void openAnotherFileSwitchesAndMarksThePreviousOne()
    {
        makeData();
        const QString other = homeFile(QStringLiteral("other.dat"));
        makeData(kAllData, other);
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());
        w.show();

        hooks.openFiles = {home->path() + QStringLiteral("/./db.dat")};
        w.findChild<QPushButton*>(QStringLiteral("btnOpenDataFile"))->click();
        QVERIFY(hooks.messages.isEmpty());
        QVERIFY(headerOf(dataPath) != marker());

        hooks.openFiles = {other};
        w.findChild<QPushButton*>(QStringLiteral("btnOpenDataFile"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorvex1.0    (") + other + QStringLiteral(")"));
        QCOMPARE(headerOf(dataPath), marker());
        QVERIFY(w.dataFile().flags().HasAssignments);
        QCOMPARE(QString::fromStdString(w.state().DataFilePath), other);

        // A cancelled login for the new file ends the program without the exit question.
        hooks.openFiles = {dataPath};
        hooks.onExec = [](QDialog*) { return int(QDialog::Rejected); };
        w.findChild<QPushButton*>(QStringLiteral("btnOpenDataFile"))->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!hooks.questions.contains(QStringLiteral("确定要退出Quorvex吗？")));
        QCOMPARE(headerOf(other), marker());
        QCOMPARE(headerOf(dataPath), marker());
    }

    // "打开" on a file that cannot be used says why and carries on with the file in use.
    void openingABadFileKeepsTheCurrentOne()
    {
        makeData(kAllData);
        const QString foreign = homeFile(QStringLiteral("foreign.dat"));
        const QString damaged = homeFile(QStringLiteral("damaged.dat"));
        const QString held = homeFile(QStringLiteral("held.dat"));
        {
            QFile f(foreign);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a data file of ours, not at all");
        }
        {
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The marker makes the file look like one of the program's own, so the junk after it
            // is reported as damage.
            f.write(QByteArray(marker().data(), 16) + QByteArray(4096, 'x'));
        }
        makeData("", held);
        store::DataFile holder;
        // Holding the file open from here makes the window's attempt hit the in-use refusal.
        QVERIFY(holder.open(s8(held)).ok());

        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());
        w.show();
        const QString caption = w.windowTitle();
        auto* open = w.findChild<QPushButton*>(QStringLiteral("btnOpenDataFile"));
        const struct {
            QString file;
            std::string message;
        } cases[] = {{foreign, store::notOursMessage(s8(foreign))},
                     {damaged, store::damagedMessage()},
                     {held, store::inUseMessage(s8(held))}};
        for (const auto& c : cases) {
            hooks.messages.clear();
            hooks.openFiles = {c.file};
            // A real mouse click, so the button's clicked signal runs the whole open command.
            QTest::mouseClick(open, Qt::LeftButton);
            // The message's first line is the case's; a detail line may follow.
            QCOMPARE(hooks.messages.size(), 1);
            QCOMPARE(hooks.messages[0].section(QLatin1Char('\n'), 0, 0), QString::fromStdString(c.message));
            QVERIFY2(w.isVisible(), qPrintable(c.file));
            QCOMPARE(w.windowTitle(), caption);
            QCOMPARE(QString::fromStdString(w.state().DataFilePath), dataPath);
            QVERIFY(w.dataFile().isOpen());
            QVERIFY(w.dataFile().flags().HasAssignments);
            QVERIFY(w.findChild<QToolButton*>(QStringLiteral("imgStep5"))->isEnabled());
        }
        QCOMPARE(headerOf(foreign), std::string("not a data file "));
        // Still in use: a save goes to the same file, and closing marks it.
        w.dataFile().db().exec("insert into jibd values(2,'初二')");
        w.state().QuitWithoutAsking = true;
        QVERIFY(w.close());
        QCOMPARE(headerOf(dataPath), marker());
    }

    // The command menu enables items by the data's flags on the welcome page. On a page, only the
    // frame's Back and Help are enabled until a handler is bound for an item.
    void commandMenusFollowTheDataAndThePage()
    {
        makeData("insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);"
                 "insert into daybd values(1,'星期一');");
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QVERIFY(w.login());
        // Builds a fresh menu each time and splits the action texts into enabled and disabled,
        // skipping separators.
        auto actions = [&] {
            QMenu menu;
            w.fillCommandMenu(menu);
            QStringList enabled, disabled;
            for (QAction* a : menu.actions())
                if (!a->isSeparator())
                    (a->isEnabled() ? enabled : disabled) << a->text();
            return std::pair{enabled, disabled};
        };
        auto [on, off] = actions();
        // With classes and days, two clear items are enabled and three disabled.
        QCOMPARE(on.count(QStringLiteral("清除")), 2);
        QCOMPARE(off.count(QStringLiteral("清除")), 3);
        QVERIFY(on.contains(QStringLiteral("设置科目")));
        QVERIFY(off.contains(QStringLiteral("设置任课")));
        QVERIFY(off.contains(QStringLiteral("打开总课程表")));
        QVERIFY(on.contains(QStringLiteral("备份数据")));

        w.openPage(Page::Subjects);
        std::tie(on, off) = actions();
        // Save stays disabled on the page until something is changed, and page items stay disabled
        // until bound.
        QCOMPARE(on, (QStringList{QStringLiteral("退回"), QStringLiteral("帮助")}));
        QVERIFY(off.contains(QStringLiteral("保存")));
        QVERIFY(off.contains(QStringLiteral("填充简称(首字)")));
        int added = 0;
        // Binding the command after the page opened is enough: the next filled menu enables it and
        // triggering it calls the handler.
        w.setMenuCommand(Page::Subjects, shell::Command::AddSubject, [&] { ++added; });
        QMenu menu;
        w.fillCommandMenu(menu);
        for (QAction* a : menu.actions())
            if (a->text() == QStringLiteral("添加科目")) {
                QVERIFY(a->isEnabled());
                a->trigger();
            }
        QCOMPARE(added, 1);
    }

    // Tool buttons refuse or run their handler by the data, the status line explains what the
    // mouse points at, and Ctrl+Z reaches the timetable page's Undo. Help opens the page's topic
    // from the home folder, or from beside the program when the home has none.
    void toolsAndHelpFollowThePage()
    {
        makeData("insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);"
                 "insert into daybd values(1,'星期一');");
        QDir(home->path()).mkdir(QStringLiteral("help"));
        // Only topics 0 and 4_n exist in the home help folder; the files are created empty.
        for (const char* topic : {"0", "4_n"}) {
            QFile f(homeFile(QStringLiteral("help/%1.html").arg(QLatin1String(topic))));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(w.startUp());
        QVERIFY(w.login());
        int opened = 0;
        w.setToolHandler(shell::Tool::PrePlacement, [&] { ++opened; });
        w.setToolHandler(shell::Tool::TimetableImport, [&] { ++opened; });
        auto* pre = w.findChild<QToolButton*>(QStringLiteral("btnTool%1").arg(int(shell::Tool::PrePlacement)));
        QVERIFY(pre->isEnabled());
        // The button is enabled, but the click is refused with a message because lesson counts and
        // subjects are missing, so the handler does not run.
        pre->click();
        QCOMPARE(QStringList(hooks.messages), QStringList{QStringLiteral("必须将班级、课时、科目设置好之后，才能进行预排")});
        w.runTool(shell::Tool::TimetableImport);
        // Only the import handler ran: the count of 1 shows the refused pre-placement click did
        // not call its handler.
        QCOMPARE(opened, 1);
        QVERIFY(!w.findChild<QToolButton*>(QStringLiteral("btnTool%1").arg(int(shell::Tool::Workload)))->isEnabled());

        w.help();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // The status line explains what the mouse points at.
        auto point = [&](QWidget* target, QEvent::Type type) {
            QEvent e(type);
            QCoreApplication::sendEvent(target, &e);
            return w.statusText();
        };
        auto* step3 = w.findChild<QToolButton*>(QStringLiteral("imgStep3"));
        QCOMPARE(point(step3, QEvent::Enter), QStringLiteral("说明：设置科目数量、名称、各班节数。"));
        QCOMPARE(point(step3, QEvent::Leave), QStringLiteral("说明：将鼠标移至按钮上，此处会有相应的功能说明。"));
        QCOMPARE(point(w.findChild<QToolButton*>(QStringLiteral("imgDel1")), QEvent::Enter),
                 QStringLiteral("清除该部分数据（慎重）。"));
        QCOMPARE(point(w.findChild<QPushButton*>(QStringLiteral("btnBackData")), QEvent::Enter),
                 QStringLiteral("说明：把你正用着的数据备份成一个文件保存起来。"));
        auto* close = w.findChild<QPushButton*>(QStringLiteral("btnClose"));
        QCOMPARE(point(close, QEvent::Enter), QStringLiteral("说明：退出Quorvex"));
        QCOMPARE(point(close, QEvent::Leave), QString());
        auto* user = w.findChild<QLabel*>(QStringLiteral("lblUser"));
        QCOMPARE(point(user, QEvent::Enter), QStringLiteral("说明：切换登录用户、修改密码、增删用户。"));
        // Hovering the user label lightens its style, and leaving restores the darker grey.
        QVERIFY(user->styleSheet().contains(QStringLiteral("rgb(200,200,200)")));
        point(user, QEvent::Leave);
        QVERIFY(user->styleSheet().contains(QStringLiteral("rgb(131,131,131)")));

        int undone = 0;
        w.setMenuCommand(Page::Timetable, shell::Command::Undo, [&] { ++undone; });
        w.openPage(Page::Timetable);
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undone, 1);
        // Back from the timetable page succeeds, with no edits to ask about.
        QVERIFY(w.btnCancelClick());
        w.openPage(Page::Assignments);
        // F1 on the assignments page opens its topic, just as help() does after it.
        QTest::keyClick(&w, Qt::Key_F1);
        w.help();
        QCOMPARE(hooks.helpOpened, (QStringList{homeFile(QStringLiteral("help/0.html")),
                                                homeFile(QStringLiteral("help/4_n.html")),
                                                homeFile(QStringLiteral("help/4_n.html"))}));
        // Pages missing from the program folder come from the pages shipped beside the program.
        w.openPage(Page::TeacherList);
        w.help();
        QVERIFY(hooks.helpOpened.last().endsWith(QStringLiteral("/help/4.html")));
    }

    // Every help topic of the page table and every tool built so far has a page beside the
    // program, and the help window shows it with its links.
    void helpPagesShowInTheProgramsOwnWindow()
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/help/");
        QStringList topics{QStringLiteral("rooms"), QStringLiteral("groups"), QStringLiteral("timetable_import"), QStringLiteral("export")};
        // Each page may name a help topic and a temporary one; empty names are skipped.
        for (const shell::PageInfo& p : shell::pages())
            for (std::string_view t : {p.helpTopic, p.temporaryHelpTopic})
                if (!t.empty())
                    topics << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        for (const QString& t : topics)
            QVERIFY2(QFileInfo::exists(dir + t + QStringLiteral(".html")), qPrintable(t));

        // The real UI hooks open the program's single help window rather than recording a path.
        app::UiHooks real;
        real.openHelp(dir + QStringLiteral("1.html"));
        app::HelpWindow& help = app::helpWindow();
        QVERIFY(help.isVisible());
        QVERIFY(help.browser()->toPlainText().contains(QStringLiteral("班级")));
        auto* back = help.findChild<QPushButton*>(QStringLiteral("btnHelpBack"));
        QTest::mouseClick(help.findChild<QPushButton*>(QStringLiteral("btnHelpHome")), Qt::LeftButton);
        QVERIFY(help.browser()->source().toLocalFile().endsWith(QStringLiteral("/help/0.html")));
        QVERIFY(help.browser()->toPlainText().contains(QStringLiteral("排课六步")));
        QVERIFY(back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(help.browser()->source().toLocalFile().endsWith(QStringLiteral("/help/1.html")));
        help.close();
    }

    // Qt's own buttons and dialogs speak Chinese once its translations are loaded.
    void standardButtonsSpeakChinese()
    {
        if (!app::loadQtTranslations())
            QSKIP("Qt's Chinese translations are not installed");
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QFileDialog dialog(nullptr, QStringLiteral("打开数据库文件..."), home->path(), QStringLiteral("排课备份文件 (*.tqx *.dat)"));
        // The non-native dialog is needed because only Qt's own dialog carries the translated
        // button labels that labelText reports.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY(dialog.labelText(QFileDialog::Accept).contains(QStringLiteral("打开")));
        QVERIFY(dialog.labelText(QFileDialog::Reject).contains(QStringLiteral("取消")));
        // Screenshots are taken only when QUORVEX_SHOTS names a folder; the 200 ms waits let the
        // windows paint first.
        if (const QString shots = qEnvironmentVariable("QUORVEX_SHOTS"); !shots.isEmpty()) {
            dialog.resize(760, 480);
            dialog.show();
            QTest::qWait(200);
            dialog.grab().save(shots + QStringLiteral("/file_dialog.png"));
            app::UiHooks real;
            real.openHelp(QCoreApplication::applicationDirPath() + QStringLiteral("/help/1.html"));
            app::helpWindow().resize(820, 640);
            QTest::qWait(200);
            app::helpWindow().grab().save(shots + QStringLiteral("/help_window.png"));
            app::helpWindow().close();
        }
    }

    // A page installed only through the registry gets its tab, load, menu command and tool. Its
    // save decides whether Back may leave.
    void aPagePlugsInThroughTheRegistryAlone()
    {
        makeData(kAllData);
        ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        const app::PageInstaller fixture[] = {{"fixture", &FixturePage::install}};
        // Installation happens before startUp, so the page's content and operations exist by the
        // time the window is built.
        app::installPages(w, fixture);
        QVERIFY(w.startUp());
        hooks.yesNo.push_front(false);  // "简称未填": the fixture has no short names
        QVERIFY(w.login());

        auto* tool = w.findChild<QToolButton*>(QStringLiteral("btnTool%1").arg(int(shell::Tool::Workload)));
        QVERIFY(tool->isEnabled());
        // The tool is enabled, yet the frame refuses it before calling the handler because nothing
        // is scheduled.
        tool->click();  // refused: nothing scheduled yet
        QCOMPARE(FixturePage::toolRuns, 0);
        QCOMPARE(hooks.messages.takeLast(), QStringLiteral("课程表未排，不能计算工作量。"));

        w.findChild<QToolButton*>(QStringLiteral("imgStep5"))->click();
        QCOMPARE(w.currentPage(), Page::Scheduling);
        QCOMPARE(FixturePage::loads, 1);
        QVERIFY(w.findChild<QWidget*>(QStringLiteral("fixturePage")));
        // The frame's empty-page placeholder is absent because the installed content took the
        // page's place.
        QVERIFY(!w.findChild<QWidget*>(QStringLiteral("ts%1").arg(int(Page::Scheduling)))
                     ->findChild<QLabel*>(QStringLiteral("lblEmptyPage")));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblTab"))->text(), QStringLiteral("5.自动排课"));

        // Its menu item is bound by command id; the frame's own items keep working.
        QMenu menu;
        w.fillCommandMenu(menu);
        QStringList enabled;
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->isEnabled())
                enabled << a->text();
        QCOMPARE(enabled, (QStringList{QStringLiteral("开始排课"), QStringLiteral("退回"), QStringLiteral("帮助")}));
        // The first action is the bound start-scheduling item, the only page item enabled.
        menu.actions().first()->trigger();
        QCOMPARE(FixturePage::started, 1);

        // Unsaved edits: Back asks, a failed save keeps the page, a good one leaves it.
        w.findChild<QPushButton*>(QStringLiteral("fixtureEdit"))->click();
        FixturePage::saveSucceeds = false;
        // Two Save answers, one for each Back. The first save returns false, so Back fails and the
        // page stays; the second succeeds and Back reaches the welcome page.
        hooks.saveAnswers = {app::SaveAnswer::Save, app::SaveAnswer::Save};
        QVERIFY(!w.btnCancelClick());
        QCOMPARE(w.currentPage(), Page::Scheduling);
        FixturePage::saveSucceeds = true;
        QVERIFY(w.btnCancelClick());
        QCOMPARE(FixturePage::saves, 2);
        QCOMPARE(w.currentPage(), Page::Welcome);
    }
};

// QTEST_MAIN makes the QApplication the widgets need and runs every private slot as a test, with
// init and cleanup around each.
QTEST_MAIN(AppTest)
#include "app_test.moc"
