/*
 * GUI tests drive the main window TForm1 through ScriptedHooks: each dialog the window runs
 * modally goes to hooks.onExec, which finds widgets by object name, reads or clicks them and
 * returns the result code, while shown messages collect in hooks.messages. makeSchool writes a
 * tiny data file into a temporary home and sets QUORVEX_HOME. startAsOperator then installs the
 * pages, starts the window and loads it as an operator; both run before any tool opens. One test
 * walks the workload, weights and basic-data dialogs and the teacher page's sheet; the other picks
 * both workload sheets for PDF and preview.
 */
#include "app/main_window.h"
#include "app/page_registry.h"
#include "sheets/workbook_reader.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/users.h"
#include "support/pdf_written.h"
#include "support/scripted_hooks.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <utility>

using namespace qv;

// The statistics tools as a user meets them: the workload over June with one substitution, the
// weights dialog with a refused and an accepted weight, the export, the viewer's refusal and the
// basic-data summary.
class StatsWindowsTest : public QObject {
    Q_OBJECT

    static QStringList rowTexts(QTreeWidgetItem* item)
    {
        // All the columns of one list row are collected so that a single comparison checks the
        // whole row.
        QStringList texts;
        for (int c = 0; c < item->columnCount(); ++c)
            texts << item->text(c);
        return texts;
    }

    // The program's home with its data file: Monday and Tuesday, two periods. 王明 teaches 语文 on
    // Monday and Tuesday p1, 李华 数学 on Monday p2; in the week of 06-08 李华 takes 王明's Monday
    // lesson.
    static bool makeSchool(const QTemporaryDir& home)
    {
        // The variable stays set after this returns, so the window started later uses the same
        // home.
        qputenv("QUORVEX_HOME", home.path().toUtf8());
        const std::string data = home.filePath(QStringLiteral("db.dat")).toStdString();
        store::createDataFile(data);
        store::DataFile f;
        if (!f.open(data).ok())
            return false;
        // The school has two days and two morning periods. 王明 holds 20 tenths and 李华 10, so two
        // lessons and one. The list row is valid from 06-08 to 06-14, and its kechenbd_tmp row
        // gives day 1, period 1 to teacher 2 with subject 2.
        f.db().execScript(
            "insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);"
            "insert into daybd values(1,'星期一'),(2,'星期二'); insert into jieshu values(2,0,0);"
            "insert into kemubd(kemuid,kemuname) values(1,'语文'),(2,'数学');"
            "insert into teabd(teaid,teaname,teaname2,islock) values(1,'王明','',0),(2,'李华','',0);"
            "insert into renkebd(difid,teaid,banid,keid,jieshu,heban) values(0,1,1,1,20,0),(0,2,1,2,10,0);"
            "insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke,teshu,ishalf) "
            "values(1,1,1,1,1,1,0,0),(2,2,1,1,1,1,0,0),(3,1,2,1,2,2,0,0);"
            "insert into kechenbd_list values(1,'代课','2026-06-08','2026-06-14','2026-06-01',0);"
            "insert into kechenbd_tmp(kechenid,theday,thejie,theban,thetea,theke,ishalf,tmpkbid) "
            "values(0,1,1,1,2,2,0,1);");
        return true;
    }

    // Started on that file, logged in as an operator.
    static bool startAsOperator(app::TForm1& w)
    {
        // Pages are installed before startUp and the user type is set before LoadMain; this order
        // is kept in both tests.
        app::installPages(w);
        if (!w.startUp())
            return false;
        w.state().login.theUserType = store::kOperator;
        w.LoadMain();
        return true;
    }

private slots:
    void workloadWeightsAndBasicData()
    {
        QTemporaryDir home;
        // Exported sheets land in the home folder, where the test lists them afterwards.
        qputenv("QUORVEX_SHEETS_DIR", home.path().toUtf8());
        QVERIFY(makeSchool(home));

        test::ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(startAsOperator(w));
        const QString shots = qEnvironmentVariable("QUORVEX_SHOTS");

        QString exported;
        // One hook serves two dialogs: the weights dialog, recognised by its name, and any other
        // dialog, which is treated as the workload dialog.
        hooks.onExec = [&](QDialog* dialog) {
            if (dialog->objectName() == QStringLiteral("TFrmKmqz")) {
                auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
                auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
                // QCOMPARE returns with no value on failure, which a hook returning int cannot do.
                // The checks therefore sit in void lambdas that are called at once, and a failure
                // leaves only the lambda while the test is still marked failed.
                [&] {
                    // Row 0 is the header row, so row 2 is 数学, subject 2.
                    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("权重"));
                    QCOMPARE(grid->item(2, 0)->text(), QStringLiteral("数学"));
                }();
                grid->item(2, 1)->setText(QStringLiteral("一点五"));
                QTest::mouseClick(ok, Qt::LeftButton);
                // The refused weight keeps the dialog open, and the message names the subject.
                [&] { QCOMPARE(hooks.messages.last(), QStringLiteral("请将“权重”请录为数值（数学）")); }();
                // 1.5 is saved as 15, which is the value read back after the tool closes.
                grid->item(2, 1)->setText(QStringLiteral("1.5"));
                if (!shots.isEmpty())
                    dialog->grab().save(shots + QStringLiteral("/TFrmKmqz.png"));
                QTest::mouseClick(ok, Qt::LeftButton);
                return dialog->result();
            }
            auto* lv1 = dialog->findChild<QTreeWidget*>(QStringLiteral("lv1"));
            auto* stat1 = dialog->findChild<QLabel*>(QStringLiteral("stat1"));
            // A whole date typed over the selected field, in the ways people type one.
            const auto typedOver = [](QDateEdit* e, const char* typed) {
                e->selectAll();
                QTest::keyClicks(e, QString::fromLatin1(typed));
                QTest::keyClick(e, Qt::Key_Return);
                return e->date();
            };
            // These cover padded dashes, unpadded dashes, slashes and eight bare digits;
            // 2028-02-29 is a leap day.
            const std::pair<const char*, QDate> typings[] = {{"2027-01-12", QDate(2027, 1, 12)},
                                                             {"2027-1-2", QDate(2027, 1, 2)},
                                                             {"2027/12/31", QDate(2027, 12, 31)},
                                                             {"20280229", QDate(2028, 2, 29)}};
            for (const auto& [typed, date] : typings)
                [&] { QCOMPARE(typedOver(dialog->findChild<QDateEdit*>(QStringLiteral("dtp2")), typed), date); }();
            dialog->findChild<QDateEdit*>(QStringLiteral("dtp2"))->setDate(QDate(2026, 6, 30));
            dialog->findChild<QDateEdit*>(QStringLiteral("dtp1"))->setDate(QDate(2026, 6, 1));
            [&] {
                // Five Mondays and five Tuesdays; one Monday moves from 王明 to 李华.
                QCOMPARE(rowTexts(lv1->topLevelItem(0)),
                         (QStringList{"1", "王明", "10", "9", "-1", "10", "9", "-1"}));
                QCOMPARE(rowTexts(lv1->topLevelItem(1)), (QStringList{"2", "李华", "5", "6", "1", "5", "6", "1"}));
                // The due totals are 10 + 5 = 15 and the actual totals are 9 + 6 = 15.
                QCOMPARE(stat1->text(), QStringLiteral("共2人;应上课节数共15节;实际上课节数共15节。"));
            }();
            // An end date before the start moves the start along.
            dialog->findChild<QDateEdit*>(QStringLiteral("dtp2"))->setDate(QDate(2026, 5, 31));
            [&] {
                QCOMPARE(dialog->findChild<QDateEdit*>(QStringLiteral("dtp1"))->date(), QDate(2026, 5, 31));
                // 2026-05-31 is a Sunday, so a one-day range has nothing due.
                QCOMPARE(lv1->topLevelItem(0)->text(2), QStringLiteral("0"));
            }();
            dialog->findChild<QDateEdit*>(QStringLiteral("dtp2"))->setDate(QDate(2026, 6, 30));
            dialog->findChild<QDateEdit*>(QStringLiteral("dtp1"))->setDate(QDate(2026, 6, 1));

            // The finder takes a name or its initials, from the row after the selected one.
            auto* find = dialog->findChild<QLineEdit*>(QStringLiteral("edtFnTea"));
            // "lh" matches 李华 by initials. Searching "王" from the row after 李华 runs past the end
            // and lands on row 0.
            find->setText(QStringLiteral("lh"));
            QTest::keyClick(find, Qt::Key_Return);
            [&] { QCOMPARE(lv1->currentItem(), lv1->topLevelItem(1)); }();
            find->setText(QStringLiteral("王"));
            QTest::keyClick(find, Qt::Key_Return);
            [&] { QCOMPARE(lv1->currentItem(), lv1->topLevelItem(0)); }();

            // "查看课表" opens the row's teacher in the small timetable window.
            dialog->findChild<QAction*>(QStringLiteral("N1"))->trigger();
            [&] {
                auto* kb = dialog->findChild<QDialog*>(QStringLiteral("TFrmTmpKb"));
                QVERIFY(kb && kb->isVisible());
                QVERIFY(kb->windowTitle().startsWith(QStringLiteral("王明")));
                kb->close();
            }();

            // btnQz runs the weights dialog through the hook above. After 数学 is saved at 1.5, 李华's
            // weighted due becomes 5 × 1.5 = 7.5.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnQz")), Qt::LeftButton);
            [&] { QCOMPARE(lv1->topLevelItem(1)->text(5), QStringLiteral("7.5")); }();
            if (!shots.isEmpty())
                dialog->grab().save(shots + QStringLiteral("/TFrmOutWorkNum.png"));

            // The first export action writes the actual-workload sheet, whose file name starts
            // with the date-range title.
            dialog->findChild<QMenu*>(QStringLiteral("pmOut"))->actions().at(0)->trigger();
            exported = QDir(home.path()).entryList({QStringLiteral("教师任课统计（2026-6-1~2026-6-30）*")}).join(",");

            // As a viewer the weights button is refused with the message checked after the tool
            // returns. The operator type is set back afterwards.
            w.state().login.theUserType = store::kViewer;
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnQz")), Qt::LeftButton);
            w.state().login.theUserType = store::kOperator;
            return int(QDialog::Accepted);
        };
        w.runTool(shell::Tool::Workload);
        QCOMPARE(w.dataFile().db().queryInt("select kemuqz from kemubd where kemuid=2"), 15);
        QVERIFY(!exported.isEmpty());
        const sheets::Workbook book = sheets::readWorkbook(home.filePath(exported).toStdString());
        // The title is row 1 and the header row 2, so 李华 is the second data row at 4 and the sum
        // row is 5.
        QCOMPARE(QString::fromStdString(book.sheet(0).value(4, 2)), QStringLiteral("李华"));
        QCOMPARE(QString::fromStdString(book.sheet(0).value(5, 2)), QStringLiteral("合计"));
        QCOMPARE(hooks.messages.last(), QString::fromUtf8(store::kViewerMayNotEdit));

        hooks.onExec = [&](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("lvData"));
            [&] {
                // There are two days × two periods. 20 + 10 tenths is 3 lessons, all of them
                // placed.
                QCOMPARE(list->topLevelItemCount(), 6);
                QCOMPARE(rowTexts(list->topLevelItem(0)), (QStringList{"总课时数", "2天×2节=4节"}));
                QCOMPARE(rowTexts(list->topLevelItem(5)), (QStringList{"任课总数", "任课总数共3节，已排3节"}));
            }();
            if (!shots.isEmpty())
                dialog->grab().save(shots + QStringLiteral("/TfrmBasicData.png"));
            return int(QDialog::Accepted);
        };
        w.runTool(shell::Tool::BasicData);

        // "任课统计表格" of the teacher pages: the demands they hold, one teacher a row.
        w.openPage(shell::Page::TeacherList);
        // Actions are found by text; if several match, the last one found is kept.
        QAction* statistics = nullptr;
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == QStringLiteral("任课统计表格"))
                statistics = a;
        QVERIFY(statistics && statistics->isEnabled());
        statistics->trigger();
        // This pattern needs a 2 right after the title, so the dated workload file, which
        // continues with "（", does not match it.
        const QStringList sheetsWritten = QDir(home.path()).entryList({QStringLiteral("教师任课统计2*.xlsx")});
        QCOMPARE(sheetsWritten.size(), 1);
        const sheets::Workbook weekly = sheets::readWorkbook(home.filePath(sheetsWritten[0]).toStdString());
        QCOMPARE(QString::fromStdString(weekly.sheet(0).value(2, 1)), QStringLiteral("王明"));
        // 王明's 20 tenths show as 2.
        QCOMPARE(QString::fromStdString(weekly.sheet(0).value(2, 2)), QStringLiteral("2"));
        QCOMPARE(QString::fromStdString(weekly.sheet(0).value(2, 3)), QStringLiteral("1班【语文】2节"));
        w.btnCancelClick();

        // Without a stored timetable the workload is refused before it opens.
        w.dataFile().db().exec("delete from kechenbd");
        // Flags are reloaded so the emptied timetable counts as missing; the tool is then refused
        // without opening its dialog.
        w.reloadFlags();
        bool opened = false;
        hooks.onExec = [&](QDialog*) {
            opened = true;
            return int(QDialog::Rejected);
        };
        w.runTool(shell::Tool::Workload);
        QVERIFY(!opened);
        QCOMPARE(hooks.messages.last(), QStringLiteral("课程表未排，不能计算工作量。"));
        w.state().QuitWithoutAsking = true;
        w.close();
    }

    // 导出PDF and 打印预览 offer both workload sheets: each written as a PDF unasked where
    // QUORVEX_SHEETS_DIR points and said, each shown in the preview.
    void bothWorkloadSheetsAsPdfsAndInThePreview()
    {
        QTemporaryDir home;
        // A separate folder holds only this run's PDFs, so the count below sees nothing else.
        const QString out = home.filePath(QStringLiteral("pdf"));
        QDir().mkpath(out);
        qputenv("QUORVEX_SHEETS_DIR", out.toUtf8());
        QVERIFY(makeSchool(home));
        test::ScriptedHooks hooks;
        app::TForm1 w(&hooks);
        QVERIFY(startAsOperator(w));
        QStringList shown, chosen;
        hooks.onExec = [&](QDialog* dialog) {
            shown << dialog->objectName();
            if (dialog->objectName() == QStringLiteral("TFrmOutWorkNum")) {
                if (const QString shots = qEnvironmentVariable("QUORVEX_SHOTS"); !shots.isEmpty())
                    dialog->grab().save(shots + QStringLiteral("/TFrmOutWorkNum_print.png"));
                // Each of the two buttons lists the sheets it offers; chooseEach picks every one
                // and returns their names.
                chosen = test::chooseEach(dialog, {"btnPdf", "btnPreview"});
            }
            return int(QDialog::Accepted);
        };
        w.runTool(shell::Tool::Workload);
        w.state().QuitWithoutAsking = true;
        w.close();
        const QString actual = QStringLiteral("实际统计工作量"), weekly = QStringLiteral("平均每周工作量"),
                      preview = QStringLiteral("dlgPrintPreview");
        // Each button offers the actual sheet first and the weekly sheet second.
        QCOMPARE(chosen, (QStringList{actual, weekly, actual, weekly}));
        // Only the workload dialog and two previews, one per sheet, pass through the hook.
        QCOMPARE(shown, (QStringList{QStringLiteral("TFrmOutWorkNum"), preview, preview}));
        // Two PDFs must be written to the folder, and each one must be reported in the messages.
        QCOMPARE(test::pdfsSaid(out.toStdString(), hooks.messages), 2);
    }
};

QTEST_MAIN(StatsWindowsTest)
#include "stats_ui_test.moc"
