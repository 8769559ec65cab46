#include "app/main_window.h"
#include "import/timetable_import_window.h"
#include "sheets/xlsx_writer.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/users.h"
#include "support/scripted_hooks.h"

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

private slots:
    void checksThenImportsAWholeTimetable()
    {
        QTemporaryDir home;
        qputenv("QUORVEX_HOME", home.path().toUtf8());
        const std::string data = home.filePath(QStringLiteral("db.dat")).toStdString();
        store::createDataFile(data);
        {
            store::DataFile f;
            QVERIFY(f.open(data).ok());
            f.db().execScript("insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,1),(2,'2班',1,0);"
                              "insert into daybd values(1,'星期一'); insert into jieshu values(2,0,0);"
                              "insert into kemubd(kemuid,kemuname) values(1,'语文');"
                              "insert into teabd(teaid,teaname,teaname2,islock) values(1,'王明','',0);");
        }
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
        hooks.onExec = [&](QDialog* dialog) {
            auto* choose = dialog->findChild<QPushButton*>(QStringLiteral("btnOpenExcel"));
            auto* import = dialog->findChild<QPushButton*>(QStringLiteral("btnImport"));
            auto* errors = dialog->findChild<QPlainTextEdit*>(QStringLiteral("memError"));
            hooks.openFiles = {QString::fromStdString(clash)};
            QTest::mouseClick(choose, Qt::LeftButton);
            [&] {
                QVERIFY(!import->isEnabled());
                QVERIFY(errors->toPlainText().contains(QStringLiteral("出现同时上多个班的情况")));
            }();
            hooks.openFiles = {QString::fromStdString(good)};
            QTest::mouseClick(choose, Qt::LeftButton);
            [&] {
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
            hooks.yesNo = {true};
            QTest::mouseClick(import, Qt::LeftButton);
            return dialog->result();
        };
        w.runTool(shell::Tool::TimetableImport);
        QCOMPARE(hooks.messages.last(), QStringLiteral("导入完成"));
        QCOMPARE(hooks.questions.count(QStringLiteral("导入后会无条件覆盖相关班级的课程数据，真的要反导入课程表？")), 2);
        store::Database& db = w.dataFile().db();
        QCOMPARE(db.queryInt("select count(*) from kechenbd where theban=1"), 2);
        QCOMPARE(db.queryInt("select count(*) from kechenbd where theban=2"), 0);
        QCOMPARE(db.queryInt("select islock from banbd where banid=1"), 0);
        QVERIFY(w.dataFile().flags().HasTimetable);
        w.state().QuitWithoutAsking = true;
        w.close();
    }
};

QTEST_MAIN(ImportWindowTest)
#include "import_window_test.moc"
