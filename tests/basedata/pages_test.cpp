/*
 * Drives the class, period and subject pages and the rooms and group tool windows of a TForm1
 * through clicks, key events and direct calls, then checks both the widgets and the rows that
 * saving writes. Before each test, init builds a new temporary home and a data file seeded with
 * kSchool, then creates a TForm1 wired to ScriptedHooks. Every modal dialog, message, question and
 * save prompt goes through those hooks. Tests queue answers (okCancel, saveAnswers, openFiles) or
 * replace onExec to script the dialog a tool opens. cleanup closes the frame, calls expectAllRead
 * on the hooks and only then removes the home directory.
 */
#include "app/main_window.h"
#include "app/page_registry.h"
#include "pagehost/ui_hooks.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/users.h"
#include "support/close_frame.h"
#include "support/scripted_hooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>
#include <functional>

using namespace qv;
using shell::Page;

namespace {

using test::ScriptedHooks;

// Two grades, three classes, a week of 5 days × 4 + 2 periods, two subjects with counts, a
// teacher with assignments and a stored lesson.
constexpr const char* kSchool =
    "insert into jibd values(1,'初一'),(2,'初二');"
    "insert into banbd values(1,'初一1班',1,0),(2,'初一2班',1,0),(3,'初二1班',2,0);"
    "insert into daybd values(1,'星期一'),(2,'星期二'),(3,'星期三'),(4,'星期四'),(5,'星期五');"
    "insert into jieshu values(4,2,0);"
    "insert into kemubd(kemuid,kemuname,kemuname2,maxjie,lianpai,roomid,jdyz) values(1,'语文','语',0,0,0,0),"
    "(2,'数学','数',0,0,0,0);"
    "insert into kemujieshu values(1,1,50),(1,2,50),(1,3,40),(2,1,40);"
    "insert into teabd(teaid,teaname,teaname2,islock) values(1,'王老师','',0),(2,'李老师','',0);"
    "insert into renkebd(difid,teaid,banid,keid,jieshu,heban) values(0,1,1,1,50,0),(1,1,2,1,50,0);"
    "insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke,teshu) values(1,1,1,2,1,1,0);"
    "insert into teshuke(kemuid,banid,theday,thejie,teshu) values(1,null,1,1,3),(1,2,2,2,1);";

// The open in-place editor of a list or grid, if any.
QLineEdit* editorOf(QAbstractItemView* view)
{
    // Closed editors go with the next deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletes are flushed first, so an editor that was just closed no longer sits among
    // the viewport's children and cannot be taken for the open one. When several remain, the last
    // one found is returned.
    QCoreApplication::processEvents();
    // Only direct and nested children of the viewport are searched, which is where item views
    // place in-place editors; a combo-box editor is not a QLineEdit and so is not returned here.
    const auto editors = view->viewport()->findChildren<QLineEdit*>();
    return editors.isEmpty() ? nullptr : editors.last();
}

// Types text as a keyboard with an input method does: one key event per character.
void typeText(QWidget* into, const QString& text)
{
    // Each character gets its own press and release with key code 0 and the character as text.
    // Handlers that react to Qt::Key values such as arrows, Return or Escape therefore see none of
    // the typed text.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(into, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(into, &release);
    }
}

// visualItemRect and visualRect give viewport coordinates, so these points are meant for mouse
// events sent to viewport(), never to the view itself.
QPoint centreOf(QTreeWidget* tree, QTreeWidgetItem* item) { return tree->visualItemRect(item).center(); }
QPoint centreOf(QTableWidget* grid, int r, int c) { return grid->visualRect(grid->model()->index(r, c)).center(); }

}  // namespace

// Each private slot is one test; QTest runs init before and cleanup after every one of them, so no
// test sees another's data file, window or environment.
class PagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Kept across tests and cleared by reset in init; tests read messages, questions and
    // helpOpened from it after acting.
    ScriptedHooks hooks;
    // Recreated in every init and destroyed through closeFrame in cleanup; pictures may rebuild it
    // mid-test.
    std::unique_ptr<app::TForm1> w;

    // Reaches the database of the file the TForm1 has open, so it is usable only while w exists.
    store::Database& db() { return w->dataFile().db(); }
    // First column of the first row as text.
    std::string textOf(const char* sql)
    {
        // Returns an empty string when the query yields no row, so a missing row and an empty
        // value compare alike.
        auto st = db().prepare(sql);
        return st.step() ? st.getText(0) : std::string();
    }
    template <typename T>
    T* find(const char* name, QObject* in = nullptr)
    {
        // Searches under w unless a dialog is given. A miss only logs a warning and returns null,
        // so the caller's next use of the pointer is where the test stops.
        T* found = (in ? in : w.get())->findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning() << "missing" << name;
        return found;
    }

private slots:
    void init()
    {
        // Each test gets its own directory; resetting the pointer removes the previous one before
        // this one is made.
        home = std::make_unique<QTemporaryDir>();
        // QUORVEX_HOME points at the new directory before the TForm1 is built, and the data file
        // is written there as db.dat.
        qputenv("QUORVEX_HOME", home->path().toUtf8());
        const std::string path = home->filePath(QStringLiteral("db.dat")).toStdString();
        store::createDataFile(path);
        {
            // The inner scope closes f before the TForm1 opens the same path.
            store::DataFile f;
            QVERIFY(f.open(path).ok());
            f.db().execScript(kSchool);
        }
        // A view refusing to start an editor is a fault, not noise.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("editing failed")));
        hooks.reset();
        // The default answer rejects every dialog; tests that need a dialog to act replace onExec.
        hooks.onExec = [](QDialog*) { return QDialog::Rejected; };
        w = std::make_unique<app::TForm1>(&hooks);
        app::installPages(*w);
        QVERIFY(w->startUp());
        // Operator rights are set before LoadMain; viewerIsRefused switches to kViewer later,
        // after the page is loaded.
        w->state().login.theUserType = store::kOperator;
        w->LoadMain();
    }

    void cleanup()
    {
        // The frame is closed before home is reset, so the data file stays on disk while the
        // window still holds it.
        test::closeFrame(w);
        hooks.expectAllRead();
        home.reset();
    }

    void classPageAddsRenamesSavesAndReloads()
    {
        // imgStep1 is the way in that opens Page::Classes; the tree then shows the two fixture
        // grades as top-level items with their classes as children.
        find<QToolButton>("imgStep1")->click();
        QCOMPARE(w->currentPage(), Page::Classes);
        auto* tree = find<QTreeWidget>("lvBanji");
        QCOMPARE(tree->topLevelItemCount(), 2);
        // Nothing is current yet, so adding a class is off until a class is selected.
        QVERIFY(!find<QPushButton>("btnAddBan")->isEnabled());

        // Select 初一2班, add a class after it and name it with a quote.
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        find<QPushButton>("btnAddBan")->click();
        QVERIFY(w->state().DataChanged);
        // The new class goes right after the selected one, so with 初一2班 at index 1 it lands at
        // index 2 under 初一.
        QTreeWidgetItem* added = tree->topLevelItem(0)->child(2);
        QCOMPARE(added->text(0), QStringLiteral("未命名 班级"));
        // The first save is refused while the placeholder name is left, and DataChanged stays set
        // so the edits are not lost.
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("请填好班级名称（可以批量填充）"));
        QVERIFY(w->state().DataChanged);
        added = tree->topLevelItem(0)->child(2);
        // The name carries a single quote, so it has to reach the database with the quote intact.
        added->setText(0, QStringLiteral("初一'3班"));

        // Move 初二 above 初一 and save.
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        // Moving 初二 up makes the save renumber classes in tree order: 初二1班 becomes 1, 初一1班 2, 初一2班
        // 3 and the added class 4.
        find<QPushButton>("btnJiUp")->click();
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        QVERIFY(!w->state().DataChanged);
        QCOMPARE(db().queryInt("select banid from banbd where banname='初二1班'"), 1);
        // The quote is doubled inside the SQL literal so the stored name 初一'3班 is matched.
        QCOMPARE(db().queryInt("select banid from banbd where banname='初一''3班'"), 4);
        // The new class got the counts of its grade's last class; the lesson kept its class.
        QCOMPARE(db().queryInt("select jieshu from kemujieshu where banid=4 and kemuid=1"), 50);
        // The stored lesson was on class 2 (初一2班); after renumbering that class is 3, and the
        // lesson follows it.
        QCOMPARE(db().queryInt("select theban from kechenbd"), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("初二"));
        QCOMPARE(tree->topLevelItem(1)->child(2)->text(0), QStringLiteral("初一'3班"));

        // Arrows: Down to the same ordinal of the next grade (its last class when shorter), Left back.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // From the first class of 初二, ordinal 0, Down goes to ordinal 0 of 初一.
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("初一1班"));
        QTest::keyClick(tree, Qt::Key_Right);
        QTest::keyClick(tree, Qt::Key_Right);
        // Up from a later class of 初一 lands in 初二, which has only one class, so the shorter-grade
        // rule picks its last and only class.
        QTest::keyClick(tree, Qt::Key_Up);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("初二1班"));
        // Arrow moves alone do not mark the page as changed.
        QVERIFY(!w->state().DataChanged);

        // Back with edits asks; Cancel stays, NoSave leaves without writing.
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        // Deleting a class marks a change, so leaving the page now asks whether to save.
        find<QPushButton>("btnDelBan")->click();
        // Answers are used in order: the first Back gets Cancel and stays, the second gets NoSave
        // and leaves.
        hooks.saveAnswers = {app::SaveAnswer::Cancel, app::SaveAnswer::NoSave};
        QVERIFY(!w->btnCancelClick());
        QCOMPARE(w->currentPage(), Page::Classes);
        QVERIFY(w->btnCancelClick());
        QCOMPARE(w->currentPage(), Page::Welcome);
        // Four rows remain, which is the state saved earlier; the deletion was never written.
        QCOMPARE(db().queryInt("select count(*) from banbd"), 4);
    }

    void failedSaveKeepsThePageAndItsEdits()
    {
        // The trigger aborts every insert into banbd, so the save fails once it tries to write the
        // new class.
        db().execScript("create trigger refuse before insert on banbd begin select raise(abort, 'refused'); end;");
        w->openPage(Page::Classes);
        auto* tree = find<QTreeWidget>("lvBanji");
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        find<QPushButton>("btnAddBan")->click();
        tree->topLevelItem(1)->child(1)->setText(0, QStringLiteral("初二2班"));
        w->btnSaveClick();
        // The message starts with the failure prefix; what follows it is left unchecked.
        QVERIFY(hooks.messages.last().startsWith(QStringLiteral("保存失败")));
        QVERIFY(w->state().DataChanged);
        QCOMPARE(w->currentPage(), Page::Classes);
        // The tree still holds the added class, so the user can correct the problem and save
        // again.
        QCOMPARE(tree->topLevelItem(1)->childCount(), 2);
        // The table keeps the fixture's three rows, so none of the failed save reached it.
        QCOMPARE(db().queryInt("select count(*) from banbd"), 3);
    }

    void periodPageUntickDayFewerPeriodsAndFixedSlot()
    {
        find<QToolButton>("imgStep2")->click();
        QCOMPARE(w->currentPage(), Page::Periods);
        auto* grid = find<QTableWidget>("sgPreview");
        // Column 0 holds the row headings, and each day in daybd adds a column.
        QCOMPARE(grid->columnCount(), 6);  // heading + five days
        // Unticking the fifth day takes its column out of the preview at once.
        find<QCheckBox>("chkDay5")->setChecked(false);
        QCOMPARE(grid->columnCount(), 5);
        // jieshu held 4 and 2; only the second value becomes 1 here.
        find<QSpinBox>("spnAft")->setValue(1);
        // Whole school, Monday period 1 (row 1, column 1): a click sets "无课" for every class.
        QCOMPARE(grid->item(1, 1)->text(), QString());
        // cellClicked is emitted directly, so no mouse or visible window is needed.
        grid->cellClicked(1, 1);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("无课"));
        QVERIFY(w->state().DataChanged);
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        QVERIFY(!w->state().DataChanged);
        // Only the four ticked days are stored.
        QCOMPARE(db().queryInt("select count(*) from daybd"), 4);
        QCOMPARE(db().queryInt("select aft from jieshu"), 1);
        // One row per class: the fixture has three classes, so one click with the whole school in
        // scope writes three rows.
        QCOMPARE(db().queryInt("select count(*) from gudinbd where gudinname='无课' and theday=1 and thejie=1"), 3);
        // The two teshuke rows from the fixture are left as they were.
        QCOMPARE(db().queryInt("select count(*) from teshuke"), 2);

        // Reopening reads it back; a class scope differs from the school once one class changes.
        QVERIFY(w->btnCancelClick());
        w->openPage(Page::Periods);
        QVERIFY(!find<QCheckBox>("chkDay5")->isChecked());
        QCOMPARE(find<QSpinBox>("spnAft")->value(), 1);
        grid = find<QTableWidget>("sgPreview");
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("无课"));
        auto* tree = find<QTreeWidget>("tvBanGudin");
        // The scope tree nests school, grade and class, so this picks the first class of the first
        // grade.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        // In a single-class scope the same click flips that class back to an empty cell.
        grid->cellClicked(1, 1);
        QCOMPARE(grid->item(1, 1)->text(), QString());
        tree->setCurrentItem(tree->topLevelItem(0));
        // Back at the school scope, the classes now disagree on this slot, and the cell says so
        // instead of showing either value.
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("各班不一样"));
        // The confirm question is declined, so the mixed slot keeps its text.
        hooks.okCancel = {false};
        grid->cellClicked(1, 1);
        QCOMPARE(hooks.questions.last(), QStringLiteral("各个班在这节课上的设置不完全一样，真的要全设置为有课"));
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("各班不一样"));
    }

    void schoolWithoutDaysStartsFromAFiveDayWeek()
    {
        // With both tables emptied, the page must supply its own starting week.
        db().execScript("delete from daybd; delete from jieshu;");
        w->openPage(Page::Periods);
        // The preview still shows five day columns plus the heading.
        QCOMPARE(find<QTableWidget>("sgPreview")->columnCount(), 6);
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        QCOMPARE(db().queryInt("select count(*) from daybd where dayid<=5"), 5);
        // The expression packs the three jieshu values into one number: 440 means 4, 4 and 0.
        QCOMPARE(db().queryInt("select mor*100+aft*10+nig from jieshu"), 440);
    }

    void subjectPageCountsNewSubjectSaveAndReload()
    {
        // imgStep3 opens Page::Subjects; rows follow kemuid order, with the name in column 1.
        find<QToolButton>("imgStep3")->click();
        QCOMPARE(w->currentPage(), Page::Subjects);
        auto* grid = find<QTableWidget>("lvKe");
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("语文"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("5"));
        QCOMPARE(grid->item(1, 3)->text(), QStringLiteral("4,0"));
        // The "(不排)" text in the last column comes from the fixture's teshuke rows for kemuid 1.
        QVERIFY(grid->item(0, 8)->text().contains(QStringLiteral("(不排)")));
        auto* sum = find<QTableWidget>("lvKeSum");
        QCOMPARE(grid->rowCount(), 2);
        // The sum grid sits apart from the subject grid, with its label in column 0.
        QCOMPARE(sum->item(0, 0)->text(), QStringLiteral("节数合计"));

        // Setting an item's text goes through the page's own handling: 3.7 is shown as 3.5, and
        // the sum row reads 5 + 3.5 = 8.5.
        grid->item(1, 3)->setText(QStringLiteral("3.7"));
        QCOMPARE(grid->item(1, 3)->text(), QStringLiteral("3.5"));
        QCOMPARE(sum->item(0, 3)->text(), QStringLiteral("8.5"));
        // The new subject is row 2; its name holds both quote kinds so the write must survive
        // both.
        find<QPushButton>("btnAddKe")->click();
        grid->item(2, 1)->setText(QStringLiteral("科\"学'"));
        grid->item(2, 4)->setText(QStringLiteral("2"));
        grid->setCurrentCell(2, 1);
        // btnKeTop moves the current row to the top, and the save numbers subjects by grid order.
        find<QPushButton>("btnKeTop")->click();
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("科\"学'"));
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        QVERIFY(!w->state().DataChanged);

        // After the save the new subject is kemuid 1, and 语文 moves from 1 to 2.
        QCOMPARE(db().queryInt("select kemuid from kemubd where kemuname='科\"学'''"), 1);
        QCOMPARE(db().queryInt("select kemuid from kemubd where kemuname='语文'"), 2);
        // 数学 is now kemuid 3; its 3.5 is stored as 35 in two rows.
        QCOMPARE(db().queryInt("select count(*) from kemujieshu where kemuid=3 and jieshu=35"), 2);
        // The 2 typed for the new subject is stored as 20 for class 3.
        QCOMPARE(db().queryInt("select jieshu from kemujieshu where kemuid=1 and banid=3"), 20);
        // The lesson's subject follows 语文 from id 1 to id 2.
        QCOMPARE(db().queryInt("select theke from kechenbd"), 2);
        // Marks written back as they were: one whole-school row and one class row.
        QCOMPARE(db().queryInt("select count(*) from teshuke where kemuid=2 and banid is null"), 1);
        QCOMPARE(db().queryInt("select count(*) from teshuke where kemuid=2 and banid=2"), 1);
        // After the reload 数学 sits at row 2 and shows the same 3.5.
        QCOMPARE(grid->item(2, 3)->text(), QStringLiteral("3.5"));

        // Duplicate names are refused and nothing is written.
        grid->item(1, 1)->setText(QStringLiteral("数学"));
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("科目名称重复，请修正。"));
        QVERIFY(w->state().DataChanged);
        QCOMPARE(db().queryInt("select count(*) from kemubd where kemuname='数学'"), 1);
    }

    // Click to edit (a press alone leaves the class free to be dragged), Esc keeps the text,
    // Enter and the arrows go on to the next class, names stop at 255 characters.
    void classPageEditsByMouseAndKeys()
    {
        // The window is shown because mouse clicks and in-place editors need real geometry on
        // screen.
        w->resize(1000, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openPage(Page::Classes);
        auto* tree = find<QTreeWidget>("lvBanji");
        QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);

        // A press alone makes the class current but opens no editor, which leaves it free to be
        // dragged.
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, first));
        QCOMPARE(tree->currentItem(), first);
        QVERIFY(!editorOf(tree));
        // The release opens the editor with the whole name selected, so typing replaces it.
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, first));
        QLineEdit* editor = editorOf(tree);
        QVERIFY(editor);
        QCOMPARE(editor->selectedText(), QStringLiteral("初一1班"));
        typeText(editor, QStringLiteral("初一甲班"));
        // Escape closes the editor but keeps what was typed, and DataChanged is set.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editorOf(tree));
        QCOMPARE(first->text(0), QStringLiteral("初一甲班"));
        QVERIFY(w->state().DataChanged);

        // Enter goes on to the next class of the grade, Down to the same ordinal of the next grade.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, first));
        typeText(editorOf(tree), QStringLiteral("初一一班"));
        // Return commits the name and moves to the next class of the same grade, opening its
        // editor.
        QTest::keyClick(editorOf(tree), Qt::Key_Return);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("初一2班"));
        QVERIFY(editorOf(tree));
        // Of 300 characters typed, the editor keeps 255.
        typeText(editorOf(tree), QString(300, QChar(u'长')));
        QCOMPARE(editorOf(tree)->text().size(), 255);
        // Down commits the 255-character name and moves to ordinal 1 of 初二. That grade has only
        // one class, so it lands on 初二1班.
        QTest::keyClick(editorOf(tree), Qt::Key_Down);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("初二1班"));
        QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QString(255, QChar(u'长')));
        QTest::keyClick(editorOf(tree), Qt::Key_Escape);
        // Up from 初二's first class goes to ordinal 0 of the grade above, now named 初一一班, and
        // reopens the editor there.
        QTest::keyClick(tree, Qt::Key_Up);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("初一一班"));
        QVERIFY(editorOf(tree));
        QTest::keyClick(editorOf(tree), Qt::Key_Escape);

        // A grade header's editor: Down moves to the next header.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, tree->topLevelItem(0)));
        typeText(editorOf(tree), QStringLiteral("七年级"));
        QTest::keyClick(editorOf(tree), Qt::Key_Down);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
        QTest::keyClick(editorOf(tree), Qt::Key_Escape);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("七年级"));

        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        QCOMPARE(textOf("select jiname from jibd where jiid=1"), std::string("七年级"));
        // The stored name is 255 characters long, matching the editor's limit.
        QCOMPARE(db().queryInt("select length(banname) from banbd where banid=2"), 255);
        QCOMPARE(textOf("select banname from banbd where banid=1"), std::string("初一一班"));

        // A fill can still make names too long: the save says so and writes nothing.
        hooks.onExec = [](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("edtA"))->setText(QString(260, QChar(u'甲')));
            return int(QDialog::Accepted);
        };
        find<QPushButton>("btnFillBan")->click();
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("班级名称最多255个字"));
        // The refused save leaves the stored name of class 1 unchanged.
        QCOMPARE(textOf("select banname from banbd where banid=1"), std::string("初一一班"));
        // Clears the flag so the page has no pending changes when cleanup closes the frame.
        w->state().DataChanged = false;
    }

    // The class page's own commands are in the page's command menu, bound by the page.
    void classPageCommandsAreInItsMenu()
    {
        w->openPage(Page::Classes);
        auto* tree = find<QTreeWidget>("lvBanji");
        QMenu menu;
        // fillCommandMenu adds the current page's commands; separators and disabled actions are
        // skipped when the list is built.
        w->fillCommandMenu(menu);
        QStringList enabled;
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->isEnabled())
                enabled << a->text();
        QCOMPARE(enabled, (QStringList{QStringLiteral("新增年级组"), QStringLiteral("新增班级"), QStringLiteral("删除班级"),
                                       QStringLiteral("删除年级组"), QStringLiteral("自动填充班级名称"), QStringLiteral("保存"),
                                       QStringLiteral("返回"), QStringLiteral("帮助")}));
        // Triggers every action whose text matches, in menu order.
        const auto run = [&](const QString& text) {
            for (QAction* a : menu.actions())
                if (a->text() == text)
                    a->trigger();
        };
        run(QStringLiteral("新增年级组"));
        // A new grade is added at the end under its placeholder name.
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("未命名 年级"));
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        run(QStringLiteral("删除班级"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
        // Deleting a grade asks first; this answer confirms.
        hooks.okCancel = {true};
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // The first grade is deleted together with its remaining class, which leaves 初二 first and
        // the new grade second.
        run(QStringLiteral("删除年级组"));
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("初二"));
        w->state().DataChanged = false;
    }

    // The fill reached from the command menu: the menu button's leave blanks the status line, and
    // the page's tip is back once the dialog closes, whatever the answer.
    void classFillDialogGivesBackThePageTip()
    {
        w->openPage(Page::Classes);
        // The page's tip is kept so it can be compared after each dialog.
        const QString tip = w->statusText();
        QVERIFY(tip.startsWith(QStringLiteral("提示：")));
        auto* menuButton = find<QToolButton>("imgMenu");
        // Runs once with each answer, so the tip must come back whether the dialog is rejected or
        // accepted.
        for (int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
            QEvent enter(QEvent::Enter), leave(QEvent::Leave);
            QCoreApplication::sendEvent(menuButton, &enter);
            QCoreApplication::sendEvent(menuButton, &leave);
            // Enter then Leave on the menu button leaves the status line empty before the menu is
            // used.
            QCOMPARE(w->statusText(), QString());
            hooks.onExec = [answer](QDialog*) { return answer; };
            QMenu menu;
            w->fillCommandMenu(menu);
            for (QAction* a : menu.actions())
                if (a->text() == QStringLiteral("自动填充班级名称"))
                    a->trigger();
            QCOMPARE(w->statusText(), tip);
        }
        // Neither run changed the first class's name.
        QCOMPARE(find<QTreeWidget>("lvBanji")->topLevelItem(0)->child(0)->text(0), QStringLiteral("初一1班"));
        w->state().DataChanged = false;
    }

    // The empty page keeps its title and tool bar at the top, the empty panel under them.
    void emptyClassPageKeepsItsPlaces()
    {
        // With no rows in jibd the page has no grades to show and falls back to its empty panel.
        db().execScript("delete from jibd;");
        w->resize(1000, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openPage(Page::Classes);
        // A short wait lets the layout settle before positions are measured.
        QTest::qWait(50);
        auto* empty = find<QLabel>("pnlEmpty");
        auto* title = find<QLabel>("lblBanTitle");
        QVERIFY(empty->isVisible());
        // The title must sit within the top 120 pixels of the window, and the empty panel must
        // fill most of the 700-pixel height below it.
        QVERIFY(title->mapTo(w.get(), QPoint()).y() < 120);
        QVERIFY(empty->height() > 400);
    }

    // Arrows, Home and End move the subject grid's editor between cells; Esc keeps the text; a
    // subject needs a full name.
    // Rows picked with Ctrl take one preset together: "设置..." on one of them opens the editor on
    // all of them.
    void subjectPresetOnSeveralSelectedRows()
    {
        w->resize(1100, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openPage(Page::Subjects);
        auto* grid = find<QTableWidget>("lvKe");
        // The last column is the one the mark menu is opened from.
        const int marks = grid->columnCount() - 1;
        QString title, name;
        // The dialog's title and name label are recorded, then it is rejected so nothing changes.
        hooks.onExec = [&](QDialog* d) {
            title = d->windowTitle();
            name = d->findChild<QLabel*>(QStringLiteral("edtName"))->text();
            return int(QDialog::Rejected);
        };
        // A plain click on row 0 selects it on its own.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 0, 0));
        // The mark menu opens modally: answer it once it is up, however long that takes.
        auto* waiter = new QTimer(this);
        connect(waiter, &QTimer::timeout, this, [waiter] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            waiter->stop();
            waiter->deleteLater();
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("设置..."))
                    a->trigger();
            menu->close();
        });
        waiter->start(10);
        // The Ctrl click adds row 1 to the selection and opens the mark menu on its last column.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(grid, 1, marks));
        // The multi-subject title and name label show that the editor was opened for both selected
        // rows together.
        QCOMPARE(title, QStringLiteral("多个科目统一预设"));
        QCOMPARE(name, QStringLiteral("多个科目.."));
    }

    void subjectGridEditsByKeys()
    {
        w->resize(1100, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openPage(Page::Subjects);
        auto* grid = find<QTableWidget>("lvKe");
        // limit is the column that End reaches and where the room picker appears.
        const int limit = 3 + 2;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 0, 1));
        QVERIFY(editorOf(grid));
        // Right moves the editor itself to column 2 rather than moving the caret inside the text.
        QTest::keyClick(editorOf(grid), Qt::Key_Right);
        QCOMPARE(grid->currentColumn(), 2);
        // The typed text ends up in column 2, which is saved to kemuname2.
        typeText(editorOf(grid), QStringLiteral("文"));
        QTest::keyClick(editorOf(grid), Qt::Key_Escape);
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("文"));
        QVERIFY(!editorOf(grid));

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 0, 3));
        // Three Lefts from column 3 stop at column 1; column 0 cannot be reached this way.
        QTest::keyClick(editorOf(grid), Qt::Key_Left);
        QTest::keyClick(editorOf(grid), Qt::Key_Left);
        QTest::keyClick(editorOf(grid), Qt::Key_Left);
        QCOMPARE(grid->currentColumn(), 1);  // never before the full name
        QTest::keyClick(editorOf(grid), Qt::Key_End);
        QCOMPARE(grid->currentColumn(), limit);
        // The End column opens a combo box instead of a line edit, so editorOf does not see it.
        auto* picker = grid->viewport()->findChild<QComboBox*>();  // rooms mode: the room list
        QVERIFY(picker);
        QTest::keyClick(picker, Qt::Key_Escape);
        // Clicking one column before the picker opens a line edit again, so Down can be checked.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 0, limit - 1));
        QTest::keyClick(editorOf(grid), Qt::Key_Down);
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentColumn(), limit - 1);
        QTest::keyClick(editorOf(grid), Qt::Key_Home);
        QCOMPARE(grid->currentColumn(), 1);
        // The editor opens with its text selected, so Backspace clears the whole name.
        QTest::keyClick(editorOf(grid), Qt::Key_Backspace);
        QTest::keyClick(editorOf(grid), Qt::Key_Return);
        QTest::qWait(20);
        // Row 1 is the last row, so Return commits without moving down.
        QCOMPARE(grid->currentRow(), 1);  // the last row: Enter stays
        QCOMPARE(grid->item(1, 1)->text(), QString());

        w->btnSaveClick();
        // The save stops at the blank name and leaves the current row on it.
        QCOMPARE(hooks.messages.last(), QStringLiteral("科目名称不能为空白"));
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(db().queryInt("select count(*) from kemubd where kemuname='数学'"), 1);
        // The earlier edit to kemuname2 was never written, since the refused save wrote nothing.
        QCOMPARE(textOf("select kemuname2 from kemubd where kemuid=1"), std::string("语"));
        w->state().DataChanged = false;
    }

    // Picking "设置场室..." in a subject's room list opens the rooms window at once and leaves
    // the cell as it was.
    void roomPickerOpensTheRoomsWindow()
    {
        // Adds one room and one setting row before the page opens.
        db().execScript("insert into roombd values(1,'机房',2,1);"
                        "insert into setting values('场室','显示');");
        w->resize(1100, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openPage(Page::Subjects);
        auto* grid = find<QTableWidget>("lvKe");
        const int limit = 3 + 2;
        QStringList opened;
        hooks.onExec = [&opened](QDialog* d) {
            opened << d->objectName();
            return int(QDialog::Rejected);
        };
        // A click on the limit column opens the room picker.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 0, limit));
        auto* picker = grid->viewport()->findChild<QComboBox*>();
        QVERIFY(picker);
        // The last entry in the list is the action that opens the rooms window, not a room.
        QCOMPARE(picker->itemText(picker->count() - 1), QStringLiteral("设置场室..."));
        // End selects that entry; QTRY_COMPARE waits until the rooms window has gone through
        // onExec.
        QTest::keyClick(picker, Qt::Key_End);
        QTRY_COMPARE(opened, QStringList{QStringLiteral("frmRoom")});
        // The picker goes back to its previous choice instead of keeping the action entry.
        QCOMPARE(picker->currentText(), QStringLiteral("免限制"));
        QTest::keyClick(picker, Qt::Key_Escape);
        // Escape leaves the cell empty, as it was.
        QCOMPARE(grid->item(0, limit)->text(), QString());
        w->state().DataChanged = false;
    }

    // The rooms window: Enter presses no button, a click opens a field, Left/Right move between
    // the fields, a room needs a name.
    void roomsWindowEditsByMouseAndKeys()
    {
        // Each check that fails returns its own negative code. That ends the dialog before any
        // save, so the row checks after runTool fail.
        hooks.onExec = [this](QDialog* d) -> int {
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return QDialog::Rejected;
            auto* grid = find<QTableWidget>("lvRoom", d);
            grid->setFocus();
            // Enter with an empty grid neither adds a row nor closes the dialog, because no button
            // takes Enter.
            QTest::keyClick(grid, Qt::Key_Return);
            if (grid->rowCount() != 0 || !d->isVisible())
                return -1;
            // Adding a room opens the name editor on the new row straight away.
            QTest::mouseClick(find<QPushButton>("btnAddRoom", d), Qt::LeftButton);
            typeText(editorOf(grid), QStringLiteral("机房"));
            QTest::keyClick(editorOf(grid), Qt::Key_Right);
            if (grid->currentColumn() != 2)
                return -2;
            typeText(editorOf(grid), QStringLiteral("3"));
            QTest::keyClick(editorOf(grid), Qt::Key_Right);
            // The second Right stays on column 3, the last field.
            QTest::keyClick(editorOf(grid), Qt::Key_Right);
            if (grid->currentColumn() != 3)
                return -3;
            QTest::keyClick(editorOf(grid), Qt::Key_Left);
            QTest::keyClick(editorOf(grid), Qt::Key_Escape);
            if (grid->item(0, 1)->text() != QStringLiteral("机房") || grid->item(0, 2)->text() != QStringLiteral("3"))
                return -4;
            // A second room left without a name is refused.
            QTest::mouseClick(find<QPushButton>("btnAddRoom", d), Qt::LeftButton);
            QTest::keyClick(editorOf(grid), Qt::Key_Escape);
            // On a row that already exists, Return reopens the name editor instead of adding a
            // third row.
            QTest::keyClick(grid, Qt::Key_Return);  // opens the editor, adds nothing
            if (grid->rowCount() != 2 || !editorOf(grid))
                return -5;
            QTest::keyClick(editorOf(grid), Qt::Key_Escape);
            // The unnamed second row makes the save fail with a message, and the dialog stays
            // open.
            QTest::mouseClick(find<QPushButton>("btnSaveRoom", d), Qt::LeftButton);
            if (hooks.messages.isEmpty() || hooks.messages.last() != QStringLiteral("场室名称不能为空白"))
                return -6;
            // A click on a field opens it.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 1, 1));
            if (!editorOf(grid))
                return -7;
            typeText(editorOf(grid), QStringLiteral("操场"));
            QTest::keyClick(editorOf(grid), Qt::Key_Escape);
            QTest::mouseClick(find<QPushButton>("btnSaveRoom", d), Qt::LeftButton);
            // The dialog's own result is returned, so an accepted save tells runTool that it was
            // accepted.
            return d->result();
        };
        w->runTool(shell::Tool::Rooms);
        // Both rooms are stored, with 3 as the number of the first.
        QCOMPARE(db().queryInt("select count(*) from roombd"), 2);
        QCOMPARE(db().queryInt("select roomnum from roombd where roomname='机房'"), 3);
        QCOMPARE(db().queryInt("select count(*) from roombd where roomname='操场'"), 1);
    }

    // The group window offers candidates before any group exists, so "加入组" asks for a group
    // name first; Enter in a find box searches and presses no button.
    void groupWindowFirstGroupAndSearch()
    {
        QStringList opened;
        // FrmZMC is the group-naming dialog. It gets a name in its first row and OK, and its own
        // result is passed back.
        hooks.onExec = [this, &opened](QDialog* d) -> int {
            opened << d->objectName();
            if (d->objectName() == QStringLiteral("FrmZMC")) {
                auto* grid = find<QTableWidget>("sgZMC", d);
                grid->item(0, 1)->setText(QStringLiteral("语文组"));
                find<QPushButton>("btnOkZMC", d)->click();
                return d->result();
            }
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return QDialog::Rejected;
            auto* candidates = find<QListWidget>("lvCandidate", d);
            // The fixture has two teachers, so both are listed as candidates before any group
            // exists.
            if (candidates->count() != 2)
                return -1;
            const QPoint at = candidates->visualItemRect(candidates->item(0)).center();
            QTest::mouseClick(candidates->viewport(), Qt::LeftButton, {}, at);
            // Double-clicking a candidate with no group only shows the message; opened still holds
            // a single FrmZMC at the end, so it comes from btnIn.
            QTest::mouseDClick(candidates->viewport(), Qt::LeftButton, {}, at);
            if (hooks.messages.isEmpty() || hooks.messages.last() != QStringLiteral("先设置分组名称"))
                return -2;
            auto* findBox = find<QLineEdit>("edtFindCandidate", d);
            findBox->setFocus();
            typeText(findBox, QStringLiteral("lls"));
            QTest::keyClick(findBox, Qt::Key_Return);
            // Return in the find box makes the matching candidate current, here the teacher with
            // TeaId 2, without pressing any dialog button.
            if (candidates->currentItem()->data(Qt::UserRole + 1).toString() != QStringLiteral("李老师"))
                return -3;
            // With no group yet, joining opens FrmZMC first. The scripted name creates group 1,
            // and the candidate joins it.
            QTest::mouseClick(find<QPushButton>("btnIn", d), Qt::LeftButton);
            return QDialog::Accepted;
        };
        w->runTool(shell::Tool::TeacherGroups);
        QCOMPARE(opened, (QStringList{QStringLiteral("FrmZ_Tea"), QStringLiteral("FrmZMC")}));
        QCOMPARE(db().queryInt("select count(*) from Z_Tea"), 1);
        QCOMPARE(db().queryInt("select TeaId from Z_TeaMD where ZId=1"), 2);
    }

    // F1 in a tool window shows that tool's help page.
    void toolWindowsShowTheirHelp()
    {
        // F1 goes to the active window, so the key is sent only after the dialog has become
        // active.
        hooks.onExec = [](QDialog* d) {
            d->show();
            d->activateWindow();
            if (QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }))
                QTest::keyClick(d, Qt::Key_F1);
            d->hide();
            return int(QDialog::Rejected);
        };
        w->runTool(shell::Tool::Rooms);
        w->runTool(shell::Tool::SubjectGroups);
        // One help page for each of the two tools, in the order they were run.
        QCOMPARE(hooks.helpOpened.size(), 2);
        QVERIFY(hooks.helpOpened[0].endsWith(QStringLiteral("/rooms.html")));
        QVERIFY(hooks.helpOpened[1].endsWith(QStringLiteral("/groups.html")));
    }

    // Group names need a name of at most 50 characters.
    void groupNamesNeedAName()
    {
        hooks.onExec = [this](QDialog* d) -> int {
            if (d->objectName() != QStringLiteral("FrmZMC")) {
                // The outer group window's btnZMC opens the naming dialog, which this same lambda
                // then handles.
                find<QPushButton>("btnZMC", d)->click();
                return QDialog::Accepted;
            }
            // OK with an empty first row is refused, and the dialog stays open for a second try.
            find<QPushButton>("btnOkZMC", d)->click();
            if (hooks.messages.isEmpty() || hooks.messages.last() != QStringLiteral("组名称不能为空白"))
                return -1;
            find<QTableWidget>("sgZMC", d)->item(0, 1)->setText(QStringLiteral("数学组"));
            find<QPushButton>("btnOkZMC", d)->click();
            return d->result();
        };
        w->runTool(shell::Tool::SubjectGroups);
        QCOMPARE(textOf("select ZMC from Z_Kemu"), std::string("数学组"));
    }

    void viewerIsRefused()
    {
        // Viewer rights are set after the page was loaded, so the edit still happens and the
        // refusal comes at save.
        w->state().login.theUserType = store::kViewer;
        w->openPage(Page::Classes);
        auto* tree = find<QTreeWidget>("lvBanji");
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // The deletion changes the tree, but the save below must not write it.
        find<QPushButton>("btnDelBan")->click();
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QString::fromUtf8(store::kViewerMayNotEdit));
        QCOMPARE(db().queryInt("select count(*) from banbd"), 3);
        // Cleared so Back leaves without asking.
        w->state().DataChanged = false;
        QVERIFY(w->btnCancelClick());

        // The rooms window refuses its save as well.
        hooks.onExec = [this](QDialog* d) -> int {
            find<QPushButton>("btnAddRoom", d)->click();
            find<QTableWidget>("lvRoom", d)->item(0, 1)->setText(QStringLiteral("机房"));
            find<QPushButton>("btnSaveRoom", d)->click();
            return d->result();
        };
        w->runTool(shell::Tool::Rooms);
        QCOMPARE(hooks.messages.last(), QString::fromUtf8(store::kViewerMayNotEdit));
        // No room was stored, so the rooms window was refused as well.
        QCOMPARE(db().queryInt("select count(*) from roombd"), 0);
    }

    void roomsWindowRefusesRepeatedNamesThenSaves()
    {
        // The subject page is open while the rooms window runs, so the window is reached from a
        // loaded page.
        w->openPage(Page::Subjects);
        hooks.onExec = [this](QDialog* d) -> int {
            auto* grid = find<QTableWidget>("lvRoom", d);
            find<QPushButton>("btnAddRoom", d)->click();
            find<QPushButton>("btnAddRoom", d)->click();
            grid->item(0, 1)->setText(QStringLiteral("机房"));
            grid->item(1, 1)->setText(QStringLiteral("机房"));
            // Two rows with the same name are refused as a whole, before either is stored.
            find<QPushButton>("btnSaveRoom", d)->click();
            if (hooks.messages.last() != QStringLiteral("重名，请修改。"))
                return QDialog::Rejected;
            grid->item(1, 1)->setText(QStringLiteral("操场"));
            grid->item(1, 2)->setText(QStringLiteral("2"));
            find<QPushButton>("btnSaveRoom", d)->click();
            return d->result();
        };
        w->runTool(shell::Tool::Rooms);
        QCOMPARE(db().queryInt("select count(*) from roombd"), 2);
        // The second room keeps roomid 2 in row order and stores the number 2.
        QCOMPARE(db().queryInt("select roomnum from roombd where roomname='操场' and roomid=2"), 2);
    }

    void groupWindowNamesAndMembers()
    {
        hooks.onExec = [this](QDialog* d) -> int {
            if (d->objectName() == QStringLiteral("FrmZMC")) {
                auto* grid = find<QTableWidget>("sgZMC", d);
                grid->item(0, 1)->setText(QStringLiteral("语文组"));
                find<QPushButton>("btnOkZMC", d)->click();
                return d->result();
            }
            auto* candidates = find<QListWidget>("lvCandidate", d);
            QListWidgetItem* first = candidates->item(0);
            // itemDoubleClicked is emitted directly as a signal, with no mouse event.
            find<QListWidget>("lvCandidate", d)->itemDoubleClicked(first);  // no group yet
            if (hooks.messages.isEmpty() || hooks.messages.last() != QStringLiteral("先设置分组名称"))
                return QDialog::Rejected;
            // Row 1 is picked before btnIn, so the member stored is TeaId 2.
            candidates->setCurrentRow(1);
            find<QPushButton>("btnIn", d)->click();
            return QDialog::Accepted;
        };
        w->runTool(shell::Tool::TeacherGroups);
        QCOMPARE(db().queryInt("select count(*) from Z_Tea"), 1);
        QCOMPARE(db().queryInt("select TeaId from Z_TeaMD where ZId=1"), 2);
    }

    // With QUORVEX_SHOTS set to a folder, pictures of the windows that the program's own
    // screenshot script cannot reach.
    // The list imports start from their dialog, read the chosen workbook and fill the page; the
    // exports write what the window holds (into QUORVEX_SHEETS_DIR, asking nothing).
    void sheetImportsAndExportsThroughTheWindows()
    {
        // The exports write into this folder without a file dialog; it is unset again at the end.
        const QString dir = home->filePath(QStringLiteral("sheets"));
        qputenv("QUORVEX_SHEETS_DIR", dir.toUtf8());
        sheets::Workbook classes;
        sheets::Sheet& s = classes.addSheet();
        // Column 1 holds a grade in row 1 and its two classes in rows 2 and 3.
        s.setText(1, 1, "初三");
        s.setText(2, 1, "初三1班");
        s.setText(3, 1, "初三2班");
        const std::string classBook = home->filePath(QStringLiteral("classes.xlsx")).toStdString();
        sheets::writeXlsx(classes, classBook);
        QStringList dialogs;
        hooks.onExec = [&](QDialog* d) {
            dialogs << d->objectName();
            // With QUORVEX_SHOTS set, each dialog is also saved as a picture named after its
            // objectName.
            if (const QString shots = qEnvironmentVariable("QUORVEX_SHOTS"); !shots.isEmpty()) {
                d->adjustSize();
                d->grab().save(shots + QLatin1Char('/') + d->objectName() + QStringLiteral(".png"));
            }
            // Pressing btnOpenExcel goes on to pick a file, which is taken from hooks.openFiles.
            if (auto* go = d->findChild<QPushButton*>(QStringLiteral("btnOpenExcel")))
                go->click();
            return d->result();
        };

        find<QToolButton>("imgStep1")->click();
        hooks.openFiles = {QString::fromStdString(classBook)};
        // The one queued answer accepts the summary question asked before the import is applied.
        hooks.okCancel = {true};  // what the import adds, shown first
        find<QPushButton>("btnImportBan")->click();
        QCOMPARE(dialogs, QStringList{QStringLiteral("FrmExcelToBan")});
        // The summary counts 3 additions, which matches one grade plus its two classes.
        QVERIFY(hooks.questions.last().contains(QStringLiteral("新增3条")));
        // takeLast removes this message so later checks of messages.last() do not see it.
        QVERIFY(hooks.messages.takeLast().startsWith(QStringLiteral("成功从Excel导入班级名称\n导入前已备份到：")));
        auto* tree = find<QTreeWidget>("lvBanji");
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(2)->childCount(), 2);
        QVERIFY(w->state().DataChanged);
        w->btnSaveClick();
        QCOMPARE(hooks.messages.last(), QStringLiteral("保存完成"));
        // The new grade comes after 初一 (1, 2) and 初二 (3), so its classes get 4 and 5.
        QCOMPARE(textOf("select banname from banbd where banid=5"), std::string("初三2班"));
        QVERIFY(w->btnCancelClick());

        // A file that is no workbook says so and changes nothing.
        find<QToolButton>("imgStep3")->click();
        // The file has an xlsx name but holds plain comma-separated text, so reading it fails.
        const QString notBook = home->filePath(QStringLiteral("x.xlsx"));
        QFile junk(notBook);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("name,count\n");
        junk.close();
        hooks.openFiles = {notBook};
        find<QPushButton>("btnImportKe")->click();
        QVERIFY(hooks.messages.takeLast().startsWith(QStringLiteral("无法读取电子表格文件：")));

        // The export writes the counts grid as shown, with no dialog; the file name begins with a
        // fixed prefix and the rest is matched by the wildcard.
        find<QPushButton>("btnExportKe")->click();
        const QStringList written = QDir(dir).entryList({QStringLiteral("科目节数 数据*.xlsx")});
        QCOMPARE(written.size(), 1);
        const sheets::Workbook counts = sheets::readWorkbook((dir + QLatin1Char('/') + written[0]).toStdString());
        // Row 1 of the sheet carries the grade headings, and row 2 the first subject with the
        // count that the grid shows for it.
        QCOMPARE(counts.sheet(0).value(1, 2), std::string("初一"));
        QCOMPARE(counts.sheet(0).value(2, 1), std::string("语文"));
        QCOMPARE(counts.sheet(0).value(2, 2), std::string("5"));
        qunsetenv("QUORVEX_SHEETS_DIR");
    }

    void pictures()
    {
        // Without QUORVEX_SHOTS this test is skipped.
        const QString dir = qEnvironmentVariable("QUORVEX_SHOTS");
        if (dir.isEmpty())
            QSKIP("QUORVEX_SHOTS not set");
        // QUORVEX_SHOTS_DATA: a sample school to draw instead of the small fixture.
        if (const QString data = qEnvironmentVariable("QUORVEX_SHOTS_DATA"); !data.isEmpty()) {
            // cleanup closes the fixture window first, then a new home receives a copy of the
            // given data file and the window is rebuilt as init would build it.
            cleanup();
            home = std::make_unique<QTemporaryDir>();
            qputenv("QUORVEX_HOME", home->path().toUtf8());
            QVERIFY(QFile::copy(data, home->filePath(QStringLiteral("db.dat"))));
            w = std::make_unique<app::TForm1>(&hooks);
            app::installPages(*w);
            QVERIFY(w->startUp());
            w->state().login.theUserType = store::kOperator;
            w->LoadMain();
        }
        // Rooms are added only when the data has none, so a sample school keeps its own.
        if (db().queryInt("select count(*) from roombd") == 0)
            db().execScript("insert into roombd values(1,'机房',2,1),(2,'操场',1,4);");
        // The group tables are emptied and refilled so every run draws the same groups.
        db().execScript("delete from Z_Tea; insert into Z_Tea values(1,'语文组'),(2,'班主任');"
                        "insert into Z_TeaMD values(1,1); insert into Z_TeaMD values(1,2);"
                        "delete from Z_Kemu; insert into Z_Kemu values(1,'主科'); insert into Z_KemuMD values(1,1);");
        // Waits 100 ms before grabbing so layout and painting have finished.
        const auto shot = [dir](QWidget* what, const QString& name) {
            QTest::qWait(100);
            what->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
        };
        hooks.onExec = [shot](QDialog* d) -> int {
            // Dialogs get at least 560 by 420 pixels so small ones still show their contents.
            d->resize(d->sizeHint().expandedTo(QSize(560, 420)));
            d->show();
            shot(d, d->objectName());
            return QDialog::Rejected;
        };
        w->runTool(shell::Tool::Rooms);
        w->runTool(shell::Tool::TeacherGroups);
        w->runTool(shell::Tool::SubjectGroups);
        w->resize(1200, 780);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openPage(Page::Classes);
        shot(w.get(), QStringLiteral("classes"));
        QVERIFY(w->btnCancelClick());
        w->openPage(Page::Periods);
        shot(w.get(), QStringLiteral("periods_days_as_columns"));
        // The heading cell at row 0, column 0 switches the preview layout, as the picture names
        // before and after show.
        find<QTableWidget>("sgPreview")->cellClicked(0, 0);
        shot(w.get(), QStringLiteral("periods_days_as_rows"));
        // The switch marks a change; it is cleared so Back leaves without asking.
        w->state().DataChanged = false;
        QVERIFY(w->btnCancelClick());
        w->openPage(Page::Subjects);
        shot(w.get(), QStringLiteral("subjects"));
        QVERIFY(w->btnCancelClick());
        // Emptying jibd lets the class page show its empty state for the last picture.
        db().execScript("delete from jibd;");
        w->openPage(Page::Classes);
        shot(w.get(), QStringLiteral("classes_empty"));
        QVERIFY(w->btnCancelClick());
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(PagesTest)
#include "pages_test.moc"
