// Times the timetable views, offscreen: every class of the large sample school shown one after
// another on the page "课程表", the whole-school grid built and painted, and a generated school of
// 1000 classes x 189 slots built and scrolled. With --shots DIR it also saves a picture of every
// view of the sample school. Times are the CPU time of the user-interface thread.
//   views_bench [--shots DIR]

#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/settings.h"
#include "support/sample_school.h"
#include "support/timing.h"
#include "views/distribution_view.h"
#include "views/timetable_page.h"
#include "views/whole_views.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>

#include <unistd.h>

using namespace qv;

namespace {

// Messages are counted, never shown: nothing may wait for a click.
class QuietHooks : public app::UiHooks {
public:
    // inform drops every message and exec returns 0 for every dialog, which equals
    // QDialog::Rejected, so no message box or dialog opened by the views can hold the run.
    void inform(QWidget*, const QString&) override {}
    int exec(QDialog*) override { return 0; }
};

// A page host with no main window: it owns its own state, settings, hooks and services and refers
// to the sample's data file, while every page, menu, tool, status and navigation call does
// nothing, back() always reports success and refuseViewer never refuses.
class BenchHost : public app::PageHost {
public:
    // file_ is only a reference, so the DataFile passed in must outlive the host; in main it
    // belongs to the sample object declared before the host.
    explicit BenchHost(store::DataFile& f) : file_(f) {}
    store::DataFile& dataFile() override { return file_; }
    shell::AppState& state() override { return state_; }
    store::Settings& settings() override { return settings_; }
    app::UiHooks& hooks() override { return hooks_; }
    app::PageServices& services() override { return services_; }
    QWidget* dialogParent() override { return nullptr; }
    void setPageContent(shell::Page, QWidget*) override {}
    void setPageOps(shell::Page, app::PageOps) override {}
    void setMenuCommand(shell::Page, shell::Command, std::function<void()>) override {}
    void setToolHandler(shell::Tool, std::function<void()>) override {}
    void openPage(shell::Page) override {}
    void save() override {}
    bool back() override { return true; }
    void setDataChanged(bool) override {}
    void setStatusText(const QString&) override {}
    bool refuseViewer() override { return false; }
    void reloadFlags() override {}
    void showHelp(const std::string&) override {}
    void setNavigationEnabled(bool) override {}

private:
    store::DataFile& file_;
    shell::AppState state_;
    store::Settings settings_;
    QuietHooks hooks_;
    app::PageServices services_;
};

void paint(QWidget* w)
{
    // The widget is drawn into a throwaway image of its own size, so painting is timed without a
    // screen; the picture is discarded.
    QImage image(w->size(), QImage::Format_RGB32);
    w->render(&image);
}

// A show repaints the parts it refilled, not the tool bars around them.
void paintShown(const views::TimetablePage& page)
{
    // Each refilled part is rendered on its own, so the time covers only those parts and not the
    // whole page.
    for (QWidget* w : page.refilledParts())
        paint(w);
}

void save(QWidget* w, const std::string& dir, const char* name)
{
    // Without a shots directory nothing is grabbed or written, so timing runs have no picture
    // cost.
    if (dir.empty())
        return;
    // Clicks and showView calls just before may have queued layouts; running the queue first keeps
    // the picture from showing the old arrangement.
    QCoreApplication::processEvents();  // pending layouts first
    if (!dir.empty())
        w->grab().save(QString::fromStdString(dir + "/" + name + ".png"));
}

// first is kept apart because mean and max cover only the later runs.
struct Figures {
    double first = 0, mean = 0, max = 0;
};

Figures summarise(const std::vector<double>& times)
{
    Figures f;
    // An empty list leaves all three at 0; a single time sets only first.
    if (times.empty())
        return f;
    f.first = times.front();
    if (times.size() > 1) {
        // Example: times {9, 2, 4} give first 9, mean (2 + 4) / 2 = 3 and max 4.
        f.mean = std::accumulate(times.begin() + 1, times.end(), 0.0) / static_cast<double>(times.size() - 1);
        f.max = *std::max_element(times.begin() + 1, times.end());
    }
    return f;
}

// 1000 classes, 7 days of 9 + 9 + 9 periods; each class has its own teacher for ten subjects
// and 17 lessons of each, so 170 of its 189 slots hold a lesson.
std::unique_ptr<engine::TimetableModel> generatedSchool()
{
    auto m = std::make_unique<engine::TimetableModel>();
    m->theDay = 7;
    // Days 1..7 are each selected and mapped to themselves in both DayToWeek and WeektoDay; index
    // 0 is left as it was.
    for (int d = 1; d <= 7; ++d) {
        m->DaySel[static_cast<size_t>(d)] = true;
        m->DayToWeek[static_cast<size_t>(d)] = d;
        m->WeektoDay[static_cast<size_t>(d)] = d;
    }
    // Nine each of mor, aft and nig make 27 periods a day, and 7 x 27 = 189 slots.
    m->mor = m->aft = m->nig = 9;
    for (int p = 1; p <= engine::kMaxPeriods; ++p)
        m->JieName[static_cast<size_t>(p)] = "第" + std::to_string(p) + "节";
    m->JieAtWhere();
    constexpr int kClasses = 1000, kSubjects = 10, kLessons = 17;
    m->MaxBanID = kClasses;
    // The per-class arrays have kClasses + 1 entries because classes are numbered from 1; entry 0
    // stays empty.
    m->BanName.assign(kClasses + 1, "");
    m->BanInJi.assign(kClasses + 1, 0);
    m->JiName.assign(21, "");
    for (int c = 1; c <= kClasses; ++c) {
        // Fifty classes per grade: c = 1..50 gives grade 1, c = 51 gives 2 and c = 1000 gives 20,
        // which fits the 21 entries of JiName.
        const int grade = (c - 1) / 50 + 1;
        // The second number restarts in each grade: c = 51 is grade 2, number 1.
        m->BanName[static_cast<size_t>(c)] = "初" + std::to_string(grade) + "(" + std::to_string((c - 1) % 50 + 1) + ")班";
        m->BanInJi[static_cast<size_t>(c)] = grade;
    }
    m->indexClasses();
    m->TeaOldNum = kClasses;
    m->TeaName.assign(kClasses + 1, "");
    m->TeaName2.assign(kClasses + 1, "");
    for (int t = 1; t <= kClasses; ++t)
        m->TeaName[static_cast<size_t>(t)] = "教师" + std::to_string(t);
    m->KemuOldNum = kSubjects;
    m->KemuName = {"", "语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理", "政治", "体育"};
    m->KemuName2 = {"", "语", "数", "英", "物", "化", "生", "史", "地", "政", "体"};
    // maxjie, roomid and lianpai each end up with the same zero-filled vector of kSubjects + 1
    // entries.
    m->maxjie = m->roomid = m->lianpai = std::vector<int32_t>(kSubjects + 1, 0);
    m->SubjectJdyz.assign(kSubjects + 1, 0);
    // Entries are appended class by class, so counting from 0 the entry for class c and subject k
    // sits at (c - 1) * 10 + (k - 1), and teacher c teaches only class c; 10000 entries in all.
    for (int c = 1; c <= kClasses; ++c)
        for (int k = 1; k <= kSubjects; ++k) {
            m->RenkeBan.push_back(c);
            m->RenkeTea.push_back(c);
            m->RenkeKe.push_back(k);
            // The lesson count is stored as kLessons times kWholeUnits.
            m->RenkeJieshu.push_back(kLessons * engine::kWholeUnits);
            m->RenkeHeban.push_back(0);
        }
    m->RenKeNum = static_cast<int32_t>(m->RenkeBan.size());
    m->indexDemands();
    m->allocateGrids();
    // GudinKe is sized with slotCols() only after allocateGrids has run.
    m->GudinKe.assign(kClasses + 1, m->slotCols(), 0);
    m->ClassLock.assign(kClasses + 1, 0);
    m->TeacherLock.assign(kClasses, 0);
    for (int c = 1; c <= kClasses; ++c)
        for (int i = 0; i < kSubjects * kLessons; ++i)
            m->placeWhole((c - 1) * kSubjects + (i + c) % kSubjects, i + 1);
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before QApplication is built; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string shots;
    // The loop stops one short of argc, so a --shots with no directory after it is ignored; if
    // given twice, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--shots")
            shots = argv[i + 1];

    bench::ScheduledSample sample("qv_views_bench");
    // Without the scheduled sample there is nothing to time, so the program ends with status 1.
    if (!sample.ok)
        return 1;
    store::DataFile& file = sample.file;
    const engine::DemoSummary& summary = sample.summary;
    BenchHost host(file);
    host.settings().kbAllType = 1;
    host.settings().ShowInfo = 1;
    views::TimetableSession session(host);
    views::TimetablePage page(session);
    // The page gets a fixed size and is shown before the module opens, so every later paint
    // renders at 1200 x 720.
    page.resize(1200, 720);
    page.show();
    double openMs = bench::cpuMs([&] {
        session.open();
        page.moduleOpened();
    });
    const engine::TimetableModel& m = session.m();
    std::printf("large sample school: %d classes, %d teachers, %d days x %d periods\n", summary.classes, summary.teachers,
                summary.days, summary.periodsPerDay);
    std::printf("  open the timetable module (load):  %8.2f ms\n", openMs);

    std::vector<double> classTimes;
    // The class view is chosen once, outside the timed loop, so each timing covers only showClass
    // and its paint.
    page.showView(views::ViewKind::Class);
    for (int c = 1; c <= m.MaxBanID; ++c)
        classTimes.push_back(bench::cpuMs([&] {
            page.showClass(c);
            paintShown(page);
        }));
    const Figures cf = summarise(classTimes);
    // This second pass shows classes already shown once and paints nothing; only its mean and max
    // are printed, since its first run is no longer a first showing.
    std::vector<double> fillTimes;
    for (int c = 1; c <= m.MaxBanID; ++c)
        fillTimes.push_back(bench::cpuMs([&] { page.showClass(c); }));
    const Figures ff = summarise(fillTimes);
    std::printf("  show one class (fill only):        mean %.2f ms, max %.2f ms\n", ff.mean, ff.max);
    std::printf("  show one class (fill + paint):     first %.2f ms, then mean %.2f ms, max %.2f ms\n", cf.first, cf.mean,
                cf.max);
    std::vector<double> teacherTimes;
    for (int t = 1; t <= m.TeaOldNum; ++t)
        teacherTimes.push_back(bench::cpuMs([&] {
            page.showTeacher(t);
            paintShown(page);
        }));
    const Figures tf = summarise(teacherTimes);
    std::printf("  show one teacher (fill + paint):   first %.2f ms, then mean %.2f ms, max %.2f ms\n", tf.first, tf.mean,
                tf.max);

    // These steps change the model (three lessons of class 1 are taken out) before the
    // whole-school grid is timed, so with --shots those later figures are for the changed model.
    if (!shots.empty()) {
        // Three lessons of class 1 back into the holding area, so that its tiles show.
        int taken = 0;
        engine::LessonGrids& level = session.model->historyLevel(m.History.AtdoNum);
        // Class 1's slots are walked in order and the first three that hold a lesson with an empty
        // Renke_B2 cell and no merged demand are cancelled; if fewer qualify, fewer are taken.
        for (int slot = 1; slot <= m.slotCount() && taken < 3; ++slot) {
            const int32_t d = level.Renke_B(1, slot);
            if (d >= 0 && level.Renke_B2(1, slot) == engine::kEmptyCell && !m.merged(d)) {
                m.CancelPai(level, d, slot, engine::LessonPart::Whole);
                ++taken;
            }
        }
        page.showView(views::ViewKind::Class);
        page.showClass(1);
        save(&page, shots, "class");
        page.checkWindow()->resize(420, 300);
        page.checkWindow()->ShowKbInfo_B(m, 1);
        save(page.checkWindow(), shots, "check_window");
        page.findChild<QRadioButton*>(QStringLiteral("rbShow2"))->click();
        save(&page, shots, "class_rows");
        // rbShow1 is clicked again so the teacher and room pictures use the first display mode.
        page.findChild<QRadioButton*>(QStringLiteral("rbShow1"))->click();
        page.showView(views::ViewKind::Teacher);
        save(&page, shots, "teacher");
        page.showView(views::ViewKind::Room);
        save(&page, shots, "room");
        page.showView(views::ViewKind::Class);
        page.findChild<QCheckBox*>(QStringLiteral("chkShowMovFrm"))->setChecked(true);
        // With chkShowMovFrm checked, a press on class 1's first slot holding a lesson gives the
        // floating window content for its picture; if class 1 has no lesson, nothing is pressed.
        for (int slot = 1; slot <= m.slotCount(); ++slot)
            if (m.Renke_B(1, slot) >= 0) {
                page.grid()->onPress(slot, QPoint());
                break;
            }
        save(page.floating(), shots, "floating");
        page.floating()->hide();
        // The distribution window has no parent and is never shown; it is filled from the model
        // and sized before it is grabbed.
        views::TFrmSeePos seePos(nullptr);
        seePos.fill(m);
        seePos.resize(1000, 560);
        save(&seePos, shots, "distribution");
    }

    views::WholeTimetablePage whole(session);
    whole.resize(1200, 720);
    whole.show();
    double buildMs = bench::cpuMs([&] { whole.showWhole(); });
    // Only the grid's viewport is painted, so the time excludes the page's other widgets.
    double paintMs = bench::cpuMs([&] { paint(whole.grid()->viewport()); });
    std::printf("  whole-school grid: build %.2f ms, paint %.2f ms\n", buildMs, paintMs);
    if (!shots.empty()) {
        save(&whole, shots, "whole_grid");
        // The second layout is pictured, then the first is clicked back before the timings that
        // follow.
        whole.findChild<QRadioButton*>(QStringLiteral("rbKbAllType2"))->click();
        save(&whole, shots, "whole_tables");
        whole.findChild<QRadioButton*>(QStringLiteral("rbKbAllType1"))->click();
        // The master table page is built and pictured only with --shots and is never timed.
        views::MasterTablePage master(session);
        master.resize(1200, 720);
        master.show();
        master.showMaster();
        save(&master, shots, "master");
    }

    // The generated school replaces the loaded one, as a new opening of the module would.
    double generateMs = bench::cpuMs([&] {
        // The model and loadGeneration change together; generateMs covers building 10000 entries
        // and placing 1000 x 170 lessons.
        session.model = generatedSchool();
        ++session.loadGeneration;
    });
    double bigBuildMs = bench::cpuMs([&] { whole.showWhole(); });
    double bigFirstPaint = bench::cpuMs([&] { paint(whole.grid()->viewport()); });
    std::vector<double> scrolls;
    QScrollBar* v = whole.grid()->verticalScrollBar();
    QScrollBar* h = whole.grid()->horizontalScrollBar();
    // Step i moves the vertical bar to i/200 of its range and the horizontal bar through 20
    // positions: i = 1 gives 1/200 and 1/20, i = 20 brings the horizontal bar back to 0, and i =
    // 200 ends at the bottom.
    for (int i = 1; i <= 200; ++i) {
        scrolls.push_back(bench::cpuMs([&] {
            v->setValue(v->maximum() * i / 200);
            h->setValue(h->maximum() * (i % 20) / 20);
            paint(whole.grid()->viewport());
        }));
    }
    // As elsewhere, the first step is left out of mean and max.
    const Figures sf = summarise(scrolls);
    std::printf("generated school: 1000 classes x 189 slots (made in %.0f ms)\n", generateMs);
    std::printf("  whole-school grid: build %.2f ms, first paint %.2f ms\n", bigBuildMs, bigFirstPaint);
    std::printf("  scroll + repaint (200 steps):      mean %.2f ms, max %.2f ms\n", sf.mean, sf.max);
    return 0;
}
