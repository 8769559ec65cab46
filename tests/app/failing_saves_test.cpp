// Every save of the program, made to fail by the database refusing its writes: the user's edits
// stay on screen, the failure is said, and the data file is exactly as it was.

#include "app/main_window.h"
#include "app/page_registry.h"
#include "engine/demo_school.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_model.h"
#include "invigilation/jiankao_window.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "support/scripted_hooks.h"
#include "tmpkb/task_dialog.h"
#include "views/cell_text.h"
#include "views/manual_edit.h"
#include "views/move_check.h"
#include "views/timetable_page.h"
#include "views/timetable_session.h"
#include "views/views_pages.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using namespace qv;
using shell::Page;

namespace {

// Looks up a descendant of `in` by object name and stops the whole run with qFatal when there is
// none, so a renamed widget fails with its name instead of a null pointer used later inside a row.
template <typename T>
T* child(QObject* in, const char* name)
{
    T* found = in->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// Everything a row works with: the running program on a sample school.
struct Program {
    // The folder the program is pointed at through QUORVEX_HOME; it is deleted with the Program,
    // so every row starts from its own freshly made data file.
    QTemporaryDir home;
    // Scripted answers handed to the window: onExec decides what each modal dialog does, and
    // messages collects what the program showed, which the test searches for the failure text.
    test::ScriptedHooks hooks;
    // Held by pointer because the window can only be made after the data file exists and is
    // scheduled; declared after home and hooks, it is destroyed before both.
    std::unique_ptr<app::TForm1> w;
    bool keptInWindow = false;  // set by a row whose window saves and stays open

    // The connection of the file the window has open, so the triggers and both snapshots act on
    // the same database the window writes through.
    store::Database& db() { return w->dataFile().db(); }
    template <typename T>
    T* find(const char* name)
    {
        // Searches from the main window down, so page widgets and dialogs parented to the window
        // are found by object name alone.
        return child<T>(w.get(), name);
    }
};

// All rows of all tables, in order: what "the file is unchanged" compares.
std::string contents(store::Database& db)
{
    std::string all;
    for (const std::string& table : db.tableNames()) {
        all += "[" + table + "]\n";
        // Each table's rows are read ordered by their first column, so two reads of unchanged data
        // give the same string; NULL is written as the word so it differs from an empty text.
        auto st = db.prepare("select * from \"" + table + "\" order by 1");
        while (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c)
                all += (st.isNull(c) ? std::string("NULL") : st.getText(c)) + "\t";
            all += "\n";
        }
    }
    return all;
}

// The table refuses every insert, update and delete, as a full disk or a locked file would.
void refuseWrites(store::Database& db, const std::string& table)
{
    // One trigger per kind of write, each aborting its statement with 'refused', so any write the
    // save makes to this table throws and the save fails part way.
    for (const char* op : {"insert", "update", "delete"})
        db.execScript(std::string("create trigger refuse_") + op + " before " + op + " on " + table +
                      " begin select raise(abort, 'refused'); end;");
}

// A swap of class c on the timetable shown that the move checks allow outright.
bool swapAllowed(engine::TimetableModel& model, int c)
{
    // Takes the first slot of class c, from 1 to slotCount, that has a Renke_B entry of 0 or more
    // and kEmptyCell in Renke_B2, has ShowMvKe_B rate every target slot, and makes the first move
    // rated Allowed; status is indexed by slot number. Returns false when no slot and target pair
    // qualify.
    const engine::LessonGrids& now = views::shownGrids(model);
    for (int from = 1; from <= model.slotCount(); ++from) {
        if (now.Renke_B(c, from) < 0 || now.Renke_B2(c, from) != engine::kEmptyCell)
            continue;
        const auto t = views::ShowMvKe_B(model, now, c, from);
        for (int to = 1; to <= model.slotCount(); ++to)
            if (t.status[static_cast<size_t>(to)] == views::TargetStatus::Allowed) {
                // Only one move is made, so the timetable differs from the file by exactly that
                // swap.
                views::ChnBanJ(model, c, from, to);
                return true;
            }
    }
    return false;
}

// One save: the table its writes go to, the edit and the save a user makes, and how the edit
// is seen to be still there afterwards.
struct Row {
    // Used as the data row's tag in the test output.
    const char* name;
    // A table the row's save writes to, so refusing writes there makes that save fail.
    const char* table;
    engine::DemoSize school = engine::DemoSize::Small;
    // May use QVERIFY, which only returns from the lambda; the test checks currentTestFailed
    // afterwards.
    std::function<void(Program&)> editAndSave;
    // Run only after the failure message has been found.
    std::function<void(Program&)> stillEdited;
};

// A page edit saved with the frame's 保存; the page keeps its edits and stays unsaved.
void pageStaysEdited(Program& p) { QVERIFY(p.w->state().DataChanged); }

// Kept in a function-local static so the data function and the test function index the same
// vector; a row's data value is its position in it.
const std::vector<Row>& rows()
{
    static const std::vector<Row> all = {
        {"classes page", "banbd", engine::DemoSize::Small,
         [](Program& p) {
             p.w->openPage(Page::Classes);
             auto* tree = p.find<QTreeWidget>("lvBanji");
             // The first class under the first grade is made current, so btnAddBan adds to that
             // grade; the added item becomes current and is renamed.
             tree->setCurrentItem(tree->topLevelItem(0)->child(0));
             p.find<QPushButton>("btnAddBan")->click();
             tree->currentItem()->setText(0, QStringLiteral("新班"));
             p.w->btnSaveClick();
         },
         [](Program& p) {
             pageStaysEdited(p);
             auto* tree = p.find<QTreeWidget>("lvBanji");
             // The tree must show one more class under the first grade than the file holds for the
             // grade with the smallest jiid: the added class is still on screen.
             QCOMPARE(tree->topLevelItem(0)->childCount(),
                      p.db().queryInt("select count(*) from banbd where jiid = (select min(jiid) from banbd)") + 1);
         }},
        {"periods page", "daybd", engine::DemoSize::Small,
         [](Program& p) {
             p.w->openPage(Page::Periods);
             p.find<QCheckBox>("chkDay5")->setChecked(false);
             p.w->btnSaveClick();
         },
         [](Program& p) {
             pageStaysEdited(p);
             QVERIFY(!p.find<QCheckBox>("chkDay5")->isChecked());
         }},
        {"subjects page", "kemujieshu", engine::DemoSize::Small,
         [](Program& p) {
             p.w->openPage(Page::Subjects);
             p.find<QTableWidget>("lvKe")->item(0, 3)->setText(QStringLiteral("1"));
             p.w->btnSaveClick();
         },
         [](Program& p) {
             pageStaysEdited(p);
             QCOMPARE(p.find<QTableWidget>("lvKe")->item(0, 3)->text(), QStringLiteral("1"));
         }},
        {"assignments page", "renkebd", engine::DemoSize::Small,
         [](Program& p) {
             p.w->openPage(Page::Assignments);
             auto* grid = p.find<QTableView>("sgRenke");
             // Emits clicked as a mouse click on cell (0,0) would, which opens FrmSelTea_Rk under
             // the main window.
             grid->clicked(grid->model()->index(0, 0));
             auto* roster = p.find<QDialog>("FrmSelTea_Rk");
             auto* list = child<QTableWidget>(roster, "lvTea");
             list->editItem(list->item(0, 2));
             // Types Wq into the edtName editor of the first roster row; Down ends the typing, and
             // afterwards the grid cell must start with "Wq,".
             auto* edit = list->findChild<QLineEdit*>(QStringLiteral("edtName"));
             edit->selectAll();
             QTest::keyClicks(edit, QStringLiteral("Wq"));
             QTest::keyClick(edit, Qt::Key_Down);
             roster->close();
             p.w->btnSaveClick();
         },
         [](Program& p) {
             pageStaysEdited(p);
             auto* grid = p.find<QTableView>("sgRenke");
             QVERIFY(grid->model()->index(0, 0).data().toString().startsWith(QStringLiteral("Wq,")));
         }},
        {"timetable page", "kechenbd", engine::DemoSize::Small,
         [](Program& p) {
             p.w->openPage(Page::Timetable);
             views::TimetableSession& s = *views::timetableSession(*p.w);
             QVERIFY(swapAllowed(*s.model, 1));
             // Called by hand because swapAllowed changes the model without going through the
             // page.
             s.page->afterEdit();
             // Records before saving that the swap reached History, so stillEdited can tell an
             // edit lost by the failed save from one never made.
             p.keptInWindow = s.model->History.AtdoNum > 0;
             p.w->btnSaveClick();
         },
         [](Program& p) {
             pageStaysEdited(p);
             QVERIFY(p.keptInWindow);
             QVERIFY(views::timetableSession(*p.w)->model->History.AtdoNum > 0);
         }},
        {"temporary timetable", "kechenbd_tmp", engine::DemoSize::Small,
         [](Program& p) {
             // The task dialog the tool opens is driven by calling mniNew1Click and accepting it,
             // which must leave a temporary session open.
             p.hooks.onExec = [](QDialog* d) {
                 static_cast<tmpkb::TFrmNewTmpKb*>(d)->mniNew1Click();
                 return int(QDialog::Accepted);
             };
             p.w->runTool(shell::Tool::TemporaryTimetables);
             views::TimetableSession& s = *views::timetableSession(*p.w);
             QVERIFY(s.temporary());
             QVERIFY(swapAllowed(*s.model, 1));
             s.page->afterEdit();
             p.w->btnSaveClick();
         },
         [](Program& p) {
             pageStaysEdited(p);
             views::TimetableSession& s = *views::timetableSession(*p.w);
             QVERIFY(s.temporary());
             QVERIFY(s.model->History.AtdoNum > 0);
         }},
        {"rooms window", "roombd", engine::DemoSize::Small,
         [](Program& p) {
             p.w->openPage(Page::Subjects);
             // The Rooms dialog is scripted inside the hook: a row is added, its column 1 renamed,
             // and btnSaveRoom clicked; the hook then rejects, so the dialog closes without
             // another attempt.
             p.hooks.onExec = [&p](QDialog* d) {
                 auto* grid = child<QTableWidget>(d, "lvRoom");
                 child<QPushButton>(d, "btnAddRoom")->click();
                 // The added room is the last row of the grid.
                 const int row = grid->rowCount() - 1;
                 grid->item(row, 1)->setText(QStringLiteral("新机房"));
                 child<QPushButton>(d, "btnSaveRoom")->click();
                 // Judged inside the hook because the dialog is gone once runTool returns; the
                 // failed save must leave the dialog unaccepted and the new name in place.
                 p.keptInWindow = d->result() != QDialog::Accepted && grid->item(row, 1)->text() == QStringLiteral("新机房");
                 return int(QDialog::Rejected);
             };
             p.w->runTool(shell::Tool::Rooms);
         },
         [](Program& p) { QVERIFY(p.keptInWindow); }},
        {"merged classes", "renkebd", engine::DemoSize::Small,
         [](Program& p) {
             // With the first subject current and the first two candidate classes checked,
             // btnHeBan must add exactly one group; btnOkHeban then tries to write renkebd and
             // must neither accept the dialog nor drop that group.
             p.hooks.onExec = [&p](QDialog* d) {
                 child<QListWidget>(d, "lstHebanKe")->setCurrentRow(0);
                 auto* candidates = child<QListWidget>(d, "lstHebanBan");
                 candidates->item(0)->setCheckState(Qt::Checked);
                 candidates->item(1)->setCheckState(Qt::Checked);
                 auto* groups = child<QListWidget>(d, "lstHebanGroups");
                 const int before = groups->count();
                 child<QPushButton>(d, "btnHeBan")->click();
                 const int made = groups->count();
                 child<QPushButton>(d, "btnOkHeban")->click();
                 p.keptInWindow = d->result() != QDialog::Accepted && made == before + 1 && groups->count() == made;
                 return int(QDialog::Rejected);
             };
             p.w->runTool(shell::Tool::MergedClasses);
         },
         [](Program& p) { QVERIFY(p.keptInWindow); }},
        {"group names", "Z_Tea", engine::DemoSize::Small,
         [](Program& p) {
             p.hooks.onExec = [&p](QDialog* d) {
                 // The tool first opens another dialog; its btnZMC opens FrmZMC through this same
                 // hook, which is why the hook branches on the name, and the outer dialog is
                 // rejected once the inner one has returned.
                 if (d->objectName() != QStringLiteral("FrmZMC")) {
                     child<QPushButton>(d, "btnZMC")->click();
                     return int(QDialog::Rejected);
                 }
                 auto* grid = child<QTableWidget>(d, "sgZMC");
                 grid->item(0, 1)->setText(QStringLiteral("语文组"));
                 child<QPushButton>(d, "btnOkZMC")->click();
                 p.keptInWindow = d->result() != QDialog::Accepted && grid->item(0, 1)->text() == QStringLiteral("语文组");
                 return int(QDialog::Rejected);
             };
             p.w->runTool(shell::Tool::TeacherGroups);
         },
         [](Program& p) { QVERIFY(p.keptInWindow); }},
        {"invigilation plan", "JianKao_Tea", engine::DemoSize::Large,
         [](Program& p) {
             p.w->state().login.theUserType = store::kOperator;
             p.hooks.onExec = [&p](QDialog* d) {
                 // The list dialog opens its first plan through btnOpen, and the hook returns
                 // whatever result that leaves on it.
                 if (d->objectName() == QStringLiteral("FrmJianKao_List")) {
                     auto* lv = child<QTreeWidget>(d, "lvList");
                     lv->setCurrentItem(lv->topLevelItem(0));
                     QTest::mouseClick(child<QPushButton>(d, "btnOpen"), Qt::LeftButton);
                     return d->result();
                 }
                 if (d->objectName() == QStringLiteral("FrmJianKao_Add")) {
                     auto* window = static_cast<invigilation::TFrmJianKao_Add*>(d);
                     // btnAuto fills the plan and btnSave tries to write JianKao_Tea;
                     // plan().changed still set afterwards shows the edit stayed.
                     QTest::mouseClick(child<QPushButton>(d, "btnAuto"), Qt::LeftButton);
                     QTest::mouseClick(child<QPushButton>(d, "btnSave"), Qt::LeftButton);
                     p.keptInWindow = window->plan().changed;
                     // Closing asks about the unsaved plan: not saved.
                     p.hooks.onExec = [](QDialog* box) {
                         for (QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons())
                             if (b->text() == QStringLiteral("不保存"))
                                 b->click();
                         return 0;
                     };
                     QTest::mouseClick(child<QPushButton>(d, "btnClose"), Qt::LeftButton);
                     return d->result();
                 }
                 // Any other dialog is passed to ScriptedHooks::unscripted by name and rejected.
                 test::ScriptedHooks::unscripted(d->objectName());
                 return int(QDialog::Rejected);
             };
             p.w->runTool(shell::Tool::Invigilation);
         },
         [](Program& p) { QVERIFY(p.keptInWindow); }},
    };
    return all;
}

}  // namespace

// Runs the one test below once per Row, each with a fresh Program and data file.
class FailingSavesTest : public QObject {
    Q_OBJECT

private slots:
    void aFailedSaveKeepsTheEditsAndTheFile_data()
    {
        // One data row per Row, tagged with its name and carrying only its index.
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < rows().size(); ++i)
            QTest::newRow(rows()[i].name) << static_cast<int>(i);
    }

    void aFailedSaveKeepsTheEditsAndTheFile()
    {
        QFETCH(int, row);
        const Row& r = rows()[static_cast<std::size_t>(row)];
        Program p;
        // Set before the window is created, so the program's folder is this row's temporary
        // folder, where db.dat is made.
        qputenv("QUORVEX_HOME", p.home.path().toUtf8());
        const std::string path = p.home.filePath(QStringLiteral("db.dat")).toStdString();
        engine::createDemoFile(path, r.school, 1);
        {
            store::DataFile f;
            QVERIFY(f.open(path).ok());
            // Only the small school is scheduled here; the large one used by the invigilation row
            // is left as createDemoFile made it.
            if (r.school == engine::DemoSize::Small)
                engine::scheduleWithStoredOptions(f.db(), 1);
        }
        p.w = std::make_unique<app::TForm1>(&p.hooks);
        app::installPages(*p.w);
        QVERIFY(p.w->startUp());
        QVERIFY(p.w->login(true));

        // Refused only after startUp and login, so their writes go through and only the row's save
        // meets the triggers.
        refuseWrites(p.db(), r.table);
        const std::string before = contents(p.db());
        r.editAndSave(p);
        // A QVERIFY failing inside the row returned only from the lambda, so the test stops here
        // instead of judging a save that never happened.
        if (QTest::currentTestFailed())
            return;
        const QStringList shown = p.hooks.messages;
        // The failure must be shown as a message starting with 保存失败; all messages shown are joined
        // into the failure text.
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [](const QString& m) { return m.startsWith(QStringLiteral("保存失败")); }),
                 qPrintable(shown.join(QStringLiteral(" | "))));
        r.stillEdited(p);
        // The whole file must read back identical to the snapshot: a refused write must not leave
        // other tables partly written.
        QVERIFY(contents(p.db()) == before);

        // Set so that close() is not held up by the unsaved edit the row left on screen.
        p.w->state().QuitWithoutAsking = true;
        p.w->setDataChanged(false);
        p.w->close();
    }
};

QTEST_MAIN(FailingSavesTest)
#include "failing_saves_test.moc"
