/*
 * Drives the invigilation tool through the main window as a user would. Each test builds a Session
 * on a fresh large demo school in a temporary home directory. It then scripts every modal dialog
 * by object name and opens the tool. Afterwards it checks widgets, the Plan object, the messages
 * and questions recorded by the hooks, and the database. The answers nest: the list dialog's
 * answer opens the plan window, and the plan window's answer runs most checks, sometimes replacing
 * answers for the dialogs that follow. Checks sit in immediately invoked lambdas because QCOMPARE
 * and QVERIFY end in a bare return on failure, which an answer function returning int could not
 * hold.
 */
#include "app/main_window.h"
#include "engine/demo_school.h"
#include "invigilation/jiankao_list_window.h"
#include "invigilation/jiankao_window.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/users.h"
#include "support/pdf_written.h"
#include "support/scripted_hooks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <map>

using namespace qv;
using invigilation::Place;
using invigilation::TFrmJianKao_Add;

namespace {

// The program on a copy of the large sample school, its dialogs answered by name.
struct Session {
    // Removed with the Session; QUORVEX_HOME points here, and the demo school is written into it
    // as db.dat.
    QTemporaryDir home;
    test::ScriptedHooks hooks;
    std::unique_ptr<app::TForm1> w;
    // Answer for each dialog object name; the int it returns becomes the exec() result the program
    // sees.
    std::map<QString, std::function<int(QDialog*)>> answer;
    QString sheetsDir;

    Session()
    {
        // Both environment variables and the data file are in place before the window is built and
        // started.
        qputenv("QUORVEX_HOME", home.path().toUtf8());
        sheetsDir = home.filePath(QStringLiteral("sheets"));
        QDir().mkpath(sheetsDir);
        qputenv("QUORVEX_SHEETS_DIR", sheetsDir.toUtf8());
        engine::createDemoFile(home.filePath(QStringLiteral("db.dat")).toStdString(), engine::DemoSize::Large, 1);
        // A dialog with no scripted answer is reported through unscripted with its name and title
        // and then rejected, so the run goes on instead of waiting on a modal dialog.
        hooks.onExec = [this](QDialog* dialog) {
            auto it = answer.find(dialog->objectName());
            if (it == answer.end()) {
                test::ScriptedHooks::unscripted(dialog->objectName() + QLatin1Char(' ') + dialog->windowTitle());
                return int(QDialog::Rejected);
            }
            return it->second(dialog);
        };
        w = std::make_unique<app::TForm1>(&hooks);
        invigilation::installInvigilationTools(*w);
        w->startUp();
        // Set after startUp and before LoadMain; the operator may edit, while the viewer case
        // below shows a kViewer being refused.
        w->state().login.theUserType = store::kOperator;
        w->LoadMain();
    }
    ~Session()
    {
        // Set before close so the window closes without a question that would need a scripted
        // answer.
        w->state().QuitWithoutAsking = true;
        w->close();
    }
    void openTool() { w->runTool(shell::Tool::Invigilation); }
    store::Database& db() { return w->dataFile().db(); }
    // Writes a PNG only when QUORVEX_SHOTS names a directory; otherwise it does nothing.
    void shot(QWidget* widget, const char* name) const
    {
        if (const QString shots = qEnvironmentVariable("QUORVEX_SHOTS"); !shots.isEmpty())
            widget->grab().save(shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
};

template <typename T>
T* child(QWidget* parent, const char* name)
{
    // Returns nullptr when no child has that name or type, and callers use the result unchecked.
    return parent->findChild<T*>(QLatin1String(name));
}

void click(QWidget* parent, const char* name)
{
    QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
}

invigilation::ExamGrid* gridOf(QDialog* window)
{
    // Takes for granted that the child named scrlbxGrid is an ExamGrid.
    return static_cast<invigilation::ExamGrid*>(child<QWidget>(window, "scrlbxGrid"));
}

void clickCell(QDialog* window, const Place& p)
{
    invigilation::ExamGrid* grid = gridOf(window);
    // Clicks the centre of the cell's rectangle, which selects that cell and shows its command
    // buttons.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(p).center());
}

// The first room of the earliest exam of the first grade that sits one.
Place firstCell(const invigilation::Plan& plan)
{
    // Needs at least one grade with an exam and a used room, because front() on an empty container
    // is undefined.
    const int g = plan.examGrades().front();
    return {g, plan.examsByStart(g).front(), plan.usedRooms(g).front()};
}

int answerMessageBox(QDialog* dialog, const QString& button)
{
    auto* box = static_cast<QMessageBox*>(dialog);
    // Clicks every button whose text matches and returns 0 whatever was clicked, so the clicked
    // button, not the return value, carries the answer.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button)
            b->click();
    return 0;
}

}  // namespace

// The plan windows as a user meets them: the welcome tool, the list, the plan window with its
// run, cell commands, manual choice, sheets and save; the setup dialogs; the viewer refused.
class InvigilationUiTest : public QObject {
    Q_OBJECT

private slots:
    // Opens the sample plan, runs the automatic assignment, exports both sheets, works the cell
    // commands and the manual picker, then saves and checks the database.
    void runsTheSamplePlanEditsCellsExportsAndSaves()
    {
        Session s;
        bool sawPlan = false;
        // The sample school has exactly one plan, and Open stays disabled until a row is current;
        // selecting it and clicking Open brings up the plan window answered next.
        s.answer[QStringLiteral("FrmJianKao_List")] = [&](QDialog* list) {
            auto* lv = child<QTreeWidget>(list, "lvList");
            [&] {
                QCOMPARE(lv->topLevelItemCount(), 1);
                QCOMPARE(lv->topLevelItem(0)->text(1), QStringLiteral("期末考试"));
                QVERIFY(!child<QPushButton>(list, "btnOpen")->isEnabled());
            }();
            lv->setCurrentItem(lv->topLevelItem(0));
            s.shot(list, "jiankao_list");
            click(list, "btnOpen");
            return list->result();
        };
        s.answer[QStringLiteral("FrmJianKao_Add")] = [&](QDialog* dialog) {
            sawPlan = true;
            auto* window = static_cast<TFrmJianKao_Add*>(dialog);
            const invigilation::Plan& plan = window->plan();
            // duties is indexed by teacher id, and one less than its size is passed to summarise
            // as the teacher count.
            const int teachers = static_cast<int>(plan.duties.size()) - 1;
            [&] {
                QCOMPARE(window->windowTitle(), QStringLiteral("期末考试"));
                auto* grades = child<QTreeWidget>(window, "lvJi");
                QVERIFY(grades->topLevelItemCount() > 0);
                QVERIFY(grades->topLevelItem(0)->text(1).contains(QStringLiteral("语文")));
                QVERIFY(grades->topLevelItem(0)->text(2).startsWith(QStringLiteral("第1试室,")));
                // No run yet, so the teacher header counts 0 sessions.
                QCOMPARE(child<QLabel>(window, "lblTeaHead")->text(), QStringLiteral("教师监考情况(共0节次)"));
                // The rooms cell under the mouse is a link; leaving it, it is text again.
                emit grades->itemEntered(grades->topLevelItem(0), 2);
                QVERIFY(grades->topLevelItem(0)->font(2).underline());
                emit grades->itemEntered(grades->topLevelItem(0), 0);
                QVERIFY(!grades->topLevelItem(0)->font(2).underline());
                QVERIFY(!grades->topLevelItem(0)->font(0).underline());
            }();

            // The automatic run fills the plan in memory, marks it changed and leaves no conflict
            // label; summarise then counts rooms, covered rooms and clashes.
            click(window, "btnAuto");
            const invigilation::RunSummary sum = invigilation::summarise(plan, teachers);
            const Place p = firstCell(plan);
            [&] {
                // 360 rooms, as the command-line run of the same plan reports.
                QCOMPARE(sum.rooms, 360);
                QCOMPARE(sum.covered, sum.rooms);
                QCOMPARE(sum.clashes, 0);
                QVERIFY(plan.changed);
                QVERIFY(!gridOf(window)->cellShown(p).isEmpty());
                QVERIFY(child<QLabel>(window, "lblCheck")->isHidden());
            }();

            // The teacher of the first cell, highlighted.
            const int holder = plan.slotsOf(p.grade, p.subject, p.room)[0];
            auto* teachersList = child<QTreeWidget>(window, "lvTea");
            for (int i = 0; i < teachersList->topLevelItemCount(); ++i)
                if (teachersList->topLevelItem(i)->data(0, Qt::UserRole).toInt() == holder)
                    teachersList->setCurrentItem(teachersList->topLevelItem(i));
            window->resize(1280, 800);
            s.shot(window, "jiankao_plan");

            // The two sheets, read back.
            child<QAction>(window, "mniJianKaoToExcel")->trigger();
            child<QAction>(window, "mniTeaToExcel")->trigger();
            [&] {
                QCOMPARE(s.hooks.messages.mid(s.hooks.messages.size() - 2),
                         (QStringList{QStringLiteral("监考总表导出完成。"), QStringLiteral("教师监考分配表导出完成。")}));
                const sheets::Workbook master = sheets::readWorkbook((s.sheetsDir + QStringLiteral("/监考总表.xlsx")).toStdString());
                // value(row, column): row 2 column 2 holds the first room name, and row 3 column 1
                // holds the subject with its date and time.
                QCOMPARE(QString::fromStdString(master.sheet(0).value(2, 2)), QStringLiteral("第1试室"));
                QVERIFY(QString::fromStdString(master.sheet(0).value(3, 1)).startsWith(QStringLiteral("语文\n1月11日   09:00～11:30")));
                const sheets::Workbook perTeacher =
                    sheets::readWorkbook((s.sheetsDir + QStringLiteral("/教师分配表.xlsx")).toStdString());
                QCOMPARE(QString::fromStdString(perTeacher.sheet(0).value(2, 1)), QStringLiteral("教师"));
                QVERIFY(!perTeacher.sheet(0).value(3, 4).empty());
            }();
            // Old copies are removed first because QFile::copy does not overwrite an existing
            // file.
            if (const QString shots = qEnvironmentVariable("QUORVEX_SHOTS"); !shots.isEmpty())
                for (const QString& name : {QStringLiteral("监考总表.xlsx"), QStringLiteral("教师分配表.xlsx")}) {
                    QFile::remove(shots + QLatin1Char('/') + name);
                    QFile::copy(s.sheetsDir + QLatin1Char('/') + name, shots + QLatin1Char('/') + name);
                }

            // Cell commands: clear, no invigilation (shown "x" until the grid is rebuilt), restore.
            invigilation::ExamGrid* grid = gridOf(window);
            // Clearing the cell must lower this teacher's duty count by exactly one.
            const int dutiesBefore = plan.duties[static_cast<size_t>(holder)];
            clickCell(window, p);
            s.shot(window, "jiankao_cell");
            [&] {
                // A filled cell offers Clear but not Restore.
                QVERIFY(!grid->btnClear->isHidden());
                QVERIFY(grid->btnRestore->isHidden());
            }();
            click(grid, "btnClear");
            [&] {
                // Clearing leaves slot value 0 and drops the selection (room 0), so the cell must
                // be clicked again before the next command.
                QCOMPARE(plan.slotsOf(p.grade, p.subject, p.room)[0], 0);
                QCOMPARE(grid->selected().room, 0);
                QCOMPARE(plan.duties[static_cast<size_t>(holder)], dutiesBefore - 1);
            }();
            clickCell(window, p);
            click(grid, "btnNoPai");
            [&] {
                // kNoInvigilation is stored in the slot and the cell shows "x".
                QCOMPARE(plan.slotsOf(p.grade, p.subject, p.room)[0], invigilation::kNoInvigilation);
                QCOMPARE(grid->cellShown(p), QStringLiteral("x"));
            }();
            clickCell(window, p);
            // Restore is offered only on a no-invigilation cell; it sets the slot back to 0,
            // empty, not to the earlier teacher.
            [&] { QVERIFY(!grid->btnRestore->isHidden()); }();
            click(grid, "btnRestore");
            [&] { QCOMPARE(plan.slotsOf(p.grade, p.subject, p.room)[0], 0); }();

            // The manual choice: the best candidate ticked and taken.
            int chosen = 0;
            // Registered before btnOtherTea opens the picker, so the click finds this answer.
            s.answer[QStringLiteral("FrmJianKao_SelCellTea")] = [&](QDialog* picker) {
                auto* lv = child<QTreeWidget>(picker, "lvSel");
                auto* info = child<QLabel>(picker, "lblInfo");
                [&] {
                    QVERIFY(picker->windowTitle().startsWith(QStringLiteral("选择监考教师（共")));
                    QVERIFY(info->text().endsWith(QStringLiteral("(未选择)")));
                }();
                chosen = lv->topLevelItem(0)->data(0, Qt::UserRole).toInt();
                lv->topLevelItem(0)->setCheckState(0, Qt::Checked);
                // The cell needs one invigilator, so ticking the second candidate unticks the
                // first, and chosen follows the second tick.
                lv->topLevelItem(1)->setCheckState(0, Qt::Checked);  // a room for one: the new tick wins
                chosen = lv->topLevelItem(1)->data(0, Qt::UserRole).toInt();
                [&] {
                    QCOMPARE(lv->topLevelItem(0)->checkState(0), Qt::Unchecked);
                    QVERIFY(info->text().contains(QStringLiteral("(已选择: ")));
                    // Column 2 shows the candidate's duty count plus one, that is, the count if
                    // this cell is given to them.
                    QCOMPARE(lv->topLevelItem(1)->text(2), QString::number(plan.duties[static_cast<size_t>(chosen)] + 1));
                }();
                s.shot(picker, "jiankao_picker");
                click(picker, "btnOK");
                return picker->result();
            };
            clickCell(window, p);
            click(grid, "btnOtherTea");
            [&] { QCOMPARE(plan.slotsOf(p.grade, p.subject, p.room)[0], chosen); }();

            // Saving writes the plan and clears changed.
            click(window, "btnSave");
            [&] { QVERIFY(!plan.changed); }();
            click(window, "btnClose");
            return window->result();
        };
        s.openTool();
        QVERIFY(sawPlan);
        // Checked after the tool has closed: 360 filled rows for plan 1, and still a single plan.
        QCOMPARE(int(s.db().queryInt("select count(*) from JianKao_Tea where JianKaoID = 1 and TeaID > 0")), 360);
        QCOMPARE(int(s.db().queryInt("select count(*) from JianKao_List")), 1);
    }

    // Both sheets as PDFs and in the preview, from the buttons beside 生成电子表格: each written
    // unasked where QUORVEX_SHEETS_DIR points and said, each shown.
    void bothSheetsAsPdfsAndInThePreview()
    {
        Session s;
        const QString out = s.home.filePath(QStringLiteral("pdf"));
        QDir().mkpath(out);
        // Overrides the sheets directory Session set, before the tool opens, so both PDFs land in
        // the pdf folder.
        qputenv("QUORVEX_SHEETS_DIR", out.toUtf8());
        int previews = 0;
        QStringList chosen;
        // Each preview is counted and rejected; two are expected, one per sheet.
        s.answer[QStringLiteral("dlgPrintPreview")] = [&](QDialog*) {
            ++previews;
            return int(QDialog::Rejected);
        };
        s.answer[QStringLiteral("FrmJianKao_List")] = [&](QDialog* list) {
            auto* lv = child<QTreeWidget>(list, "lvList");
            lv->setCurrentItem(lv->topLevelItem(0));
            click(list, "btnOpen");
            return list->result();
        };
        s.answer[QStringLiteral("FrmJianKao_Add")] = [&](QDialog* window) {
            // Shown first so the window is laid out before the screenshot and the button clicks.
            window->show();  // laid out as the user sees it
            s.shot(window, "jiankao_print_buttons");
            chosen = test::chooseEach(window, {"btnPdf", "btnPreview"});
            click(window, "btnClose");
            return window->result();
        };
        s.openTool();
        const QString master = QStringLiteral("监考总表"), perTeacher = QStringLiteral("教师分配表");
        // chosen lists the sheet offered at each choice: both sheets for the PDF button, then both
        // for the preview.
        QCOMPARE(chosen, (QStringList{master, perTeacher, master, perTeacher}));
        QCOMPARE(previews, 2);
        QCOMPARE(test::pdfsSaid(out.toStdString(), s.hooks.messages), 2);
    }

    void listCommandsAndTheViewer()
    {
        Session s;
        // Shared so the input-dialog answer, which captures by value, sees the name the list
        // answer sets later.
        auto name = std::make_shared<QString>();
        s.answer[QStringLiteral("InputPlanName")] = [name](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>();
            // Plan names are limited to 50 characters.
            [&] { QVERIFY(edit && edit->maxLength() == 50); }();
            static_cast<QInputDialog*>(d)->setTextValue(*name);
            return int(QDialog::Accepted);
        };
        int closings = 0;
        s.answer[QStringLiteral("FrmJianKao_List")] = [&](QDialog* list) {
            auto* lv = child<QTreeWidget>(list, "lvList");
            lv->setCurrentItem(lv->topLevelItem(0));
            *name = QString(48, QChar(0x8003));  // 48 characters: the clone's suffix must still fit
            click(list, "btnRename");
            click(list, "btnClone");
            [&] {
                QCOMPARE(lv->topLevelItemCount(), 2);
                // 48 characters plus the three-character " 副本" suffix would be 51, so the clone's
                // name is cut to 50 and still ends with the suffix.
                QCOMPARE(lv->currentItem()->text(1).size(), 50);
                QVERIFY(lv->currentItem()->text(1).endsWith(QStringLiteral(" 副本")));
            }();
            // Queued answers to the two delete questions: the first is cancelled, the second
            // confirmed.
            s.hooks.okCancel = {false, true};
            // Delete acts on the current row, which after cloning is the clone, so the renamed
            // original remains.
            click(list, "btnDelete");  // cancelled
            click(list, "btnDelete");
            [&] {
                QCOMPARE(lv->topLevelItemCount(), 1);
                QCOMPARE(s.hooks.questions.last(), QStringLiteral("确认要删除监考表吗？（删除后除非有备份，否则不能恢复。）"));
            }();

            // As a viewer, New, Rename, Clone and Delete are each refused with one message, four
            // in all, and the list keeps its single plan.
            s.w->state().login.theUserType = store::kViewer;
            const auto before = s.hooks.messages.size();
            lv->setCurrentItem(lv->topLevelItem(0));
            click(list, "btnNew");
            click(list, "btnRename");
            click(list, "btnClone");
            click(list, "btnDelete");
            [&] {
                QCOMPARE(int(s.hooks.messages.size() - before), 4);
                QCOMPARE(s.hooks.messages.last(), QStringLiteral("以“浏览者”身份登陆时不能修改数据。"));
                QCOMPARE(lv->topLevelItemCount(), 1);
            }();
            // Opening a plan is still allowed for a viewer.
            click(list, "btnOpen");
            return list->result();
        };
        s.answer[QStringLiteral("FrmJianKao_Add")] = [&](QDialog* window) {
            // Counts finished signals, so the test can tell whether the window really closed.
            QObject::connect(window, &QDialog::finished, window, [&] { ++closings; });
            const auto shown = s.hooks.messages.size();
            click(window, "btnAuto");
            click(window, "btnSave");
            [&] {
                const QString refused = QStringLiteral("以“浏览者”身份登陆时不能修改数据。");
                QCOMPARE(s.hooks.messages.mid(shown), QStringList{refused});  // the save; 自动 only fills the window
            }();
            // Closing: the save asked for is refused too, and the window stays.
            s.answer[QStringLiteral("FrmMsgboxJianKao")] = [](QDialog* box) { return answerMessageBox(box, QStringLiteral("保存")); };
            click(window, "btnClose");
            [&] {
                QCOMPARE(closings, 0);
                QCOMPARE(s.hooks.messages.last(), QStringLiteral("以“浏览者”身份登陆时不能修改数据。"));
            }();
            // Cancel keeps the window open; 不保存 then closes it, once in all.
            s.answer[QStringLiteral("FrmMsgboxJianKao")] = [](QDialog* box) { return answerMessageBox(box, QStringLiteral("取消")); };
            click(window, "btnClose");
            [&] { QCOMPARE(closings, 0); }();
            s.answer[QStringLiteral("FrmMsgboxJianKao")] = [](QDialog* box) { return answerMessageBox(box, QStringLiteral("不保存")); };
            click(window, "btnClose");
            return window->result();
        };
        s.openTool();
        QCOMPARE(closings, 1);
        // The viewer's automatic run was never saved, so plan 1 has no invigilator rows. The name
        // kept is the 48-character rename made as operator.
        QCOMPARE(int(s.db().queryInt("select count(*) from JianKao_Tea where JianKaoID = 1")), 0);
        auto st = s.db().prepare("select JianKaoName from JianKao_List");
        QVERIFY(st.step());
        QCOMPARE(QString::fromStdString(st.getText(0)), QString(48, QChar(0x8003)));
    }

    void setsUpANewPlanThroughTheDialogs()
    {
        Session s;
        // The new plan is named 期中考试, which later becomes the window title once saved.
        s.answer[QStringLiteral("InputPlanName")] = [](QDialog* d) {
            static_cast<QInputDialog*>(d)->setTextValue(QStringLiteral("期中考试"));
            return int(QDialog::Accepted);
        };
        s.answer[QStringLiteral("FrmJianKao_List")] = [&](QDialog* list) {
            click(list, "btnNew");
            return list->result();
        };
        // The subject dialog refuses a ticked exam with no time. It then refuses an end before the
        // start, shows the typed date in column 1, and accepts an end equal to the start.
        s.answer[QStringLiteral("FrmJianKao_AddKe")] = [&](QDialog* d) {
            auto* lv = child<QTreeWidget>(d, "lvKe");
            QTreeWidgetItem* first = lv->topLevelItem(0);
            first->setCheckState(0, Qt::Checked);
            lv->setCurrentItem(first);
            click(d, "btnOK");
            [&] { QCOMPARE(s.hooks.messages.last(), QStringLiteral("考试时间未填写，请填好。")); }();
            // Typed over the whole field, as a user does.
            child<QDateEdit>(d, "dtpDate")->selectAll();
            QTest::keyClicks(child<QDateEdit>(d, "dtpDate"), QStringLiteral("2027-06-20"));
            QTest::keyClick(child<QDateEdit>(d, "dtpDate"), Qt::Key_Return);
            child<QTimeEdit>(d, "dtpFrom")->setTime(QTime(9, 0));
            child<QTimeEdit>(d, "dtpTo")->setTime(QTime(8, 0));
            click(d, "btnOK");
            [&] {
                QCOMPARE(s.hooks.messages.last(), QStringLiteral("“闭卷时间”反而在“开考时间”之前。请正确录入考试时间。"));
                QCOMPARE(first->text(1), QStringLiteral("2027-06-20"));
            }();
            child<QTimeEdit>(d, "dtpTo")->setTime(QTime(9, 0));  // ending as it starts passes
            child<QAction>(d, "mniSetAll")->trigger();
            [&] { QCOMPARE(s.hooks.messages.last(), QStringLiteral("已设一致")); }();
            s.shot(d, "jiankao_subjects");
            click(d, "btnOK");
            return d->result();
        };
        // The room dialog refuses a row with no name and moves the current row to it (row 1). It
        // then refuses an invigilator count of 0, before importing two more rooms from a sheet.
        s.answer[QStringLiteral("FrmJianKao_AddRoom")] = [&](QDialog* d) {
            auto* tb = child<QTableWidget>(d, "lvRoom");
            click(d, "btnAdd");
            click(d, "btnAdd");
            tb->item(0, 0)->setText(QStringLiteral("一号室"));
            tb->item(0, 1)->setText(QStringLiteral("5"));
            click(d, "btnOK");
            [&] {
                QCOMPARE(s.hooks.messages.last(), QStringLiteral("请将试室名称填写完整"));
                QCOMPARE(tb->currentRow(), 1);
            }();
            tb->item(1, 0)->setText(QStringLiteral("二号室"));
            tb->item(1, 1)->setText(QStringLiteral("0"));
            click(d, "btnOK");
            [&] { QCOMPARE(s.hooks.messages.last(), QStringLiteral("请设置监考教师数（一般每个试室1位监考教师）")); }();
            tb->item(1, 1)->setText(QStringLiteral("2"));
            // Two more rooms from a sheet: a count that is no number becomes 1.
            sheets::Workbook book;
            sheets::Sheet& sheet = book.addSheet();
            // Row 1 is the heading; rows 2 and 3 are the rooms, and 四号室's count "两" is not a
            // number.
            sheet.setText(1, 1, "试室名称");
            sheet.setText(2, 1, "三号室");
            sheet.setText(2, 2, "2");
            sheet.setText(3, 1, "四号室");
            sheet.setText(3, 2, "两");
            const QString file = s.home.filePath(QStringLiteral("rooms.xlsx"));
            sheets::writeXlsx(book, file.toStdString());
            s.answer[QStringLiteral("FrmExcelToJkRoom")] = [](QDialog* importDialog) {
                click(importDialog, "btnOpenExcel");
                return importDialog->result();
            };
            s.hooks.openFiles = {file};
            // The import question is answered OK; the test also checks that Cancel was the
            // preselected button and that a backup was reported.
            s.hooks.okCancel = {true};
            click(d, "btnImport");
            [&] {
                QVERIFY(s.hooks.questions.last().contains(QStringLiteral("新增2条")));
                QCOMPARE(s.hooks.okCancelPreselects.back(), app::Preselect::Cancel);
                QVERIFY(s.hooks.messages.last().startsWith(QStringLiteral("成功从Excel导入试室\n导入前已备份到：")));
                // Two typed rooms plus two imported make 4 rows, and the imported rows come in
                // ticked.
                QCOMPARE(tb->rowCount(), 4);
                QCOMPARE(tb->item(3, 0)->text(), QStringLiteral("四号室"));
                QCOMPARE(tb->item(3, 1)->text(), QStringLiteral("1"));
                QCOMPARE(tb->item(3, 0)->checkState(), Qt::Checked);
            }();
            s.shot(d, "jiankao_rooms");
            click(d, "btnOK");
            return d->result();
        };
        int subjects = 0;
        s.answer[QStringLiteral("FrmSelKe")] = [&](QDialog* d) {
            // Records how many subjects were offered; all are then selected, and later
            // avoidSubjects must hold the same number.
            subjects = child<QTreeWidget>(d, "lvSel")->topLevelItemCount();
            click(d, "btnAll");
            click(d, "btnOK");
            return d->result();
        };
        s.answer[QStringLiteral("FrmJianKao_Set")] = [&](QDialog* d) {
            click(d, "btnSelKe");
            // Choosing subjects leaves rb4 checked. Clicking rb1 then clears chk6 and chk8 but
            // keeps chk2, and the plan's kAvoidMode rule is 1.
            [&] { QVERIFY(child<QRadioButton>(d, "rb4")->isChecked()); }();
            child<QCheckBox>(d, "chk6")->setChecked(true);
            child<QCheckBox>(d, "chk8")->setChecked(true);
            child<QCheckBox>(d, "chk2")->setChecked(true);
            QTest::mouseClick(child<QRadioButton>(d, "rb1"), Qt::LeftButton);
            [&] {
                QVERIFY(!child<QCheckBox>(d, "chk6")->isChecked());
                QVERIFY(!child<QCheckBox>(d, "chk8")->isChecked());
                QVERIFY(child<QCheckBox>(d, "chk2")->isChecked());
            }();
            s.shot(d, "jiankao_rules");
            click(d, "btnOK");
            return d->result();
        };
        s.answer[QStringLiteral("FrmJianKao_SelTea")] = [&](QDialog* d) {
            auto* lv = child<QTreeWidget>(d, "lvSel");
            // Ticking the first teacher gives teacher 1 kFlagMust, which the database later stores
            // as ispai 2.
            lv->topLevelItem(0)->setCheckState(0, Qt::Checked);
            click(d, "btnOK");
            return d->result();
        };
        s.answer[QStringLiteral("FrmJianKao_Add")] = [&](QDialog* dialog) {
            auto* window = static_cast<TFrmJianKao_Add*>(dialog);
            const invigilation::Plan& plan = window->plan();
            auto* grades = child<QTreeWidget>(window, "lvJi");
            [&] { QCOMPARE(window->windowTitle(), QStringLiteral("新建监考表")); }();
            // Clicks on columns 1 and 2 of the first grade row bring up the subject and room
            // dialogs answered above; btnRules and btnMust bring up the rule and teacher dialogs.
            emit grades->itemClicked(grades->topLevelItem(0), 1);
            emit grades->itemClicked(grades->topLevelItem(0), 2);
            click(window, "btnRules");
            click(window, "btnMust");
            [&] {
                QCOMPARE(plan.examGrades().size(), size_t(1));
                QCOMPARE(plan.roomCount(), 4);
                QCOMPARE(plan.rooms[0].teaNum, 3);
                QCOMPARE(plan.rules[invigilation::kAvoidMode], 1);
                QVERIFY(subjects > 0);
                QCOMPARE(int(plan.avoidSubjects.size()), subjects);
                QCOMPARE(plan.flag(1), int(invigilation::kFlagMust));
                QVERIFY(gridOf(window)->cellRect({1, 1, 2}).isValid());
                QCOMPARE(grades->topLevelItem(0)->text(2), QStringLiteral("一号室,二号室,三号室,四号室"));
            }();
            // The second grade sits the same exam at the same time in room 1: a room conflict.
            s.answer[QStringLiteral("FrmJianKao_AddKe")] = [](QDialog* d) {
                child<QTreeWidget>(d, "lvKe")->topLevelItem(0)->setCheckState(0, Qt::Checked);
                click(d, "btnOK");
                return d->result();
            };
            s.answer[QStringLiteral("FrmJianKao_AddRoom")] = [](QDialog* d) {
                child<QTableWidget>(d, "lvRoom")->item(0, 0)->setCheckState(Qt::Checked);
                click(d, "btnOK");
                return d->result();
            };
            // The same clicks on the second grade now use the replaced answers, which tick the
            // first subject and room 1, giving the conflict shown in lblCheck.
            emit grades->itemClicked(grades->topLevelItem(1), 1);
            emit grades->itemClicked(grades->topLevelItem(1), 2);
            [&] {
                auto* check = child<QLabel>(window, "lblCheck");
                QVERIFY(!check->isHidden());
                QCOMPARE(check->text(), QStringLiteral("试室分配出现冲突：一号室因同一时间段安排多个班考试。【高一 语文（09:00～09:00）"
                                                       "与 高二 语文（09:00～09:00）】"));
            }();
            click(window, "btnAuto");
            window->resize(1280, 800);
            s.shot(window, "jiankao_conflict");
            // A room for two with both places taken refuses a third tick; cancelling keeps the cell.
            const Place two{1, 1, 2};
            const invigilation::Slots before = plan.slotsOf(two.grade, two.subject, two.room);
            s.answer[QStringLiteral("FrmJianKao_SelCellTea")] = [&](QDialog* picker) {
                auto* lv = child<QTreeWidget>(picker, "lvSel");
                QTreeWidgetItem* spare = nullptr;
                // Finds the first unticked candidate in a cell that already has its two
                // invigilators. Ticking it is refused with a message, and the tick is taken back.
                for (int i = 0; i < lv->topLevelItemCount() && !spare; ++i)
                    if (lv->topLevelItem(i)->checkState(0) == Qt::Unchecked)
                        spare = lv->topLevelItem(i);
                spare->setCheckState(0, Qt::Checked);
                [&] {
                    QCOMPARE(s.hooks.messages.last(), QStringLiteral("该试室只需2人监考，2人已满"));
                    QCOMPARE(spare->checkState(0), Qt::Unchecked);
                    int ticks = 0;
                    for (int i = 0; i < lv->topLevelItemCount(); ++i)
                        ticks += lv->topLevelItem(i)->checkState(0) == Qt::Checked;
                    QCOMPARE(ticks, 2);
                }();
                click(picker, "btnCancel");
                return picker->result();
            };
            clickCell(window, two);
            click(gridOf(window), "btnOtherTea");
            // Cancelling the picker leaves the cell's slots as they were before it opened.
            [&] { QVERIFY(plan.slotsOf(two.grade, two.subject, two.room) == before); }();
            click(window, "btnSave");
            [&] {
                QCOMPARE(window->windowTitle(), QStringLiteral("期中考试"));
                // The sample school already has plan 1, so the new plan is saved as plan 2.
                QCOMPARE(plan.id, 2);
            }();
            click(window, "btnClose");
            return window->result();
        };
        s.openTool();
        // The saved plan 2 keeps room 1's count of 3, rule 0 set to 1 and teacher 1's flag of 2.
        QCOMPARE(int(s.db().queryInt("select TeaNum from JianKao_Room where JianKaoID = 2 and RoomID = 1")), 3);
        QCOMPARE(int(s.db().queryInt("select RulerVar from JianKao_Ruler where JianKaoID = 2 and RulerID = 0")), 1);
        QCOMPARE(int(s.db().queryInt("select ispai from JianKao_RulerTeaIsPai where JianKaoID = 2 and teaid = 1")), 2);
        // Three, two, two and one invigilators for the first grade, three for the second.
        QCOMPARE(int(s.db().queryInt("select count(*) from JianKao_Tea where JianKaoID = 2 and TeaID > 0")), 11);
    }

    // A data file with no school data: the tool shows its message and opens no dialog, so onExec
    // is never called.
    void theToolNeedsTeachingAssignments()
    {
        QTemporaryDir home;
        qputenv("QUORVEX_HOME", home.path().toUtf8());
        store::createDataFile(home.filePath(QStringLiteral("db.dat")).toStdString());
        test::ScriptedHooks hooks;
        int shown = 0;
        hooks.onExec = [&](QDialog*) { return ++shown, int(QDialog::Rejected); };
        app::TForm1 w(&hooks);
        invigilation::installInvigilationTools(w);
        QVERIFY(w.startUp());
        w.state().login.theUserType = store::kOperator;
        w.LoadMain();
        w.runTool(shell::Tool::Invigilation);
        QCOMPARE(shown, 0);
        QCOMPARE(hooks.messages.last(), QStringLiteral("至少要完成班级、科目、教师任课的录入才能制作监考表。"));
        w.state().QuitWithoutAsking = true;
        w.close();
    }
};

// Creates the application object and runs each private slot of InvigilationUiTest as a test.
QTEST_MAIN(InvigilationUiTest)
#include "invigilation_ui_test.moc"
