// The frame and its navigation: the top bar, the page stack, the command menus, the keys, and
// the PageHost a page plugs into.
#include "main_window_impl.h"

#include "pagehost/qt_text.h"
#include "shell/welcome.h"
#include "store/users.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace qv::app {

using shell::Command;
using shell::Page;

// Builds the whole frame at once: top bar and page stack in the central layout, then the floating
// loading label, the status line, the welcome page's connections and the keys. The order matters
// because buildPages creates d->welcome, which connectWelcomePage and LoadMain use, and the login
// dialog needs d->hooks already set.
TForm1::TForm1(UiHooks* hooks, QWidget* parent) : QMainWindow(parent), d(std::make_unique<Impl>())
{
    // Without the caller's hooks the window makes and owns a default UiHooks in Impl, so d->hooks
    // points at an object that lives as long as the window.
    if (!hooks) {
        d->ownHooks = std::make_unique<UiHooks>();
        hooks = d->ownHooks.get();
    }
    d->hooks = hooks;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvex"));
    resize(1100, 720);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    buildTopBar();
    layout->addWidget(d->topBar);
    buildPages();
    // Stretch 1 gives the page stack all the height the top bar leaves.
    layout->addWidget(d->stack, 1);

    // The loading label is a child of the central widget but not in its layout, so it floats over
    // the pages; adjustSize fixes its size now so openPage can centre it from its width and
    // height.
    d->pnlLoading = new QLabel(QStringLiteral("正在载入，请稍候……"), central);
    d->pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
    d->pnlLoading->setAlignment(Qt::AlignCenter);
    d->pnlLoading->setStyleSheet(QStringLiteral("background: #fffbe6; border: 1px solid #e0c060; padding: 18px 32px; "
                                                "font-size: 15px;"));
    d->pnlLoading->adjustSize();
    d->pnlLoading->hide();

    d->lblStatus = new QLabel(this);
    d->lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Stretch 1 lets the status text take the full width of the status bar.
    statusBar()->addWidget(d->lblStatus, 1);

    connectWelcomePage();
    bindShortcuts();

    // One login dialog for the window's whole life; login() prepares and shows this same instance.
    d->loginDialog = new TfrmLogin(*d->hooks, this);
    d->lblTab->setText(q(shell::pageCaption(Page::Welcome)));
    // The window starts on the welcome page: Save and Back stay hidden until openPage shows them,
    // and LoadMain enables the steps from the data file's flags.
    d->btnSave->hide();
    d->btnCancel->hide();
    LoadMain();
}

TForm1::~TForm1() = default;

void TForm1::buildTopBar()
{
    // All top-bar buttons take their look from this one style sheet, and each also gets this
    // window as event filter along with the qvStatus and qvClearOnLeave properties.
    d->topBar = new QWidget(centralWidget());
    d->topBar->setObjectName(QStringLiteral("pnlTop"));
    d->topBar->setStyleSheet(QStringLiteral("#pnlTop { background: #265e9e; } QPushButton { color: white; "
                                            "background: transparent; border: none; padding: 6px 14px; font-size: 14px; }"
                                            "QPushButton:hover { background: #3a78c0; }"
                                            "QToolButton { color: white; border: none; font-size: 18px; padding: 4px 10px; }"
                                            "QToolButton:hover { background: #3a78c0; }"));
    auto* bar = new QHBoxLayout(d->topBar);
    bar->setContentsMargins(4, 2, 4, 2);
    d->btnMenu = new QToolButton(d->topBar);
    d->btnMenu->setObjectName(QStringLiteral("imgMenu"));
    d->btnMenu->setText(QStringLiteral("☰"));
    d->btnMenu->setProperty("qvStatus", QStringLiteral("说明：弹出命令列表。"));
    d->btnMenu->setProperty("qvClearOnLeave", true);
    d->btnMenu->installEventFilter(this);
    bar->addWidget(d->btnMenu);
    d->lblTab = new QLabel(d->topBar);
    d->lblTab->setObjectName(QStringLiteral("lblTab"));
    d->lblTab->setStyleSheet(QStringLiteral("color: #265e9e; background: white; border-radius: 3px; padding: 4px 16px; "
                                            "font-size: 14px; font-weight: bold;"));
    bar->addWidget(d->lblTab);
    bar->addStretch();
    // NoFocus means a click on a top-bar button leaves the keyboard focus where it was.
    auto makeButton = [&](const char* name, const char* text, const char* hint, const char* status) {
        auto* b = new QPushButton(q(text), d->topBar);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(q(hint));
        b->setProperty("qvStatus", q(status));
        b->setProperty("qvClearOnLeave", true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        b->installEventFilter(this);
        return b;
    };
    // Save and Back are shown only while a page is open and Close only on the welcome page,
    // switched by openPage and leavePage.
    d->btnSave = makeButton("btnSave", "保存", "保存数据(Ctrl+S)", "说明：保存数据(CTRL+S)");
    d->btnCancel = makeButton("btnCancel", "退回", "返回主界面", "说明：返回主界面");
    d->btnClose = makeButton("btnClose", "关闭", "退出排课系统", "说明：退出Quorvex");
    d->btnHelp = makeButton("btnHelp", "帮助", "帮助及视频演示", "说明：打开这个步骤的说明、操作视频。(F1)");

    connect(d->btnSave, &QPushButton::clicked, this, &TForm1::btnSaveClick);
    connect(d->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(d->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(d->btnHelp, &QPushButton::clicked, this, &TForm1::help);
    // The menu is built afresh on each click, so its entries and enabling follow the page and
    // navigation state of that moment; it opens under the button and exec blocks until it closes.
    connect(d->btnMenu, &QToolButton::clicked, this, [this] {
        QMenu menu(this);
        fillCommandMenu(menu);
        menu.exec(d->btnMenu->mapToGlobal(QPoint(0, d->btnMenu->height())));
    });
}

// Every page of the table gets a place in the stack; a page no registry entry fills says so.
void TForm1::buildPages()
{
    // The stack holds one widget per row of the page table, in table order. d->pages maps each
    // page's enum value to its widget, so every value must be below kPageCount. Pages other than
    // Welcome get a placeholder named ts plus the value (value 3 gives ts3), holding the
    // lblEmptyPage label that setPageContent removes.
    d->stack = new QStackedWidget(centralWidget());
    d->welcome = buildWelcomePage(d->stack);
    for (const shell::PageInfo& info : shell::pages()) {
        QWidget* page = info.page == Page::Welcome ? d->welcome.page : new QWidget(d->stack);
        if (info.page != Page::Welcome) {
            page->setObjectName(QStringLiteral("ts%1").arg(static_cast<int>(info.page)));
            auto* l = new QVBoxLayout(page);
            auto* empty = new QLabel(QStringLiteral("（本页面尚未提供）"), page);
            empty->setObjectName(QStringLiteral("lblEmptyPage"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setStyleSheet(QStringLiteral("color: #a0a0a0; font-size: 16px;"));
            l->addWidget(empty);
        }
        d->pages[idx(info.page)] = page;
        d->stack->addWidget(page);
    }
}

void TForm1::connectWelcomePage()
{
    // This window filters the welcome page and every child of it that carries a qvStatus property.
    d->welcome.page->installEventFilter(this);
    for (QWidget* w : d->welcome.page->findChildren<QWidget*>())
        if (w->property("qvStatus").isValid())
            w->installEventFilter(this);

    // Entry i is the page of step button i. Entry 0 only pads the table so that steps 1 to 5 line
    // up, with step 1 opening Classes and step 5 Scheduling. Step 6 is not in the table; it pops
    // the timetable menu instead.
    static const Page kStepPages[] = {Page::Welcome, Page::Classes, Page::Periods, Page::Subjects, Page::Assignments,
                                      Page::Scheduling};
    for (int i = 1; i <= 5; ++i)
        connect(d->welcome.steps[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { openPage(kStepPages[i]); });
    // The class, teacher and room entries all open the same Timetable page.
    auto* timetableMenu = new QMenu(this);
    timetableMenu->setObjectName(QStringLiteral("mnuTimetable"));
    timetableMenu->addAction(QStringLiteral("班级课程表"), this, [this] { openPage(Page::Timetable); });
    timetableMenu->addAction(QStringLiteral("教师课程表"), this, [this] { openPage(Page::Timetable); });
    timetableMenu->addAction(QStringLiteral("总课程表"), this, [this] { openPage(Page::WholeTimetable); });
    timetableMenu->addAction(QStringLiteral("总任课表"), this, [this] { openPage(Page::WholeAssignments); });
    timetableMenu->addAction(QStringLiteral("场室课程表"), this, [this] { openPage(Page::Timetable); });
    connect(d->welcome.steps[6], &QToolButton::clicked, this, [this, timetableMenu] {
        QToolButton* b = d->welcome.steps[6];
        timetableMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
    });
    // Clear buttons are wired for steps 1 to 4 and 6; step 5 gets none here.
    for (int i : {1, 2, 3, 4, 6})
        connect(d->welcome.clears[static_cast<size_t>(i)], &QToolButton::clicked, this, [this, i] { clearStep(i); });
    // A tool's button sits at its Tool enum value and starts disabled until setToolHandler
    // supplies a handler.
    for (const shell::ToolInfo& info : shell::tools()) {
        QToolButton* b = d->welcome.tools[static_cast<size_t>(info.tool)];
        connect(b, &QToolButton::clicked, this, [this, tool = info.tool] { runTool(tool); });
        b->setEnabled(false);
    }
    connect(d->welcome.btnBackData, &QPushButton::clicked, this, &TForm1::btnBackDataClick);
    connect(d->welcome.btnReData, &QPushButton::clicked, this, &TForm1::btnReDataClick);
    connect(d->welcome.btnOpenDataFile, &QPushButton::clicked, this, &TForm1::btnOpenDataFileClick);
}

void TForm1::bindShortcuts()
{
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &TForm1::help);
    // Whichever of the program's windows has the keyboard (a tool window, or none of them right
    // after a dialog closed), Ctrl+S saves the page; never while a dialog is open.
    auto* ctrlS = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // As an application shortcut it fires from any window of the program, so the lambda itself
    // checks that a page is open, navigation is on and no modal dialog is active.
    ctrlS->setContext(Qt::ApplicationShortcut);
    connect(ctrlS, &QShortcut::activated, this, [this] {
        if (d->current != Page::Welcome && !d->navigationOff && !QApplication::activeModalWidget())
            btnSaveClick();
    });
    // A command's key runs it on whichever page binds it.
    std::map<std::string_view, Command> keyed;
    for (const shell::PageInfo& page : shell::pages())
        for (const shell::MenuItem& item : page.menu)
            if (const std::string_view key = shell::commandShortcut(item.command); !key.empty())
                keyed.emplace(key, item.command);
    for (const auto& entry : keyed) {
        auto* shortcut = new QShortcut(QKeySequence(q(entry.first)), this);
        connect(shortcut, &QShortcut::activated, this, [this, command = entry.second] { runPageCommand(command); });
    }
}

void TForm1::runPageCommand(Command command)
{
    // Only the current page's registered commands are searched, so a missing command or an empty
    // handler makes the key do nothing. Save, Back and Help get no built-in handling here, unlike
    // in fillCommandMenu.
    const auto& commands = d->menuCommands[idx(d->current)];
    if (auto it = commands.find(command); it != commands.end() && it->second)
        it->second();
}

void TForm1::fillCommandMenu(QMenu& menu)
{
    // The welcome page has its own fixed menu; other pages list their page-table menu, with
    // Separator rows becoming separators.
    if (d->current == Page::Welcome) {
        fillWelcomeMenu(menu);
        return;
    }
    for (const shell::MenuItem& item : shell::pageInfo(d->current).menu) {
        if (item.command == Command::Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(q(item.text));
        std::function<void()> run;
        // Save needs a save op from the page and navigation on, Back needs only navigation on, and
        // Help always works. Every other command runs what setMenuCommand stored for this page;
        // without a handler the item stays listed but disabled.
        switch (item.command) {
        case Command::Save:
            if (d->ops[idx(d->current)].save && !d->navigationOff)
                run = [this] { btnSaveClick(); };
            break;
        case Command::Back:
            if (!d->navigationOff)
                run = [this] { btnCancelClick(); };
            break;
        case Command::Help: run = [this] { help(); }; break;
        default:
            if (auto it = d->menuCommands[idx(d->current)].find(item.command);
                it != d->menuCommands[idx(d->current)].end())
                run = it->second;
        }
        // Converting a std::function to bool tests whether it holds a callable.
        a->setEnabled(static_cast<bool>(run));
        if (run)
            connect(a, &QAction::triggered, this, std::move(run));
    }
}

void TForm1::fillWelcomeMenu(QMenu& menu)
{
    // Every item is connected even when disabled, since a disabled action cannot be triggered.
    auto add = [&](const QString& text, bool enabled, std::function<void()> run) {
        QAction* a = menu.addAction(text);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, std::move(run));
    };
    // Enabling is recomputed from the file's flags each time the menu opens, using the same rules
    // LoadMain applies to the welcome buttons.
    const auto ws = shell::welcomeState(d->file.flags());
    add(QStringLiteral("关闭"), true, [this] { close(); });
    menu.addSeparator();
    // names[0] is empty so that the index equals the step number.
    static const char* names[] = {"", "设置班级", "设置课时", "设置科目", "设置任课"};
    for (int i = 1; i <= 4; ++i) {
        // A step entry clicks its welcome button, so it takes the same path as the button itself:
        // openPage through kStepPages.
        add(q(names[i]), ws.stepEnabled[static_cast<size_t>(i)],
            [this, i] { d->welcome.steps[static_cast<size_t>(i)]->click(); });
        add(QStringLiteral("清除"), ws.clearShown[static_cast<size_t>(i)], [this, i] { clearStep(i); });
        menu.addSeparator();
    }
    // Steps 5 and 6 open their pages directly, and all four timetable entries share step 6's
    // enabling.
    add(QStringLiteral("开始排课"), ws.stepEnabled[5], [this] { openPage(Page::Scheduling); });
    menu.addSeparator();
    add(QStringLiteral("打开班级课程表"), ws.stepEnabled[6], [this] { openPage(Page::Timetable); });
    add(QStringLiteral("打开教师课程表"), ws.stepEnabled[6], [this] { openPage(Page::Timetable); });
    add(QStringLiteral("打开总课程表"), ws.stepEnabled[6], [this] { openPage(Page::WholeTimetable); });
    add(QStringLiteral("打开总任课表"), ws.stepEnabled[6], [this] { openPage(Page::WholeAssignments); });
    add(QStringLiteral("清除"), ws.clearShown[6], [this] { clearStep(6); });
    menu.addSeparator();
    add(QStringLiteral("切换用户"), true, [this] { switchUser(); });
    add(QStringLiteral("修改密码"), true, [this] { changePassword(); });
    add(QStringLiteral("建立新用户"), true, [this] { newUser(); });
    add(QStringLiteral("删除用户"), true, [this] { deleteUser(); });
    menu.addSeparator();
    add(QStringLiteral("恢复数据"), true, [this] { btnReDataClick(); });
    add(QStringLiteral("备份数据"), true, [this] { btnBackDataClick(); });
    menu.addSeparator();
    add(QStringLiteral("帮助"), true, [this] { help(); });
}

// ---- the page host ----

store::DataFile& TForm1::dataFile() { return d->file; }
shell::AppState& TForm1::state() { return d->state; }
store::Settings& TForm1::settings() { return d->settings; }
UiHooks& TForm1::hooks() { return *d->hooks; }
PageServices& TForm1::services() { return d->services; }
// Pages parent their dialogs to the main window.
QWidget* TForm1::dialogParent() { return this; }
Page TForm1::currentPage() const { return d->current; }

// Replaces the page's earlier ops: load is run by openPage, save by btnSaveClick and mayClose by
// closeEvent.
void TForm1::setPageOps(Page page, PageOps ops) { d->ops[idx(page)] = std::move(ops); }

void TForm1::setNavigationEnabled(bool on)
{
    // The menu stays: a page's own commands (a run's 开始排课 acting as cancel) remain reachable.
    d->navigationOff = !on;
    // Close is disabled along with Save and Back while Help stays usable; navigationOff also
    // blocks Save and Back in the menu and on Ctrl+S.
    for (QPushButton* b : {d->btnSave, d->btnCancel, d->btnClose})
        b->setEnabled(on);
}

void TForm1::setPageContent(Page page, QWidget* content)
{
    // The welcome page's content is fixed, and a page without a stack slot is ignored. The
    // placeholder label goes away with the first content; later calls add their widgets below it
    // in the page's vertical layout, each becoming a child of the page.
    QWidget* host = d->pages[idx(page)];
    if (page == Page::Welcome || !host)
        return;
    if (auto* empty = host->findChild<QLabel*>(QStringLiteral("lblEmptyPage")))
        delete empty;
    content->setParent(host);
    host->layout()->addWidget(content);
}

void TForm1::setToolHandler(shell::Tool tool, std::function<void()> run)
{
    // The button is enabled exactly when run holds a callable, so passing an empty function
    // disables the tool again.
    d->welcome.tools[static_cast<size_t>(tool)]->setEnabled(static_cast<bool>(run));
    d->toolHandlers[static_cast<size_t>(tool)] = std::move(run);
}

void TForm1::setMenuCommand(Page page, Command command, std::function<void()> run)
{
    // There is one handler per page and command, and a later call replaces the earlier one. An
    // empty function keeps the entry, which fillCommandMenu then shows disabled and runPageCommand
    // skips.
    d->menuCommands[idx(page)][command] = std::move(run);
}

void TForm1::setDataChanged(bool changed) { d->state.DataChanged = changed; }

bool TForm1::refuseViewer()
{
    // Returns true, after telling the user, when the login is a viewer, and callers then stop
    // before changing anything.
    if (!d->state.login.isViewer())
        return false;
    d->hooks->inform(this, q(store::kViewerMayNotEdit));
    return true;
}

// ---- navigation ----

void TForm1::LoadMain()
{
    // Flags are reloaded only from an open file; a DbError is swallowed so the welcome page still
    // redraws from whatever flags the file holds.
    if (d->file.isOpen()) {
        try {
            d->file.LoadMain();
        } catch (const store::DbError&) {
        }
    }
    const shell::WelcomeState ws = shell::welcomeState(d->file.flags());
    // Steps 1 to 6 follow the welcome state, and a step without a clear button is skipped.
    for (int i = 1; i <= 6; ++i) {
        d->welcome.steps[static_cast<size_t>(i)]->setEnabled(ws.stepEnabled[static_cast<size_t>(i)]);
        if (QToolButton* c = d->welcome.clears[static_cast<size_t>(i)])
            c->setVisible(ws.clearShown[static_cast<size_t>(i)]);
    }
    d->welcome.lblNotScheduled->setVisible(ws.notScheduledShown);
    d->lblStatus->setText(q(ws.statusText));
}

void TForm1::openPage(Page page)
{
    // The welcome page is reached only through leavePage, and the current page is not reloaded, so
    // both cases return at once.
    if (page == Page::Welcome || page == d->current)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // From one page straight to another (a view button, a page of the same editor) the edits
    // come along unsaved; only a page opened from the welcome page starts clean.
    const bool fromWelcome = d->current == Page::Welcome;
    // fromWelcome must be read before d->current changes. The stack stays disabled while the page
    // loads so that input cannot reach it half filled.
    d->stack->setEnabled(false);
    d->stack->setCurrentWidget(d->pages[idx(page)]);
    d->current = page;
    d->lblTab->setText(q(shell::pageCaption(page)));
    d->btnCancel->show();
    d->btnSave->show();
    d->btnClose->hide();
    if (const auto& load = d->ops[idx(page)].load) {
        QWidget* area = centralWidget();
        // The label is centred by hand because it sits outside the layout; a 1000x650 area and a
        // 300x60 label put it at (350, 295). processEvents lets it paint before load blocks the
        // event loop.
        d->pnlLoading->move((area->width() - d->pnlLoading->width()) / 2, (area->height() - d->pnlLoading->height()) / 2);
        d->pnlLoading->raise();
        d->pnlLoading->show();
        QCoreApplication::processEvents();
        load();
        d->pnlLoading->hide();
    }
    d->stack->setEnabled(true);
    // The flag is cleared after load, so changes marked while loading do not count.
    if (fromWelcome)
        d->state.DataChanged = false;
    d->lblStatus->setText(q(shell::pageTip(page)));
    QApplication::restoreOverrideCursor();
}

void TForm1::leavePage()
{
    // Leaves without asking about unsaved edits, because btnCancelClick asks before calling this.
    d->stack->setCurrentWidget(d->welcome.page);
    d->current = Page::Welcome;
    d->lblTab->setText(q(shell::pageCaption(Page::Welcome)));
    LoadMain();
    d->btnCancel->hide();
    d->btnSave->hide();
    d->btnClose->show();
    // A pending scheduling request is honoured on the way back: the flag is cleared first and then
    // the scheduling page opens, so current is no longer Welcome afterwards.
    if (d->state.schedulingPending) {
        d->state.schedulingPending = false;
        openPage(Page::Scheduling);
    }
    // Back from a temporary timetable returns to its task list.
    if (std::exchange(d->state.temporaryTimetableOpen, false) && !d->state.Closing)
        runTool(shell::Tool::TemporaryTimetables);
}

void TForm1::btnSaveClick()
{
    // A viewer is refused before any save op runs.
    if (refuseViewer())
        return;
    // Without a save op nothing happens; DataChanged is cleared only when the op reports success.
    const auto& save = d->ops[idx(d->current)].save;
    // A failed save keeps the edits and the page.
    if (save && save())
        setDataChanged(false);
}

bool TForm1::btnCancelClick()
{
    // Unchanged data leaves at once. Save calls btnSaveClick and stays on the page if the data is
    // still marked changed, as after a failed save, a viewer's refusal or a page with no save op.
    // NoSave drops the flag and leaves, and Cancel stays. closeEvent also calls this and then
    // reads DataChanged to decide whether to close.
    if (d->state.DataChanged) {
        switch (d->hooks->askSave(this)) {
        case SaveAnswer::Save:
            btnSaveClick();
            if (d->state.DataChanged)
                return false;
            break;
        case SaveAnswer::NoSave: setDataChanged(false); break;
        case SaveAnswer::Cancel: return false;
        }
    }
    leavePage();
    return true;
}

void TForm1::runTool(shell::Tool tool)
{
    // toolRefusal judges the file's flags; a non-empty message is shown and the tool is not run. A
    // tool without a handler does nothing.
    const std::string refusal = shell::toolRefusal(tool, d->file.flags());
    if (!refusal.empty()) {
        d->hooks->inform(this, q(refusal));
        return;
    }
    if (const auto& handler = d->toolHandlers[static_cast<size_t>(tool)])
        handler();
}

// The help topic depends on the current page and on whether a temporary timetable is open.
void TForm1::help() { showHelp(shell::helpTopic(d->current, d->state.temporaryTimetableOpen)); }

void TForm1::showHelp(const std::string& topic)
{
    // The first existing file wins, so topic x tries <home>/help/x.html first. When no folder has
    // the file, no help is shown.
    const QString page = q(topic) + QStringLiteral(".html");
    // A portable program keeps its help beside it; an installed one under share/quorvex.
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& dir : {q(d->home) + QStringLiteral("/help/"), bin + QStringLiteral("/help/"),
                               bin + QStringLiteral("/../share/quorvex/help/")}) {
        const QString file = dir + page;
        if (QFileInfo::exists(file)) {
            d->hooks->openHelp(file);
            return;
        }
    }
}

}  // namespace qv::app
