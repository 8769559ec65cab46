/*
 * Drives the main window through the teacher pages with Qt Test, while ScriptedHooks answers
 * messages, questions and modal dialogs. init gives each test a fresh home folder and an empty
 * data file. start builds the window, installs its pages and logs in as an operator. Tests find
 * widgets by object name, click them or emit their signals, and let hooks.onExec play the contents
 * of each modal dialog. Results are then checked in the grid texts and in the database, and
 * cleanup closes the frame and calls expectAllRead on the hooks. The longest test enters a school
 * from empty and schedules it with the command-line tool.
 */
#include "app/main_window.h"
#include "app/page_registry.h"
#include "engine/demo_school.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/settings.h"
#include "store/users.h"
#include "support/cli_run.h"
#include "support/close_frame.h"
#include "support/scripted_hooks.h"
#include "teachers/teacher_list_page.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include <deque>
#include <functional>

using namespace qv;
using shell::Page;

namespace {

using test::ScriptedHooks;

// The six roster names in order. The third holds a quote so the save's SQL quoting is exercised.
const QStringList kTeachers{QStringLiteral("王老师"), QStringLiteral("李老师"), QStringLiteral("张'老师"),
                            QStringLiteral("赵老师"), QStringLiteral("刘老师"), QStringLiteral("陈老师")};

// One grade of two classes, two subjects, two teachers; 王老师 teaches 语文 in 初一1班.
constexpr const char* kSmallSchool =
    "insert into jibd values(1,'初一');"
    "insert into banbd values(1,'初一1班',1,0),(2,'初一2班',1,0);"
    "insert into daybd values(1,'星期一'),(2,'星期二'),(3,'星期三'),(4,'星期四'),(5,'星期五');"
    "insert into jieshu values(4,2,0);"
    "insert into kemubd(kemuid,kemuname,kemuname2,maxjie,lianpai,roomid,jdyz) values(1,'语文','语',0,0,0,0),"
    "(2,'数学','数',0,0,0,0);"
    "insert into kemujieshu values(1,1,50),(1,2,50),(2,1,25),(2,2,40);"
    "insert into teabd(teaid,teaname,teaname2,islock) values(1,'王老师','王',0),(2,'李老师','李',0);"
    "insert into renkebd(difid,teaid,banid,keid,jieshu,heban) values(0,1,1,1,50,0);";

}  // namespace

class TeacherWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::string path;
    ScriptedHooks hooks;
    std::unique_ptr<app::TForm1> w;

    // Reaches the database through the window's open file, so it is usable only between start and
    // stop.
    store::Database& db() { return w->dataFile().db(); }
    template <typename T>
    T* find(const char* name, QObject* in = nullptr)
    {
        // Looks inside the given object, or the window when none is given. A missing widget is
        // logged by name, because callers use the result without checking for null.
        T* found = (in ? in : w.get())->findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning() << "missing" << name;
        return found;
    }

    void start()
    {
        // Answers scripted for an earlier start must not carry over into this window.
        hooks.reset();
        w = std::make_unique<app::TForm1>(&hooks);
        app::installPages(*w);
        QVERIFY(w->startUp());
        // Operator rights let saves through. Viewers are refused, as the first test shows.
        w->state().login.theUserType = store::kOperator;
        w->LoadMain();
    }

    // The small school, opened on the assignment page.
    void startOnSmallSchool()
    {
        {
            store::DataFile f;
            QVERIFY(f.open(path).ok());
            f.db().execScript(kSmallSchool);
        }
        start();
        w->openPage(Page::Assignments);
    }

    void stop()
    {
        test::closeFrame(w);
    }

    void saveAndExpectDone()
    {
        // A successful save reports "保存完成" and clears DataChanged. btnCancelClick must then return
        // true.
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        QVERIFY(!w->state().DataChanged);
        QVERIFY(w->btnCancelClick());
    }

    QDialog* roster() { return find<QDialog>("FrmSelTea_Rk"); }

    // A click on the grid cell of a class and subject (both by position), then the roster row.
    void pick(int classCol, int subjectRow, int rosterRow)
    {
        auto* grid = find<QTableView>("sgRenke");
        // The grid index is (subject row, class column). Emitting clicked directly opens the
        // roster, which must then be visible.
        grid->clicked(grid->model()->index(subjectRow, classCol));
        QDialog* r = roster();
        QVERIFY(r->isVisible());
        auto* list = find<QTableWidget>("lvTea", r);
        list->setCurrentCell(rosterRow, 1);
        find<QPushButton>("btnChooseTea", r)->click();
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        // Pointing QUORVEX_HOME at the temp folder keeps the run's settings there, and the data
        // file is created empty in it.
        qputenv("QUORVEX_HOME", home->path().toUtf8());
        path = home->filePath(QStringLiteral("db.dat")).toStdString();
        store::createDataFile(path);
    }

    void cleanup()
    {
        // The frame is closed before the folder is deleted, so no file in it is still open.
        stop();
        hooks.expectAllRead();
        home.reset();
    }

    void aSchoolEnteredThroughTheWindowsIsScheduled()
    {
        start();
        // Classes: two grades of three classes.
        find<QToolButton>("imgStep1")->click();
        QCOMPARE(w->currentPage(), Page::Classes);
        auto* tree = find<QTreeWidget>("lvBanji");
        find<QPushButton>("btnAddJi")->click();
        find<QPushButton>("btnAddJi")->click();
        for (int g = 0; g < 2; ++g) {
            // Each new grade starts with one class, and two more clicks under its first class make
            // three.
            tree->setCurrentItem(tree->topLevelItem(g)->child(0));
            find<QPushButton>("btnAddBan")->click();
            find<QPushButton>("btnAddBan")->click();
        }
        const QStringList grades{QStringLiteral("初一"), QStringLiteral("初二")};
        for (int g = 0; g < 2; ++g) {
            tree->topLevelItem(g)->setText(0, grades[g]);
            for (int c = 0; c < 3; ++c)
                tree->topLevelItem(g)->child(c)->setText(0, grades[g] + QString::number(c + 1) + QStringLiteral("班"));
        }
        saveAndExpectDone();
        QCOMPARE(db().queryInt("select count(*) from banbd"), 6);

        // Periods: the five-day week of four and four periods as offered.
        find<QToolButton>("imgStep2")->click();
        QCOMPARE(w->currentPage(), Page::Periods);
        saveAndExpectDone();

        // Subjects with their counts per grade.
        find<QToolButton>("imgStep3")->click();
        QCOMPARE(w->currentPage(), Page::Subjects);
        auto* subjects = find<QTableWidget>("lvKe");
        const QStringList names{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                                QStringLiteral("体育")};
        const QStringList counts{QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("2")};
        for (int k = 0; k < 4; ++k) {
            find<QPushButton>("btnAddKe")->click();
            subjects->item(k, 1)->setText(names[k]);
            subjects->item(k, 3)->setText(counts[k]);
            subjects->item(k, 4)->setText(counts[k]);
        }
        saveAndExpectDone();
        // 6 + 6 + 5 + 2 = 19 lessons per class, stored as 190 units, times 6 classes.
        QCOMPARE(db().queryInt("select sum(jieshu) from kemujieshu"), 6 * 190);

        // Teachers through the roster's list mode.
        QVERIFY(find<QToolButton>("imgStep4")->isEnabled());
        find<QToolButton>("imgStep4")->click();
        QCOMPARE(w->currentPage(), Page::Assignments);
        // Only the roster dialog is played; any other dialog is rejected. It adds six teachers and
        // types their names and one-character short names.
        hooks.onExec = [this](QDialog* d) -> int {
            if (d->objectName() != QStringLiteral("FrmSelTea_Rk"))
                return QDialog::Rejected;
            auto* list = find<QTableWidget>("lvTea", d);
            for (int i = 0; i < kTeachers.size(); ++i)
                find<QPushButton>("btnAddTea", d)->click();
            for (int i = 0; i < kTeachers.size(); ++i) {
                list->item(i, 1)->setText(kTeachers[i]);
                list->item(i, 2)->setText(kTeachers[i].left(1));
            }
            // Up on the first row changes nothing; the last row moves up and back.
            list->setCurrentCell(0, 1);
            find<QPushButton>("btnTeaUp", d)->click();
            list->setCurrentCell(5, 1);
            find<QPushButton>("btnTeaUp", d)->click();
            find<QPushButton>("btnTeaDown", d)->click();
            return QDialog::Accepted;
        };
        find<QPushButton>("btnTeaList")->click();
        QVERIFY(w->state().DataChanged);

        // 王 and 李 teach 语文, 张 and 赵 数学, 刘 英语 and 陈 体育; grade by grade.
        auto* grid = find<QTableView>("sgRenke");
        // Four subject rows by six class columns.
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->model()->columnCount(), 6);
        for (int c = 0; c < 6; ++c) {
            // Columns 0-2 are 初一 and 3-5 are 初二. Roster rows: 语文 takes 王 or 李 by grade, 数学 takes 张
            // or 赵, 英语 takes 刘 (row 4) and 体育 takes 陈 (row 5).
            const int grade = c / 3;
            pick(c, 0, grade);
            pick(c, 1, 2 + grade);
            pick(c, 2, 4);
            pick(c, 3, 5);
        }
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("王,6"));
        // While picking, the roster stands at the screen's right (the grid's cells stay in sight)
        // and where the user moves it, also for the next pick.
        {
            const QRect room = roster()->screen()->availableGeometry();
            QVERIFY(roster()->minimumSizeHint().width() <= 1000);  // it was 1264 with the picking panel
            // The roster's right edge must lie within 8 pixels of the screen's usable right edge.
            QVERIFY(std::abs(roster()->frameGeometry().right() - room.right()) <= 8);
            roster()->move(room.left() + 10, room.top() + 40);
            roster()->hide();
            hooks.okCancel = {false};  // the cell is full: keep its teacher
            pick(0, 1, 2);
            // The moved position is kept for the next pick, and its left edge is stored as
            // RosterLeft in the settings.
            QCOMPARE(roster()->y(), room.top() + 40);
            QVERIFY(roster()->x() <= room.left() + 10);  // kept whole on a screen narrower than it
            QCOMPARE(w->settings().RosterLeft, room.left() + 10);
        }
        // Picking again on a full cell asks; Cancel keeps it.
        hooks.okCancel = {false};
        pick(0, 0, 1);
        QCOMPARE(hooks.questions.last(), QStringLiteral("任课节数已分配，无需再添加。\n是否替换"));
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("王,6"));

        // The count dialog on 初二3班 体育: too many is refused, then 陈 keeps 1 and 刘 takes the other.
        hooks.okCancel = {false};  // 陈 has the cell already: keep him, the roster stays open on it
        // 初二3班 体育 (row 3, column 5) is already full with 陈.
        pick(5, 3, 5);
        QDialog* r = roster();
        // The first count of 3 is more than the 2 lessons needed and is refused with a message.
        // The count of 1 is then accepted. Returning d->result() leaves the verdict to the
        // dialog's own buttons.
        hooks.onExec = [this](QDialog* d) -> int {
            auto* counts = find<QTableWidget>("sgJieshu", d);
            counts->item(0, 1)->setText(QStringLiteral("3"));
            find<QPushButton>("btnOkJieshu", d)->click();
            counts->item(0, 1)->setText(QStringLiteral("1"));
            find<QPushButton>("btnOkJieshu", d)->click();
            return d->result();
        };
        find<QPushButton>("btnEditCount", r)->click();
        QVERIFY(hooks.messages.contains(QStringLiteral("设置了3节，超过了初二3班\"体育\"的节数(2节)")));
        // 刘 (roster row 4) takes the one lesson freed by lowering 陈's count.
        find<QTableWidget>("lvTea", r)->setCurrentCell(4, 1);
        find<QPushButton>("btnChooseTea", r)->click();
        QCOMPARE(grid->model()->index(3, 5).data().toString(), QStringLiteral("陈,1\n刘,1"));
        r->close();

        // Viewers are refused the save.
        w->state().login.theUserType = store::kViewer;
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QString::fromUtf8(store::kViewerMayNotEdit));
        // The refused save wrote nothing, so teabd is still empty.
        QCOMPARE(db().queryInt("select count(*) from teabd"), 0);
        w->state().login.theUserType = store::kOperator;
        saveAndExpectDone();
        QCOMPARE(db().queryInt("select count(*) from teabd"), 6);
        QCOMPARE(db().queryInt("select teaid from teabd where teaname='张''老师'"), 3);
        // Every one of the 6 × 190 units ended up with a teacher.
        QCOMPARE(db().queryInt("select sum(jieshu) from renkebd"), 6 * 190);

        // Merged classes: 体育 of 初一1班 and 初一2班 with 陈.
        hooks.onExec = [this](QDialog* d) -> int {
            auto* subjectsList = find<QListWidget>("lstHebanKe", d);
            // Subject row 3 is 体育. With both classes checked, the status label must allow merging,
            // or the dialog is rejected so the test fails on the counts below.
            subjectsList->setCurrentRow(3);
            auto* candidates = find<QListWidget>("lstHebanBan", d);
            candidates->item(0)->setCheckState(Qt::Checked);
            candidates->item(1)->setCheckState(Qt::Checked);
            if (find<QLabel>("lblHebanStatus", d)->text() != QStringLiteral("符合条件\n可以合班"))
                return QDialog::Rejected;
            find<QPushButton>("btnHeBan", d)->click();
            find<QPushButton>("btnOkHeban", d)->click();
            return d->result();
        };
        w->state().login.theUserType = store::kViewer;
        w->runTool(shell::Tool::MergedClasses);
        QCOMPARE(hooks.messages.last(), QString::fromUtf8(store::kViewerMayNotEdit));
        // A viewer is refused the merge before anything is grouped.
        QCOMPARE(db().queryInt("select count(*) from renkebd where heban<>0"), 0);
        w->state().login.theUserType = store::kOperator;
        w->runTool(shell::Tool::MergedClasses);
        QCOMPARE(db().queryInt("select count(*) from renkebd where heban=1"), 2);
        QCOMPARE(hooks.messages.last(), QStringLiteral("合班课调整后，相关课程被下放至暂放区。"));

        // Reopened, the page shows what was saved, demands in teacher order.
        find<QToolButton>("imgStep4")->click();
        grid = find<QTableView>("sgRenke");
        QCOMPARE(grid->model()->index(1, 4).data().toString(), QStringLiteral("赵,6"));
        // After the reload, demands are listed in teacher order: 刘 (number 5) comes before 陈
        // (number 6), the reverse of the order they were picked in.
        QCOMPARE(grid->model()->index(3, 5).data().toString(), QStringLiteral("刘,1\n陈,1"));
        QVERIFY(w->btnCancelClick());
        // The window is closed before the command-line tool opens the same file.
        stop();

        // A fixed seed and effort make the scheduling run repeatable. Success prints "全部排完。" and
        // stores all 6 × 19 lessons.
        const test::CliRun run = test::runCli("schedule " + test::shellQuote(path) + " --effort 5 --seed 3");
        QVERIFY2(run.exitCode == 0, run.out.c_str());
        QVERIFY2(run.out.find("全部排完。") != std::string::npos, run.out.c_str());
        store::DataFile f;
        QVERIFY(f.open(path).ok());
        QCOMPARE(f.db().queryInt("select count(*) from kechenbd"), 6 * 19);
    }

    void listViewDragsRemaindersAndSwitchesBack()
    {
        startOnSmallSchool();
        find<QPushButton>("btnOldView")->click();
        QCOMPARE(w->currentPage(), Page::TeacherList);
        auto* remain = find<QListWidget>("lvShengYu");
        // 初一1班: 数学 2.5; 初一2班: 语文 5, 数学 4.
        QCOMPARE(remain->count(), 5);
        QCOMPARE(find<QLabel>("lblShengYu")->text(), QStringLiteral("剩余任课 11.5 节"));
        auto* page = find<QWidget>("tsTea");
        // The tsTea widget is taken to be the list page so its drop and select calls can be used
        // directly.
        auto* listPage = static_cast<teachers::TeacherListPage*>(page);

        // The count offered for 2.5 remaining stops at 2.5.
        hooks.onExec = [this](QDialog* d) -> int {
            auto* spin = find<QDoubleSpinBox>("spnJieshu", d);
            // The spin opens at the 2.5 remaining with a maximum of 3. Typing 3 must come back as
            // 2.5, or the dialog is rejected.
            if (spin->value() != 2.5 || spin->maximum() != 3)
                return QDialog::Rejected;
            spin->setValue(3);
            return spin->value() == 2.5 ? QDialog::Accepted : QDialog::Rejected;
        };
        // Dropping remainder row 1 (初一1班 数学, 2.5) on teacher row 1 (李老师) leaves 11.5 - 2.5 = 9.
        QVERIFY(listPage->dropRemainder(1, 1));
        QCOMPARE(find<QLabel>("lblShengYu")->text(), QStringLiteral("剩余任课 9 节"));
        auto* teachersList = find<QTableWidget>("lvTea2");
        QCOMPARE(teachersList->item(1, 4)->text(), QStringLiteral("共2.5节:[初一1班<数学>2.5节]"));
        QVERIFY(w->state().DataChanged);

        // Batch add: both remaining subjects of 初一2班 to 李老师.
        listPage->selectRow(1);
        find<QPushButton>("btnAddKeBatch")->click();
        auto* addKe = find<QDialog>("FrmAddKe");
        QVERIFY(addKe->isVisible());
        find<QListWidget>("lstBan", addKe)->item(1)->setSelected(true);
        auto* kes = find<QListWidget>("lstKe", addKe);
        QCOMPARE(kes->count(), 2);
        kes->item(0)->setSelected(true);
        kes->item(1)->setSelected(true);
        find<QPushButton>("btnAddKe", addKe)->click();
        // Once nothing remains, the label shows no number.
        QCOMPARE(find<QLabel>("lblShengYu")->text(), QStringLiteral("剩余任课"));
        addKe->close();

        // Removing the last of 李老师's three assignments selects the one before it; added back.
        auto* panel = find<QListWidget>("lstRenke");
        // 李 now has three demands: 数学 in class 1, then 语文 and 数学 in class 2.
        QCOMPARE(panel->count(), 3);
        panel->setCurrentRow(2);
        find<QPushButton>("btnDelRenke")->click();
        QCOMPARE(panel->count(), 2);
        QCOMPARE(panel->currentRow(), 1);
        QVERIFY(find<QPushButton>("btnDelRenke")->isEnabled());
        // Removing 数学 of class 2 (4 lessons) makes it the only remainder again.
        QCOMPARE(find<QLabel>("lblShengYu")->text(), QStringLiteral("剩余任课 4 节"));
        hooks.onExec = [](QDialog*) { return int(QDialog::Accepted); };
        // Remainder row 1 is now that 数学 of class 2. Accepting the offered count gives it back to
        // 李.
        QVERIFY(listPage->dropRemainder(1, 1));

        // Back to the grid with the edits kept, then saved.
        find<QPushButton>("btnNewView")->click();
        QCOMPARE(w->currentPage(), Page::Assignments);
        QVERIFY(w->state().DataChanged);
        auto* grid = find<QTableView>("sgRenke");
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("李,5"));
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        // 李's units: 25 + 50 + 40 = 115.
        QCOMPARE(db().queryInt("select sum(jieshu) from renkebd where teaid=2"), 115);
    }

    // The preset editor's arrows move through the list; the page selects the teacher reached, and
    // a mark set after the step is that teacher's.
    void presetArrowsStepThroughTheTeacherList()
    {
        startOnSmallSchool();
        w->show();  // the list redraws only while shown
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        find<QPushButton>("btnOldView")->click();
        auto* listPage = static_cast<teachers::TeacherListPage*>(find<QWidget>("tsTea"));
        auto* list = find<QTableWidget>("lvTea2");
        listPage->selectRow(0);
        const QString first = list->item(0, 2)->text(), second = list->item(1, 2)->text();
        QStringList titles;
        hooks.onExec = [&](QDialog* d) {
            // The dialog is shown so the mouse clicks reach it. The title is read before and after
            // the Next arrow.
            d->show();
            titles << d->windowTitle();
            QTest::mouseClick(find<QPushButton>("btnNext", d), Qt::LeftButton);
            titles << d->windowTitle();
            auto* grid = find<QTableWidget>("sgTeshu", d);
            // A click on the first cell sets a mark, which must land on the second teacher reached
            // by the arrow.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
            return int(QDialog::Accepted);
        };
        find<QPushButton>("btnPresetTea")->click();
        QCOMPARE(titles, (QStringList{first + QStringLiteral(" 课节预设"), second + QStringLiteral(" 课节预设")}));
        QCOMPARE(list->currentRow(), 1);
        // The "有预设" mark may sit in any column, so every cell of the row is searched.
        const auto marked = [list](int row) {
            for (int c = 0; c < list->columnCount(); ++c)
                if (list->item(row, c) && list->item(row, c)->text() == QStringLiteral("有预设"))
                    return true;
            return false;
        };
        QVERIFY(!marked(0));
        QVERIFY(marked(1));
        w->state().DataChanged = false;
    }

    void rosterNamesReachTheGridAsTypedAndAFailedSaveKeepsTheEdits()
    {
        startOnSmallSchool();
        auto* grid = find<QTableView>("sgRenke");
        grid->clicked(grid->model()->index(0, 0));
        auto* list = find<QTableWidget>("lvTea", roster());
        // Editing column 2, the short name, opens the delegate's editor named edtName.
        list->editItem(list->item(0, 2));
        auto* edit = list->findChild<QLineEdit*>(QStringLiteral("edtName"));
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Wq"));
        // The grid shows the typed short name at once, before the edit is committed.
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Wq,5"));
        // Down moves to the next row in the same column and keeps the typed text in the row left
        // behind.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(list->currentColumn(), 2);
        QCOMPARE(list->item(0, 2)->text(), QStringLiteral("Wq"));
        roster()->close();

        // The trigger makes the save fail at its first renkebd insert. The test expects the edits
        // to stay on the page and the old short name to stay in the file.
        db().execScript("create trigger refuse before insert on renkebd begin select raise(abort, 'refused'); end;");
        w->btnSaveClick();
        QVERIFY(hooks.messages.last().startsWith(QStringLiteral("保存失败")));
        QVERIFY(w->state().DataChanged);
        QCOMPARE(w->currentPage(), Page::Assignments);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Wq,5"));
        QCOMPARE(db().queryInt("select count(*) from teabd where teaname2='王'"), 1);
    }

    void cellMenuCopiesATeacherAndClearsACell()
    {
        startOnSmallSchool();
        auto* grid = find<QTableView>("sgRenke");
        auto* menu = find<QMenu>("pmCell");
        const auto cell = [grid](int row, int col) { return grid->model()->index(row, col); };
        const auto rightClick = [grid](const QModelIndex& i) {
            grid->customContextMenuRequested(grid->visualRect(i).center());
        };
        // An empty cell offers nothing to copy.
        rightClick(cell(0, 1));
        // Action 0 copies a teacher, and it is disabled on an empty cell.
        QVERIFY(!menu->actions()[0]->isEnabled());
        menu->hide();

        rightClick(cell(0, 0));
        menu->actions()[0]->trigger();
        menu->hide();
        auto* label = find<QLabel>("lblCopyTea");
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(), QStringLiteral("王老师（点击鼠标左键粘贴，右键取消）"));
        // In copy mode, left clicks paste the copied teacher into each clicked cell, filling what
        // the cell needs: 5 lessons of 语文 in class 2 and 2.5 of 数学 in class 1.
        grid->clicked(cell(0, 1));
        grid->clicked(cell(1, 0));
        QCOMPARE(cell(0, 1).data().toString(), QStringLiteral("王,5"));
        QCOMPARE(cell(1, 0).data().toString(), QStringLiteral("王,2.5"));
        QVERIFY(w->state().DataChanged);
        rightClick(cell(1, 1));  // ends the copy mode, no menu
        QVERIFY(label->isHidden());
        QVERIFY(!menu->isVisible());
        grid->clicked(cell(1, 1));
        QVERIFY(roster()->isVisible());  // a click picks again
        roster()->close();

        // "显示节数" off: names only, remembered for info.ini.
        find<QCheckBox>("chkShowJie")->setChecked(false);
        QCOMPARE(cell(1, 0).data().toString(), QStringLiteral("王"));
        // With the check box off, cells show names only, and ShowJie is stored as 0 in the
        // settings.
        QCOMPARE(w->settings().ShowJie, 0);

        rightClick(cell(0, 0));
        // Action 2 clears the cell's teachers.
        menu->actions()[2]->trigger();
        QCOMPARE(cell(0, 0).data().toString(), QString());
        // Counts of an empty cell are not edited.
        grid->clicked(cell(0, 0));
        find<QPushButton>("btnEditCount", roster())->click();
        QCOMPARE(hooks.messages.last(), QStringLiteral("未填充教师，没必要修改。"));
    }

    // With QUORVEX_SHOTS set to a folder, pictures of the roster and the merged-class window on
    // the large sample school.
    void pictures()
    {
        // Without the variable the test is skipped. With it, the empty data file is replaced by
        // the large sample school and four pictures are written.
        const QString dir = qEnvironmentVariable("QUORVEX_SHOTS");
        if (dir.isEmpty())
            QSKIP("QUORVEX_SHOTS not set");
        std::filesystem::remove(path);
        engine::createDemoFile(path, engine::DemoSize::Large, 1);
        start();
        w->resize(1200, 780);
        w->show();
        w->openPage(Page::Assignments);
        auto* grid = find<QTableView>("sgRenke");
        grid->clicked(grid->model()->index(1, 2));
        QDialog* r = roster();
        r->resize(900, 600);
        find<QTableWidget>("lvTea", r)->setCurrentCell(3, 1);
        QTest::qWait(100);
        r->grab().save(dir + QStringLiteral("/roster.png"));
        w->grab().save(dir + QStringLiteral("/assignments_picking.png"));
        r->close();
        find<QPushButton>("btnOldView")->click();
        find<QTableWidget>("lvTea2")->setCurrentCell(1, 2);
        find<QListWidget>("lstRenke")->setCurrentRow(0);
        find<QPushButton>("btnDelRenke")->click();
        QTest::qWait(100);
        w->grab().save(dir + QStringLiteral("/teachers_list.png"));
        find<QPushButton>("btnNewView")->click();
        hooks.onExec = [dir, this](QDialog* d) -> int {
            d->resize(980, 540);
            find<QListWidget>("lstHebanKe", d)->setCurrentRow(0);
            auto* candidates = find<QListWidget>("lstHebanBan", d);
            candidates->item(0)->setCheckState(Qt::Checked);
            candidates->item(1)->setCheckState(Qt::Checked);
            d->show();
            QTest::qWait(100);
            d->grab().save(dir + QStringLiteral("/heban.png"));
            // The merge dialog is rejected, so taking the picture changes nothing.
            return QDialog::Rejected;
        };
        w->runTool(shell::Tool::MergedClasses);
    }
};

// QTEST_MAIN provides main and the application object. The .moc include below is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TeacherWindowsTest)
#include "teacher_windows_test.moc"
