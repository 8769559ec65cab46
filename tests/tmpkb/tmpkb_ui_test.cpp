// The temporary-timetable windows as a user drives them: a task made from the welcome tool,
// lessons moved and one substituted on the timetable page, saved, reopened, and its change
// notice exported and read back.

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "pagehost/page_host.h"
#include "sheets/workbook_reader.h"
#include "shell/app_state.h"
#include "store/database.h"
#include "store/datafile.h"
#include "store/settings.h"
#include "support/pdf_written.h"
#include "support/scripted_hooks.h"
#include "support/temp_dir.h"
#include "support/test_page_host.h"
#include "tmpkb/free_teacher_window.h"
#include "tmpkb/notice_dialog.h"
#include "tmpkb/task_dialog.h"
#include "tmpkb/tmpkb_pages.h"
#include "views/edit_history.h"
#include "views/manual_edit.h"
#include "views/move_check.h"
#include "views/timetable_page.h"
#include "views/views_pages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace qv;
using shell::Page;

namespace {

// The shared frame stand-in; every opening reloads, as coming from the welcome page does.
struct Frame : test::TestPageHost {
    explicit Frame(store::DataFile& f) : test::TestPageHost(f, hooks_) { reloadShown = true; }
    test::ScriptedHooks hooks_;
};

}  // namespace

// Each test starts in a fresh temporary folder holding a small demo school that init schedules
// once, so the timetable page opens on a placed main timetable. The helpers below reach that
// page's widgets by object name and its model through the session.
class TmpKbUiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    // The frame is built on this file, so cleanup resets the frame before closing the file and
    // removes the folder only after both.
    std::unique_ptr<store::DataFile> file;
    std::unique_ptr<Frame> frame;

    // The session installed by the timetable views; model() and now() go through it on every call,
    // so they follow whichever timetable, main or temporary, is open at that moment.
    views::TimetableSession& session() { return *views::timetableSession(*frame); }
    engine::TimetableModel& model() { return *session().model; }
    // Read afresh on each call, so a snapshot must be copied out, as edited is below, to compare
    // against later.
    const engine::LessonGrids& now() { return views::shownGrids(model()); }
    template <typename T>
    T* on(const char* name)
    {
        // Searched recursively under the timetable page. A missing widget ends the whole run
        // through qFatal instead of handing the caller a null pointer.
        T* w = frame->content[Page::Timetable]->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }

    // With QUORVEX_SHOTS set, the windows are saved as pictures there for a look.
    static void shot(QWidget* w, const char* name)
    {
        // With the variable unset nothing is shown or saved, so the tests can run without a
        // display being looked at.
        const char* folder = std::getenv("QUORVEX_SHOTS");
        if (!folder)
            return;
        // The window is shown and pending events processed first, so grab captures it laid out and
        // painted.
        w->show();
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }

    // A swap of class c that the move checks allow outright.
    bool swapAllowed(int c)
    {
        // Slots run from 1 to slotCount. A start slot is skipped when Renke_B is negative or
        // Renke_B2 holds anything but kEmptyCell. For the first start slot that has any target
        // marked Allowed, ChnBanJ moves it there and the search stops. status is indexed by the
        // slot number, so it needs slotCount + 1 entries.
        for (int from = 1; from <= model().slotCount(); ++from) {
            if (now().Renke_B(c, from) < 0 || now().Renke_B2(c, from) != engine::kEmptyCell)
                continue;
            const auto t = views::ShowMvKe_B(model(), now(), c, from);
            for (int to = 1; to <= model().slotCount(); ++to)
                if (t.status[static_cast<size_t>(to)] == views::TargetStatus::Allowed) {
                    // Only the model changes here; callers call afterEdit themselves to refresh
                    // the page.
                    views::ChnBanJ(model(), c, from, to);
                    return true;
                }
        }
        return false;
    }

private slots:
    void init()
    {
        dir = std::make_unique<test::TempDir>();
        // Both variables point into the fresh folder, so settings files and exported sheets land
        // there and are removed with it.
        setenv("QUORVEX_HOME", dir->path().c_str(), 1);
        setenv("QUORVEX_SHEETS_DIR", dir->path().c_str(), 1);
        const std::string path = dir->file("school.dat");
        engine::createDemoFile(path, engine::DemoSize::Small, 1);
        file = std::make_unique<store::DataFile>();
        QVERIFY(file->open(path).ok());
        // Scheduling before the frame exists gives the timetable page a placed main timetable to
        // show and edit.
        engine::scheduleWithStoredOptions(file->db(), 1);
        frame = std::make_unique<Frame>(*file);
        views::installTimetableViews(*frame);
        tmpkb::installTmpKbTools(*frame);
    }
    void cleanup()
    {
        // The frame holds its page widgets as raw pointers, so they are deleted here before the
        // frame goes. The variables are cleared so the next init sets them again.
        for (auto& [p, w] : frame->content)
            delete w;
        frame.reset();
        file->close();
        file.reset();
        dir.reset();
        unsetenv("QUORVEX_SHEETS_DIR");
        unsetenv("QUORVEX_HOME");
    }

    void aTaskIsMadeEditedSavedReopenedAndNoticed()
    {
        // New task on the main timetable from the welcome tool.
        frame->hooks_.onExec = [](QDialog* d) {
            auto* tasks = qobject_cast<QDialog*>(d);
            static_cast<tmpkb::TFrmNewTmpKb*>(tasks)->mniNew1Click();
            return QDialog::Accepted;
        };
        // tools.at throws std::out_of_range if the tool was never installed.
        frame->tools.at(shell::Tool::TemporaryTimetables)();
        QVERIFY(session().temporary());
        QVERIFY(frame->appState.temporaryTimetableOpen);
        QVERIFY(!on<QWidget>("pnlTmpKb")->isHidden());
        QCOMPARE(on<QLineEdit>("edtChnName")->text(), QStringLiteral("未命名调代任务"));

        // The date pickers stay ordered.
        on<QDateEdit>("dtpTmpKbFrom")->setDate(QDate(2026, 3, 9));
        // From is 3-09 when To is set to 3-01, so From is pulled back to 3-01 to keep From no
        // later than To.
        on<QDateEdit>("dtpTmpKbTo")->setDate(QDate(2026, 3, 1));
        QCOMPARE(on<QDateEdit>("dtpTmpKbFrom")->date(), QDate(2026, 3, 1));
        // A whole date typed over the selected field is that date.
        on<QDateEdit>("dtpTmpKbTo")->selectAll();
        QTest::keyClicks(on<QDateEdit>("dtpTmpKbTo"), QStringLiteral("2027-01-12"));
        QTest::keyClick(on<QDateEdit>("dtpTmpKbTo"), Qt::Key_Return);
        QCOMPARE(on<QDateEdit>("dtpTmpKbTo")->date(), QDate(2027, 1, 12));
        // To is moved first, so From = 3-09 never lies after To and is not pulled back.
        on<QDateEdit>("dtpTmpKbTo")->setDate(QDate(2026, 3, 13));
        on<QDateEdit>("dtpTmpKbFrom")->setDate(QDate(2026, 3, 9));
        on<QLineEdit>("edtChnName")->setText(QStringLiteral("张老师请假"));

        // Two lessons moved, then one lesson of the class shown given to a substitute.
        QVERIFY(swapAllowed(1));
        QVERIFY(swapAllowed(2));
        // A single refresh after both swaps on classes 1 and 2.
        session().page->afterEdit();
        const int shown = session().page->shownId();
        QCOMPARE(session().page->shownKind(), views::TimetableKind::Class);
        // Same test as in swapAllowed: the first slot of the shown class whose Renke_B is not
        // negative and whose Renke_B2 is kEmptyCell.
        int s = 1;
        while (now().Renke_B(shown, s) < 0 || now().Renke_B2(shown, s) != engine::kEmptyCell)
            ++s;
        // The substitution must add exactly one history level to the count taken here.
        const int levels = model().History.AtdoNum;
        int substitute = 0;
        // btnChnMode execs the free-teacher window. Clicking slot s fills its list. If the list is
        // empty the window is rejected, substitute stays 0, and the check after the click fails.
        // Row 0's UserRole value is the teacher id, compared with RenkeTea afterwards.
        frame->hooks_.onExec = [&](QDialog* d) {
            auto* w = static_cast<tmpkb::TfrmFreeTea*>(d);
            w->clickSlot(s);
            if (w->teacherList()->count() == 0)
                return QDialog::Rejected;
            w->teacherList()->setCurrentRow(0);
            shot(d, "substitution.png");
            substitute = w->teacherList()->item(0)->data(Qt::UserRole).toInt();
            w->btnOKClick();
            return QDialog::Accepted;
        };
        on<QPushButton>("btnChnMode")->click();
        QVERIFY(substitute > 0);
        QCOMPARE(model().History.AtdoNum, levels + 1);
        // RenkeTea, indexed by the Renke_B value of that cell, must now name the chosen
        // substitute.
        QCOMPARE(model().RenkeTea[static_cast<size_t>(now().Renke_B(shown, s))], substitute);
        // A copy, since now() is re-read; reopening must give back exactly these grids.
        const engine::LessonGrids edited = now();

        QVERIFY(frame->ops[Page::Timetable].save());
        QCOMPARE(frame->hooks_.messages.last(), QStringLiteral("保存完成。"));
        // Saving stores one task with the typed name and the picker dates in ISO form. taskRows
        // must not be empty.
        const auto tasks = tmpkb::readTasks(file->db());
        QCOMPARE(tasks.size(), size_t{1});
        QCOMPARE(tasks[0].tmpkbname, std::string("张老师请假"));
        QCOMPARE(tmpkb::isoDate(*tasks[0].begin), std::string("2026-03-09"));
        QCOMPARE(tmpkb::isoDate(*tasks[0].end), std::string("2026-03-13"));
        QVERIFY(!tmpkb::taskRows(file->db(), tasks[0].tmpkbid).empty());

        // Reopened from the task list: the same timetable, the same bar.
        frame->hooks_.onExec = [](QDialog* d) {
            // Only one task exists, so btnOpenClick opens the one just saved.
            auto* list = static_cast<tmpkb::TFrmNewTmpKb*>(d);
            list->btnOpenClick();
            return QDialog::Accepted;
        };
        frame->tools.at(shell::Tool::TemporaryTimetables)();
        QCOMPARE(session().bar.id, tasks[0].tmpkbid);
        QVERIFY(now() == edited);
        QCOMPARE(on<QLineEdit>("edtChnName")->text(), QStringLiteral("张老师请假"));
        QCOMPARE(on<QDateEdit>("dtpTmpKbTo")->date(), QDate(2026, 3, 13));
        frame->content[Page::Timetable]->resize(1200, 700);
        shot(frame->content[Page::Timetable], "timetable_task.png");

        // The change notice, written where QUORVEX_SHEETS_DIR points, read back.
        std::string written;
        // chkBan is checked before exporting. btnOutClick returns the written path, and an empty
        // path means nothing was written.
        frame->hooks_.onExec = [&](QDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("chkBan"))->setChecked(true);
            written = static_cast<tmpkb::TfrmChnInfo*>(d)->btnOutClick();
            return QDialog::Accepted;
        };
        on<QPushButton>("btnOutTz")->click();
        QVERIFY(!written.empty());
        if (const char* folder = std::getenv("QUORVEX_SHOTS"))
            std::filesystem::copy_file(written, std::filesystem::path(folder) / "notice.xlsx",
                                       std::filesystem::copy_options::overwrite_existing);
        // Cells are read by row and then column, counting from 1: the title in (1,1), the default
        // memo line in (3,1) and a column header in (4,3).
        const sheets::Workbook book = sheets::readWorkbook(written);
        const sheets::Sheet& sh = book.sheet(0);
        QVERIFY(QString::fromStdString(sh.value(1, 1)).endsWith(QStringLiteral("老师调代课通知")));
        QCOMPARE(sh.value(3, 1), std::string(tmpkb::kDefaultMemoLine));
        QCOMPARE(sh.value(4, 3), std::string("原上课时间"));
        // Each mark only has to occur in some row: the validity line built from the task dates, a
        // substitution in column 4 or 3, and a class notice title in column 1.
        bool validity = false, substituted = false, classNotice = false;
        for (int r = 1; r <= sh.lastRow(); ++r) {
            validity |= sh.value(r, 2) == "期限:2026.03.09～2026.03.13";
            substituted |= sh.value(r, 4) == "被代课" || sh.value(r, 3) == "代课";
            classNotice |= sh.value(r, 1).ends_with("班调课通知");
        }
        QVERIFY(validity);
        QVERIFY(substituted);
        QVERIFY(classNotice);
        QVERIFY(frame->hooks_.messages.contains(QStringLiteral("导出完成")));
        // More tasks for the chart: a clone, and a task on the first one.
        const int32_t copy = tmpkb::cloneTask(file->db(), tasks[0].tmpkbid);
        file->db().exec("insert into kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid) "
                        "values(?, ?, ?, ?, ?, ?)",
                        copy + 1, "期中考试调课", "2026-04-20", "2026-04-24", "2026-04-18 09:00:00", tasks[0].tmpkbid);
        int rows = 0, selected = 0;
        // The list is only inspected and its view switched with rb2. Rejecting it opens nothing.
        frame->hooks_.onExec = [&](QDialog* d) {
            auto* list = static_cast<tmpkb::TFrmNewTmpKb*>(d);
            rows = list->findChild<QTreeWidget*>(QStringLiteral("lvKb"))->topLevelItemCount();
            selected = list->selectedId();
            shot(d, "task_dialog_chart.png");
            d->findChild<QRadioButton*>(QStringLiteral("rb2"))->setChecked(true);
            shot(d, "task_dialog_table.png");
            return QDialog::Rejected;
        };
        frame->tools.at(shell::Tool::TemporaryTimetables)();
        QCOMPARE(rows, 3);
        QCOMPARE(selected, tasks[0].tmpkbid);  // the open task
        // The text and the office are kept for the next notice.
        QCOMPARE(tmpkb::readNoticeSettings((dir->path() / "info.ini").string()).office, std::string("教务处"));
    }

    // The validity caption goes with its field: neither shows on the main timetable.
    void theNoticeAsksForAValidityOnlyOnATemporaryTimetable()
    {
        // Whether the caption and the field show, after an edit that enables the button.
        const auto validityShown = [&] {
            // Each call installs a fresh hook with fresh flags. isVisibleTo asks about visibility
            // relative to the dialog, which works before the dialog is ever shown. An allowed
            // swap, when one exists, gives the notice button a change to report.
            bool shown = false, fieldShown = false;
            frame->hooks_.onExec = [&](QDialog* d) {
                for (QLabel* l : d->findChildren<QLabel*>())
                    shown |= l->text() == QStringLiteral("调代期限：") && l->isVisibleTo(d);
                fieldShown = d->findChild<QLineEdit*>(QStringLiteral("edtLmtTime"))->isVisibleTo(d);
                shot(d, fieldShown ? "notice_task.png" : "notice_main.png");
                return QDialog::Rejected;
            };
            if (swapAllowed(1))
                session().page->afterEdit();
            on<QPushButton>("btnOutTz")->click();
            return std::pair{shown, fieldShown};
        };
        // Opening the page directly shows the main timetable, not a task.
        frame->openPage(Page::Timetable);
        QVERIFY(!session().temporary());
        QCOMPARE(validityShown(), std::pair(false, false));

        // The same check after a new task is opened expects both the caption and the field.
        frame->hooks_.onExec = [](QDialog* d) {
            static_cast<tmpkb::TFrmNewTmpKb*>(d)->mniNew1Click();
            return QDialog::Accepted;
        };
        frame->tools.at(shell::Tool::TemporaryTimetables)();
        QVERIFY(session().temporary());
        QCOMPARE(validityShown(), std::pair(true, true));
    }

    void theTaskListRenamesClonesAndDeletes()
    {
        auto& db = file->db();
        // Three top-level tasks with ids 1 to 3, so no task is open when the list appears.
        for (int id = 1; id <= 3; ++id)
            db.exec("insert into kechenbd_list(tmpkbid, tmpkbname, parentid) values(?, ?, 0)", id, "任务" + std::to_string(id));
        QList<int> selectedAfter;
        // Answers yes to the delete question.
        frame->hooks_.okCancel = {true};
        // The hook is entered twice: once for the list, and once for the rename dialog that
        // btnReNameClick execs from inside it. Trace: the selection starts on 3; copying 2 makes 4
        // and selects it; deleting 2 leaves 3 selected; the rename then applies to 3.
        frame->hooks_.onExec = [&](QDialog* d) -> int {
            if (d->objectName() == QStringLiteral("dlgRename")) {
                d->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("改过的名字"));
                return QDialog::Accepted;
            }
            auto* list = static_cast<tmpkb::TFrmNewTmpKb*>(d);
            selectedAfter << list->selectedId();  // the last row when no task is open
            list->selectId(2);
            list->btnCopyClick();
            selectedAfter << list->selectedId();  // the clone
            list->selectId(2);
            list->btnDelClick();
            selectedAfter << list->selectedId();  // the row now at the same place
            list->btnReNameClick();
            return QDialog::Rejected;
        };
        frame->tools.at(shell::Tool::TemporaryTimetables)();
        QCOMPARE(selectedAfter, (QList<int>{3, 4, 3}));
        // The clone takes its source's name with a suffix.
        QCOMPARE(tmpkb::readTask(db, 4)->tmpkbname, std::string("任务2 副本"));
        QVERIFY(!tmpkb::readTask(db, 2));
        QCOMPARE(tmpkb::readTask(db, 3)->tmpkbname, std::string("改过的名字"));
        QVERIFY(frame->hooks_.questions.contains(QStringLiteral("确定要删除该调课任务吗？")));
    }

    void theFreeTeacherQueryCyclesItsMarks()
    {
        // Starting at -1 shows whether the hook ever reached each count.
        int listed = -1, busy = -1, before = -1, after = -1;
        QStringList colours;
        frame->hooks_.onExec = [&](QDialog* d) -> int {
            auto* w = static_cast<tmpkb::TfrmFreeTea*>(d);
            // Any other dialog, such as the small timetable opened below, is turned away here.
            if (w->windowTitle() != QStringLiteral("查询空闲或有课的老师"))
                return QDialog::Rejected;
            before = w->teacherList()->count();
            // Clicks on one slot cycle its mark. The first click lists the teachers free at slot
            // 3, the second those busy, and the third clears the list again.
            w->clickSlot(3);
            listed = w->teacherList()->count();
            // A teacher's small timetable: whole on the screen, every period tall enough for a
            // subject over its class.
            [&] {
                QVERIFY(listed > 0);
                QListWidgetItem* first = w->teacherList()->item(0);
                // A double click on a listed teacher opens that teacher's small timetable, found
                // by the object name TFrmTmpKb.
                emit w->teacherList()->itemDoubleClicked(first);
                auto* small = d->findChild<QDialog*>(QStringLiteral("TFrmTmpKb"));
                QVERIFY(small && small->isVisible());
                QVERIFY(small->screen()->availableGeometry().contains(small->geometry()));
                auto* grid = small->findChild<QTableWidget*>();
                QVERIFY(grid->rowHeight(grid->rowCount() - 1) >= 2 * grid->fontMetrics().lineSpacing());
                small->close();
            }();
            w->clickSlot(3);
            busy = w->teacherList()->count();
            w->clickSlot(3);
            after = w->teacherList()->count();
            // Leaves slot 3 marked free and slot 4, after two clicks, marked busy.
            w->clickSlot(3);
            w->clickSlot(4);
            w->clickSlot(4);
            shot(d, "free_teachers.png");
            // Never hovered: slot 1 untouched, slot 3 free, slot 4 busy.
            d->show();
            for (int s : {1, 3, 4}) {
                QWidget* cell = d->findChild<QWidget*>(QStringLiteral("slot%1").arg(s));
                // The pixel at (2,2) is sampled so it falls on the cell background and not on
                // text.
                colours << cell->grab().toImage().pixelColor(2, 2).name();  // clear of the text
            }
            d->hide();
            return QDialog::Accepted;
        };
        frame->tools.at(shell::Tool::FreeTeachers)();
        // A model loaded fresh from the file gives the teacher count. Every teacher must be either
        // free or busy at slot 3, so the two lists add up to TeaOldNum.
        engine::TimetableModel m;
        engine::loadBaseData(file->db(), m);
        QCOMPARE(before, 0);
        QCOMPARE(after, 0);
        QVERIFY(listed > 0);
        QVERIFY(busy > 0);
        QCOMPARE(listed + busy, m.TeaOldNum);
        QCOMPARE(colours, (QStringList{QStringLiteral("#dddddd"), QStringLiteral("#5ca800"), QStringLiteral("#f06c00")}));
    }

    // 导出PDF and 打印预览 of each export window: the PDF written unasked where QUORVEX_SHEETS_DIR
    // points and said, the preview shown through the hooks.
    void theExportWindowsWriteAPdfAndShowThePreview_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::newRow("调课通知") << true;
        QTest::newRow("查询空闲或有课的老师") << false;
    }
    void theExportWindowsWriteAPdfAndShowThePreview()
    {
        QFETCH(bool, notice);
        // A folder of its own, so the PDF count only sees what this run writes.
        const std::filesystem::path out = dir->path() / "pdf";
        std::filesystem::create_directories(out);
        setenv("QUORVEX_SHEETS_DIR", out.c_str(), 1);
        QStringList shown;
        // The export window execs first and the print preview second. The preview is rejected at
        // once so the btnPreview click returns.
        frame->hooks_.onExec = [&](QDialog* d) -> int {
            shown << d->objectName();
            if (d->objectName() == QStringLiteral("dlgPrintPreview"))
                return QDialog::Rejected;
            if (!notice)
                static_cast<tmpkb::TfrmFreeTea*>(d)->clickSlot(3);  // a list to draw
            shot(d, notice ? "notice_buttons.png" : "free_teachers_buttons.png");
            d->findChild<QPushButton*>(QStringLiteral("btnPdf"))->click();
            d->findChild<QPushButton*>(QStringLiteral("btnPreview"))->click();
            return QDialog::Rejected;
        };
        if (notice) {
            frame->openPage(Page::Timetable);
            QVERIFY(swapAllowed(1));  // a change to give notice of
            session().page->afterEdit();
            on<QPushButton>("btnOutTz")->click();
        } else {
            frame->tools.at(shell::Tool::FreeTeachers)();
        }
        // Exactly two execs: the export window and its preview.
        QCOMPARE(shown.size(), qsizetype(2));
        QCOMPARE(shown[1], QStringLiteral("dlgPrintPreview"));
        // test::pdfsSaid over the folder and the recorded messages must give 1 for the single
        // btnPdf click.
        QCOMPARE(test::pdfsSaid(out, frame->hooks_.messages), 1);
    }
};

// QTEST_MAIN builds the application and runs each private slot, calling init before each test and
// cleanup after it.
QTEST_MAIN(TmpKbUiTest)
#include "tmpkb_ui_test.moc"
