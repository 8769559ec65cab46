#include "app/main_window.h"

#include "app/login_dialog.h"
#include "app/ui_hooks.h"
#include "app/welcome_page.h"
#include "store/app_state.h"
#include "store/backup.h"
#include "store/datafile.h"
#include "store/paths.h"
#include "store/settings.h"
#include "store/users.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <map>
#include <filesystem>

namespace qv::app {

using store::Page;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s8(const QString& s) { return s.toStdString(); }

const QString kOpenFilter = QStringLiteral("排课备份文件 (*.tqx *.dat)");
const QString kBackupFilter = QStringLiteral("排课备份文件 (*.tqx)");

constexpr std::array<Page, store::kPageCount> kPages{Page::Welcome,    Page::Classes,    Page::Periods,
                                                     Page::Subjects,   Page::TeacherList, Page::Assignments,
                                                     Page::Scheduling, Page::Timetable,  Page::WholeTimetable,
                                                     Page::WholeAssignments};

size_t idx(Page p) { return static_cast<size_t>(p); }

}  // namespace

struct TForm1::Impl {
    std::unique_ptr<UiHooks> ownHooks;
    UiHooks* hooks = nullptr;
    store::AppState state;
    store::DataFile file;
    store::Settings settings;
    std::string home;
    std::string iniPath;
    std::unique_ptr<QLockFile> instanceLock;
    store::OpenStatus lastOpen = store::OpenStatus::Ok;

    QWidget* topBar = nullptr;
    QToolButton* btnMenu = nullptr;
    QLabel* lblTab = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QStackedWidget* stack = nullptr;
    std::array<QWidget*, store::kPageCount> pages{};
    std::array<PageOps, store::kPageCount> ops{};
    std::array<std::function<void()>, store::kToolCount> toolHandlers{};
    std::array<std::map<QString, std::function<void()>>, store::kPageCount> menuCommands{};
    WelcomeWidgets welcome;
    QLabel* lblStatus = nullptr;
    QLabel* pnlLoading = nullptr;
    TfrmLogin* loginDialog = nullptr;
    Page current = Page::Welcome;
};

TForm1::TForm1(UiHooks* hooks, QWidget* parent) : QMainWindow(parent), d(std::make_unique<Impl>())
{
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

    d->topBar = new QWidget(central);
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
    bar->addWidget(d->btnMenu);
    d->lblTab = new QLabel(d->topBar);
    d->lblTab->setObjectName(QStringLiteral("lblTab"));
    d->lblTab->setStyleSheet(QStringLiteral("color: #265e9e; background: white; border-radius: 3px; padding: 4px 16px; "
                                            "font-size: 14px; font-weight: bold;"));
    bar->addWidget(d->lblTab);
    bar->addStretch();
    auto makeButton = [&](const char* name, const char* text, const char* hint, const char* status) {
        auto* b = new QPushButton(QString::fromUtf8(text), d->topBar);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setProperty("qvStatus", QString::fromUtf8(status));
        b->setProperty("qvClearOnLeave", true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        b->installEventFilter(this);
        return b;
    };
    d->btnSave = makeButton("btnSave", "保存", "保存数据(Ctrl+S)", "说明：保存数据(CTRL+S)");
    d->btnCancel = makeButton("btnCancel", "退回", "返回主界面", "说明：返回主界面");
    d->btnClose = makeButton("btnClose", "关闭", "退出排课系统", "说明：退出Quorvex");
    d->btnHelp = makeButton("btnHelp", "帮助", "帮助及视频演示", "说明：打开这个步骤的说明、操作视频。(F1)");
    d->btnMenu->installEventFilter(this);
    layout->addWidget(d->topBar);

    d->stack = new QStackedWidget(central);
    d->welcome = buildWelcomePage(d->stack);
    for (Page p : kPages) {
        QWidget* page = p == Page::Welcome ? d->welcome.page : new QWidget(d->stack);
        if (p != Page::Welcome) {
            page->setObjectName(QStringLiteral("ts%1").arg(static_cast<int>(p)));
            auto* l = new QVBoxLayout(page);
            auto* empty = new QLabel(QStringLiteral("（本页面尚未提供）"), page);
            empty->setObjectName(QStringLiteral("lblEmptyPage"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setStyleSheet(QStringLiteral("color: #a0a0a0; font-size: 16px;"));
            l->addWidget(empty);
        }
        d->pages[idx(p)] = page;
        d->stack->addWidget(page);
    }
    layout->addWidget(d->stack, 1);
    setCentralWidget(central);

    d->pnlLoading = new QLabel(QStringLiteral("正在载入，请稍候……"), central);
    d->pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
    d->pnlLoading->setAlignment(Qt::AlignCenter);
    d->pnlLoading->setStyleSheet(QStringLiteral("background: #fffbe6; border: 1px solid #e0c060; padding: 18px 32px; "
                                                "font-size: 15px;"));
    d->pnlLoading->adjustSize();
    d->pnlLoading->hide();

    d->lblStatus = new QLabel(this);
    d->lblStatus->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->addWidget(d->lblStatus, 1);

    // Status texts of the welcome page's elements.
    d->welcome.page->installEventFilter(this);
    for (QWidget* w : d->welcome.page->findChildren<QWidget*>())
        if (w->property("qvStatus").isValid())
            w->installEventFilter(this);

    connect(d->btnSave, &QPushButton::clicked, this, &TForm1::btnSaveClick);
    connect(d->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(d->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(d->btnHelp, &QPushButton::clicked, this, &TForm1::help);
    connect(d->btnMenu, &QToolButton::clicked, this, [this] {
        QMenu menu(this);
        fillCommandMenu(menu);
        menu.exec(d->btnMenu->mapToGlobal(QPoint(0, d->btnMenu->height())));
    });

    static const Page kStepPages[] = {Page::Welcome, Page::Classes, Page::Periods, Page::Subjects, Page::Assignments,
                                      Page::Scheduling};
    for (int i = 1; i <= 5; ++i)
        connect(d->welcome.steps[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { openPage(kStepPages[i]); });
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
    for (int i : {1, 2, 3, 4, 6})
        connect(d->welcome.clears[static_cast<size_t>(i)], &QToolButton::clicked, this, [this, i] { clearStep(i); });
    for (int i = 0; i < store::kToolCount; ++i) {
        connect(d->welcome.tools[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { runTool(static_cast<store::Tool>(i)); });
        d->welcome.tools[static_cast<size_t>(i)]->setEnabled(false);
    }
    connect(d->welcome.btnBackData, &QPushButton::clicked, this, &TForm1::btnBackDataClick);
    connect(d->welcome.btnReData, &QPushButton::clicked, this, &TForm1::btnReDataClick);
    connect(d->welcome.btnOpenDataFile, &QPushButton::clicked, this, &TForm1::btnOpenDataFileClick);

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &TForm1::help);
    auto* ctrlS = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(ctrlS, &QShortcut::activated, this, [this] {
        if (d->current != Page::Welcome)
            btnSaveClick();
    });

    // The timetable pages' keys run their menu commands once those pages attach them.
    for (auto [key, item] : {std::pair{QKeySequence(Qt::Key_F3), "前一页"}, std::pair{QKeySequence(Qt::Key_F4), "后一页"},
                             std::pair{QKeySequence(Qt::CTRL | Qt::Key_Z), "撤消"},
                             std::pair{QKeySequence(Qt::CTRL | Qt::Key_R), "重做"}}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, text = QString::fromUtf8(item)] {
            const auto& commands = d->menuCommands[idx(d->current)];
            if (auto it = commands.find(text); it != commands.end() && it->second)
                it->second();
        });
    }

    d->loginDialog = new TfrmLogin(*d->hooks, this);
    d->lblTab->setText(q(store::pageCaption(Page::Welcome)));
    d->btnSave->hide();
    d->btnCancel->hide();
    LoadMain();
}

TForm1::~TForm1() = default;

void TForm1::fillCommandMenu(QMenu& menu)
{
    auto add = [&](const QString& text, bool enabled, std::function<void()> run) {
        QAction* a = menu.addAction(text);
        a->setEnabled(enabled);
        if (run)
            connect(a, &QAction::triggered, this, std::move(run));
    };
    if (d->current == Page::Welcome) {
        const auto ws = store::welcomeState(d->file.flags());
        add(QStringLiteral("关闭"), true, [this] { close(); });
        menu.addSeparator();
        static const char* names[] = {"", "设置班级", "设置课时", "设置科目", "设置任课"};
        for (int i = 1; i <= 4; ++i) {
            add(QString::fromUtf8(names[i]), ws.stepEnabled[static_cast<size_t>(i)],
                [this, i] { d->welcome.steps[static_cast<size_t>(i)]->click(); });
            add(QStringLiteral("清除"), ws.clearShown[static_cast<size_t>(i)], [this, i] { clearStep(i); });
            menu.addSeparator();
        }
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
    } else {
        for (const std::string& item : store::pageMenu(d->current)) {
            const QString text = q(item);
            if (text.isEmpty())
                menu.addSeparator();
            else if (text == QStringLiteral("保存"))
                add(text, static_cast<bool>(d->ops[idx(d->current)].save), [this] { btnSaveClick(); });
            else if (text == QStringLiteral("退回") || text == QStringLiteral("返回"))
                add(text, true, [this] { btnCancelClick(); });
            else if (text == QStringLiteral("帮助"))
                add(text, true, [this] { help(); });
            else {
                const auto& commands = d->menuCommands[idx(d->current)];
                auto it = commands.find(text);
                add(text, it != commands.end(), it != commands.end() ? it->second : std::function<void()>());
            }
        }
    }
}


store::AppState& TForm1::state() { return d->state; }
store::DataFile& TForm1::dataFile() { return d->file; }
store::Settings& TForm1::settings() { return d->settings; }
UiHooks& TForm1::hooks() { return *d->hooks; }
Page TForm1::currentPage() const { return d->current; }
QString TForm1::statusText() const { return d->lblStatus->text(); }

void TForm1::setPageOps(Page page, PageOps ops) { d->ops[idx(page)] = std::move(ops); }

void TForm1::setPageContent(Page page, QWidget* content)
{
    QWidget* host = d->pages[idx(page)];
    if (page == Page::Welcome || !host)
        return;
    if (auto* empty = host->findChild<QLabel*>(QStringLiteral("lblEmptyPage")))
        delete empty;
    content->setParent(host);
    host->layout()->addWidget(content);
}

void TForm1::setToolHandler(store::Tool tool, std::function<void()> handler)
{
    d->welcome.tools[static_cast<size_t>(tool)]->setEnabled(static_cast<bool>(handler));
    d->toolHandlers[static_cast<size_t>(tool)] = std::move(handler);
}

void TForm1::setMenuCommand(Page page, const QString& item, std::function<void()> command)
{
    d->menuCommands[idx(page)][item] = std::move(command);
}

void TForm1::setDataChanged(bool changed) { d->state.DataChanged = changed; }

// ---- start ----

bool TForm1::startUp()
{
    store::AppState& s = d->state;
    s = {};
    d->home = store::programFolder();
    d->iniPath = (std::filesystem::path(d->home) / "info.ini").string();
    d->settings = store::readSettings(d->iniPath, store::defaultDataFilePath());
    s.DataFilePath = d->settings.DataFilePathName;

    // One program per program folder; the lock only goes with its holder.
    const QString folder = QDir(q(d->home)).canonicalPath();
    const QByteArray key = (folder.isEmpty() ? q(d->home) : folder).toUtf8() + "quorvex10";
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    d->instanceLock = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/quorvex-") + hash +
                                                  QStringLiteral(".lock"));
    d->instanceLock->setStaleLockTime(0);
    if (!d->instanceLock->tryLock(0)) {
        d->instanceLock.reset();
        d->hooks->inform(this, QStringLiteral("请勿重复运行！"));
        return false;
    }

    d->stack->setCurrentWidget(d->welcome.page);
    d->current = Page::Welcome;

    // A compaction of an older build may have been cut off with the data file set aside.
    if (!s.DataFilePath.empty()) {
        for (const auto& note : store::recoverInterruptedCompaction(store::resolvePath(s.DataFilePath)))
            d->hooks->inform(this, q(note));
    }
    if (!QFileInfo::exists(q(s.DataFilePath))) {
        s.DataFilePath.clear();
        const QString chosen = d->hooks->openFile(this, QStringLiteral("打开数据库文件..."), kOpenFilter);
        if (!chosen.isEmpty()) {
            s.DataFilePath = s8(chosen);
            if (!QFileInfo::exists(chosen))
                return false;
        }
    }

    if (s.DataFilePath.empty() || !loadDataFile(s.DataFilePath)) {
        // A file held by another program is still the right file: keep it for the next start.
        if (d->lastOpen != store::OpenStatus::InUse) {
            s.DataFilePath.clear();
            s.login.theUserType = store::kOperator;
            s.DataLoaded = true;
            writeSettingsFile();
        }
        return false;
    }

    for (const QString& family : QFontDatabase::families())
        if (family.startsWith(QStringLiteral("楷体"))) {
            s.KaiTiName = s8(family);
            break;
        }
    s.highlightTurn = 0;
    return true;
}

bool TForm1::loadDataFile(const std::string& path)
{
    d->lastOpen = store::OpenStatus::Missing;
    if (path.empty() || !QFileInfo::exists(q(path)))
        return false;
    const store::OpenResult r = d->file.open(path);
    d->lastOpen = r.status;
    // What the opening put right or found (an interrupted compaction, rows pointing nowhere).
    if (!r.notes.empty()) {
        std::string text;
        for (const auto& note : r.notes)
            text += (text.empty() ? "" : "\n") + note;
        d->hooks->inform(this, q(text));
    }
    if (!r.ok()) {
        d->state.DataLoaded = false;
        if (!r.message.empty())
            d->hooks->inform(this, q(r.message));
        LoadMain();
        return false;
    }
    d->state.DataLoaded = true;
    showOpenFile();
    return true;
}

void TForm1::showOpenFile()
{
    const std::string& path = d->file.path();
    setWindowTitle(q(store::windowCaption(path)));
    d->welcome.lblDataFile->setText(q(path));
    d->welcome.lblDataFile->setToolTip(q(path));
    LoadMain();
}

void TForm1::showAsSettings()
{
    const store::Settings& s = d->settings;
    if (s.window == 1) {
        showMaximized();
        return;
    }
    if (s.width > 0 && s.height > 0)
        setGeometry(s.left, s.top, s.width, s.height);
    show();
}

bool TForm1::login(bool skipAutoDialog)
{
    if (!d->file.isOpen())
        return false;
    bool autoLogin = false;
    try {
        autoLogin = d->loginDialog->prepare(d->file.db());
    } catch (const store::DbError&) {
        return false;
    }
    if (!(autoLogin && skipAutoDialog) && d->hooks->exec(d->loginDialog) != QDialog::Accepted)
        return false;
    d->state.login = d->loginDialog->result();
    d->welcome.lblUser->setText(q(d->state.login.userLabel));
    afterLogin();
    return true;
}

void TForm1::afterLogin()
{
    // Filling short names writes to the file, so only an operator is asked.
    if (d->state.login.theUserType != store::kOperator || !d->file.shortNameQuestionDue())
        return;
    d->file.shortNameQuestionAnswered();
    if (!d->hooks->askYesNo(this, QStringLiteral("简称未填"),
                            QStringLiteral("发现科目简称、教师简称未填充，是否自动填充？")))
        return;
    try {
        store::fillShortNames(d->file.db());
    } catch (const store::DbError&) {
        d->hooks->inform(this, QStringLiteral("填充简称时出错。"));
    }
}

// ---- pages ----

void TForm1::LoadMain()
{
    if (d->file.isOpen()) {
        try {
            d->file.LoadMain();
        } catch (const store::DbError&) {
        }
    }
    const store::WelcomeState ws = store::welcomeState(d->file.flags());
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
    if (page == Page::Welcome || page == d->current)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    d->stack->setEnabled(false);
    d->stack->setCurrentWidget(d->pages[idx(page)]);
    d->current = page;
    d->lblTab->setText(q(store::pageCaption(page)));
    d->btnCancel->show();
    d->btnSave->show();
    d->btnClose->hide();
    if (const auto& load = d->ops[idx(page)].load) {
        QWidget* area = centralWidget();
        d->pnlLoading->move((area->width() - d->pnlLoading->width()) / 2, (area->height() - d->pnlLoading->height()) / 2);
        d->pnlLoading->raise();
        d->pnlLoading->show();
        QCoreApplication::processEvents();
        load();
        d->pnlLoading->hide();
    }
    d->stack->setEnabled(true);
    d->state.DataChanged = false;
    d->lblStatus->setText(q(store::pageTip(page)));
    QApplication::restoreOverrideCursor();
}

void TForm1::leavePage()
{
    d->stack->setCurrentWidget(d->welcome.page);
    d->current = Page::Welcome;
    d->lblTab->setText(q(store::pageCaption(Page::Welcome)));
    LoadMain();
    d->btnCancel->hide();
    d->btnSave->hide();
    d->btnClose->show();
    if (d->state.schedulingPending) {
        d->state.schedulingPending = false;
        openPage(Page::Scheduling);
    }
}

bool TForm1::refuseViewer()
{
    if (!d->state.login.isViewer())
        return false;
    d->hooks->inform(this, QString::fromUtf8(store::kViewerMayNotEdit));
    return true;
}

void TForm1::btnSaveClick()
{
    if (refuseViewer())
        return;
    const auto& save = d->ops[idx(d->current)].save;
    // A failed save keeps the edits and the page.
    if (save && save())
        d->state.DataChanged = false;
}

bool TForm1::btnCancelClick()
{
    if (d->state.DataChanged) {
        switch (d->hooks->askSave(this)) {
        case SaveAnswer::Save:
            btnSaveClick();
            if (d->state.DataChanged)
                return false;
            break;
        case SaveAnswer::NoSave: d->state.DataChanged = false; break;
        case SaveAnswer::Cancel: return false;
        }
    }
    leavePage();
    return true;
}

void TForm1::runTool(store::Tool tool)
{
    const std::string refusal = store::toolRefusal(tool, d->file.flags());
    if (!refusal.empty()) {
        d->hooks->inform(this, q(refusal));
        return;
    }
    if (const auto& handler = d->toolHandlers[static_cast<size_t>(tool)])
        handler();
}

void TForm1::help()
{
    const QString topic = q(store::helpTopic(d->current, d->state.temporaryTimetableOpen)) + QStringLiteral(".html");
    for (const QString& dir : {q(d->home), QCoreApplication::applicationDirPath()}) {
        const QString file = dir + QStringLiteral("/help/") + topic;
        if (QFileInfo::exists(file)) {
            d->hooks->openHelp(file);
            return;
        }
    }
}

// ---- close ----

void TForm1::writeSettingsFile()
{
    store::Settings& s = d->settings;
    const bool maximized = isVisible() ? isMaximized() : s.window == 1;
    if (isVisible() && !maximized) {
        const QRect g = geometry();
        s.width = g.width();
        s.height = g.height();
        s.left = g.x();
        s.top = g.y();
    }
    s.DataFilePathName = d->state.DataFilePath;
    store::writeSettings(d->iniPath, s,
                         {maximized, d->state.login.theUserType == store::kOperator && d->state.DataLoaded});
}

void TForm1::closeEvent(QCloseEvent* event)
{
    store::AppState& s = d->state;
    s.Closing = true;
    if (!d->iniPath.empty())
        writeSettingsFile();
    bool allow = false;
    if (s.DataChanged) {
        btnCancelClick();
        allow = !s.DataChanged;
    } else if (s.QuitWithoutAsking) {
        allow = true;
    } else {
        allow = d->hooks->askOkCancel(this, QStringLiteral("退出"), QStringLiteral("确定要退出Quorvex吗？"));
    }
    s.Closing = false;
    if (!allow) {
        event->ignore();
        return;
    }
    event->accept();
    d->file.close();
    if (d->instanceLock)
        d->instanceLock->unlock();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        auto* w = qobject_cast<QWidget*>(watched);
        const QVariant text = watched->property("qvStatus");
        if (text.isValid())
            d->lblStatus->setText(text.toString());
        if (w == d->welcome.lblUser)
            w->setStyleSheet(QStringLiteral("color: rgb(200,200,200); font-size: 14px; padding: 8px;"));
    } else if (event->type() == QEvent::Leave) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (watched->property("qvClearOnLeave").toBool())
            d->lblStatus->clear();
        else if (w && w != d->welcome.page && d->welcome.page->isAncestorOf(w))
            d->lblStatus->setText(QString::fromUtf8(store::kIdleAreaText));
        if (w == d->welcome.lblUser)
            w->setStyleSheet(QStringLiteral("color: rgb(131,131,131); font-size: 14px; padding: 8px;"));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == d->welcome.lblUser) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("切换用户"), this, &TForm1::switchUser);
        menu.addAction(QStringLiteral("修改密码"), this, &TForm1::changePassword);
        menu.addAction(QStringLiteral("建立新用户"), this, &TForm1::newUser);
        menu.addAction(QStringLiteral("删除本用户"), this, &TForm1::deleteUser);
        menu.exec(d->welcome.lblUser->mapToGlobal(QPoint(0, d->welcome.lblUser->height())));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- users ----

void TForm1::switchUser()
{
    if (d->state.login.theUserNum <= 1) {
        d->hooks->inform(this, QStringLiteral("未发现有其它用户，无需切换。"));
        return;
    }
    login();
}

void TForm1::changePassword()
{
    if (!d->file.isOpen())
        return;
    TfrmChangePassword dialog(*d->hooks, d->file.db(), d->state.login, this);
    d->hooks->exec(&dialog);
}

void TForm1::newUser()
{
    if (refuseViewer() || !d->file.isOpen())
        return;
    TfrmNewUser dialog(*d->hooks, d->file.db(), d->state.login, this);
    if (d->hooks->exec(&dialog) == QDialog::Accepted)
        d->hooks->inform(this, q(store::newUserMessage(store::NewUserCheck::Ok)));
}

void TForm1::deleteUser()
{
    if (!d->file.isOpen())
        return;
    if (d->state.login.theUserNum < 2) {
        d->hooks->inform(this, QStringLiteral("这是唯一的用户，不能再删除了。"));
        return;
    }
    if (!d->hooks->askOkCancel(this, QStringLiteral("删除用户"), QStringLiteral("确认要删除该用户吗？")))
        return;
    try {
        store::deleteUser(d->file.db(), d->state.login);
    } catch (const store::DbError&) {
        d->hooks->inform(this, QStringLiteral("删除用户时出错。"));
        return;
    }
    d->welcome.lblUser->clear();
    d->hooks->inform(this, QStringLiteral("删除完成，重新登录。"));
    if (!login()) {
        d->state.QuitWithoutAsking = true;
        close();
    }
}

// ---- whole-file commands ----

void TForm1::btnBackDataClick()
{
    if (d->state.login.isViewer()) {
        d->hooks->inform(this, QString::fromUtf8(store::kViewerMayNotBackup));
        return;
    }
    if (!d->file.isOpen())
        return;
    const QString proposed = QDir::home().filePath(q(store::proposedBackupName(store::localNow())));
    QString name = d->hooks->saveFile(this, QStringLiteral("备份数据"), proposed, kBackupFilter);
    if (name.isEmpty())
        return;
    const std::string target = store::withTqxSuffix(s8(name));
    const store::BackupStatus r = store::backupDataFile(d->file, target);
    d->hooks->inform(this, q(store::backupMessage(r)));
    if (r == store::BackupStatus::Ok)
        d->hooks->reveal(q(target));
}

void TForm1::btnReDataClick()
{
    if (refuseViewer() || !d->file.isOpen())
        return;
    const QString chosen = d->hooks->openFile(this, QStringLiteral("读取数据进行恢复..."), kBackupFilter);
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    const std::string source = s8(chosen);
    const store::RestoreCheck check = store::checkRestoreSource(source, d->state.DataFilePath);
    if (check != store::RestoreCheck::Ok) {
        d->hooks->inform(this, q(store::restoreCheckMessage(check)));
        return;
    }
    if (!d->hooks->askOkCancel(this, QStringLiteral("读取数据"),
                               QStringLiteral("读取载入数据会覆盖现有数据，确定吗？请慎重操作！")))
        return;
    const store::RestoreResult r = store::restoreDataFile(d->file, source, d->home, store::localNow());
    switch (r.status) {
    case store::RestoreStatus::Ok:
        d->state.DataLoaded = true;
        showOpenFile();
        d->hooks->inform(this, q(store::restoreDoneMessage()));
        if (!login()) {
            d->state.QuitWithoutAsking = true;
            close();
        }
        return;
    case store::RestoreStatus::CopyFailed:
        showOpenFile();
        d->hooks->inform(this, QString::fromUtf8(store::kRestoreCopyFailed));
        return;
    case store::RestoreStatus::OpenFailed:
        showOpenFile();
        d->hooks->inform(this, q(r.openMessage) + QStringLiteral("\n恢复数据失败，原数据已重新打开。"));
        return;
    case store::RestoreStatus::Lost:
        d->state.DataLoaded = false;
        d->hooks->inform(this, q(r.openMessage.empty() ? store::damagedMessage() : r.openMessage));
        d->state.QuitWithoutAsking = true;
        close();
        return;
    }
}

void TForm1::btnOpenDataFileClick()
{
    const QString chosen = d->hooks->openFile(this, QStringLiteral("打开数据库文件..."), kOpenFilter);
    if (chosen.isEmpty() || !QFileInfo::exists(chosen) || store::samePath(s8(chosen), d->state.DataFilePath))
        return;
    if (!loadDataFile(s8(chosen))) {
        d->state.QuitWithoutAsking = true;
        d->state.DataLoaded = false;
        close();
        return;
    }
    d->state.DataFilePath = s8(chosen);
    if (!login()) {
        d->state.QuitWithoutAsking = true;
        d->state.DataLoaded = false;
        close();
    }
}

void TForm1::clearStep(int step)
{
    const store::ClearCommand* cmd = store::clearCommand(step);
    if (!cmd || refuseViewer() || !d->file.isOpen())
        return;
    if (!d->hooks->askYesNo(this, QStringLiteral("清除数据"), q(cmd->question)))
        return;
    if ((cmd->secondAlways || d->file.flags().HasDays) &&
        !d->hooks->askYesNo(this, q(cmd->secondTitle), q(cmd->secondQuestion)))
        return;
    try {
        store::runClear(d->file.db(), *cmd);
    } catch (const store::DbError&) {
        d->hooks->inform(this, QStringLiteral("清除数据时出错，数据未改动。"));
        return;
    }
    LoadMain();
    d->hooks->inform(this, QStringLiteral("清除完成。"));
}

}  // namespace qv::app
