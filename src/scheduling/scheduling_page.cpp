// The page "5.自动排课": the classes to schedule, the run options, the preset summary, the custom
// conditions and the run itself, which goes on a worker thread so that the window stays live.

#include "scheduling/scheduling_pages.h"

#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/preplacement.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "scheduling/condition_list.h"
#include "scheduling/paiend_dialog.h"
#include "scheduling/paiopt_dialog.h"
#include "scheduling/run_driver.h"
#include "store/datafile.h"
#include "store/school_lists.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace qv::scheduling {

namespace {

using app::q;
using app::s8;

// One radio box of the options column; its buttons get ids 1, 2, … in listed order, which are the
// values stored in PaiOptions::ItmVar.
struct OptionGroup {
    const char* caption;
    std::vector<std::pair<const char*, const char*>> buttons;  // name, text
};

// Group g here becomes groups_[g + 1] and ItmVar[g + 1]; the second group has no caption because
// buildOptions puts the lblJdyz_ link label at its top instead.
const OptionGroup kOptionGroups[5] = {
    {"自动排课强度",
     {{"rbP11", "快速排课，可能会影响课程分布科学性。"},
      {"rbP12", "正常排课，课程分布较科学，成功率高，排课质量好。"},
      {"rbP13", "高精度排课，排课质量最好，课程分布最严谨科学。"}}},
    {"",
     {{"rbP21", "（推荐）尽量一致，若排课难度大，允许个别不一致。"},
      {"rbP22", "宁可不排，也要使课程一致，可能失败率会较高。"}}},
    {"教师当天的课分散或集中排列",
     {{"rbP31", "尽量让他当天的课在一个上午或下午之内集中上完。"},
      {"rbP32", "（默认）尽量让他当天上下午都有课。"},
      {"rbP33", "无所谓。"}}},
    {"无设置“两节连堂”的课程",
     {{"rbp41", "（默认）尽量不连堂。"},
      {"rbp42", "宁可不排，也不连堂。"},
      {"rbp43", "同一天的课尽量连在一起上完。(同班同科)"}}},
    {"不让教师上、下午连续上课",
     {{"rbp51", "（默认）无所谓。"}, {"rbp52", "是的，不能让教师连续任上午末节、下午首节的课。"}}},
};

// A 14×14 rounded square whose colour is picked by the image's enum value, used as the icon of
// each condition row.
QIcon conditionIcon(ConditionImage image)
{
    static const QColor colours[] = {QColor(0x1079D8), QColor(0x63AB73), QColor(0xD28E00), QColor(0x970F0F)};
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    // The enum value indexes the four colours directly, so its order decides each colour.
    painter.setBrush(colours[static_cast<int>(image)]);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(1, 1, 12, 12, 3, 3);
    return QIcon(p);
}

// Owns the page's widgets, the names model and the worker thread. Row 0 of lvPaiBan_ is "全校" and
// row i + 1 is classIds_[i]. While running_ is set, the controls and navigation stay locked until
// runEnded.
class SchedulingPage : public QWidget {
public:
    explicit SchedulingPage(app::PageHost& host) : host_(host)
    {
        setObjectName(QStringLiteral("ts5"));
        build();
    }
    // Joining here keeps the worker from outliving the `this` it captured.
    ~SchedulingPage() override { stopWorker(); }

    void load();
    void startOrCancel();
    bool mayClose();
    void openConditions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildClassList();
    QWidget* buildOptions();
    QWidget* buildPresets();
    QWidget* buildConditions();
    void fillClasses();
    void fillConditions();
    void showPresets();
    void setOptions(const engine::PaiOptions& o);
    engine::PaiOptions options() const;
    void updateConditionButtons();
    void addCondition();
    void editCondition();
    void deleteConditions();

    void startRun();
    void showProgress(int percent);
    void runEnded(const engine::RunResult& result, const std::string& error);
    void setRunning(bool on);
    void stopWorker();
    app::PageHost& host_;
    // Used only for names in condition captions and the preset summary; it is replaced on load and
    // after the marks editor saves, while each run loads its own model.
    std::unique_ptr<engine::TimetableModel> names_ = std::make_unique<engine::TimetableModel>();  // base data for names
    std::vector<int32_t> classIds_;
    // Kept index-aligned with lvPaiBan_ rows; the list's check boxes are redrawn from it.
    ClassChecks checks_;
    // Set while code changes check states, so the itemChanged handler does not treat them as user
    // clicks.
    bool filling_ = false;

    QListWidget* lvPaiBan_ = nullptr;
    // Six slots so that indexes 1..5 match ItmVar; slot 0 is never filled.
    std::array<QButtonGroup*, 6> groups_{};
    QLabel* lblJdyz_ = nullptr;
    QPlainTextEdit* redtYupaiLog_ = nullptr;
    QCheckBox* chkHideJinlianPai_ = nullptr;
    QCheckBox* chkComplete_ = nullptr;
    QButtonGroup* optimiseButtons_ = nullptr;
    QListWidget* lvPaiItm_ = nullptr;
    QPushButton *btnAddOpt_ = nullptr, *btnEdtOpt_ = nullptr, *btnDelOpt_ = nullptr;
    QPushButton* btnStart_ = nullptr;
    QProgressBar* pbPai_ = nullptr;
    QLabel* lblLoad_ = nullptr;
    QLabel* lblSeed_ = nullptr;
    // Disabled as a whole during a run; the start button and progress row stay outside it.
    QWidget* controls_ = nullptr;  // everything the run locks
    TfrmPaiend* paiend_ = nullptr;
    TfrmPaiOpt* paiopt_ = nullptr;

    std::thread worker_;
    // Shared with the worker thread: set by cancel or close, polled by the run.
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    bool closing_ = false;
    // Kept so "run again" from the end dialog repeats the same options and classes.
    RunSettings lastRun_;
};

void SchedulingPage::build()
{
    auto* outer = new QVBoxLayout(this);
    controls_ = new QWidget(this);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(buildClassList(), 2);
    // The options are the page's longest column: on a low screen they scroll, not the window.
    auto* options = new QScrollArea(controls_);
    options->setObjectName(QStringLiteral("scrOptions"));
    options->setFrameShape(QFrame::NoFrame);
    options->setWidgetResizable(true);
    options->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    options->setWidget(buildOptions());
    // Content hint plus the scroll bar's width, so a vertical bar never covers the radio texts.
    options->setMinimumWidth(options->widget()->minimumSizeHint().width() +
                             options->verticalScrollBar()->sizeHint().width());
    row->addWidget(options, 5);
    auto* right = new QVBoxLayout;
    right->addWidget(buildPresets(), 2);
    right->addWidget(buildConditions(), 3);
    row->addLayout(right, 5);
    outer->addWidget(controls_, 1);

    auto* runRow = new QHBoxLayout;
    btnStart_ = new QPushButton(QStringLiteral("开始自动排课"), this);
    btnStart_->setObjectName(QStringLiteral("btnStart"));
    btnStart_->setMinimumWidth(140);
    connect(btnStart_, &QPushButton::clicked, this, &SchedulingPage::startOrCancel);
    pbPai_ = new QProgressBar(this);
    pbPai_->setObjectName(QStringLiteral("pbPai"));
    pbPai_->setRange(0, 100);
    pbPai_->setValue(0);
    pbPai_->setTextVisible(false);
    lblLoad_ = new QLabel(this);
    lblLoad_->setObjectName(QStringLiteral("lblLoad"));
    lblLoad_->setMinimumWidth(40);
    lblSeed_ = new QLabel(this);
    lblSeed_->setObjectName(QStringLiteral("lblSeed"));
    runRow->addWidget(btnStart_);
    runRow->addWidget(pbPai_, 1);
    runRow->addWidget(lblLoad_);
    runRow->addWidget(lblSeed_);
    outer->addLayout(runRow);

    // Both dialogs are created once and reused; they are parented to the host's dialog parent, not
    // to this page.
    paiend_ = new TfrmPaiend(host_.dialogParent());
    paiopt_ = new TfrmPaiOpt(host_, host_.dialogParent());
    // A saved condition refreshes the list from the database.
    paiopt_->onSaved = [this] { fillConditions(); };
}

QWidget* SchedulingPage::buildClassList()
{
    auto* box = new QGroupBox(QStringLiteral("排课班级"), this);
    auto* l = new QVBoxLayout(box);
    lvPaiBan_ = new QListWidget(box);
    lvPaiBan_->setObjectName(QStringLiteral("lvPaiBan"));
    l->addWidget(lvPaiBan_);
    // A click on row 0 sets every class; any other row goes through setClass. Every row is then
    // rewritten from checks_ under filling_, so unchecking one class also unchecks "全校" without
    // this handler running again.
    connect(lvPaiBan_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_)
            return;
        const auto index = static_cast<size_t>(lvPaiBan_->row(item));
        const bool on = item->checkState() == Qt::Checked;
        if (index == 0)
            checks_.setAll(on);
        else
            checks_.setClass(index, on);
        filling_ = true;
        for (int i = 0; i < lvPaiBan_->count(); ++i)
            lvPaiBan_->item(i)->setCheckState(checks_.checked(static_cast<size_t>(i)) ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
    });
    // Lets eventFilter catch presses on the list's viewport, where the rows are drawn.
    lvPaiBan_->viewport()->installEventFilter(this);
    return box;
}

QWidget* SchedulingPage::buildOptions()
{
    auto* box = new QWidget(this);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    for (size_t g = 0; g < 5; ++g) {
        auto* group = new QGroupBox(q(kOptionGroups[g].caption), box);
        auto* gl = new QVBoxLayout(group);
        if (g == 1) {
            lblJdyz_ = new QLabel(group);
            lblJdyz_->setObjectName(QStringLiteral("lblJdyz"));
            lblJdyz_->setStyleSheet(QStringLiteral("color: #1059a8; text-decoration: underline;"));
            lblJdyz_->setCursor(Qt::PointingHandCursor);
            lblJdyz_->installEventFilter(this);
            gl->addWidget(lblJdyz_);
        }
        auto* buttons = new QButtonGroup(group);
        int id = 1;
        for (const auto& [name, text] : kOptionGroups[g].buttons) {
            auto* rb = new QRadioButton(q(text), group);
            rb->setObjectName(QLatin1String(name));
            // Ids start at 1 so that checkedId() of -1 (nothing checked) is never taken for an
            // option value.
            buttons->addButton(rb, id++);
            gl->addWidget(rb);
        }
        groups_[g + 1] = buttons;
        l->addWidget(group);
    }
    // Beyond the five groups: the completion stage that places what the passes left over.
    chkComplete_ = new QCheckBox(QStringLiteral("排完后补排剩余课程"), box);
    chkComplete_->setObjectName(QStringLiteral("chkComplete"));
    chkComplete_->setToolTip(QStringLiteral("自动排课之后再搜索一遍，把剩下未排的课和连堂课尽量排进去，不违反任何条件"));
    chkComplete_->setChecked(true);
    // And the quality stage that closes holes and evens out days once everything is placed: on
    // the same line, so that a laptop's screen shows both without scrolling.
    auto* stages = new QHBoxLayout;
    stages->addWidget(chkComplete_);
    stages->addSpacing(16);
    auto* optimise = new QWidget(box);
    optimise->setObjectName(QStringLiteral("grpOptimise"));
    optimise->setToolTip(QStringLiteral("排完之后调整课程位置，减少班级空节和教师空等，使同一科目在一天内尽量连在一起；"
                                        "不违反任何条件，不减少已排的课和连堂"));
    auto* ol = new QHBoxLayout(optimise);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addWidget(new QLabel(QStringLiteral("排完后优化课程表："), optimise));
    optimiseButtons_ = new QButtonGroup(optimise);
    // Each button's id is the level's integer value, so startOrCancel can cast checkedId()
    // straight back to the enum.
    for (const auto level : {engine::OptimiseLevel::Off, engine::OptimiseLevel::Normal, engine::OptimiseLevel::Thorough}) {
        auto* rb = new QRadioButton(QString::fromUtf8(engine::optimiseLevelText(level)), optimise);
        rb->setObjectName(QStringLiteral("rbOptimise%1").arg(static_cast<int>(level)));
        optimiseButtons_->addButton(rb, static_cast<int>(level));
        ol->addWidget(rb);
    }
    optimiseButtons_->button(static_cast<int>(engine::OptimiseLevel::Normal))->setChecked(true);
    stages->addWidget(optimise);
    stages->addStretch();
    l->addLayout(stages);
    l->addStretch();
    // Gives every group a checked button before any data file is loaded.
    setOptions(engine::PaiOptions{});
    return box;
}

QWidget* SchedulingPage::buildPresets()
{
    auto* box = new QGroupBox(QStringLiteral("预设"), this);
    auto* l = new QVBoxLayout(box);
    redtYupaiLog_ = new QPlainTextEdit(box);
    redtYupaiLog_->setObjectName(QStringLiteral("redtYupaiLog"));
    redtYupaiLog_->setReadOnly(true);
    l->addWidget(redtYupaiLog_);
    auto* bar = new QHBoxLayout;
    chkHideJinlianPai_ = new QCheckBox(QStringLiteral("隐藏尽量排"), box);
    chkHideJinlianPai_->setObjectName(QStringLiteral("chkHideJinlianPai"));
    connect(chkHideJinlianPai_, &QCheckBox::toggled, this, &SchedulingPage::showPresets);
    bar->addWidget(chkHideJinlianPai_);
    bar->addStretch();
    auto* set = new QPushButton(QStringLiteral("设置"), box);
    set->setObjectName(QStringLiteral("SpeedButton1"));
    connect(set, &QPushButton::clicked, this, [this] {
        // Runs after the editor stores its marks; a fresh model is loaded because names_ holds the
        // marks the summary prints.
        host_.services().editCombinedMarks(host_, [this] {
            // The summary reads the marks the editor just stored.
            names_ = std::make_unique<engine::TimetableModel>();
            engine::loadBaseData(host_.dataFile().db(), *names_);
            showPresets();
        });
    });
    bar->addWidget(set);
    l->addLayout(bar);
    return box;
}

QWidget* SchedulingPage::buildConditions()
{
    auto* box = new QWidget(this);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("    自定义条件"), box);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    l->addWidget(heading);
    lvPaiItm_ = new QListWidget(box);
    lvPaiItm_->setObjectName(QStringLiteral("lvPaiItm"));
    lvPaiItm_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPaiItm_->setContextMenuPolicy(Qt::CustomContextMenu);
    l->addWidget(lvPaiItm_);
    auto* bar = new QHBoxLayout;
    btnAddOpt_ = app::addButton(bar, box, "btnAddOpt", "添加");
    btnEdtOpt_ = app::addButton(bar, box, "btnEdtOpt", "编辑");
    btnDelOpt_ = app::addButton(bar, box, "btnDelOpt", "删除");
    bar->addStretch();
    l->addLayout(bar);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmPaiItm"));
    QAction* add = menu->addAction(QStringLiteral("添加排课条件"), this, &SchedulingPage::addCondition);
    add->setObjectName(QStringLiteral("mniN17"));
    QAction* edit = menu->addAction(QStringLiteral("编辑排课条件"), this, &SchedulingPage::editCondition);
    edit->setObjectName(QStringLiteral("mniEdtOpt"));
    QAction* del = menu->addAction(QStringLiteral("删除排课条件"), this, &SchedulingPage::deleteConditions);
    del->setObjectName(QStringLiteral("mniN18"));
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("全选"), lvPaiItm_, &QListWidget::selectAll);
    all->setObjectName(QStringLiteral("mniPkItmSelAll"));
    // Edit and delete act on the selection, so they are enabled only when some row is selected at
    // the moment the menu opens.
    connect(lvPaiItm_, &QWidget::customContextMenuRequested, this, [this, menu, edit, del](const QPoint& at) {
        const bool any = !lvPaiItm_->selectedItems().isEmpty();
        edit->setEnabled(any);
        del->setEnabled(any);
        menu->popup(lvPaiItm_->viewport()->mapToGlobal(at));
    });
    connect(lvPaiItm_, &QListWidget::itemSelectionChanged, this, &SchedulingPage::updateConditionButtons);
    connect(lvPaiItm_, &QListWidget::itemDoubleClicked, this, &SchedulingPage::editCondition);
    connect(btnAddOpt_, &QPushButton::clicked, this, &SchedulingPage::addCondition);
    connect(btnEdtOpt_, &QPushButton::clicked, this, &SchedulingPage::editCondition);
    connect(btnDelOpt_, &QPushButton::clicked, this, &SchedulingPage::deleteConditions);
    return box;
}

bool SchedulingPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse presses are handled; everything else goes on to the base filter.
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    if (watched == lblJdyz_) {
        // Opens the subjects page only when host_.back() succeeds, but the press is consumed
        // either way.
        if (host_.back())
            host_.openPage(shell::Page::Subjects);
        return true;
    }
    if (watched == lvPaiBan_->viewport()) {
        // A click on the name, away from the box, toggles the item as the box does.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        QListWidgetItem* item = lvPaiBan_->itemAt(at);
        // A press in the leftmost 18 pixels is left to the row's own check box; further right it
        // toggles the row, which fires itemChanged like a box click, and returning true keeps the
        // list from also handling it.
        if (item && at.x() > 18) {
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SchedulingPage::load()
{
    auto& db = host_.dataFile().db();
    // names_ is reloaded first because fillConditions and showPresets below both read it.
    names_ = std::make_unique<engine::TimetableModel>();
    engine::loadBaseData(db, *names_);
    fillClasses();
    setOptions(engine::loadPaiOpt(db));
    chkComplete_->setChecked(engine::loadCompleteOption(db));
    // The stored level picks the button whose id equals its enum value.
    optimiseButtons_->button(static_cast<int>(engine::loadOptimiseLevel(db)))->setChecked(true);
    fillConditions();
    const int jdyz = store::subjectsKeptApart(db);
    lblJdyz_->setText(q(jdyzLabel(jdyz)));
    // The buttons of the second option group can be chosen only when the count behind the label is
    // above zero.
    for (auto* b : groups_[2]->buttons())
        b->setEnabled(jdyz > 0);
    showPresets();
}

void SchedulingPage::fillClasses()
{
    // Rows are created and checked below without going through the itemChanged handler.
    filling_ = true;
    lvPaiBan_->clear();
    classIds_.clear();
    auto* all = new QListWidgetItem(QStringLiteral("全校"), lvPaiBan_);
    all->setData(Qt::UserRole, 0);
    for (const store::Named& c : store::classList(host_.dataFile().db())) {
        auto* item = new QListWidgetItem(q(c.name), lvPaiBan_);
        item->setData(Qt::UserRole, c.id);
        classIds_.push_back(static_cast<int32_t>(c.id));
    }
    // A fresh ClassChecks starts with every item on, matching the Checked state each row gets
    // next.
    checks_ = ClassChecks(classIds_.size());
    for (int i = 0; i < lvPaiBan_->count(); ++i) {
        QListWidgetItem* item = lvPaiBan_->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    filling_ = false;
}

void SchedulingPage::fillConditions()
{
    lvPaiItm_->clear();
    for (const ConditionItem& c : listConditions(host_.dataFile().db(), *names_)) {
        auto* item = new QListWidgetItem(conditionIcon(c.image), q(c.caption), lvPaiItm_);
        // The key is kept as text on the row and parsed back by editCondition and
        // deleteConditions.
        item->setData(Qt::UserRole, q(keyText(c.key)));
    }
    updateConditionButtons();
}

void SchedulingPage::showPresets()
{
    QStringList lines;
    for (const auto& line : engine::reshowYupaiAtStartPai(*names_, chkHideJinlianPai_->isChecked()))
        lines << q(line);
    redtYupaiLog_->setPlainText(lines.join(QLatin1Char('\n')));
}

void SchedulingPage::setOptions(const engine::PaiOptions& o)
{
    // A stored value that is no button id in its group leaves that group's previous choice in
    // place.
    for (size_t g = 1; g <= 5; ++g)
        if (QAbstractButton* b = groups_[g]->button(o.ItmVar[g]))
            b->setChecked(true);
}

engine::PaiOptions SchedulingPage::options() const
{
    engine::PaiOptions o;
    for (size_t g = 1; g <= 5; ++g)
        if (groups_[g]->checkedId() > 0)
            o.ItmVar[g] = groups_[g]->checkedId();
    return o;
}

void SchedulingPage::updateConditionButtons()
{
    const bool any = !lvPaiItm_->selectedItems().isEmpty();
    btnEdtOpt_->setEnabled(any);
    btnDelOpt_->setEnabled(any);
}

void SchedulingPage::addCondition()
{
    // One shared dialog: a second open while it is showing is ignored, as is any open the host
    // refuses.
    if (paiopt_->isVisible() || host_.refuseViewer())
        return;
    paiopt_->openNew(*names_);
}

void SchedulingPage::openConditions()
{
    host_.openPage(shell::Page::Scheduling);
    addCondition();
}

void SchedulingPage::editCondition()
{
    QListWidgetItem* item = lvPaiItm_->currentItem();
    if (!item || !item->isSelected() || paiopt_->isVisible() || host_.refuseViewer())
        return;
    // A row whose key text does not parse is ignored.
    const auto key = parseKey(s8(item->data(Qt::UserRole).toString()));
    if (key)
        paiopt_->openEdit(*names_, *key);
}

void SchedulingPage::deleteConditions()
{
    if (host_.refuseViewer())
        return;
    std::vector<ConditionKey> keys;
    for (QListWidgetItem* item : lvPaiItm_->selectedItems())
        if (const auto key = parseKey(s8(item->data(Qt::UserRole).toString())))
            keys.push_back(*key);
    if (keys.empty())
        return;
    // The list is refreshed only when runSave reports that the delete succeeded.
    if (app::runSave(host_, [&] { scheduling::deleteConditions(host_.dataFile().db(), keys); }))
        fillConditions();
}

// ---- The run ---------------------------------------------------------------------------------

void SchedulingPage::startOrCancel()
{
    if (host_.refuseViewer())
        return;
    pbPai_->setValue(0);
    // During a run the same button cancels: it only sets the flag, and the run ends through
    // runEnded when the worker notices it.
    if (running_) {
        cancel_ = true;
        return;
    }
    lastRun_.options = options();
    lastRun_.complete = chkComplete_->isChecked();
    lastRun_.optimise = static_cast<engine::OptimiseLevel>(optimiseButtons_->checkedId());
    // An empty list here means every class, as RunSettings defines it.
    lastRun_.classes = checks_.chosen(classIds_);
    startRun();
}

void SchedulingPage::startRun()
{
    // Re-read on each run, including "run again"; with the variable unset the seed comes from the
    // clock.
    lastRun_.seed = fixedSeed(std::getenv(kSeedVariable));
    setRunning(true);
    // Cleared before the thread starts, so a cancel from the previous run cannot stop this one.
    cancel_ = false;
    // Only the path crosses to the worker, which opens a Database of its own from it.
    const std::string path = host_.dataFile().db().path();
    // The run owns its model and a connection of its own; the page keeps off the database until
    // runEnded.
    worker_ = std::thread([this, path, settings = lastRun_] {
        engine::RunResult result;
        std::string error;
        try {
            store::Database db;
            db.open(path);
            result = runOnce(db, settings, [this](int p) {
                // Progress arrives on the worker thread and is queued to this object's thread
                // before touching widgets.
                QMetaObject::invokeMethod(this, [this, p] { showProgress(p); }, Qt::QueuedConnection);
            }, &cancel_);
        } catch (const std::exception& e) {
            // Any exception becomes a message; the result stays default-constructed.
            error = e.what();
        }
        // The last thing the worker does: result and error are copied into the queued call, so the
        // thread can finish before runEnded runs.
        QMetaObject::invokeMethod(this, [this, result, error] { runEnded(result, error); }, Qt::QueuedConnection);
    });
}

void SchedulingPage::showProgress(int percent)
{
    // Progress still queued after the run has ended is dropped.
    if (!running_)
        return;
    pbPai_->setValue(percent);
    lblLoad_->setText(QString::number(percent) + QLatin1Char('%'));
}

void SchedulingPage::setRunning(bool on)
{
    running_ = on;
    controls_->setEnabled(!on);
    host_.setNavigationEnabled(!on);
    btnStart_->setText(on ? QStringLiteral("取消") : QStringLiteral("开始排课"));
    // Paired with the restore below; each run pushes exactly one override cursor and its end pops
    // it.
    if (on)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void SchedulingPage::stopWorker()
{
    if (!worker_.joinable())
        return;
    // Blocks until the run next polls the flag and returns.
    cancel_ = true;
    worker_.join();
}

void SchedulingPage::runEnded(const engine::RunResult& result, const std::string& error)
{
    // Joined first so that worker_ is no longer joinable; "run again" assigns a new thread to it,
    // which a joinable std::thread would not allow.
    if (worker_.joinable())
        worker_.join();
    // After mayClose has already stopped the run and reset running_, the late queued call ends
    // here.
    if (!running_)
        return;
    setRunning(false);
    lblLoad_->clear();
    // When the window is closing, the summary dialog and follow-up steps are skipped.
    if (closing_)
        return;
    lblSeed_->setText(QStringLiteral("随机种子：") + QString::number(result.seed));
    if (result.cancelled)
        pbPai_->setValue(0);
    // On error it informs and returns without reloading flags or showing the end dialog.
    if (!error.empty()) {
        host_.hooks().inform(host_.dialogParent(), QStringLiteral("排课失败，数据未作修改：") + q(error));
        return;
    }
    host_.reloadFlags();
    paiend_->reset();
    // Why each lesson still unplaced found no slot: said here too, for those who never open a terminal.
    std::vector<std::string> shown = result.lines;
    // Explanations of unplaced lessons follow the run's own lines under one heading line.
    if (!result.explanations.empty()) {
        shown.push_back("未排的课及原因：");
        shown.insert(shown.end(), result.explanations.begin(), result.explanations.end());
    }
    paiend_->setLines(shown);
    host_.hooks().exec(paiend_);
    // The dialog is modal; its choice is read only after it closes.
    switch (paiend_->choice()) {
    // Repeats lastRun_ with a newly read seed.
    case TfrmPaiend::Choice::RunAgain: startRun(); break;
    case TfrmPaiend::Choice::OpenTimetable: host_.openPage(shell::Page::Timetable); break;  // on the class view
    case TfrmPaiend::Choice::Close: break;
    }
}

bool SchedulingPage::mayClose()
{
    if (!running_)
        return true;
    // Declining keeps the window open and the run going.
    if (!host_.hooks().askYesNo(host_.dialogParent(), QStringLiteral("退出"),
                                QStringLiteral("正在自动排课，要取消排课并退出吗？")))
        return false;
    // closing_ makes runEnded skip the dialogs, and setRunning(false) makes the queued runEnded
    // return at its running_ check, since the worker is already joined.
    closing_ = true;
    stopWorker();
    setRunning(false);
    return true;
}

}  // namespace

void installSchedulingPages(app::PageHost& host)
{
    // The page lives for the rest of the program; its load runs when the page is opened, mayClose
    // guards leaving it, and the menu command and the custom-conditions tool both call into it.
    auto* page = new SchedulingPage(host);
    host.setPageContent(shell::Page::Scheduling, page);
    host.setPageOps(shell::Page::Scheduling,
                    {[page] { page->load(); }, {}, [page] { return page->mayClose(); }});
    host.setMenuCommand(shell::Page::Scheduling, shell::Command::StartScheduling, [page] { page->startOrCancel(); });
    host.setToolHandler(shell::Tool::CustomConditions, [page] { page->openConditions(); });
}

}  // namespace qv::scheduling
