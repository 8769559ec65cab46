/*
 * Drives the timetable import window and the assignments import through their real widgets, with
 * ScriptedHooks answering every modal step. onExec receives each dialog, queued file names and
 * Yes/No and OK/Cancel answers are handed out in turn, and the messages and questions shown are
 * recorded. The first test clicks through the window opened as a tool of the main window and then
 * checks the stored lessons. The second runs the assignments import against one teacher page three
 * times: refused, cancelled and confirmed.
 */
#include "app/main_window.h"
#include "import/page_imports.h"
#include "import/timetable_import_window.h"
#include "sheets/xlsx_writer.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/users.h"
#include "support/scripted_hooks.h"
#include "support/test_page_host.h"
#include "teachers/teacher_page.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

// The reverse import as a user meets it: the welcome tool, the file, what the check found, the
// questions, and the import.
class ImportWindowTest : public QObject {
    Q_OBJECT

    // The program folder's data file, made with `sql` and left open in `f`.
    static void makeData(const QTemporaryDir& home, store::DataFile& f, const char* sql)
    {
        // Points the program folder at the temporary directory, so the data file and any backups
        // the program writes stay inside it.
        qputenv("QUORVEX_HOME", home.path().toUtf8());
        const std::string data = home.filePath(QStringLiteral("db.dat")).toStdString();
        store::createDataFile(data);
        QVERIFY(f.open(data).ok());
        f.db().execScript(sql);
    }

private slots:
    void checksThenImportsAWholeTimetable()
    {
        QTemporaryDir home;
        {
            store::DataFile f;
            // One grade, classes 1班 and 2班, one day, the subject 语文 and the teacher 王明. 数学 and 李华
            // in the sheets below are therefore new, and 九班 matches no class.
            makeData(home, f,
                     "insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,1),(2,'2班',1,0);"
                     "insert into daybd values(1,'星期一'); insert into jieshu values(2,0,0);"
                     "insert into kemubd(kemuid,kemuname) values(1,'语文');"
                     "insert into teabd(teaid,teaname,teaname2,islock) values(1,'王明','',0);");
        }
        // The whole-school layout: the day in row 1, period names in row 3, then one class per row
        // with its name in column 1 and cells of subject, line break, teacher.
        sheets::Workbook book;
        sheets::Sheet& s = book.addSheet();
        s.setText(1, 2, "星期一");
        s.setText(3, 2, "第1节");
        s.setText(3, 3, "第2节");
        s.setText(4, 1, "1班");
        s.setText(4, 2, "语文\n王明");
        s.setText(4, 3, "数学\n李华");
        s.setText(5, 1, "九班");
        const std::string good = home.filePath(QStringLiteral("kb.xlsx")).toStdString();
        sheets::writeXlsx(book, good);
        // The same workbook is edited and written again, so the clash file differs only in row 5.
        // There 2班 has 王明 in period 1, where 1班 already has him.
        s.setText(5, 1, "2班");
        s.setText(5, 2, "语文\n王明");  // 王明 in two classes at once
        const std::string clash = home.filePath(QStringLiteral("clash.xlsx")).toStdString();
        sheets::writeXlsx(book, clash);

        test::ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        importing::installImportTools(w);
        QVERIFY(w.startUp());
        w.state().login.theUserType = store::kOperator;
        w.LoadMain();
        // Called in place of showing the dialog modally, and whatever it returns is taken as the
        // dialog's result. So every click on the import window happens inside this lambda.
        hooks.onExec = [&](QDialog* dialog) {
            auto* choose = dialog->findChild<QPushButton*>(QStringLiteral("btnOpenExcel"));
            auto* import = dialog->findChild<QPushButton*>(QStringLiteral("btnImport"));
            auto* errors = dialog->findChild<QPlainTextEdit*>(QStringLiteral("memError"));
            // The sample is the filled template, and says so.
            qputenv("QUORVEX_SHEETS_DIR", home.filePath(QStringLiteral("sheets")).toUtf8());
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSample")), Qt::LeftButton);
            qunsetenv("QUORVEX_SHEETS_DIR");
            // QCOMPARE and QVERIFY leave the enclosing function with a plain return on failure,
            // which the int-returning hook cannot take. Each immediately called void lambda gives
            // them a function to leave, so a failure ends only that group of checks.
            [&] {
                QCOMPARE(hooks.messages.last(),
                         QStringLiteral("表模生成完毕，可以随意调整表格大小，但不要修改第1至5行内容。"));
                QCOMPARE(QDir(home.filePath(QStringLiteral("sheets"))).entryList(QDir::Files).size(), 1);
            }();
            hooks.openFiles = {QString::fromStdString(clash)};
            QTest::mouseClick(choose, Qt::LeftButton);
            [&] {
                QVERIFY(!import->isEnabled());
                QVERIFY(errors->toPlainText().contains(QStringLiteral("出现同时上多个班的情况")));
            }();
            hooks.openFiles = {QString::fromStdString(good)};
            QTest::mouseClick(choose, Qt::LeftButton);
            [&] {
                // The good file passes, and the three lists show what does not match the school:
                // the unknown class, the new subject and the new teacher.
                QVERIFY(import->isEnabled());
                QCOMPARE(dialog->findChild<QListWidget*>(QStringLiteral("lbNoBan"))->item(0)->text(),
                         QStringLiteral("九班"));
                QCOMPARE(dialog->findChild<QListWidget*>(QStringLiteral("lbNewKe"))->item(0)->text(),
                         QStringLiteral("数学"));
                QCOMPARE(dialog->findChild<QListWidget*>(QStringLiteral("lbNewTea"))->item(0)->text(),
                         QStringLiteral("李华"));
            }();
            if (const QString shots = qEnvironmentVariable("QUORVEX_SHOTS"); !shots.isEmpty())
                dialog->grab().save(shots + QStringLiteral("/frmExcelToKb.png"));
            hooks.yesNo = {false};  // the overwrite question answered No: nothing happens
            QTest::mouseClick(import, Qt::LeftButton);
            // Answered Yes, the second click runs the import. Both clicks asked the overwrite
            // question, so it is counted twice below.
            hooks.yesNo = {true};
            QTest::mouseClick(import, Qt::LeftButton);
            return dialog->result();
        };
        w.runTool(shell::Tool::TimetableImport);
        // Done, with the backup made before the import named; the question showed what changes.
        const QString done = hooks.messages.last();
        QVERIFY2(done.startsWith(QStringLiteral("导入完成\n导入前已备份到：")), qPrintable(done));
        // The text after the full-width colon is the backup's path, which must exist on disk.
        QVERIFY(QFileInfo::exists(done.section(QStringLiteral("："), 1)));
        QCOMPARE(hooks.questions.filter(QStringLiteral("导入后会无条件覆盖相关班级的课程数据，真的要反导入课程表？")).size(), 2);
        // 新增2条 counts the two lessons of 1班: 语文 with 王明 and 数学 with 李华.
        QVERIFY(hooks.questions.last().contains(QStringLiteral("新增2条")));
        store::Database& db = w.dataFile().db();
        // Only 1班 is written. 九班 matched nothing and 2班 had no row in the good file, so it stays
        // without lessons.
        QCOMPARE(db.queryInt("select count(*) from kechenbd where theban=1"), 2);
        QCOMPARE(db.queryInt("select count(*) from kechenbd where theban=2"), 0);
        QCOMPARE(db.queryInt("select islock from banbd where banid=1"), 0);
        QVERIFY(w.dataFile().flags().HasTimetable);
        w.state().QuitWithoutAsking = true;
        w.close();
    }

    // The assignments import in the window: a sheet with its header out of place is refused and
    // changes nothing; a good one is shown first with "取消" preselected, cancelling keeps the
    // page, confirming backs the file up before the page takes the rows.
    void assignmentsAreShownBeforeTheyReplaceAnything()
    {
        // Here the file stays open, because TestPageHost works on it directly. Class 1 has 语文 at
        // 50 units, all assigned to 王明.
        QTemporaryDir home;
        store::DataFile f;
        makeData(home, f,
                 "insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);"
                 "insert into kemubd(kemuid,kemuname) values(1,'语文'); insert into kemujieshu values(1,1,50);"
                 "insert into teabd(teaid,teaname,teaname2,islock) values(1,'王明','',0);"
                 "insert into renkebd(difid,teaid,banid,keid,jieshu,heban) values(0,1,1,1,50,0);");
        // Writes the header row at firstRow, with 科目 over the subjects and 1班 as the class column,
        // then one row giving 语文 to 李华, whose name carries a trailing blank. A firstRow above 1
        // puts a title in row 1, column 1, the cell the refusal message names.
        auto write = [&](const char* name, int firstRow) {
            sheets::Workbook book;
            sheets::Sheet& s = book.addSheet();
            if (firstRow > 1)
                s.setText(1, 1, "2026学年任课表");
            s.setText(firstRow, 1, "科目");
            s.setText(firstRow, 2, "1班");
            s.setText(firstRow + 1, 1, "语文");
            s.setText(firstRow + 1, 2, "李华 ");
            const std::string path = home.filePath(QString::fromUtf8(name)).toStdString();
            sheets::writeXlsx(book, path);
            return QString::fromStdString(path);
        };
        const QString titled = write("titled.xlsx", 2), good = write("good.xlsx", 1);

        test::ScriptedHooks hooks;
        test::TestPageHost host(f, hooks);
        hooks.onExec = [](QDialog*) { return QDialog::Accepted; };
        teachers::TeacherPage page = teachers::loadTeacherPage(f.db());
        const auto demands = [&] { return teachers::assignedUnits(page, 1, 1); };

        hooks.openFiles = {titled};
        // The titled sheet is refused before any question is asked, and the page keeps its 50
        // units.
        QVERIFY(!importing::runAssignmentsImport(host, page));
        QVERIFY(hooks.messages.last().contains(QStringLiteral("第1行第1列")));
        QVERIFY(hooks.questions.isEmpty());
        QCOMPARE(demands(), 50);

        hooks.openFiles = {good};
        // Cancel is answered. The question, opened with Cancel preselected, reports 李华 added and
        // 王明 removed, yet neither the page nor the 备份 folder changes.
        hooks.okCancel = {false};
        QVERIFY(!importing::runAssignmentsImport(host, page));
        QCOMPARE(hooks.okCancelPreselects.back(), app::Preselect::Cancel);
        QVERIFY(hooks.questions.last().startsWith(QStringLiteral("确定导入任课数据吗？")));
        QVERIFY(hooks.questions.last().contains(QStringLiteral("新增1条")));
        QVERIFY(hooks.questions.last().contains(QStringLiteral("删除1条")));
        QCOMPARE(page.TeaName[page.RenkeTea[0]], std::string("王明"));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("备份"))));
        // Only when screenshots are wanted: the question is shown for real, and a timer 100 ms
        // later grabs the active modal widget and closes it, which ends the modal call.
        if (const QString shots = qEnvironmentVariable("QUORVEX_SHOTS"); !shots.isEmpty()) {
            // The question as the program really shows it.
            QTimer::singleShot(100, [shots] {
                QWidget* box = QApplication::activeModalWidget();
                box->grab().save(shots + QStringLiteral("/import_question.png"));
                box->close();
            });
            app::UiHooks().askOkCancel(nullptr, QStringLiteral("导入任课信息"), hooks.questions.last(),
                                       app::Preselect::Cancel);
        }

        hooks.openFiles = {good};
        hooks.okCancel = {true};
        // Confirmed, the import returns true, and 李华 takes all 50 units from the single name.
        QVERIFY(importing::runAssignmentsImport(host, page));
        QCOMPARE(demands(), 50);
        QCOMPARE(page.TeaName[page.RenkeTea[0]], std::string("李华"));  // trimmed
        const QString done = hooks.messages.last();
        QVERIFY2(done.startsWith(QStringLiteral("导入完成\n导入前已备份到：")), qPrintable(done));
        QVERIFY(QFileInfo::exists(done.section(QStringLiteral("："), 1)));
    }
};

QTEST_MAIN(ImportWindowTest)
#include "import_window_test.moc"
