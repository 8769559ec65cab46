/*
 * Drives the scheduling page of the main window end to end through its widgets. Each test writes a
 * sample school data file into a fresh temporary home, starts the window with scripted hooks,
 * clicks widgets found by object name, then checks what the hooks recorded and what the database
 * holds. The hooks' onExec callback is the one path every modal exec takes. It answers the result
 * dialog itself, recording its text and count, and hands every other dialog to the per-test
 * script. init resets this shared state before each test. cleanup closes the window and runs the
 * hooks' expectAllRead check before the temporary home is removed.
 */
#include "app/main_window.h"
#include "app/page_registry.h"
#include "basedata/subject_page.h"
#include "constraints/teshu_window.h"
#include "constraints/yupai_window.h"
#include "engine/demo_school.h"
#include "engine/quality.h"
#include "pagehost/qt_text.h"
#include "sched_fixture.h"
#include "scheduling/run_driver.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/users.h"
#include "support/cli_run.h"
#include "support/close_frame.h"
#include "support/scripted_hooks.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

using namespace qv;
using shell::Page;
using app::q;

// Holds one window and its data file per test; init resets the fields below so no test sees
// another's dialog count, script, option or seed.
class SchedulingPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Full path of db.dat inside the temporary home; set in init, rewritten by makeSchool and
    // reopened directly by tests that check the file after the window is gone.
    std::string path;
    // Declared before w, so it is destroyed after the window that was built on it.
    test::ScriptedHooks hooks;
    // Created by start; stop hands it to closeFrame, and one test resets it itself after closing
    // the window.
    std::unique_ptr<app::TForm1> w;
    QString resultText;  // what the result dialog showed
    // A finished or button-cancelled run is expected to open exactly one result dialog; a run
    // ended by closing the window opens none.
    int resultDialogs = 0;
    // Cleared in init; while empty, every dialog other than the result dialog returns its own
    // result unchanged.
    std::function<void(QDialog*)> script;  // answers the other dialogs
    // Read only when the result dialog opens, so setting it after start still takes effect for the
    // next run.
    bool openTimetable = false;            // the result dialog's 打开课程表

    // Goes through the window's open data file, so it is usable only between start and stop.
    store::Database& db() { return w->dataFile().db(); }
    template <typename T>
    T* find(const char* name, QObject* in = nullptr)
    {
        // Searches recursively under `in` or, by default, the whole main window, which is how the
        // page's dialogs are found here too.
        T* found = (in ? in : w.get())->findChild<T*>(QLatin1String(name));
        // A name that is not found only warns and returns null, so the log names the widget before
        // the caller uses the pointer.
        if (!found)
            qWarning() << "missing" << name;
        return found;
    }

    // A sample school as the program's data file; `edit` changes it before the program starts.
    void makeSchool(engine::DemoSize size, const std::function<void(store::Database&)>& edit = {})
    {
        // Removes any earlier file first so createDemoFile starts from nothing;
        // std::filesystem::remove on an absent file just returns false.
        std::filesystem::remove(path);
        engine::createDemoFile(path, size, 2);
        if (edit) {
            // Edits go through a separate DataFile that is closed again before start lets the
            // window open the same file.
            store::DataFile f;
            // On failure QVERIFY returns from this helper only, so the calling test runs on with
            // the failure recorded.
            QVERIFY(f.open(path).ok());
            edit(f.db());
            f.close();
        }
    }

    void start()
    {
        // Clears answers and records left from a previous start before the new window is given the
        // hooks.
        hooks.reset();
        // Every modal exec comes here instead of showing; the value returned is what exec returns
        // to the code that opened the dialog.
        hooks.onExec = [this](QDialog* d) {
            // The result dialog is answered here for every test that keeps this onExec; its text
            // is read before any click so it holds the run summary.
            if (d->objectName() == QLatin1String("frmPaiend")) {
                ++resultDialogs;
                resultText = d->findChild<QTextEdit*>(QStringLiteral("redt1"))->toPlainText();
                if (openTimetable)
                    d->findChild<QPushButton*>(QStringLiteral("btnOpenKb"))->click();
                return int(QDialog::Accepted);
            }
            if (script)
                script(d);
            // With no script, or one that leaves the dialog open, the dialog's current result is
            // returned; a fresh QDialog holds 0, which is Rejected.
            return d->result();
        };
        // Built on the hooks, so every message, question and exec the window makes uses the
        // scripted answers and is recorded.
        w = std::make_unique<app::TForm1>(&hooks);
        app::installPages(*w);
        // On failure QVERIFY returns from start before the role is set and the page is opened.
        QVERIFY(w->startUp());
        // Forced to operator so the page accepts changes; the pre-placement test switches it to
        // viewer and back.
        w->state().login.theUserType = store::kOperator;
        w->LoadMain();
        w->openPage(Page::Scheduling);
    }

    void stop()
    {
        // Called by cleanup after every test, and by the finished-run test early so the command
        // line can work on its copy after the window has closed.
        test::closeFrame(w);
    }

    // The subjects page's rows as the single editor takes them.
    static constraints::SubjectChoice subjectChoice(basedata::SubjectPage& page, std::vector<size_t> chosen)
    {
        // names and layers are filled in page row order, one entry per row; layers point into
        // page.rows, so the editor writes straight into those rows and the choice must not outlive
        // the page.
        constraints::SubjectChoice choice;
        for (auto& row : page.rows) {
            choice.names.push_back(row.name);
            choice.layers.push_back(&row.marks);
        }
        // chosen holds indices into names; {0, 2} picks the first and third subject.
        choice.chosen = std::move(chosen);
        return choice;
    }

    // The start button doubles as the cancel button: its text reads 取消 only while a run is going.
    bool running() { return find<QPushButton>("btnStart")->text() == QStringLiteral("取消"); }

    // Waits for the run to end; false after `seconds`.
    bool waitForEnd(int seconds)
    {
        QElapsedTimer t;
        t.start();
        // qWait keeps the event loop turning, so the run's signals, the progress bar and the
        // result dialog are handled while polling every 5 ms; seconds = 60 gives up after 60000
        // ms.
        while (running() && t.elapsed() < seconds * 1000)
            QTest::qWait(5);
        // Checked again after the loop, so a timeout with the run still going returns false.
        return !running();
    }

private slots:
    void init()
    {
        // A fresh directory per test; the previous one was removed in cleanup.
        home = std::make_unique<QTemporaryDir>();
        // Set before start creates the window, so the program's home for this test is the
        // temporary directory.
        qputenv("QUORVEX_HOME", home->path().toUtf8());
        path = home->filePath(QStringLiteral("db.dat")).toStdString();
        resultText.clear();
        resultDialogs = 0;
        script = {};
        openTimetable = false;
        // Unset so only the finished-run test, which sets it to 5, runs with a fixed seed.
        qunsetenv(scheduling::kSeedVariable);
    }

    void cleanup()
    {
        // Closing comes first, so any question the window asks on close is answered from the hooks
        // before expectAllRead runs.
        stop();
        hooks.expectAllRead();
        // The temporary directory and the data file in it go last, after the window has been
        // closed.
        home.reset();
    }

    // The medium school with one afternoon period fewer cannot take every lesson: at effort 10
    // the run repairs for seconds, long enough to cancel it in the middle.
    void aRunCancelledHalfwayLeavesEveryTable()
    {
        // The SQL lowers aft by one in every jieshu row, the change the comment above describes.
        makeSchool(engine::DemoSize::Medium, [](store::Database& db) { db.exec("update jieshu set aft=aft-1"); });
        start();
        // Text image of every table before the run; a cancelled run must leave it unchanged.
        const std::string before = test::tablesText(db());
        find<QRadioButton>("rbP13")->click();
        auto* bar = find<QProgressBar>("pbPai");
        // The longest time the event loop went without turning, measured by a 5 ms timer.
        QElapsedTimer tick;
        qint64 longestStall = 0;
        QTimer probe;
        probe.setInterval(5);
        connect(&probe, &QTimer::timeout, this, [&] {
            // restart gives the time since the previous tick and resets the timer; 5 ms is the
            // expected gap, so a tick after 23 ms counts as an 18 ms stall.
            longestStall = std::max(longestStall, tick.restart() - 5);
        });
        find<QPushButton>("btnStart")->click();
        QVERIFY(running());
        // btnCancel stays disabled for the length of the run and is checked enabled again once it
        // has ended.
        QVERIFY(!find<QPushButton>("btnCancel")->isEnabled());
        // Both timers start after the click, so the first measured gap begins with the run.
        tick.start();
        probe.start();
        // Cancelled as soon as the bar shows half way.
        int cancelledAt = -1;
        QElapsedTimer cancelTime;
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
            // The click goes to the start button, which reads 取消 while running, so the run is
            // cancelled from inside the bar's signal; cancelledAt < 0 stops a second click on
            // later values.
            if (v >= 50 && cancelledAt < 0) {
                cancelledAt = v;
                cancelTime.start();
                find<QPushButton>("btnStart")->click();
            }
        });
        // Up to 60 s for the cancelled run to stop; false fails the test.
        QVERIFY(waitForEnd(60));
        probe.stop();
        QVERIFY2(cancelledAt >= 50, "the run must still be going at half way");
        // The timings are only logged, not compared, so a slow machine does not fail the test on
        // them.
        qInfo("cancelled at %d %%, ended %lld ms after the click; longest event-loop stall %lld ms", cancelledAt,
              static_cast<long long>(cancelTime.elapsed()), static_cast<long long>(longestStall));
        QCOMPARE(resultDialogs, 1);
        QCOMPARE(resultText, QStringLiteral("中途取消排课"));
        // The bar is back at 0 once the cancelled run has ended.
        QCOMPARE(bar->value(), 0);
        QVERIFY(find<QPushButton>("btnCancel")->isEnabled());
        // Equal table text means the cancelled run wrote nothing that stayed.
        QVERIFY(test::tablesText(db()) == before);
    }

    // A whole run on the large school, seed fixed by the setting: the result dialog opens with
    // the summary, and the timetable is the one the command line makes with that seed.
    void aFinishedRunShowsTheResultAndEqualsTheCommandLine()
    {
        makeSchool(engine::DemoSize::Large);
        const std::string copy = home->filePath(QStringLiteral("cli.dat")).toStdString();
        // A copy of the same starting file for the command line, taken before the window opens and
        // changes the original.
        std::filesystem::copy_file(path, copy);
        // Set before start; the page's seed label later reads back 5.
        qputenv(scheduling::kSeedVariable, "5");
        start();
        // Setting it after start works because onExec reads it only when the result dialog opens.
        openTimetable = true;
        // Without the quality stage: on the large school its wall-clock safety stop can fire in a
        // slow (sanitizer) build, and a stop at another moment is another timetable.
        find<QRadioButton>("rbOptimise0")->click();
        find<QPushButton>("btnStart")->click();
        // The large school gets up to 120 s.
        QVERIFY(waitForEnd(120));
        QCOMPARE(resultDialogs, 1);
        QVERIFY2(resultText.startsWith(QStringLiteral("进行排课总节数：")), qPrintable(resultText));
        // 打开课程表 leads to the timetable page on the class view of the first class.
        QCOMPARE(w->currentPage(), Page::Timetable);
        // The combo's top-level window holds the timetable page; isVisibleTo is judged against it
        // rather than the screen, since the window is never shown here.
        QWidget* page = find<QWidget>("cbbBan")->window();
        QVERIFY(find<QComboBox>("cbbBan")->isVisibleTo(page));
        // Only the class combo is visible, which is how the class view is told apart from the
        // teacher view.
        QVERIFY(!find<QComboBox>("cbbTea")->isVisibleTo(page));
        QCOMPARE(find<QComboBox>("cbbBan")->currentText(), QStringLiteral("高一(1)班"));
        QCOMPARE(find<QLabel>("lblSeed")->text(), QStringLiteral("随机种子：5"));
        QVERIFY(db().queryInt("select count(*) from kechenbd") > 0);
        // Taken while the window still has the file open, since db() needs it.
        const std::string pageDigest = scheduling::kechenbdDigest(db());
        stop();
        // Same seed and optimisation off as the page run, on the untouched copy; the false
        // argument is passed as it stands.
        const auto run = test::runCli("schedule " + test::shellQuote(copy) + " --seed 5 --optimise off", false);
        QCOMPARE(run.exitCode, 0);
        store::DataFile f;
        QVERIFY(f.open(copy).ok());
        // Equal digests mean the kechenbd rows from the page and from the command line match.
        QCOMPARE(scheduling::kechenbdDigest(f.db()), pageDigest);
        f.close();
    }

    // Closing during a run asks; No keeps the program and the run, Yes cancels, waits and closes.
    void closingDuringARunAsksCancelsAndWaits()
    {
        makeSchool(engine::DemoSize::Medium, [](store::Database& db) { db.exec("update jieshu set aft=aft-1"); });
        start();
        const std::string before = test::tablesText(db());
        find<QRadioButton>("rbP13")->click();
        find<QPushButton>("btnStart")->click();
        // 50 ms for the run to get going; running() then confirms it has not ended yet.
        QTest::qWait(50);
        QVERIFY(running());
        // With QuitWithoutAsking set, each close asks only about the run in progress, one question
        // per close.
        w->state().QuitWithoutAsking = true;
        // The next yes/no answer is No, so close is refused and the run goes on.
        hooks.yesNo = {false};
        QVERIFY(!w->close());
        QVERIFY(running());
        hooks.yesNo = {true};
        QVERIFY(w->close());
        // Two closes, two questions.
        QCOMPARE(hooks.questions.size(), 2);
        // A run cancelled by closing opens no result dialog, unlike a cancel by the start button.
        QCOMPARE(resultDialogs, 0);
        // Destroys the window before the file is reopened directly below.
        w.reset();
        store::DataFile f;
        QVERIFY(f.open(path).ok());
        QVERIFY(test::tablesText(f.db()) == before);
        f.close();
    }

    // The conditions dialog writes through the core and the list follows each change.
    void theConditionsDialogAddsEditsAndDeletes()
    {
        makeSchool(engine::DemoSize::Small);
        start();
        auto* list = find<QListWidget>("lvPaiItm");
        const int before = list->count();
        find<QPushButton>("btnAddOpt")->click();
        auto* dlg = find<QDialog>("frmPaiOpt");
        QVERIFY(dlg->isVisible());
        // The dialog opens on its second tab, index 1.
        QCOMPARE(find<QTabWidget>("pgc1", dlg)->currentIndex(), 1);
        // OK with no object chosen is refused with a message, and the dialog stays open.
        find<QPushButton>("btnOk", dlg)->click();
        QCOMPARE(hooks.messages.last(), QStringLiteral("未选择要限制的对象，请点击“对象”选择"));

        // The object picker, by clicks on the names: a class on and off again, then 全校 and the
        // first subject.
        QList<Qt::CheckState> classTicks;
        // The object picker opens modally, so it comes through onExec to this script; it is shown
        // so the mouse clicks land on painted rows.
        script = [&classTicks](QDialog* d) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            auto* classes = d->findChild<QListWidget*>(QStringLiteral("lvSelBan"));
            auto* subjects = d->findChild<QListWidget*>(QStringLiteral("lvSelKe"));
            const auto clickName = [](QListWidget* list, int row) {
                const QRect r = list->visualItemRect(list->item(row));
                // Clicked 40 px into the row, on the name rather than the check box, so a click on
                // the text must toggle the tick.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
                return list->item(row)->checkState();
            };
            // Two clicks on the second class give Checked and then Unchecked.
            classTicks << clickName(classes, 1) << clickName(classes, 1);
            // Clicking the first entry checks it and the second class then reads Checked too, so
            // that entry ticks the classes under it.
            classTicks << clickName(classes, 0) << classes->item(1)->checkState();
            classTicks << clickName(subjects, 0);
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        };
        // A click on the object label opens the picker.
        QTest::mouseClick(find<QLabel>("lblB", dlg), Qt::LeftButton);
        QVERIFY2(find<QLabel>("lblB", dlg)->text().startsWith(QStringLiteral("  对象：各班的")),
                 qPrintable(find<QLabel>("lblB", dlg)->text()));
        QCOMPARE(classTicks, (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Checked, Qt::Checked}));
        find<QComboBox>("cbbB1", dlg)->setCurrentIndex(0);
        // cbbB1 at index 0 with cbbB2 at index 3 reads as not taught on any day; OK refuses it
        // with the message below and keeps the dialog open.
        find<QComboBox>("cbbB2", dlg)->setCurrentIndex(3);
        QVERIFY(!find<QComboBox>("cbbB3", dlg)->isVisible());
        find<QPushButton>("btnOk", dlg)->click();
        QCOMPARE(hooks.messages.last(), QStringLiteral("您设置了“每天都不排”，这明显不合逻辑，请查正。"));
        QVERIFY(dlg->isVisible());
        // Changing only cbbB1 to index 1 is enough for the same OK to be accepted and the dialog
        // to close.
        find<QComboBox>("cbbB1", dlg)->setCurrentIndex(1);
        find<QPushButton>("btnOk", dlg)->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(list->count(), before + 1);
        // First row whose text starts with the prefix, or -1; rows are looked up by text because
        // new items are not always added at the end.
        const auto rowOf = [list](const QString& prefix) {
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(prefix))
                    return i;
            return -1;
        };
        const QString added = QStringLiteral("各天节数限制:各班的");
        QVERIFY(rowOf(added) >= 0);
        QVERIFY(list->item(rowOf(added))->text().endsWith(QStringLiteral("不排")));

        // Edit: at most 3 on that day; the item is replaced, not added.
        list->setCurrentRow(rowOf(added));
        // Edit acts on the current row set just above.
        find<QPushButton>("btnEdtOpt")->click();
        QVERIFY(dlg->isVisible());
        // The dialog reopens with the stored choice.
        QCOMPARE(find<QComboBox>("cbbB2", dlg)->currentIndex(), 3);
        find<QComboBox>("cbbB2", dlg)->setCurrentIndex(1);
        // cbbB2 at index 1 makes cbbB3 usable, and together they give the at-most-3 limit of the
        // comment above.
        find<QComboBox>("cbbB3", dlg)->setCurrentIndex(2);
        find<QPushButton>("btnOk", dlg)->click();
        QCOMPARE(list->count(), before + 1);
        QVERIFY2(list->item(rowOf(added))->text().endsWith(QStringLiteral("最多上3节")),
                 qPrintable(list->item(rowOf(added))->text()));
        // Exactly one PaiOptDay row matches: no class, a subject set, and theNum -3 for this
        // limit.
        QCOMPARE(db().queryInt("select count(*) from PaiOptDay where theNum=-3 and BanId is null and KeId is not null"), 1);

        // A teacher pair: the same teacher twice is refused at pick time.
        find<QPushButton>("btnAddOpt")->click();
        // The teacher pair lives on tab index 2.
        find<QTabWidget>("pgc1", dlg)->setCurrentIndex(2);
        int row = 0;
        // Both teacher pickers come through this script and take whatever row holds at the time.
        script = [&row](QDialog* d) {
            d->findChild<QListWidget*>(QStringLiteral("lvSelTea"))->setCurrentRow(row);
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        };
        QTest::mouseClick(find<QLabel>("lblC1", dlg), Qt::LeftButton);
        // The second pick is row 0 again, the same teacher, so it is refused at once.
        QTest::mouseClick(find<QLabel>("lblC2", dlg), Qt::LeftButton);
        QCOMPARE(hooks.messages.last(), QStringLiteral("教师互斥必须是不同的教师"));
        row = 1;
        // row 1 gives a different teacher, so the following OK is accepted.
        QTest::mouseClick(find<QLabel>("lblC2", dlg), Qt::LeftButton);
        find<QPushButton>("btnOk", dlg)->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(list->count(), before + 2);
        // The teacher pair is listed first.
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("教师互斥: ")));

        // Deleting the two new items leaves the list as it was.
        list->clearSelection();
        list->item(0)->setSelected(true);
        list->item(rowOf(added))->setSelected(true);
        // Both new rows are selected together, and one click of delete removes every selected
        // item.
        find<QPushButton>("btnDelOpt")->click();
        QCOMPARE(list->count(), before);
    }

    // The single editor on a subject: a mark written for one class stays in that class, the
    // whole school then shows "各班不同", and 取消 leaves the marks as they were.
    void theSingleEditorWritesItsRangeAndCancelDropsTheCopy()
    {
        makeSchool(engine::DemoSize::Small);
        start();
        // Loaded apart from the window; the editor writes into this copy, and the checks below
        // read it, not the database.
        auto page = basedata::loadSubjectPage(db());
        const size_t last = page.rows.size() - 1;
        auto& row = page.rows[last];
        // The last subject starts with no marks, so the values checked below come only from the
        // clicks.
        row.marks.clear();
        constraints::TfrmTeshu editor(*w, w.get());
        QString wholeSchoolText;
        script = [&](QDialog* d) {
            auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvRange"));
            auto* grid = d->findChild<QTableWidget*>(QStringLiteral("sgTeshu"));
            QTreeWidgetItem* all = tree->topLevelItem(0);
            tree->setCurrentItem(all->child(0)->child(0));  // the first class
            emit grid->cellClicked(0, 0);
            // Two clicks on one cell step that class's mark twice, read back below as 2 for the
            // first class.
            emit grid->cellClicked(0, 0);
            // Back on the whole-school item the cell shows 各班不同, since classes now differ there.
            tree->setCurrentItem(all);
            wholeSchoolText = grid->item(0, 0)->text();
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        };
        auto choice = subjectChoice(page, {last});
        QVERIFY(editor.editSubjects(choice, page.classes, page.grades));
        QCOMPARE(wholeSchoolText, QStringLiteral("各班不同"));
        // Cell 0,0 is read back as the first taught day, period 1.
        const int monday = page.taughtDays.front();
        // Layers are read by class number from 1: the clicked class holds 2, the next class still
        // 0.
        QCOMPARE(int(row.marks[1].at(monday, 1)), 2);
        QCOMPARE(int(row.marks[2].at(monday, 1)), 0);
        QCOMPARE(editor.windowTitle(), q(row.name) + QStringLiteral(" 课节预设"));

        // Copy of every layer, compared after the cancelled edit.
        const auto before = row.marks;
        script = [](QDialog* d) {
            emit d->findChild<QTableWidget*>(QStringLiteral("sgTeshu"))->cellClicked(1, 1);
            d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        };
        choice = subjectChoice(page, {last});
        // editSubjects returns false on 取消, and the click made before it does not reach the rows.
        QVERIFY(!editor.editSubjects(choice, page.classes, page.grades));
        QVERIFY(row.marks == before);
    }

    // Several subjects take one preset together under "多个科目统一预设"; the arrows go to the row
    // before or after (the page follows), stop at the ends, and what was set before stays.
    void theSingleEditorTakesSeveralSubjectsAndStepsThroughTheList()
    {
        // No preset rows at the start, so every mark checked below comes from the clicks.
        makeSchool(engine::DemoSize::Small, [](store::Database& db) { db.exec("delete from teshuke"); });
        start();
        auto page = basedata::loadSubjectPage(db());
        constraints::TfrmTeshu editor(*w, w.get());
        QStringList seen;
        std::vector<size_t> stepped;
        script = [&](QDialog* d) {
            d->show();
            auto* grid = d->findChild<QTableWidget*>(QStringLiteral("sgTeshu"));
            auto* name = d->findChild<QLabel*>(QStringLiteral("edtName"));
            const auto click = [&](const char* button) {
                QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
                seen << d->windowTitle() + QLatin1Char('|') + name->text();
            };
            // Recorded before any step: the title and name shown for several subjects at once.
            seen << d->windowTitle() + QLatin1Char('|') + name->text();
            const QRect cell = grid->visualItemRect(grid->item(0, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());  // 尽量排 for both
            click("btnPrev");  // from the first chosen row, 0: stays
            // Next moves from row 0 to row 1, though row 1 was not chosen, and the editor then
            // shows that subject alone.
            click("btnNext");
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());  // row 1 alone
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        };
        auto choice = subjectChoice(page, {0, 2});
        // Each row the arrows land on is reported so the page can follow; here it is only
        // recorded.
        choice.onStep = [&](size_t row) { stepped.push_back(row); };
        QVERIFY(editor.editSubjects(choice, page.classes, page.grades));
        const QString one = q(page.rows[0].name), two = q(page.rows[1].name);
        QCOMPARE(seen, (QStringList{QStringLiteral("多个科目统一预设|多个科目.."), one + QStringLiteral(" 课节预设|") + one,
                                    two + QStringLiteral(" 课节预设|") + two}));
        // Prev at the first row still reports row 0, then Next reports 1.
        QCOMPARE(stepped, (std::vector<size_t>{0, 1}));
        const int monday = page.taughtDays.front();
        // Rows 0 and 2 got their mark from the first click made for both, row 1 from its own
        // click; each reads 1, the value the combined editor test shows as 尽量排.
        for (size_t c = 1; c <= page.classes.size(); ++c) {
            QCOMPARE(int(page.rows[0].marks[c].at(monday, 1)), 1);
            QCOMPARE(int(page.rows[1].marks[c].at(monday, 1)), 1);
            QCOMPARE(int(page.rows[2].marks[c].at(monday, 1)), 1);
        }
    }

    // The combined editor: two subjects whose marks differ show "设置不同"; a click asks, then
    // both become automatic; 保存 stores it and the summary follows.
    void theCombinedEditorResetsADifferingSlotAfterAsking()
    {
        makeSchool(engine::DemoSize::Small, [](store::Database& db) {
            db.exec("delete from teshuke");
            // Subjects 1 and 2 get different whole-school values for day 1 period 1, so their
            // shared cell differs.
            db.exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1, null, 1, 1, 1)");
            db.exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(2, null, 1, 1, 3)");
        });
        start();
        find<QPushButton>("SpeedButton1")->click();
        auto* dlg = find<QDialog>("frmSelKeTeshu");
        QVERIFY(dlg->isVisible());
        auto* grid = find<QTableWidget>("sgTeshu", dlg);
        // With nothing ticked the cell shows a single space.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral(" "));  // nothing ticked
        auto* ban = find<QListWidget>("lvBan", dlg);
        auto* ke = find<QListWidget>("lvKe", dlg);
        // Every class ticked, so the cells show whole-school values.
        for (int i = 0; i < ban->count(); ++i)
            ban->item(i)->setCheckState(Qt::Checked);
        ke->item(0)->setCheckState(Qt::Checked);
        // Subject 1 alone shows its value 1 as 尽量排.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("尽量排"));
        ke->item(1)->setCheckState(Qt::Checked);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("设置不同"));
        QVERIFY(find<QLabel>("edtName", dlg)->text().startsWith(QStringLiteral("已选")));
        // The first ok/cancel answer is cancel, so that click leaves the cell unchanged.
        hooks.okCancel = {false};
        emit grid->cellClicked(0, 0);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("设置不同"));
        hooks.okCancel = {true};
        emit grid->cellClicked(0, 0);
        QCOMPARE(hooks.questions.last(), QStringLiteral("这节课各班科预设不同。继续将会清空此节预设为自动。确定这么做吗？"));
        // Empty text stands for automatic, no preset.
        QCOMPARE(grid->item(0, 0)->text(), QString());
        find<QPushButton>("btnSave", dlg)->click();
        QVERIFY(!dlg->isVisible());
        // Saving deletes the rows of both subjects for that slot.
        QCOMPARE(db().queryInt("select count(*) from teshuke where theday=1 and thejie=1 and kemuid in (1, 2)"), 0);
        QVERIFY(!find<QPlainTextEdit>("redtYupaiLog")->toPlainText().contains(QStringLiteral("星期一 第1节设为“不排”")));
    }

    // 课程预排 from its welcome tool: a slot set for the whole school through the subject
    // chooser; 取消 drops it, a viewer's 确定 is refused, an operator's stores one row.
    void thePrePlacementSetsASlotAndStoresOnlyOnConfirm()
    {
        makeSchool(engine::DemoSize::Small, [](store::Database& db) { db.exec("delete from teshuke"); });
        start();
        auto tool = [this] {
            // Welcome tools are buttons named btnTool followed by the tool's number.
            find<QToolButton>(qPrintable(QStringLiteral("btnTool%1").arg(int(shell::Tool::PrePlacement))))->click();
        };
        tool();
        auto* dlg = find<QDialog>("frmYuPai");
        QVERIFY(dlg->isVisible());
        auto* grid = find<QTableWidget>("sgYuPai", dlg);
        // The object name marks the dialog as the pre-placement form, which is what the downcast
        // to reach selectSlot and setSlot relies on.
        auto* yupai = static_cast<constraints::TfrmYuPai*>(dlg);
        // In the subject chooser a click in the mark column offers the marks: 一定排 for the first
        // subject; 清除预设 empties the list after asking.
        QStringList offered;
        QString cleared, first;
        // setSlot opens the subject chooser modally, and this script plays it.
        script = [&](QDialog* d) {
            d->show();
            auto* list = d->findChild<QTableWidget*>(QStringLiteral("lvKe"));
            const auto pick = [&](int row, const QString& mark) {
                const QRect cell = list->visualItemRect(list->item(row, 1));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
                auto* menu = d->findChild<QMenu*>(QStringLiteral("pmMark"));
                QVERIFY(menu);
                offered.clear();
                for (QAction* a : menu->actions())
                    offered << a->text();
                for (QAction* a : menu->actions())
                    if (a->text() == mark)
                        a->trigger();
                menu->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // gone, as after a real close
            };
            pick(1, QStringLiteral("不排"));
            // cleared records the mark before and after 清除预设, separated by a bar.
            cleared = list->item(1, 1)->text();
            // 清除预设 asks first; the yes answer lets it clear the list.
            hooks.yesNo = {true};
            d->findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
            cleared += QLatin1Char('|') + list->item(1, 1)->text();
            pick(0, QStringLiteral("一定排"));
            // Column 0 holds the subject's name, compared below with the slot's text.
            first = list->item(0, 0)->text();
            // accept rather than a button click, so the chooser returns Accepted to setSlot with
            // the picks in place.
            d->accept();
        };
        // The first slot is selected, and setSlot edits the selected slot.
        yupai->selectSlot(0, 0);
        yupai->setSlot();
        QCOMPARE(offered, (QStringList{QStringLiteral("尽量排"), QStringLiteral("一定排"), QStringLiteral("不排"),
                                       QStringLiteral("不预设")}));
        QCOMPARE(cleared, QStringLiteral("不排|"));
        // The slot shows the mark on one line and the subject name under it.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("一定排\n") + first);
        find<QPushButton>("btnCancel", dlg)->click();
        // Cancel drops the slot change; nothing is stored.
        QCOMPARE(db().queryInt("select count(*) from teshuke"), 0);

        // Reopening the tool shows the slot from the database again.
        tool();
        QCOMPARE(grid->item(0, 0)->text(), QString());  // 取消 dropped the mark
        yupai->selectSlot(0, 0);
        // The same script runs again and sets 一定排 for the first subject.
        yupai->setSlot();
        w->state().login.theUserType = store::kViewer;
        // As viewer, OK is refused with a message and the dialog stays open.
        find<QPushButton>("btnOk", dlg)->click();
        QCOMPARE(hooks.messages.last(), QStringLiteral("以“浏览者”身份登陆时不能修改数据。"));
        QCOMPARE(db().queryInt("select count(*) from teshuke"), 0);
        w->state().login.theUserType = store::kOperator;
        find<QPushButton>("btnOk", dlg)->click();
        QVERIFY(!dlg->isVisible());
        // One whole-school row, no class, holding the value written for 一定排.
        QCOMPARE(db().queryInt("select count(*) from teshuke where banid is null and teshu=2"), 1);
    }

    // The welcome tool "自定义排课条件" opens the page with the conditions dialog.
    void theCustomConditionsToolOpensThePageOnItsDialog()
    {
        makeSchool(engine::DemoSize::Small);
        start();
        // back leaves the scheduling page for the page holding the welcome tools.
        w->back();
        find<QToolButton>(qPrintable(QStringLiteral("btnTool%1").arg(int(shell::Tool::CustomConditions))))->click();
        QCOMPARE(w->currentPage(), Page::Scheduling);
        QVERIFY(find<QDialog>("frmPaiOpt")->isVisible());
    }

    // Pictures of the page's windows on the large sample school, for looking at them:
    // QUORVEX_PICTURES=DIR writes them there; skipped otherwise.
    // A school that cannot take every lesson: the result shows the quality stage's figures and,
    // for each lesson left over, why it found no slot; the chosen level is stored.
    void theResultSaysTheQualityAndWhyLessonsAreLeft()
    {
        makeSchool(engine::DemoSize::Medium, [](store::Database& db) { db.exec("update jieshu set aft=aft-1"); });
        start();
        QCOMPARE(find<QRadioButton>("rbOptimise1")->isChecked(), true);  // 一般 where nothing is stored
        // The level chosen here is stored and read back as Thorough at the end.
        find<QRadioButton>("rbOptimise2")->click();
        // Replaces the onExec set in start; this test has no script, so other dialogs return their
        // own result.
        hooks.onExec = [this](QDialog* d) {
            if (d->objectName() != QLatin1String("frmPaiend"))
                return d->result();
            ++resultDialogs;
            resultText = d->findChild<QTextEdit*>(QStringLiteral("redt1"))->toPlainText();
            // A picture is taken only when the variable names a directory; the checks run either
            // way.
            if (const QString dir = qEnvironmentVariable("QUORVEX_PICTURES"); !dir.isEmpty()) {
                d->show();
                auto* text = d->findChild<QTextEdit*>(QStringLiteral("redt1"));
                text->find(QStringLiteral("未排的课及原因："));  // scrolled to the figures and the reasons
                QTest::qWait(50);
                d->grab().save(dir + QStringLiteral("/result_quality.png"));
            }
            return int(QDialog::Accepted);
        };
        find<QPushButton>("btnStart")->click();
        QVERIFY(waitForEnd(120));
        QCOMPARE(resultDialogs, 1);
        QVERIFY2(resultText.contains(QStringLiteral("优化前：班级空节")), qPrintable(resultText));
        QVERIFY2(resultText.contains(QStringLiteral("优化后：班级空节")), qPrintable(resultText));
        QVERIFY2(resultText.contains(QStringLiteral("未排的课及原因：")), qPrintable(resultText));
        // The radio choice was written to the database by the run.
        QCOMPARE(engine::loadOptimiseLevel(db()), engine::OptimiseLevel::Thorough);
    }

    // Makes no checks and only saves images; skipped unless QUORVEX_PICTURES names a directory.
    void pictures()
    {
        const QString dir = qEnvironmentVariable("QUORVEX_PICTURES");
        if (dir.isEmpty())
            QSKIP("QUORVEX_PICTURES not set");
        makeSchool(engine::DemoSize::Large);
        start();
        // A fixed size so the saved pictures come out the same each time.
        w->resize(1200, 780);
        w->show();
        find<QPushButton>("btnAddOpt")->click();
        auto* dlg = find<QDialog>("frmPaiOpt");
        auto* tabs = find<QTabWidget>("pgc1", dlg);
        // An edit of the first time-period limit shows a filled object label.
        auto* list = find<QListWidget>("lvPaiItm");
        // The dialog opened by add is hidden, and edit reopens it on an existing time-period
        // condition.
        dlg->hide();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("时段分布限制"))) {
                list->setCurrentRow(i);
                break;
            }
        find<QPushButton>("btnEdtOpt")->click();
        // Each tab in turn, with 50 ms for painting before the grab.
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            QTest::qWait(50);
            dlg->grab().save(dir + QStringLiteral("/conditions_tab%1.png").arg(t + 1));
        }
        dlg->hide();
        auto page = basedata::loadSubjectPage(db());
        constraints::TfrmTeshu editor(*w, w.get());
        // Sets one mark for the first class, then shows the whole-school item so the picture has a
        // differing cell.
        script = [&](QDialog* d) {
            auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvRange"));
            tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
            emit d->findChild<QTableWidget*>(QStringLiteral("sgTeshu"))->cellClicked(2, 2);
            tree->setCurrentItem(tree->topLevelItem(0));
            d->resize(900, 560);
            d->show();
            QTest::qWait(50);
            d->grab().save(dir + QStringLiteral("/preset_single.png"));
        };
        auto choice = subjectChoice(page, {0});
        // The return value is not needed; the picture is taken inside the script.
        editor.editSubjects(choice, page.classes, page.grades);

        find<QPushButton>("SpeedButton1")->click();
        auto* combined = find<QDialog>("frmSelKeTeshu");
        auto* ban = find<QListWidget>("lvBan", combined);
        // Ticks the first 20 classes of the large school.
        for (int i = 0; i < 20; ++i)
            ban->item(i)->setCheckState(Qt::Checked);
        find<QListWidget>("lvKe", combined)->item(0)->setCheckState(Qt::Checked);
        find<QListWidget>("lvKe", combined)->item(1)->setCheckState(Qt::Checked);
        QTest::qWait(50);
        combined->grab().save(dir + QStringLiteral("/preset_combined.png"));
        find<QPushButton>("btnCancel", combined)->click();

        w->back();
        find<QToolButton>(qPrintable(QStringLiteral("btnTool%1").arg(int(shell::Tool::PrePlacement))))->click();
        auto* yupai = static_cast<constraints::TfrmYuPai*>(find<QDialog>("frmYuPai"));
        auto* tree = find<QTreeWidget>("tvBan", yupai);
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        // A slot is selected so the picture shows the selection.
        yupai->selectSlot(1, 1);
        QTest::qWait(50);
        yupai->grab().save(dir + QStringLiteral("/preplacement.png"));
        find<QPushButton>("btnCancel", yupai)->click();
        // Back on the scheduling page for the picture of the whole page.
        w->openPage(Page::Scheduling);
        w->grab().save(dir + QStringLiteral("/page.png"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test, calling init
// before and cleanup after each one.
QTEST_MAIN(SchedulingPageTest)
#include "scheduling_page_test.moc"
