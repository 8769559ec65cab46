// The timetable pages as the frame drives them: opened through their page ops, switched with
// their buttons and menu commands, on a scheduled sample school.

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "export/page_exports.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "sheets/text_fit.h"
#include "sheets/workbook_reader.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/settings.h"
#include "support/scripted_hooks.h"
#include "support/temp_dir.h"
#include "support/test_page_host.h"
#include "views/cell_text.h"
#include "views/check_window.h"
#include "views/move_check.h"
#include "views/timetable_session.h"
#include "views/view_widgets.h"
#include "views/views_pages.h"
#include "views/whole_views.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QRadioButton>
#include <QHelpEvent>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ranges>

using namespace qv;
using shell::Command;
using shell::Page;

namespace {

// The shared answers and message checks, with windows played by a function that leaves them.
struct ScriptedHooks : test::ScriptedHooks {
    // The last dialog passed to exec. It is kept so a test can inspect a window after it closed.
    QDialog* executed = nullptr;
    // Drives a dialog in place of the user. When it is empty, any dialog reported to exec is
    // recorded as unscripted, under its object name and title.
    std::function<void(QDialog*)> play;
    int exec(QDialog* d) override
    {
        executed = d;
        if (!play)
            unscripted(d->objectName() + QLatin1Char(' ') + d->windowTitle());
        else
            play(d);
        // Always 0, which is QDialog::Rejected, whatever the play function did.
        return 0;
    }
};

// The shared frame stand-in with this suite's hooks.
struct TestHost : test::TestPageHost {
    explicit TestHost(store::DataFile& f) : test::TestPageHost(f, scripted) {}
    ScriptedHooks scripted;
};

}  // namespace

// Each private slot is one test. init and cleanup run around every one of them, so each test gets
// its own scheduled sample school and page host.
class ViewsUiTest : public QObject {
    Q_OBJECT

private:
    // Held by unique_ptr so init can rebuild them for each test and cleanup can tear them down in
    // a set order.
    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<store::DataFile> file;
    std::unique_ptr<TestHost> host;
    // Counts of the demo school (classes, teachers, subjects) that the tests compare widget
    // contents against.
    engine::DemoSummary school;

    // The page widget the host created for `p`.
    QWidget* page(Page p) { return host->content.at(p); }
    template <typename T>
    T* child(Page p, const char* name)
    {
        // findChild searches every descendant by object name. A missing child aborts the run with
        // qFatal, so a renamed widget shows at once instead of as a null dereference.
        T* w = page(p)->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }

private slots:
    void init()
    {
        dir = std::make_unique<test::TempDir>();
        const std::string path = dir->file("school.dat");
        // Seed 1 and the medium size give the same school every time.
        school = engine::createDemoFile(path, engine::DemoSize::Medium, 1);
        file = std::make_unique<store::DataFile>();
        QVERIFY(file->open(path).ok());
        engine::scheduleWithStoredOptions(file->db(), 1);
        host = std::make_unique<TestHost>(*file);
        exporting::installExportServices(*host);
        // Both sets of services are installed on the host before any test opens a page.
        views::installTimetableViews(*host);
    }

    void cleanup()
    {
        // The page widgets in the host's content map are deleted here before the host itself is
        // reset.
        for (auto& [p, w] : host->content)
            delete w;
        // The host holds the data file by reference, so it goes before the file is closed. The
        // directory goes last because the file lives in it.
        host.reset();
        file->close();
        file.reset();
        dir.reset();
    }

    void openingShowsTheFirstClassWithItsChecks()
    {
        host->openPage(Page::Timetable);
        auto* cbbBan = child<QComboBox>(Page::Timetable, "cbbBan");
        // The class list holds every class and starts at the first.
        QCOMPARE(cbbBan->count(), school.classes);
        QCOMPARE(cbbBan->currentIndex(), 0);
        QVERIFY(!cbbBan->isHidden());
        QVERIFY(child<QComboBox>(Page::Timetable, "cbbTea")->isHidden());
        const auto* checks = page(Page::Timetable)->findChild<views::TFrmShowKbInfo*>();
        QVERIFY(checks);
        QVERIFY(!checks->text().isEmpty());
        // Opening a page alone must not mark the data as changed.
        QVERIFY(!host->dataChanged);
    }

    void historyWalksBackAndForwardAcrossViews()
    {
        host->openPage(Page::Timetable);
        auto* cbbBan = child<QComboBox>(Page::Timetable, "cbbBan");
        auto* cbbTea = child<QComboBox>(Page::Timetable, "cbbTea");
        auto* back = child<QAbstractButton>(Page::Timetable, "btnPrevKb");
        QVERIFY(!back->isEnabled());
        // Shows the second class, which adds a history entry.
        child<QAbstractButton>(Page::Timetable, "btnNextKbCom")->click();  // the second class
        QCOMPARE(cbbBan->currentIndex(), 1);
        host->run(Page::Timetable, Command::TeacherTimetable);
        QVERIFY(!cbbTea->isHidden());
        QVERIFY(cbbBan->isHidden());
        // Back from the teacher view returns to the class view at the second class; a second step
        // back reaches the first class, where the back button is disabled.
        host->run(Page::Timetable, Command::PreviousPage);
        QVERIFY(!cbbBan->isHidden());
        QCOMPARE(cbbBan->currentIndex(), 1);
        host->run(Page::Timetable, Command::PreviousPage);
        QCOMPARE(cbbBan->currentIndex(), 0);
        QVERIFY(!back->isEnabled());
        // Two steps forward walk through the second class to the teacher view again.
        host->run(Page::Timetable, Command::NextPage);
        host->run(Page::Timetable, Command::NextPage);
        QVERIFY(!cbbTea->isHidden());
    }

    void viewButtonsMoveBetweenThePagesWithoutReloading()
    {
        host->openPage(Page::Timetable);
        child<QAbstractButton>(Page::Timetable, "btnNextKbCom")->click();
        // From the timetable page to the whole-school timetable, then to the whole-school
        // assignments, which report that they are for browsing only.
        child<QAbstractButton>(Page::Timetable, "btnBiao3")->click();
        QCOMPARE(host->current, Page::WholeTimetable);
        child<QAbstractButton>(Page::WholeTimetable, "btnBiao4")->click();
        QCOMPARE(host->current, Page::WholeAssignments);
        QVERIFY(host->status.startsWith(QStringLiteral("说明：该表只供浏览")));
        host->run(Page::WholeTimetable, Command::ClassTimetable);
        QCOMPARE(host->current, Page::Timetable);
        // Still the class shown before: the module was not opened afresh.
        QCOMPARE(child<QComboBox>(Page::Timetable, "cbbBan")->currentIndex(), 1);
        QVERIFY(!host->dataChanged);
    }

    // The button of the view shown is the pressed one, on the page that shows three views too.
    void theViewShownHasItsButtonPressed()
    {
        host->openPage(Page::Timetable);
        auto* classes = child<QAbstractButton>(Page::Timetable, "btnBiao1");
        auto* teachers = child<QAbstractButton>(Page::Timetable, "btnBiao2");
        QVERIFY(classes->isChecked());
        // A real mouse click rather than click(), so the button is pressed the way a user presses
        // it.
        QTest::mouseClick(teachers, Qt::LeftButton);
        QVERIFY(!child<QComboBox>(Page::Timetable, "cbbTea")->isHidden());
        QVERIFY(teachers->isChecked());
        QVERIFY(!classes->isChecked());
        host->run(Page::Timetable, Command::ClassTimetable);
        QVERIFY(classes->isChecked());
        QVERIFY(!teachers->isChecked());
        QTest::mouseClick(child<QAbstractButton>(Page::Timetable, "btnBiao3"), Qt::LeftButton);
        QCOMPARE(host->current, Page::WholeTimetable);
        // The whole-school page checks its own button, while the timetable page keeps its class
        // view checked.
        QVERIFY(child<QAbstractButton>(Page::WholeTimetable, "btnBiao3")->isChecked());
        QVERIFY(classes->isChecked());  // the timetable page still shows its class view
    }

    // The check window opens clear of the holding area, and where the user moved it after that.
    void theCheckWindowKeepsTheHoldingAreaInSight()
    {
        // Sized before opening, so the check window is placed against this layout.
        page(Page::Timetable)->resize(1000, 700);
        host->openPage(Page::Timetable);
        QVERIFY(QTest::qWaitForWindowExposed(page(Page::Timetable)));
        auto* box = child<QCheckBox>(Page::Timetable, "chkShowKbInfo");
        auto* checks = page(Page::Timetable)->findChild<views::TFrmShowKbInfo*>();
        // Unticking first makes the tick a real change, since setChecked(true) on a ticked box
        // emits no toggled signal; the window is therefore placed anew.
        box->setChecked(false);
        box->setChecked(true);
        QVERIFY(checks->isVisible());
        const QWidget* holding = child<QWidget>(Page::Timetable, "scrlbxTmpKe");
        // Compared in global coordinates: the window's frame must end above the top edge of the
        // holding area.
        QVERIFY2(checks->frameGeometry().bottom() < holding->mapToGlobal(QPoint(0, 0)).y(),
                 qPrintable(QStringLiteral("%1 / %2").arg(checks->frameGeometry().bottom())
                                .arg(holding->mapToGlobal(QPoint(0, 0)).y())));
        // Moving the window writes its new position into the settings.
        checks->move(30, 40);
        QCOMPARE(host->set.InfoLeft, 30);
        QCOMPARE(host->set.InfoTop, 40);
        box->setChecked(false);
    }

    // With full names the whole-school cells hold more than 8 points can show: they are cut
    // with "…" (never drawn smaller) and the tooltip shows the text whole.
    void aCutShortCellShowsItsTextInATooltip()
    {
        // A subject name too long for a cell, set in the database before the page loads its data.
        file->db().exec("update kemubd set kemuname = '信息技术与通用技术综合实践活动' where kemuid = 1");
        host->openPage(Page::WholeTimetable);
        QTest::mouseClick(child<QRadioButton>(Page::WholeTimetable, "rbKbAll1"), Qt::LeftButton);
        page(Page::WholeTimetable)->resize(1200, 700);
        page(Page::WholeTimetable)->show();
        QVERIFY(QTest::qWaitForWindowExposed(page(Page::WholeTimetable)));
        views::WholeCanvas* canvas = nullptr;
        // The page holds several canvases; only a visible one is drawn, and the last visible one
        // found is used.
        for (auto* c : page(Page::WholeTimetable)->findChildren<views::WholeCanvas*>())
            if (c->isVisible())
                canvas = c;
        QVERIFY(canvas);
        const QRect view = canvas->viewport()->rect();
        int shown = 0;
        // Both loops stop at the first qualifying cell; slots run from 1 to days × periods.
        for (int row = 0; row < canvas->source().rows && !shown; ++row)
            for (int slot = 1; slot <= canvas->source().days * canvas->source().periods && !shown; ++slot) {
                const QRect cell = canvas->cellRect(row, slot);
                const QString text = canvas->source().text(row, slot);
                // Only cells that lie wholly in the viewport and have text, so the tooltip point
                // is inside the shown area.
                if (!view.contains(cell) || text.isEmpty())
                    continue;
                QFont f = canvas->font();
                f.setPointSize(views::kSmallestPointSize);
                // Text that fits whole at the smallest point size, inside a 1-pixel inset, is not
                // cut and needs no tooltip.
                if (views::fitsWhole(f, cell.adjusted(1, 1, -1, -1), text))
                    continue;
                // The same tooltip event Qt sends on hover, with local and global positions,
                // delivered at once to the viewport.
                QHelpEvent help(QEvent::ToolTip, cell.center(), canvas->viewport()->mapToGlobal(cell.center()));
                QApplication::sendEvent(canvas->viewport(), &help);
                QCOMPARE(QToolTip::text(), text);
                ++shown;
            }
        // The loop guards keep `shown` at most 1, so this fails only when no cut cell was found.
        QVERIFY2(shown == 1, "no cell of the long name was cut short");
    }

    void closingTheCheckWindowUnticksItsBox()
    {
        host->openPage(Page::Timetable);
        auto* box = child<QCheckBox>(Page::Timetable, "chkShowKbInfo");
        auto* checks = page(Page::Timetable)->findChild<views::TFrmShowKbInfo*>();
        box->setChecked(true);
        QVERIFY(checks->isVisible());
        // Closing the window by itself, not through the box, must still untick the box and store
        // ShowInfo as 0.
        checks->close();
        QVERIFY(!box->isChecked());
        QCOMPARE(host->set.ShowInfo, 0);
        host->run(Page::Timetable, Command::TeacherTimetable);
        // The box belongs to the class view and is hidden in the teacher view.
        QVERIFY(box->isHidden());
    }

    void draggingALessonWithTheMouseThenUndoing()
    {
        // Where class 1 has a lesson with a target that takes it without a question.
        engine::TimetableModel m;
        // A separate model read from the file. It picks the slots and keeps the original demand
        // ids, because the page edits its own model, not this one.
        engine::loadBaseData(file->db(), m);
        engine::LoadKeChenData(file->db(), m);
        int from = 0, to = 0;
        for (int s = 1; s <= m.slotCount() && !to; ++s) {
            // The source slot must hold a lesson (Renke_B not negative) with Renke_B2 at -1. The
            // target must be Allowed and empty for class 1.
            if (m.Renke_B(1, s) < 0 || m.Renke_B2(1, s) != -1)
                continue;
            const views::DragTargets t = views::ShowMvKe_B(m, m.grids(), 1, s);
            for (int n = 1; n <= m.slotCount() && !to; ++n)
                if (t.status[static_cast<size_t>(n)] == views::TargetStatus::Allowed && m.Renke_B(1, n) < 0)
                    from = s, to = n;
        }
        QVERIFY(to);

        host->openPage(Page::Timetable);
        QWidget* p = page(Page::Timetable);
        // Sized before waiting for exposure, so the cell geometry read below is final.
        p->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(p));
        auto* grid = p->findChild<views::KebiaoGrid*>(QStringLiteral("pnlKebiao"));
        QVERIFY(grid);
        // Centres come from the grid's own slot rectangles, so points are in grid coordinates as
        // the mouse events need.
        const auto centre = [grid](int s) {
            const views::CellRect& r = grid->geometryOfCells().slotRects[static_cast<size_t>(s)];
            return QPoint(r.x + r.w / 2, r.y + r.h / 2);
        };
        // The source cell's text, captured before the drag, to follow the lesson to where it
        // lands.
        const std::string text = grid->cells()[static_cast<size_t>(from)].text;

        const views::DragTargets targets = views::ShowMvKe_B(m, m.grids(), 1, from);
        // The first Refused target that carries a message, if any; when there is none, the hint
        // check is skipped.
        int refused = 0;
        for (int n = 1; n <= m.slotCount() && !refused; ++n)
            if (targets.status[static_cast<size_t>(n)] == views::TargetStatus::Refused && !targets.message[static_cast<size_t>(n)].empty())
                refused = n;

        QTest::mousePress(grid, Qt::LeftButton, {}, centre(from));
        if (refused) {
            // Over a refused target the reason shows above the lesson.
            QTest::mouseMove(grid, centre(refused));
            auto* hint = p->findChild<QLabel*>(QStringLiteral("lblMoveHint"));
            QVERIFY(hint && hint->isVisible());
            QCOMPARE(hint->text(), QString::fromStdString(targets.message[static_cast<size_t>(refused)]));
            // Saves a screenshot when the variable is set; this does not change the result.
            if (qEnvironmentVariableIsSet("QV_DRAG_SHOT"))
                p->grab().save(qEnvironmentVariable("QV_DRAG_SHOT"));
        }
        QTest::mouseMove(grid, centre(to));
        QVERIFY(grid->dragging());
        auto* held = p->findChild<QLabel*>(QStringLiteral("pnlDragKe"));
        QVERIFY(held && held->isVisible());
        QCOMPARE(held->text(), QString::fromStdString(text));
        // The held label follows the cursor: its centre lies within 2 pixels (Manhattan) of the
        // target centre in page coordinates.
        QVERIFY((held->geometry().center() - p->mapFromGlobal(grid->mapToGlobal(centre(to)))).manhattanLength() <= 2);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, centre(to));
        QVERIFY(!grid->dragging());
        QVERIFY(!held->isVisible());
        QCOMPARE(grid->cells()[static_cast<size_t>(to)].text, text);
        QVERIFY(!grid->cells()[static_cast<size_t>(from)].hasLesson);
        QVERIFY(host->dataChanged);
        // The two slots just moved carry the mark until the view is shown again.
        QCOMPARE(grid->cells()[static_cast<size_t>(to)].picture, views::CellPicture::Changed);
        QCOMPARE(grid->cells()[static_cast<size_t>(from)].picture, views::CellPicture::Changed);

        // Now to the holding area.
        QWidget* area = p->findChild<QWidget*>(QStringLiteral("scrlbxTmpKe"));
        // The holding area's centre mapped into grid coordinates, since the press started on the
        // grid and the release is sent to it.
        const QPoint drop = grid->mapFromGlobal(area->mapToGlobal(area->rect().center()));
        QTest::mousePress(grid, Qt::LeftButton, {}, centre(to));
        QTest::mouseMove(grid, drop);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, drop);
        QVERIFY(!grid->cells()[static_cast<size_t>(to)].hasLesson);

        // The tile goes back to where it was.
        // TileArea has no meta-object of its own: find it by name.
        auto* tiles = static_cast<views::TileArea*>(p->findChild<QWidget*>(QStringLiteral("pnlTmpKe")));
        QVERIFY(tiles);
        // The demand that stood at `from` before any edit, read from the unedited model.
        const int32_t d = m.Renke_B(1, from);
        // It lies where it was dropped.
        const views::TileArea::Shown* dropped = tiles->tileAt(tiles->mapFromGlobal(area->mapToGlobal(area->rect().center())));
        QVERIFY(dropped && dropped->tile.demand == d);
        QPoint tilePoint(-1, -1);
        // Scans the tile area in 6-pixel steps from (2, 2) for the first point over the tile of
        // demand `d`.
        for (int y = 2; y < tiles->height() && tilePoint.x() < 0; y += 6)
            for (int x = 2; x < tiles->width() && tilePoint.x() < 0; x += 6)
                if (const auto* t = tiles->tileAt(QPoint(x, y)); t && t->tile.demand == d)
                    tilePoint = QPoint(x, y);
        QVERIFY(tilePoint.x() >= 0);
        // Dragging the tile back to the centre of `from` places the lesson there again.
        const QPoint back = tiles->mapFromGlobal(grid->mapToGlobal(centre(from)));
        QTest::mousePress(tiles, Qt::LeftButton, {}, tilePoint);
        QTest::mouseMove(tiles, back);
        QTest::mouseRelease(tiles, Qt::LeftButton, {}, back);
        QCOMPARE(grid->cells()[static_cast<size_t>(from)].text, text);
        // Undoes only the placement from the holding area, so `from` is empty again and the lesson
        // is back in the holding area.
        host->run(Page::Timetable, Command::Undo);
        QVERIFY(!grid->cells()[static_cast<size_t>(from)].hasLesson);

        // Esc cancels a drag.
        const int any = from == 1 ? 2 : 1;
        QTest::mousePress(grid, Qt::LeftButton, {}, centre(any));
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!grid->dragging());

        // "被调动的表": class 1 and the lesson's teacher.
        auto* changed = p->findChild<QListWidget*>(QStringLiteral("lvChnKe"));
        QVERIFY(changed && !changed->isVisible());
        // The list of changed timetables stays hidden until its box is ticked. Class 1 comes
        // first, followed by at least the lesson's teacher.
        child<QCheckBox>(Page::Timetable, "chkShowChn")->click();
        QVERIFY(changed->isVisible());
        QVERIFY(changed->count() >= 2);
        QCOMPARE(changed->item(0)->text(), QString::fromStdString(m.BanName[1]));

        // "调动课程表" opens the export with exactly those timetables ticked.
        QStringList ticked;
        // Collects the ticked entries of the class, teacher and room lists of the export dialog,
        // in that order, for comparison with the changed list.
        host->scripted.play = [&ticked](QDialog* d) {
            for (const char* name : {"lvSelBan", "lvSelTea", "lvSelRoom"})
                for (QListWidget* list = d->findChild<QListWidget*>(QString::fromLatin1(name)); int i : std::views::iota(0, list->count()))
                    if (list->item(i)->checkState() == Qt::Checked)
                        ticked << list->item(i)->text();
        };
        child<QAbstractButton>(Page::Timetable, "btnOutChn")->click();
        // Cleared so any later dialog counts as unscripted.
        host->scripted.play = nullptr;
        QStringList listed;
        for (int i = 0; i < changed->count(); ++i)
            listed << changed->item(i)->text();
        QCOMPARE(ticked, listed);
        QVERIFY(!child<QAbstractButton>(Page::Timetable, "btnOutTz")->isEnabled());

        // Undo steps traced: the first reverses the move to the holding area (lesson back at
        // `to`), the second reverses the first move (lesson at `from`, `to` empty), and then
        // nothing is left to undo.
        host->run(Page::Timetable, Command::Undo);
        QCOMPARE(grid->cells()[static_cast<size_t>(to)].text, text);
        host->run(Page::Timetable, Command::Undo);
        QCOMPARE(grid->cells()[static_cast<size_t>(from)].text, text);
        QVERIFY(!grid->cells()[static_cast<size_t>(to)].hasLesson);
        QVERIFY(!child<QAbstractButton>(Page::Timetable, "btnUndo")->isEnabled());
        // Redo repeats the first move, so the lesson is at `to` again.
        host->run(Page::Timetable, Command::Redo);
        QCOMPARE(grid->cells()[static_cast<size_t>(to)].text, text);
    }

    // The whole-school row drag, the holding icon and the place-by-click list, with real mouse
    // events on the big grid.
    void draggingAlongAWholeSchoolRow()
    {
        engine::TimetableModel m;
        engine::loadBaseData(file->db(), m);
        engine::LoadKeChenData(file->db(), m);
        int from = 0, to = 0;
        for (int s = 1; s <= m.slotCount() && !to; ++s) {
            // As in the class-view test, but targets come from ShowMvKe_ALL, and lessons for which
            // merged() is true are skipped.
            if (m.Renke_B(1, s) < 0 || m.Renke_B2(1, s) != -1 || m.merged(m.Renke_B(1, s)))
                continue;
            const views::DragTargets t = views::ShowMvKe_ALL(m, m.grids(), 1, s);
            for (int n = 1; n <= m.slotCount() && !to; ++n)
                if (t.status[static_cast<size_t>(n)] == views::TargetStatus::Allowed && m.Renke_B(1, n) < 0)
                    from = s, to = n;
        }
        QVERIFY(to);

        host->openPage(Page::WholeTimetable);
        QWidget* p = page(Page::WholeTimetable);
        p->resize(1400, 800);
        QVERIFY(QTest::qWaitForWindowExposed(p));
        child<QAbstractButton>(Page::WholeTimetable, "rbKbAllType1")->click();  // the big grid
        // The whole-school page widget is a WholeTimetablePage, which gives access to its grid and
        // tables.
        auto* whole = static_cast<views::WholeTimetablePage*>(p);
        views::BigGridCanvas* grid = whole->grid();
        QWidget* vp = grid->viewport();
        // Row 0 is read as class 1, the class the slots were chosen for.
        const auto text = [grid](int slot) { return grid->source().text(0, slot); };
        const QString lesson = text(from);
        QVERIFY(!lesson.isEmpty());

        QTest::mousePress(vp, Qt::LeftButton, {}, grid->cellRect(0, from).center());
        // A press alone does not start the drag; a 12-pixel move inside the same cell does, and
        // the holding icon appears.
        QTest::mouseMove(vp, grid->cellRect(0, from).center() + QPoint(12, 0));
        QVERIFY(grid->dragging());
        auto* icon = p->findChild<QLabel*>(QStringLiteral("imgTmpAll"));
        QVERIFY(icon && icon->isVisible());
        QTest::mouseMove(vp, grid->cellRect(0, to).center());
        // Hovering the target paints it as accepted, with the expected colour at `to`.
        QVERIFY(grid->dragPaint().accepted);
        QCOMPARE(grid->dragPaint().colours[static_cast<size_t>(to)], views::Rgb(0x6D9F2B));
        if (qEnvironmentVariableIsSet("QV_WHOLE_DRAG_SHOT"))
            p->grab().save(qEnvironmentVariable("QV_WHOLE_DRAG_SHOT"));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, grid->cellRect(0, to).center());
        QVERIFY(!grid->dragging());
        QVERIFY(!icon->isVisible());
        QCOMPARE(text(to), lesson);
        QVERIFY(text(from).isEmpty());
        QVERIFY(host->dataChanged);

        // Onto the holding icon: the lesson leaves the grid.
        QTest::mousePress(vp, Qt::LeftButton, {}, grid->cellRect(0, to).center());
        QTest::mouseMove(vp, grid->cellRect(0, to).center() + QPoint(12, 0));
        QVERIFY(icon->isVisible());
        // The icon's centre mapped into viewport coordinates, where the drag events are sent.
        const QPoint onIcon = vp->mapFromGlobal(icon->mapToGlobal(icon->rect().center()));
        QTest::mouseMove(vp, onIcon);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, onIcon);
        QVERIFY(text(to).isEmpty());

        // A click on the empty cell lists the class's lessons to place; the green one goes in.
        QTest::mouseClick(vp, Qt::LeftButton, {}, grid->cellRect(0, from).center());
        QWidget* list = p->findChild<QWidget*>(QStringLiteral("pnlPlaceList"));
        QVERIFY(list && list->isVisible());
        QAbstractButton* entry = nullptr;
        for (QAbstractButton* b : list->findChildren<QAbstractButton*>())
            if (b->isEnabled() && b->property("demand").toInt() == m.Renke_B(1, from))
                entry = b;
        QVERIFY(entry);
        entry->click();
        QCOMPARE(text(from), lesson);

        // Three edits, three undos.
        auto* undo = child<QAbstractButton>(Page::WholeTimetable, "btnUndoKbAll");
        // The three edits were the move, the drop on the icon and the placement from the list, so
        // exactly three undos are available.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(undo->isEnabled());
            undo->click();
        }
        QVERIFY(!undo->isEnabled());
        QCOMPARE(text(from), lesson);
        QVERIFY(text(to).isEmpty());

        // Esc ends a drag without a change.
        QTest::mousePress(vp, Qt::LeftButton, {}, grid->cellRect(0, from).center());
        QTest::mouseMove(vp, grid->cellRect(0, from).center() + QPoint(12, 0));
        QVERIFY(grid->dragging());
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!grid->dragging());
        QVERIFY(!icon->isVisible());

        // The same drag in "逐班小表": the icon goes under the class title.
        child<QAbstractButton>(Page::WholeTimetable, "rbKbAllType2")->click();
        views::ClassTablesCanvas* tables = whole->tables();
        QWidget* tvp = tables->viewport();
        QTest::mousePress(tvp, Qt::LeftButton, {}, tables->cellRect(0, from).center());
        QTest::mouseMove(tvp, tables->cellRect(0, from).center() + QPoint(12, 0));
        QVERIFY(tables->dragging());
        QVERIFY(icon->isVisible() && icon->parent() == tvp);
        QVERIFY(tables->titleRect(0).intersects(icon->geometry()));
        QTest::mouseMove(tvp, tables->cellRect(0, to).center());
        if (qEnvironmentVariableIsSet("QV_WHOLE_DRAG_SHOT"))
            p->grab().save(qEnvironmentVariable("QV_WHOLE_DRAG_SHOT").replace(QStringLiteral(".png"), QStringLiteral("_tables.png")));
        QTest::mouseRelease(tvp, Qt::LeftButton, {}, tables->cellRect(0, to).center());
        QCOMPARE(tables->source().text(0, to), lesson);
        // One undo reverses the drag made in the tables layout.
        undo->click();
        QCOMPARE(tables->source().text(0, from), lesson);
    }

    // 优化当前课表 on the saved timetable: one undo level, class 1 locked stays as it was, and
    // nothing is written until the user saves.
    void optimisingTheSavedTimetableIsOneUndoLevelAndKeepsLocks()
    {
        // Class 1 is locked in the database before the page opens, so the session loads it as
        // locked.
        file->db().exec("update banbd set islock = 1 where banid = 1");
        // Serialises every kechenbd row in sorted order as comma-separated fields ending in ';',
        // so equal strings mean an unchanged table.
        const auto storedRows = [this] {
            auto st = file->db().prepare("select theday, thejie, theban, thetea, theke, ishalf from kechenbd order by 1, 2, 3, 4, 5, 6");
            std::string rows;
            while (st.step())
                for (int c = 0; c < 6; ++c)
                    rows += std::to_string(st.getInt(c)) + (c == 5 ? ";" : ",");
            return rows;
        };
        const std::string stored = storedRows();
        host->openPage(Page::Timetable);
        views::TimetableSession& s = *views::timetableSession(*host);
        // A copy of the grids, taken before optimising, for the comparisons below.
        const engine::LessonGrids before = s.model->grids();
        const auto classRow = [](const engine::LessonGrids& g, int c, int slotCount) {
            std::vector<int32_t> row;
            for (int slot = 1; slot <= slotCount; ++slot)
                row.push_back(g.Renke_B(c, slot));
            return row;
        };
        child<QAbstractButton>(Page::Timetable, "btnOptimise")->click();
        QVERIFY(host->scripted.messages.last().startsWith(QStringLiteral("优化前：班级空节")));
        const engine::LessonGrids& after = views::shownGrids(*s.model);
        QVERIFY(!(after == before));  // the sample school has holes to close
        // The locked class's row is the same slot for slot.
        QCOMPARE(classRow(after, 1, s.model->slotCount()), classRow(before, 1, s.model->slotCount()));
        QVERIFY(host->dataChanged);
        // The optimised timetable is only in memory until the user saves.
        QVERIFY(storedRows() == stored);
        child<QAbstractButton>(Page::Timetable, "btnUndo")->click();
        // One undo restores the whole grid, so the optimisation is a single undo step.
        QVERIFY(views::shownGrids(*s.model) == before);
    }

    void theDistributionToolCountsEveryTeacherAndSubject()
    {
        // A play that does nothing, so exec returns at once; the dialog is kept in `executed` for
        // the checks below.
        host->scripted.play = [](QDialog*) {};  // looked at below, after it closed
        host->tools.at(shell::Tool::Distribution)();
        QVERIFY(host->scripted.executed);
        auto* table = host->scripted.executed->findChild<QTableWidget*>();
        QVERIFY(table);
        // One row per teacher and one per subject; column 1 is headed 合计.
        QCOMPARE(table->rowCount(), school.teachers + school.subjects);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("合计"));
    }

    // The exports write into QUORVEX_SHEETS_DIR without asking; each window is driven by its
    // own buttons.
    void exportsStartFromThePagesAndTheDistributionView()
    {
        const std::string out = dir->file("sheets");
        std::filesystem::create_directories(out);
        // Set only for this test and removed once the exports have run, so other tests use the
        // normal path.
        setenv("QUORVEX_SHEETS_DIR", out.c_str(), 1);
        host->openPage(Page::Timetable);
        QVERIFY(child<QAbstractButton>(Page::Timetable, "btnPrint")->isEnabled());
        // Checks that the export dialog opened and clicks its sheet export.
        host->scripted.play = [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("导出、打印课程表"));
            d->findChild<QAbstractButton*>(QStringLiteral("btnOutExcel"))->click();
        };
        host->run(Page::Timetable, Command::ExportPrint);
        // Clicks btnOut in any dialog that has one and leaves other dialogs untouched.
        host->scripted.play = [](QDialog* d) {
            if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("btnOut")))
                b->click();
        };
        host->tools.at(shell::Tool::Distribution)();
        host->scripted.play = nullptr;
        unsetenv("QUORVEX_SHEETS_DIR");

        std::vector<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(out))
            written.push_back(e.path().string());
        // Sorted by path, the distribution sheet comes first and the timetable sheet second, which
        // the indexes below rely on.
        std::sort(written.begin(), written.end());
        QCOMPARE(written.size(), size_t(2));
        // The class shown is ticked on opening: one sheet under its name.
        const sheets::Workbook tables = sheets::readWorkbook(written[1]);
        QCOMPARE(tables.sheetCount(), size_t(1));
        QVERIFY(!tables.sheet(0).name().empty());
        // rfind at position 0 is a prefix test on the title cell.
        QVERIFY(tables.sheet(0).value(1, 1).rfind("课　　程　　表", 0) == 0);
        const sheets::Workbook counts = sheets::readWorkbook(written[0]);
        QCOMPARE(counts.sheet(0).value(1, 2), std::string("合计"));
        // The export leaves exactly one row in PrintSetting.
        QCOMPARE(file->db().queryInt("select count(*) from PrintSetting"), 1);
    }

    // 导出PDF and 打印预览 beside the sheet export draw the same tables as printed pages.
    void exportDialogWritesAPdfAndShowsThePreview()
    {
        const std::string out = dir->file("pdf");
        std::filesystem::create_directories(out);
        setenv("QUORVEX_SHEETS_DIR", out.c_str(), 1);
        host->openPage(Page::Timetable);
        QStringList shown;
        // Records every dialog that reaches exec, including the preview opened from inside the
        // export dialog. Only the export dialog is driven.
        host->scripted.play = [&shown](QDialog* d) {
            shown << d->objectName();
            if (d->windowTitle() != QStringLiteral("导出、打印课程表"))
                return;
            d->findChild<QAbstractButton*>(QStringLiteral("btnPdf"))->click();
            d->findChild<QAbstractButton*>(QStringLiteral("btnPreview"))->click();
        };
        host->run(Page::Timetable, Command::ExportPrint);
        host->scripted.play = nullptr;
        unsetenv("QUORVEX_SHEETS_DIR");
        QVERIFY(shown.contains(QStringLiteral("dlgPrintPreview")));
        std::vector<std::filesystem::path> written;
        for (const auto& e : std::filesystem::directory_iterator(out))
            written.push_back(e.path());
        QCOMPARE(written.size(), size_t(1));
        QCOMPARE(written[0].extension().string(), std::string(".pdf"));
        std::ifstream pdf(written[0], std::ios::binary);
        // A PDF file starts with the five bytes "%PDF-".
        std::string head(5, ' ');
        pdf.read(head.data(), 5);
        QCOMPARE(head, std::string("%PDF-"));
        // The last message names the written file's path.
        QCOMPARE(host->scripted.messages.last(), QStringLiteral("PDF已导出：\n") + QString::fromStdString(written[0].string()));
    }

    // The whole-school export in full names on a school this size overlaps in print: asked, the
    // export turns to short names on A3.
    void wholeExportOffersShortNamesWhereFullNamesCannotFit()
    {
        const std::string out = dir->file("whole");
        std::filesystem::create_directories(out);
        setenv("QUORVEX_SHEETS_DIR", out.c_str(), 1);
        host->openPage(Page::WholeTimetable);
        // Answers yes to the one question expected, about switching to short names on A3.
        host->scripted.yesNo = {true};
        host->scripted.play = [](QDialog* d) { d->findChild<QAbstractButton*>(QStringLiteral("btnOutExcel"))->click(); };
        host->run(Page::WholeTimetable, Command::ExportPrint);
        host->scripted.play = nullptr;
        unsetenv("QUORVEX_SHEETS_DIR");
        QCOMPARE(host->scripted.questions.size(), qsizetype(1));
        QVERIFY(host->scripted.questions[0].contains(QStringLiteral("改用简称、A3纸导出吗？")));
        std::vector<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(out))
            written.push_back(e.path().string());
        QCOMPARE(written.size(), size_t(1));
        const sheets::Sheet sheet = sheets::readWorkbook(written[0]).sheet(0);
        const engine::TimetableModel& m = views::timetableSession(*host)->m();
        // Subjects with a non-empty short name that differs from the full name. None of their full
        // names may appear anywhere in the sheet.
        std::vector<std::string> fullOnly;  // subjects whose short name differs
        for (size_t k = 1; k < m.KemuName.size() && k < m.KemuName2.size(); ++k)
            if (!m.KemuName2[k].empty() && m.KemuName2[k] != m.KemuName[k])
                fullOnly.push_back(m.KemuName[k]);
        QVERIFY(!fullOnly.empty());
        for (int r = 1; r <= sheet.lastRow(); ++r)
            for (int c = 1; c <= sheet.lastColumn(); ++c)
                for (const std::string& name : fullOnly)
                    QVERIFY2(sheet.value(r, c).find(name) == std::string::npos, sheet.value(r, c).c_str());
    }

    // "发布网页课表" on the timetable page's menu reaches the publishing dialog through the host.
    void publishingFromTheMenuWritesTheSite()
    {
        host->openPage(Page::Timetable);
        const std::string out = dir->file("site");
        // Checks that the publishing dialog opened, points it at `out`, and clicks every
        // accept-role button.
        host->scripted.play = [&out](QDialog* d) {
            QCOMPARE(d->objectName(), QStringLiteral("frmPublish"));
            d->findChild<QLineEdit*>(QStringLiteral("edtFolder"))->setText(QString::fromStdString(out));
            auto* row = d->findChild<QDialogButtonBox*>();
            for (QAbstractButton* button : row->buttons())
                if (row->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    button->click();
        };
        host->run(Page::Timetable, Command::PublishWeb);
        host->scripted.play = nullptr;
        // The site has an index page and a page for class 1.
        QVERIFY(std::filesystem::exists(out + "/index.html"));
        QVERIFY(std::filesystem::exists(out + "/class-1.html"));
    }
};

// Creates the application and runs each private slot as a test; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ViewsUiTest)
#include "views_ui_test.moc"
