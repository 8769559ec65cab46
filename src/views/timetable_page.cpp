/*
 * Builds and drives the timetable page: one class, teacher or room timetable in a grid, the
 * related small timetables and the list of changed timetables beside it, and the holding area of
 * lesson tiles below. Every show goes through showClass, showTeacher or showRoom, which set
 * shownKind_ and shownId_ and rebuild the grid, the related panels and the tiles from the grids
 * being shown; refresh repeats the current show without recording history. A drag starts in
 * pressCell or pressTile, which compute drag_ once for every slot; dragOver only reads it, and
 * dropCell or dropTile take it, edit the model and call afterEdit, which marks the data changed
 * and refreshes. The session s_ holds what is shared with other pages: the remembered class,
 * teacher and view, the page history and the temporary-timetable bar.
 */
#include "views/timetable_page.h"

#include "pagehost/date_edit.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/settings.h"
#include "text/index.h"
#include "tmpkb/tmp_dates.h"
#include "views/edit_history.h"
#include "views/finder.h"
#include "views/flow_layout.h"
#include "views/manual_edit.h"
#include "views/optimise_current.h"
#include "views/page_history.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace qv::views {

using app::q;
using app::s8;

namespace {

constexpr const char* kCellHint =
    "说明：拖动课表进行调课。 （快捷键：F1帮助、F3前一页、F4后一页、F5切换课表、Ctrl+S保存）";


// Packs the model's day count and its three period-count fields into the shape that the grid, the
// small timetables and the floating timetable are laid out with.
WeekShape weekOf(const TimetableModel& m) { return {m.theDay, m.mor, m.aft, m.nig}; }

// Every toolbar button is made here: given an object name so it can be found by name, not
// auto-default, added to the given layout and owned by `owner`.
QPushButton* toolButton(QLayout* into, QWidget* owner, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, owner);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
}

// Buttons whose commands come with manual editing and the timetable exports.
void waitingButton(QLayout* into, QWidget* owner, const char* name, const QString& text)
{
    toolButton(into, owner, name, text)->setEnabled(false);
}

}  // namespace

namespace {

// One button of the view switcher: its object name, its label and the view that a click asks the
// session to switch to.
struct ViewButton {
    const char* name;
    const char* text;
    ViewKind view;
};
constexpr ViewButton kViewButtons[] = {
    {"btnBiao1", "班级表", ViewKind::Class},     {"btnBiao2", "教师表", ViewKind::Teacher},
    {"btnBiao5", "场室表", ViewKind::Room},      {"btnBiao3", "总课程表", ViewKind::Whole},
    {"btnBiao4", "总任课表", ViewKind::Master},
};

}  // namespace

// The current view is kept as the box's "view" property, and the buttonClicked handler restores
// the pressed button from it, so the pressed button changes only when a page calls this with a new
// view. Buttons are found by object name, and a name missing from the box is skipped.
void markCurrentView(QWidget* viewButtons, ViewKind current)
{
    viewButtons->setProperty("view", static_cast<int>(current));
    for (const ViewButton& b : kViewButtons)
        if (auto* t = viewButtons->findChild<QToolButton*>(QString::fromLatin1(b.name)))
            t->setChecked(b.view == current);
}

// The lambdas hold `s` by reference, so the session must outlive the box. switchView may be empty,
// and a click then only restores the pressed button.
QWidget* makeViewButtons(TimetableSession& s, ViewKind current, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* group = new QButtonGroup(box);
    for (const ViewButton& b : kViewButtons) {
        auto* t = new QToolButton(box);
        t->setObjectName(QString::fromLatin1(b.name));
        t->setText(q(b.text));
        t->setCheckable(true);
        group->addButton(t);
        row->addWidget(t);
        const ViewKind v = b.view;
        QObject::connect(t, &QToolButton::clicked, box, [&s, v] {
            if (s.switchView)
                s.switchView(v);
        });
    }
    // Every page keeps the button of the view it shows pressed, whatever was clicked.
    markCurrentView(box, current);
    QObject::connect(group, &QButtonGroup::buttonClicked, box,
                     [box] { markCurrentView(box, static_cast<ViewKind>(box->property("view").toInt())); });
    return box;
}

// The toolbar, options row and temporary bar are built first, then the splitters. The callbacks
// wired below use grid_, tiles_, kbInfo_ and floating_, which all exist once the constructor has
// run.
TimetablePage::TimetablePage(TimetableSession& s) : s_(s)
{
    setObjectName(QStringLiteral("tsKebiao"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    buildToolBar(layout);
    buildOptions(layout);
    buildTemporaryBar(layout);

    // outer_ stacks upper_ (the grid and the right-hand column) over the holding area, and upper_
    // puts the grid beside the related timetables; pane 1 of each is the one whose share is saved
    // in the settings.
    outer_ = new QSplitter(Qt::Vertical, this);
    upper_ = new QSplitter(Qt::Horizontal, outer_);
    grid_ = new KebiaoGrid(upper_);
    grid_->setObjectName(QStringLiteral("pnlKebiao"));
    // The related timetables, and under them the list of timetables changed since loading.
    auto* right = new QSplitter(Qt::Vertical, upper_);
    related_ = new QScrollArea(right);
    changedBox_ = new QWidget(right);
    auto* changedLayout = new QVBoxLayout(changedBox_);
    changedLayout->setContentsMargins(0, 0, 0, 0);
    changedLayout->setSpacing(2);
    lvChnKe_ = new QListWidget(changedBox_);
    lvChnKe_->setObjectName(QStringLiteral("lvChnKe"));
    lvChnKe_->setToolTip(QStringLiteral("被调动的表，双击打开"));
    changedLayout->addWidget(lvChnKe_, 1);
    auto* changedButtons = new QHBoxLayout;
    QPushButton* btnOutChn = toolButton(changedButtons, changedBox_, "btnOutChn", QStringLiteral("调动课程表"));
    btnOutChn->setToolTip(QStringLiteral("打印或导出涉及调动的所有课程表"));
    btnOutTz_ = toolButton(changedButtons, changedBox_, "btnOutTz", QStringLiteral("调课通知"));
    btnOutTz_->setToolTip(QStringLiteral("导出调动课节的调课通知"));
    changedLayout->addLayout(changedButtons);
    connect(btnOutChn, &QPushButton::clicked, this, [this] {
        if (s_.exportChanged)
            s_.exportChanged();
    });
    connect(btnOutTz_, &QPushButton::clicked, this, [this] {
        // Without the notice service or a loaded file the button does nothing. A temporary
        // timetable passes its date range as the validity, with from and to joined by "～"; a
        // regular one passes none.
        const auto& notices = s_.host.services().changeNotices;
        if (!notices || !s_.loaded)
            return;
        std::optional<std::string> validity;
        if (s_.temporary())
            validity = tmpkb::dottedDate(s_.bar.range.from) + "～" + tmpkb::dottedDate(s_.bar.range.to);
        notices(*s_.model, validity);
    });
    changedBox_->hide();
    connect(lvChnKe_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Keys come from updateEditButtons as a letter and an id: "B12" opens class 12, "T3" opens
        // teacher 3, and any other letter does nothing.
        const QString key = item->data(Qt::UserRole).toString();
        const int id = key.mid(1).toInt();
        if (key.startsWith(QLatin1Char('B')) && s_.openClass)
            s_.openClass(id);
        else if (key.startsWith(QLatin1Char('T')) && s_.openTeacher)
            s_.openTeacher(id);
    });
    related_->setObjectName(QStringLiteral("scrlbxMinFrm"));
    related_->setToolTip(QStringLiteral("相关的课表，点击可以直接打开"));
    related_->setWidgetResizable(true);
    relatedBox_ = new QWidget;
    relatedLayout_ = new QVBoxLayout(relatedBox_);
    relatedLayout_->setContentsMargins(2, 2, 2, 2);
    relatedLayout_->setSpacing(4);
    relatedLayout_->addStretch();
    related_->setWidget(relatedBox_);

    auto* holding = new QWidget(outer_);
    auto* holdLayout = new QVBoxLayout(holding);
    holdLayout->setContentsMargins(0, 0, 0, 0);
    holdLayout->setSpacing(1);
    auto* holdBar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("课程暂放区"), holding);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    holdBar->addWidget(title);
    holdBar->addStretch();
    QPushButton* btnPLTB = toolButton(holdBar, holding, "btnPLTB", QStringLiteral("排列"));
    btnPLTB->setToolTip(QStringLiteral("自动排列图标"));
    btnJHLB = toolButton(holdBar, holding, "btnJHLB", QStringLiteral("聚合"));
    btnJHLB->setToolTip(QStringLiteral("是否将相同的图标聚合在一起"));
    holdLayout->addLayout(holdBar);
    tileScroll_ = new QScrollArea(holding);
    tileScroll_->setObjectName(QStringLiteral("scrlbxTmpKe"));
    tileScroll_->setToolTip(QStringLiteral("可以从课表上的课程纸片拖放到这里"));
    tiles_ = new TileArea;
    tiles_->setObjectName(QStringLiteral("pnlTmpKe"));
    tileScroll_->setWidget(tiles_);
    tileScroll_->setWidgetResizable(true);
    holdLayout->addWidget(tileScroll_, 1);
    layout->addWidget(outer_, 1);

    kbInfo_ = new TFrmShowKbInfo(this);
    // The floating timetable is made without a parent and then given the page as parent while
    // keeping its own window flags, so it stays a separate window but is deleted with the page.
    floating_ = new FloatingTimetable;
    floating_->setParent(this, floating_->windowFlags());

    // Forgets the remembered tile positions of the area shown (teacher, or class for any other
    // view), so layTilesOut places every tile afresh.
    connect(btnPLTB, &QPushButton::clicked, this, [this] {
        (shownKind_ == TimetableKind::Teacher ? teacherTilePlaces_ : classTilePlaces_).clear();
        layTilesOut();
    });
    connect(btnJHLB, &QPushButton::clicked, this, [this] {
        // Switching gathering also drops the remembered positions, so the new mode lays out every
        // tile from scratch.
        gathering_ = !gathering_;
        btnJHLB->setText(gathering_ ? QStringLiteral("散开") : QStringLiteral("聚合"));
        (shownKind_ == TimetableKind::Teacher ? teacherTilePlaces_ : classTilePlaces_).clear();
        layTilesOut();
    });
    connect(outer_, &QSplitter::splitterMoved, this, [this] {
        // Saves the holding area's height as a percentage of the page's height, the unit
        // applyProportions reads back; the next handler does the same for the related column's
        // width.
        s_.host.settings().KTmpHi = store::roundedPercent(outer_->sizes().value(1), height());
    });
    connect(upper_, &QSplitter::splitterMoved, this, [this] {
        s_.host.settings().MnKbWi = store::roundedPercent(upper_->sizes().value(1), width());
    });

    // A slot of 0 means the mouse is over no cell, which clears the status text.
    grid_->onHover = [this](int slot) { s_.host.setStatusText(slot ? QString::fromUtf8(kCellHint) : QString()); };
    grid_->onPress = [this](int slot, QPoint) { pressCell(slot); };
    // Hides the floating timetable that pressCell may have shown, so it lasts only while the
    // button is held.
    grid_->onRelease = [this] { floating_->hide(); };
    grid_->onDragOver = [this](int slot, QPoint global) { dragOver(slot, global); };
    grid_->onDrop = [this](int slot, QPoint global) { dropCell(slot, global); };
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("lblMoveHint"));
    hint_->setStyleSheet(QStringLiteral("background:#FFFFE1;border:1px solid #808080;padding:2px"));
    hint_->hide();
    // The lesson being dragged, one cell in size, centred on the mouse.
    dragPanel_ = new QLabel(this);
    dragPanel_->setObjectName(QStringLiteral("pnlDragKe"));
    dragPanel_->setAlignment(Qt::AlignCenter);
    dragPanel_->setWordWrap(true);
    dragPanel_->setStyleSheet(QStringLiteral("background:#FFF8D0;border:2px solid #5A7FB5;color:#202020"));
    dragPanel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragPanel_->hide();
    // There is no menu in the room view. Over a lesson, the first item names the other party (the
    // lesson's teacher in the class view, its class in the teacher view) and opens it as F5 does;
    // undo and redo are enabled from the model's undo state.
    grid_->onContextMenu = [this](int slot, QPoint global) {
        if (shownKind_ == TimetableKind::Room)
            return;
        QMenu menu(this);
        if (const int32_t d = lessonAt(slot); d >= 0) {
            const std::string& other = shownKind_ == TimetableKind::Class ? nameOf(m().TeaName, m().RenkeTea[at(d)])
                                                                           : nameOf(m().BanName, m().RenkeBan[at(d)]);
            menu.addAction(q("打开“") + q(other) + q("”(&A)           F5"), this, [this] { goToOtherParty(); })
                ->setObjectName(QStringLiteral("NGoKb"));
            menu.addSeparator();
        }
        menu.addAction(QStringLiteral("撤消"), this, [this] { undo(); })->setEnabled(canUndo(m()));
        menu.addAction(QStringLiteral("重做"), this, [this] { redo(); })->setEnabled(canRedo(m()));
        menu.exec(global);
    };
    tiles_->onHover = [this](const TileArea::Shown* t) {
        s_.host.setStatusText(t ? QString::fromUtf8(kCellHint) : QString());
    };
    tiles_->onPress = [this](const TileArea::Shown* t, QPoint) {
        // Locked tiles cannot start a drag.
        if (t && !t->locked)
            pressTile(t->tile);
    };
    tiles_->onDragMove = [this](QPoint global) {
        // Moves over the holding area reach the grid only while a tile drag is under way; the
        // global point is mapped into the grid, so dragOver receives the slot under the mouse.
        if (draggedTile_)
            dragOver(grid_->slotAt(grid_->mapFromGlobal(global)), global);
    };
    tiles_->onRelease = [this](QPoint global) { dropTile(global); };
    tiles_->onContextMenu = [this](const TileArea::Shown* t, QPoint global) {
        if (!t)
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("转至.."), this, [this] { goToOtherParty(); });
        menu.exec(global);
    };
    // WidgetWithChildrenShortcut limits F5 to times when focus is on the page or one of its
    // children.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { goToOtherParty(); });

    // The check window's progress option and screen position are kept in the settings. Closing the
    // window unticks "检测窗口", whose toggled handler then stores 0 and keeps the window hidden.
    kbInfo_->setProgressChecked(s_.host.settings().ShowInfo_YiZi != 0);
    kbInfo_->onClosed = [this] { chkShowKbInfo->setChecked(false); };
    kbInfo_->firstPlace = [this] { return checkWindowPlace(); };
    kbInfo_->onMoved = [this](QPoint p) {
        s_.host.settings().InfoLeft = p.x();
        s_.host.settings().InfoTop = p.y();
    };
    kbInfo_->onProgressToggled = [this] {
        s_.host.settings().ShowInfo_YiZi = kbInfo_->progressChecked() ? 1 : 0;
        // When the progress option changes, the check window is repainted for the remembered
        // class, provided that class is valid.
        if (s_.loaded && m().validClass(s_.SelBanKB))
            kbInfo_->ShowKbInfo_B(m(), s_.SelBanKB);
    };
}

// Returns where the check window first appears. Example: on a 1920×1040 available area, a 300×200
// window whose saved place does not fit, with the holding area starting at y 700, gets x =
// 1919−300−20 = 1599; bottom = min(999, 692) = 692, so y = 492. The max with the room's left and
// top keeps a window larger than the screen at its top-left corner.
QPoint TimetablePage::checkWindowPlace() const
{
    const QScreen* screen = window()->screen();
    if (!screen)
        return {};
    const QRect room = screen->availableGeometry();
    const QSize size = kbInfo_->frameGeometry().size();
    const store::Settings& set = s_.host.settings();
    // Where the user put it last, when that is still on the screen.
    if (set.InfoLeft >= 0 && set.InfoTop >= 0 && room.contains(QRect(QPoint(set.InfoLeft, set.InfoTop), size)))
        return {set.InfoLeft, set.InfoTop};
    // Else at the screen's right, above the holding area so that dropped lessons stay in sight.
    int bottom = room.bottom() - 40;
    if (tileScroll_->isVisible())
        bottom = std::min(bottom, tileScroll_->parentWidget()->mapToGlobal(QPoint(0, 0)).y() - 8);
    return {std::max(room.left(), room.right() - size.width() - 20), std::max(room.top(), bottom - size.height())};
}

// The toolbar flows onto more lines when the page is narrow. The three combos share one handler,
// and activated fires only for a user's choice, so selectInCombo's changes in code never reopen a
// timetable.
void TimetablePage::buildToolBar(QVBoxLayout* into)
{
    auto* bar = new FlowLayout(4);
    viewButtons_ = makeViewButtons(s_, ViewKind::Class, this);
    bar->addWidget(viewButtons_);
    cbbBan = new QComboBox(this);
    cbbBan->setObjectName(QStringLiteral("cbbBan"));
    cbbTea = new QComboBox(this);
    cbbTea->setObjectName(QStringLiteral("cbbTea"));
    cbbRoom = new QComboBox(this);
    cbbRoom->setObjectName(QStringLiteral("cbbRoom"));
    for (QComboBox* c : {cbbBan, cbbTea, cbbRoom}) {
        c->setMinimumWidth(110);
        c->setMaxVisibleItems(30);
        bar->addWidget(c);
        connect(c, &QComboBox::activated, this, [this, c](int index) { openFromCombo(c, index); });
    }
    bar->addWidget(new QLabel(QStringLiteral("查找："), this));
    edtFnKebiao = new QLineEdit(this);
    edtFnKebiao->setObjectName(QStringLiteral("edtFnKebiao"));
    edtFnKebiao->setMaximumWidth(90);
    // textEdited fires only for typing, not for text set in code, so each keystroke searches the
    // visible list.
    connect(edtFnKebiao, &QLineEdit::textEdited, this, [this](const QString& t) { search(t); });
    bar->addWidget(edtFnKebiao);
    // ◀ and ▶ step through the visible combo's list without wrapping.
    connect(toolButton(bar, this, "btnPrevKbCom", QStringLiteral("◀")), &QPushButton::clicked, this, [this] { stepCombo(-1); });
    connect(toolButton(bar, this, "btnNextKbCom", QStringLiteral("▶")), &QPushButton::clicked, this, [this] { stepCombo(1); });
    btnPrevKb = toolButton(bar, this, "btnPrevKb", QStringLiteral("前页"));
    btnNextKb = toolButton(bar, this, "btnNextKb", QStringLiteral("后页"));
    connect(btnPrevKb, &QPushButton::clicked, this, [this] { historyBack(); });
    connect(btnNextKb, &QPushButton::clicked, this, [this] { historyForward(); });
    btnUndo_ = toolButton(bar, this, "btnUndo", QStringLiteral("撤消"));
    btnRedo_ = toolButton(bar, this, "btnRedo", QStringLiteral("重做"));
    btnLock_ = toolButton(bar, this, "btnLock", QStringLiteral("锁定"));
    btnUnLock_ = toolButton(bar, this, "btnUnLock", QStringLiteral("解锁"));
    connect(btnUndo_, &QPushButton::clicked, this, [this] { undo(); });
    connect(btnRedo_, &QPushButton::clicked, this, [this] { redo(); });
    connect(btnLock_, &QPushButton::clicked, this, [this] { lockShown(true); });
    connect(btnUnLock_, &QPushButton::clicked, this, [this] { lockShown(false); });
    btnOptimise_ = toolButton(bar, this, "btnOptimise", QStringLiteral("优化当前课表"));
    btnOptimise_->setToolTip(QStringLiteral("在已保存的课程表上减少班级空节和教师空等，不违反任何条件；结果可以撤消"));
    connect(btnOptimise_, &QPushButton::clicked, this, [this] { optimiseCurrent(); });
    waitingButton(bar, this, "btnPrint", QStringLiteral("导出"));
    QPushButton* btnSeePos = toolButton(bar, this, "btnSeePos", QStringLiteral("分布"));
    connect(btnSeePos, &QPushButton::clicked, this, [this] {
        if (s_.showDistribution)
            s_.showDistribution();
    });
    btnSeePos->setToolTip(QStringLiteral("显示导出教师课程分布情况"));
    into->addLayout(bar);
}

// The options start from the saved settings, stored as 0 or 1, and each user change writes back to
// them.
void TimetablePage::buildOptions(QVBoxLayout* into)
{
    store::Settings& set = s_.host.settings();
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlFstKB"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    rbShow1 = new QRadioButton(QStringLiteral("每天一列"), panel);
    rbShow1->setObjectName(QStringLiteral("rbShow1"));
    rbShow2 = new QRadioButton(QStringLiteral("每天一行"), panel);
    rbShow2->setObjectName(QStringLiteral("rbShow2"));
    chkShow1 = new QCheckBox(QStringLiteral("显示科目"), panel);
    chkShow1->setObjectName(QStringLiteral("chkShow1"));
    chkShow2 = new QCheckBox(QStringLiteral("显示教师"), panel);
    chkShow2->setObjectName(QStringLiteral("chkShow2"));
    chkShowMovFrm = new QCheckBox(QStringLiteral("显示拖动的透明课表"), panel);
    chkShowMovFrm->setObjectName(QStringLiteral("chkShowMovFrm"));
    trckbrAlp = new QSlider(Qt::Horizontal, panel);
    trckbrAlp->setObjectName(QStringLiteral("trckbrAlp"));
    trckbrAlp->setToolTip(QStringLiteral("浮动小课表的透明度"));
    trckbrAlp->setRange(0, 255);
    trckbrAlp->setMaximumWidth(90);
    chkShowKbInfo = new QCheckBox(QStringLiteral("检测窗口"), panel);
    chkShowKbInfo->setObjectName(QStringLiteral("chkShowKbInfo"));
    chkShowChn = new QCheckBox(QStringLiteral("显示调动情况"), panel);
    chkShowChn->setObjectName(QStringLiteral("chkShowChn"));
    for (QWidget* w : std::initializer_list<QWidget*>{rbShow1, rbShow2, chkShow1, chkShow2, chkShowMovFrm, trckbrAlp,
                                                      chkShowKbInfo, chkShowChn})
        row->addWidget(w);
    row->addStretch();
    into->addWidget(panel);

    chkShow1->setChecked(set.show1 != 0);
    chkShow2->setChecked(set.show2 != 0);
    chkShowMovFrm->setChecked(set.showMov != 0);
    trckbrAlp->setValue(set.MovKbAlp);
    chkShowKbInfo->setChecked(set.ShowInfo != 0);
    chkShowChn->setChecked(set.showChn != 0);
    // clicked is used here rather than toggled, so showTemporaryBar can tick the box without
    // storing the setting; it calls updateEditButtons itself.
    connect(chkShowChn, &QCheckBox::clicked, this, [this](bool on) {
        s_.host.settings().showChn = on ? 1 : 0;
        updateEditButtons();
    });

    // Saves both name options. The grid is rebuilt only while the page is visible, and refresh
    // does nothing before a file is loaded.
    auto reshow = [this] {
        s_.host.settings().show1 = chkShow1->isChecked() ? 1 : 0;
        s_.host.settings().show2 = chkShow2->isChecked() ? 1 : 0;
        if (isVisible())
            refresh();
    };
    connect(chkShow1, &QCheckBox::clicked, this, reshow);
    connect(chkShow2, &QCheckBox::clicked, this, reshow);
    // The grid's week shape is set in the new orientation before refresh fills its cells.
    auto orient = [this](Orientation o) {
        s_.storeOrientation(o);
        grid_->setWeek(weekOf(m()), o);
        refresh();
    };
    connect(rbShow1, &QRadioButton::clicked, this, [orient] { orient(Orientation::DaysAsColumns); });
    connect(rbShow2, &QRadioButton::clicked, this, [orient] { orient(Orientation::DaysAsRows); });
    connect(chkShowMovFrm, &QCheckBox::clicked, this, [this](bool on) { s_.host.settings().showMov = on ? 1 : 0; });
    connect(trckbrAlp, &QSlider::valueChanged, this, [this](int v) { s_.host.settings().MovKbAlp = v; });
    // toggled, unlike the clicks above, also fires for setChecked from code, such as the check
    // window's close callback, so the setting and the window follow every change.
    connect(chkShowKbInfo, &QCheckBox::toggled, this, [this](bool on) {
        s_.host.settings().ShowInfo = on ? 1 : 0;
        updateCheckWindow();
    });
}

// Called for a newly opened file. Both tile-position memories are cleared, and the grid, headers,
// tiles and related panels are emptied before the combos are refilled from the new model; no
// timetable is shown until showView is called.
void TimetablePage::moduleOpened()
{
    classTilePlaces_.clear();
    teacherTilePlaces_.clear();
    // Nothing of a previous opening stays on screen, even when the new file has no class to show.
    grid_->setCells({});
    fillGridFrame(std::string());
    tileList_ = {};
    tiles_->setTiles({}, 9);
    for (SmallTimetable* p : panels_)
        p->hide();
    fillCombos();
    (s_.orientation == Orientation::DaysAsRows ? rbShow2 : rbShow1)->setChecked(true);
    grid_->setWeek(weekOf(m()), s_.orientation);
    updateHistoryButtons();
    showTemporaryBar();
}

namespace {

// Converts, field by field, between the date editors' dates and the tmpkb dates kept in the
// session's bar.
QDate qdate(tmpkb::Date d) { return QDate(d.year, d.month, d.day); }
tmpkb::Date dateOf(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

// The bar is hidden here, and showTemporaryBar shows it only for a temporary timetable; its
// controls write into s_.bar as they change.
void TimetablePage::buildTemporaryBar(QVBoxLayout* into)
{
    pnlTmpKb_ = new QWidget(this);
    pnlTmpKb_->setObjectName(QStringLiteral("pnlTmpKb"));
    auto* row = new QHBoxLayout(pnlTmpKb_);
    row->setContentsMargins(0, 0, 0, 0);
    chkChnTime = new QCheckBox(QStringLiteral("填写调代期限："), pnlTmpKb_);
    chkChnTime->setObjectName(QStringLiteral("chkChnTime"));
    auto makeDate = [this](const char* name, const char* hint) {
        auto* d = new app::DateEdit(pnlTmpKb_);  // takes a whole date typed over it
        d->setObjectName(QString::fromLatin1(name));
        d->setToolTip(q(hint));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    dtpTmpKbFrom = makeDate("dtpTmpKbFrom", "该次调代课起始时间");
    dtpTmpKbTo = makeDate("dtpTmpKbTo", "该次调代课结束时间");
    edtChnName = new QLineEdit(pnlTmpKb_);
    edtChnName->setObjectName(QStringLiteral("edtChnName"));
    edtChnName->setToolTip(QStringLiteral("建议设置调代课任务名称，以方便识别。"));
    edtChnName->setMaxLength(50);
    btnChnMode = new QPushButton(QStringLiteral("寻找教师代课"), pnlTmpKb_);
    btnChnMode->setObjectName(QStringLiteral("btnChnMode"));
    row->addWidget(chkChnTime);
    row->addWidget(dtpTmpKbFrom);
    row->addWidget(new QLabel(QStringLiteral("～"), pnlTmpKb_));
    row->addWidget(dtpTmpKbTo);
    row->addWidget(new QLabel(QStringLiteral("任务名称："), pnlTmpKb_));
    row->addWidget(edtChnName, 1);
    row->addWidget(btnChnMode);
    into->addWidget(pnlTmpKb_);
    pnlTmpKb_->hide();

    connect(chkChnTime, &QCheckBox::toggled, this, [this](bool on) {
        s_.bar.hasRange = on;
        dtpTmpKbFrom->setEnabled(on);
        dtpTmpKbTo->setEnabled(on);
    });
    connect(dtpTmpKbFrom, &QDateEdit::dateChanged, this, [this] { barDatesChanged(true); });
    connect(dtpTmpKbTo, &QDateEdit::dateChanged, this, [this] { barDatesChanged(false); });
    connect(edtChnName, &QLineEdit::textChanged, this, [this](const QString& t) { s_.bar.name = s8(t); });
    // Does nothing without the service, outside a temporary timetable, for a viewer or in the room
    // view. A true return means the model changed, so the page is marked changed and refreshed.
    connect(btnChnMode, &QPushButton::clicked, this, [this] {
        const auto& find = s_.host.services().findSubstitute;
        if (!find || !s_.temporary() || s_.host.refuseViewer() || shownKind_ == TimetableKind::Room)
            return;
        if (find(*s_.model, shownKind_, shownId_))
            afterEdit();
    });
}

// Passes the picked range to tmpkb::fromChanged or toChanged, depending on which end moved, stores
// the result in the bar, and writes both ends back with signals blocked so the write does not call
// this method again.
void TimetablePage::barDatesChanged(bool fromMoved)
{
    const tmpkb::DateRange picked{dateOf(dtpTmpKbFrom->date()), dateOf(dtpTmpKbTo->date())};
    const tmpkb::DateRange r = fromMoved ? tmpkb::fromChanged(picked) : tmpkb::toChanged(picked);
    s_.bar.range = r;
    const QSignalBlocker a(dtpTmpKbFrom), b(dtpTmpKbTo);
    dtpTmpKbFrom->setDate(qdate(r.from));
    dtpTmpKbTo->setDate(qdate(r.to));
}

// The optimise button is hidden for a temporary timetable. Signals are blocked while the bar is
// loaded from s_.bar, so the toggled and dateChanged handlers neither write the same values back
// nor adjust the range.
void TimetablePage::showTemporaryBar()
{
    const bool on = s_.temporary();
    pnlTmpKb_->setVisible(on);
    btnOptimise_->setVisible(!on);  // a temporary timetable changes dated lessons, not the week's shape
    if (!on)
        return;
    const QSignalBlocker a(dtpTmpKbFrom), b(dtpTmpKbTo), c(chkChnTime);
    chkChnTime->setChecked(s_.bar.hasRange);
    dtpTmpKbFrom->setEnabled(s_.bar.hasRange);
    dtpTmpKbTo->setEnabled(s_.bar.hasRange);
    dtpTmpKbFrom->setDate(qdate(s_.bar.range.from));
    dtpTmpKbTo->setDate(qdate(s_.bar.range.to));
    edtChnName->setText(q(s_.bar.name));
    // The changes show from the start, as the list of timetables changed.
    chkShowChn->setChecked(true);
    updateEditButtons();
}

// Each item's data is the class, teacher or room id, so selectInCombo and openFromCombo work by
// id, not position. Classes without a name are left out, every teacher from 1 to TeaOldNum is
// listed, and rooms start at index 1 of Rooms.
void TimetablePage::fillCombos()
{
    cbbBan->clear();
    for (int c = 1; c <= m().MaxBanID; ++c)
        if (!nameOf(m().BanName, c).empty())
            cbbBan->addItem(q(m().BanName[at(c)]), c);
    cbbTea->clear();
    for (int t = 1; t <= m().TeaOldNum; ++t)
        cbbTea->addItem(q(nameOf(m().TeaName, t)), t);
    cbbRoom->clear();
    for (size_t r = 1; r < m().Rooms.size(); ++r)
        cbbRoom->addItem(q(m().Rooms[r].roomname), static_cast<int>(r));
}

NameOptions TimetablePage::nameOptions() const { return {chkShow1->isChecked(), chkShow2->isChecked()}; }

// The room combo stands for every kind other than class and teacher.
QComboBox* TimetablePage::visibleCombo() const
{
    return shownKind_ == TimetableKind::Class ? cbbBan : shownKind_ == TimetableKind::Teacher ? cbbTea : cbbRoom;
}

// The class view reopens the remembered class if it is valid and named, or else the first listed
// class. The teacher view reopens the remembered teacher, or else teacher 1. The room view always
// shows room 1. Nothing is shown when the view's list is empty.
void TimetablePage::showView(ViewKind v, bool record)
{
    s_.host.setStatusText(QString());
    markCurrentView(viewButtons_, v);
    cbbBan->setVisible(v == ViewKind::Class);
    cbbTea->setVisible(v == ViewKind::Teacher);
    cbbRoom->setVisible(v == ViewKind::Room);
    chkShow2->setText(v == ViewKind::Class ? QStringLiteral("显示教师") : QStringLiteral("显示班级"));
    chkShowKbInfo->setVisible(v == ViewKind::Class);
    edtFnKebiao->setPlaceholderText(v == ViewKind::Teacher ? QStringLiteral("查找教师") : QStringLiteral("查找班级"));
    s_.SelKB = static_cast<int>(v);
    grid_->setWeek(weekOf(m()), s_.orientation);
    if (v == ViewKind::Class) {
        if (cbbBan->count() > 0)
            showClass(m().validClass(s_.SelBanKB) && !m().BanName[at(s_.SelBanKB)].empty() ? s_.SelBanKB
                                                                                            : cbbBan->itemData(0).toInt(),
                      record);
    } else if (v == ViewKind::Teacher) {
        if (cbbTea->count() > 0)
            showTeacher(m().validTeacher(s_.SelTeaKB) ? s_.SelTeaKB : 1, record);
    } else if (v == ViewKind::Room) {
        cbbRoom->setCurrentIndex(cbbRoom->count() > 0 ? 0 : -1);
        showRoom(1);
    }
    updateCheckWindow();
}

void TimetablePage::fillGridFrame(const std::string& corner)
{
    // The header vectors are indexed from 1, so entry 0 stays empty; five days, for example, give
    // six entries.
    std::vector<std::string> days(at(m().theDay + 1)), periods(at(m().periodsPerDay() + 1));
    for (int d = 1; d <= m().theDay; ++d)
        days[at(d)] = dayName(m(), d);
    for (int p = 1; p <= m().periodsPerDay(); ++p)
        periods[at(p)] = periodHeaderText(m(), p);
    grid_->setHeaders(corner, std::move(days), std::move(periods));
    // Every show passes through here, so the undo, redo and lock buttons and the changed list
    // follow the timetable just shown.
    updateEditButtons();
}

void TimetablePage::showClass(int cls, bool record)
{
    // An invalid class is ignored, and the previous timetable stays on screen.
    if (!m().validClass(cls))
        return;
    s_.SelBanKB = cls;
    // shownKind_ and shownId_ must be set before fillGridFrame, because its updateEditButtons
    // reads them for the lock buttons.
    shownKind_ = TimetableKind::Class;
    shownId_ = cls;
    selectInCombo(cbbBan, cls);
    const LessonGrids& g = shownGrids(m());
    std::vector<CellView> cells(at(m().slotCount() + 1));
    for (int s = 1; s <= m().slotCount(); ++s)
        cells[at(s)] = classCell(m(), g, cls, s, nameOptions());
    // The move marks are applied to the cells before they go to the grid, and markJustMoved then
    // resets them.
    markJustMoved(cells);
    fillGridFrame(cornerText(m(), g, TimetableKind::Class, cls));
    grid_->setCells(std::move(cells));
    fillRelated(TimetableKind::Class, cls);
    fillTiles(TimetableKind::Class, cls);
    // add returns false when the class is already the current entry, so the buttons are updated
    // only when the history changed.
    if (record && s_.history.add(kClassPage + cls))
        updateHistoryButtons();
    kbInfo_->ShowKbInfo_B(m(), cls);
}

void TimetablePage::showTeacher(int teacher, bool record)
{
    if (!m().validTeacher(teacher))
        return;
    s_.SelTeaKB = teacher;
    shownKind_ = TimetableKind::Teacher;
    shownId_ = teacher;
    selectInCombo(cbbTea, teacher);
    const LessonGrids& g = shownGrids(m());
    std::vector<CellView> cells(at(m().slotCount() + 1));
    for (int s = 1; s <= m().slotCount(); ++s)
        cells[at(s)] = teacherCell(m(), g, teacher, s, nameOptions());
    markJustMoved(cells);
    fillGridFrame(cornerText(m(), g, TimetableKind::Teacher, teacher));
    grid_->setCells(std::move(cells));
    fillRelated(TimetableKind::Teacher, teacher);
    fillTiles(TimetableKind::Teacher, teacher);
    if (record && s_.history.add(kTeacherPage + teacher))
        updateHistoryButtons();
}

void TimetablePage::showRoom(int room)
{
    // Rooms get no history entry and no range check. Every cell is disabled and given the fixed
    // picture, so nothing in a room timetable can be dragged. The corner shows the room combo's
    // text, or nothing when no room is selected.
    shownKind_ = TimetableKind::Room;
    shownId_ = room;
    const LessonGrids& g = shownGrids(m());
    std::vector<CellView> cells(at(m().slotCount() + 1));
    for (int s = 1; s <= m().slotCount(); ++s) {
        CellView& c = cells[at(s)];
        c.text = roomCellText(m(), g, room, s, nameOptions());
        c.picture = CellPicture::Fixed;
        c.enabled = false;
    }
    fillGridFrame(cbbRoom->currentIndex() >= 0 ? s8(cbbRoom->currentText()) : std::string());
    grid_->setCells(std::move(cells));
    fillRelated(TimetableKind::Room, room);
    fillTiles(TimetableKind::Room, room);
}

void TimetablePage::refresh()
{
    // Rebuilds the shown timetable with record false, so refreshing after an edit adds no history
    // entry.
    if (!s_.loaded)
        return;
    switch (shownKind_) {
    case TimetableKind::Class: showClass(shownId_, false); break;
    case TimetableKind::Teacher: showTeacher(shownId_, false); break;
    case TimetableKind::Room: showRoom(shownId_); break;
    }
}

void TimetablePage::fillRelated(TimetableKind kind, int id)
{
    // Panels are reused and are only created when there are more related ids than panels, never
    // deleted; those beyond the count stay hidden. Example: ids {4, 9} with three panels fill
    // panels 0 and 1 and leave panel 2 hidden.
    for (SmallTimetable* p : panels_)
        p->hide();
    hoveredPanel_ = nullptr;
    const std::vector<int> ids = relatedIds(m(), kind, id);
    const LessonGrids& g = shownGrids(m());
    std::vector<std::string> days(at(m().theDay + 1));
    for (int d = 1; d <= m().theDay; ++d)
        days[at(d)] = dayName(m(), d);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i == panels_.size()) {
            auto* panel = new SmallTimetable(relatedBox_);
            // Panels are named by their index in three digits ("000", "001") and inserted at that
            // index, ahead of the stretch added in the constructor.
            panel->setObjectName(QStringLiteral("%1").arg(static_cast<int>(i), 3, 10, QLatin1Char('0')));
            relatedLayout_->insertWidget(static_cast<int>(i), panel);
            panel->onEnter = [this](SmallTimetable* p) {
                if (hoveredPanel_ && hoveredPanel_ != p)
                    hoveredPanel_->setHovered(false);
                hoveredPanel_ = p;
                p->setHovered(true);
            };
            // A click opens the other party of the shown timetable: a teacher from a class page, a
            // class from a teacher page.
            panel->onClick = [this](int other) {
                if (shownKind_ == TimetableKind::Class && s_.openTeacher)
                    s_.openTeacher(other);
                else if (shownKind_ == TimetableKind::Teacher && s_.openClass)
                    s_.openClass(other);
            };
            panels_.push_back(panel);
        }
        const int other = ids[i];
        std::vector<SmallCell> cells(at(m().slotCount() + 1));
        for (int s = 1; s <= m().slotCount(); ++s)
            cells[at(s)] = smallCell(m(), g, kind, id, other, s);
        const std::string caption = kind == TimetableKind::Class ? nameOf(m().TeaName, other) : nameOf(m().BanName, other);
        panels_[i]->fill(other, caption, std::move(cells), days, weekOf(m()), s_.orientation);
        panels_[i]->setHovered(false);
        panels_[i]->show();
    }
}

void TimetablePage::fillTiles(TimetableKind kind, int id)
{
    // The tiles are the shown timetable's lessons that still wait in the holding area; when the
    // list was cut short, the user is told with the message for that kind.
    tileList_ = holdingTiles(m(), shownGrids(m()), kind, id);
    layTilesOut();
    if (tileList_.truncated)
        s_.host.hooks().inform(s_.host.dialogParent(), q(truncatedMessage(kind)));
}

void TimetablePage::layTilesOut()
{
    const GridGeometry& geo = grid_->geometryOfCells();
    // Tiles take the cell size less one pixel, at least 40×30, and are laid out on a step two
    // pixels larger. Example: 80×50 cells give 79×49 tiles on an 81×51 step, and a half tile is
    // 79×24.
    const int w = std::max(geo.cellWidth - 1, 40), h = std::max(geo.cellHeight - 1, 30);
    std::vector<std::string> texts;
    for (const Tile& t : tileList_.tiles)
        texts.push_back(tileText(m(), shownKind_, t, nameOptions()));
    // Positions are remembered per area, teacher or class, so each area keeps its own arrangement
    // across views.
    TilePositions& places = shownKind_ == TimetableKind::Teacher ? teacherTilePlaces_ : classTilePlaces_;
    const std::vector<TilePoint> points =
        layOutTiles(tileList_.tiles, texts, {w + 2, h + 2, tileScroll_->viewport()->width(), gathering_}, places);
    std::vector<TileArea::Shown> shown;
    for (size_t i = 0; i < tileList_.tiles.size(); ++i) {
        const Tile& t = tileList_.tiles[i];
        shown.push_back({t, q(texts[i]), tileLocked(m(), t), QRect(points[i].x, points[i].y, w, t.half ? h / 2 : h)});
    }
    tiles_->setTiles(std::move(shown), geo.fontSize);
}

void TimetablePage::updateHistoryButtons()
{
    btnPrevKb->setEnabled(s_.history.canBack());
    btnNextKb->setEnabled(s_.history.canForward());
}

void TimetablePage::historyBack()
{
    // Back and forward act only while the page is visible; a 0 from the history (no move possible)
    // becomes a button update and nothing more.
    if (isVisible())
        openHistoryEntry(s_.history.back());
}

void TimetablePage::historyForward()
{
    if (isVisible())
        openHistoryEntry(s_.history.forward());
}

void TimetablePage::openHistoryEntry(int32_t entry)
{
    // The buttons are updated first, so they follow the new position even when the entry is 0.
    updateHistoryButtons();
    const PageKind kind = pageKind(entry);
    if (kind == PageKind::None)
        return;
    // Example: entry 20003 while the class view is shown stores 3 as the remembered teacher and
    // switches view, and showView then opens teacher 3; in the teacher view showTeacher(3) is
    // called directly. record is false either way, so walking the history adds nothing to it.
    const ViewKind view = kind == PageKind::Class ? ViewKind::Class : ViewKind::Teacher;
    (kind == PageKind::Class ? s_.SelBanKB : s_.SelTeaKB) = pageId(entry);
    if (s_.SelKB != static_cast<int>(view))
        showView(view, false);
    else if (kind == PageKind::Class)
        showClass(pageId(entry), false);
    else
        showTeacher(pageId(entry), false);
}

void TimetablePage::selectInCombo(QComboBox* combo, int id)
{
    // findData matches the id held in each item, and an id that is not listed leaves the selection
    // unchanged. setCurrentIndex does not emit activated, so nothing is reopened.
    const int i = combo->findData(id);
    if (i >= 0)
        combo->setCurrentIndex(i);
}

void TimetablePage::openFromCombo(QComboBox* combo, int index)
{
    if (index < 0)
        return;
    const int id = combo->itemData(index).toInt();
    if (combo == cbbBan)
        showClass(id);
    else if (combo == cbbTea)
        showTeacher(id);
    else
        showRoom(id);
}

void TimetablePage::stepCombo(int delta)
{
    // Steps to the next or previous entry of the visible combo and opens it; at the first or last
    // entry nothing happens.
    QComboBox* combo = visibleCombo();
    const int i = combo->currentIndex() + delta;
    if (i < 0 || i >= combo->count())
        return;
    combo->setCurrentIndex(i);
    openFromCombo(combo, i);
}

void TimetablePage::search(const QString& text)
{
    // The room view has no search. Otherwise the visible combo's texts are searched with
    // findTimetableEntry, and a negative result leaves the page as it is.
    if (shownKind_ == TimetableKind::Room)
        return;
    QComboBox* combo = visibleCombo();
    std::vector<std::string> names;
    for (int i = 0; i < combo->count(); ++i)
        names.push_back(s8(combo->itemText(i)));
    const int found = findTimetableEntry(names, s8(text));
    if (found < 0)
        return;
    combo->setCurrentIndex(found);
    openFromCombo(combo, found);
}

int TimetablePage::lessonAt(int slot) const
{
    // Returns the demand in this slot of the shown class or teacher, preferring the first grid and
    // falling back to the second (the B2 or T2 grid). The result is negative for no slot, no
    // loaded file, the room view, or a cell that holds neither.
    if (slot < 1 || !s_.loaded || shownKind_ == TimetableKind::Room)
        return -1;
    const LessonGrids& g = shownGrids(m());
    const bool ofClass = shownKind_ == TimetableKind::Class;
    const int32_t a = ofClass ? g.Renke_B(shownId_, slot) : g.Renke_T(shownId_, slot);
    const int32_t h = ofClass ? g.Renke_B2(shownId_, slot) : g.Renke_T2(shownId_, slot);
    return a >= 0 ? a : h;
}

void TimetablePage::goToOtherParty()
{
    // Works from the cursor, not a stored slot, so F5 and the menus act on what is under the
    // mouse: a grid cell first, else a holding tile.
    int32_t d = lessonAt(grid_->slotAt(grid_->mapFromGlobal(QCursor::pos())));
    if (d < 0)
        if (const TileArea::Shown* t = tiles_->tileAt(tiles_->mapFromGlobal(QCursor::pos())))
            d = t->tile.demand;
    if (d < 0)
        return;
    if (shownKind_ == TimetableKind::Class && s_.openTeacher)
        s_.openTeacher(m().RenkeTea[at(d)]);
    else if (shownKind_ == TimetableKind::Teacher && s_.openClass)
        s_.openClass(m().RenkeBan[at(d)]);
}

void TimetablePage::pressCell(int slot)
{
    const int32_t d = lessonAt(slot);
    // Editing needs a login that is not a viewer, a lesson in the slot, and an unlocked class or
    // teacher. The floating timetable below is shown to anyone who presses a lesson.
    const bool mayEdit = !s_.host.state().login.isViewer() && d >= 0 &&
                         ((shownKind_ == TimetableKind::Class && !m().ClassLock[at(shownId_)]) ||
                          (shownKind_ == TimetableKind::Teacher && !m().teacherLocked(shownId_)));
    if (mayEdit) {
        const LessonGrids& g = shownGrids(m());
        // Targets are computed here, once, for every slot; dropCell reads the source slot back
        // from drag_.
        drag_ = shownKind_ == TimetableKind::Class ? ShowMvKe_B(m(), g, shownId_, slot) : ShowMvKe_T(m(), g, shownId_, slot);
        // The grid takes the statuses as plain bytes, in the same slot order.
        std::vector<uint8_t> status(drag_.status.size());
        for (size_t i = 0; i < status.size(); ++i)
            status[i] = static_cast<uint8_t>(drag_.status[i]);
        grid_->setTargets(std::move(status), slot);
        // The holding area is disabled during a cell drag, and dropCell enables it again.
        tiles_->setEnabled(false);
        const CellRect& r = grid_->geometryOfCells().slotRects[at(slot)];
        // The drag panel gets the pressed cell's text and size but stays hidden until the first
        // dragOver.
        holdPanel(q(grid_->cells()[at(slot)].text), QSize(r.w, r.h));
    }
    if (d < 0 || !chkShowMovFrm->isChecked())
        return;
    // The other party of the pressed lesson, as the floating timetable shows it.
    const TimetableKind panelOf = shownKind_;
    // Example: pressing a lesson in a class timetable builds the floating timetable of that
    // lesson's teacher, placed over the pressed cell at the slider's transparency.
    const int other = panelOf == TimetableKind::Class ? m().RenkeTea[at(d)] : m().RenkeBan[at(d)];
    const LessonGrids& g = shownGrids(m());
    std::vector<SmallCell> cells(at(m().slotCount() + 1));
    for (int s = 1; s <= m().slotCount(); ++s)
        cells[at(s)] = smallCell(m(), g, panelOf, shownId_, other, s);
    std::vector<std::string> days(at(m().theDay + 1));
    for (int day = 1; day <= m().theDay; ++day)
        days[at(day)] = dayName(m(), day);
    const CellRect& r = grid_->geometryOfCells().slotRects[at(slot)];
    floating_->fill(std::move(cells), std::move(days), weekOf(m()), s_.orientation, r.w, trckbrAlp->value());
    floating_->follow(QRect(grid_->mapToGlobal(QPoint(r.x, r.y)), QSize(r.w, r.h)));
    floating_->show();
    floating_->raise();
}

void TimetablePage::updateCheckWindow()
{
    // The check window shows only for a class timetable in the class view, while the page is
    // visible and "检测窗口" is ticked; in every other case it is hidden.
    const bool show = isVisible() && shownKind_ == TimetableKind::Class && s_.SelKB == static_cast<int>(ViewKind::Class) &&
                      chkShowKbInfo->isChecked();
    if (show && !kbInfo_->isVisible())
        kbInfo_->show();
    else if (!show && kbInfo_->isVisible())
        kbInfo_->hide();
}

std::vector<QWidget*> TimetablePage::refilledParts() const
{
    return {grid_, related_->viewport(), tileScroll_->viewport()};
}

void TimetablePage::applyProportions()
{
    const store::Settings& set = s_.host.settings();
    // Example: a 1000-pixel-wide page with MnKbWi 25 gives the related column 250 pixels and the
    // grid 750. The max with 1 keeps the first pane from vanishing at 100 percent.
    const int relatedWidth = width() * set.MnKbWi / 100, holdingHeight = height() * set.KTmpHi / 100;
    upper_->setSizes({std::max(1, width() - relatedWidth), relatedWidth});
    outer_->setSizes({std::max(1, outer_->height() - holdingHeight), holdingHeight});
}

void TimetablePage::showEvent(QShowEvent*)
{
    applyProportions();
    updateCheckWindow();
}

void TimetablePage::hideEvent(QHideEvent*)
{
    // The check window and the floating timetable are separate windows, so they are hidden along
    // with the page.
    kbInfo_->hide();
    floating_->hide();
}

void TimetablePage::resizeEvent(QResizeEvent*)
{
    applyProportions();
    // Tiles are laid out again because their row width follows the holding area's viewport.
    if (s_.loaded)
        layTilesOut();
}

void TimetablePage::dragOver(int slot, QPoint global)
{
    // The drag panel follows the mouse with its centre under the pointer, and the target's
    // message, if there is one, is shown as a hint.
    dragPanel_->move(mapFromGlobal(global) - QPoint(dragPanel_->width() / 2, dragPanel_->height() / 2));
    dragPanel_->show();
    dragPanel_->raise();
    // A slot outside the grid or beyond the computed targets has no message and hides the hint.
    const std::string text = slot > 0 && at(slot) < drag_.message.size() ? drag_.message[at(slot)] : std::string();
    if (text.empty()) {
        hint_->hide();
        return;
    }
    hint_->setText(q(text));
    hint_->adjustSize();
    // Just above the dragged lesson, kept inside the page.
    const CellRect& r = grid_->geometryOfCells().slotRects[at(slot)];
    // Example: the mouse at (300, 200) in the page, a 120×20 hint and a 50-pixel-high cell give
    // (240, 151), centred with 4 pixels above the cell's upper half; the point is then clamped
    // inside the page's width and below its top.
    QPoint at = mapFromGlobal(global) - QPoint(hint_->width() / 2, r.h / 2 + hint_->height() + 4);
    at.setX(std::clamp(at.x(), 0, std::max(0, width() - hint_->width())));
    at.setY(std::max(0, at.y()));
    hint_->move(at);
    hint_->show();
    hint_->raise();
}

void TimetablePage::dropCell(int slot, QPoint global)
{
    hint_->hide();
    dragPanel_->hide();
    tiles_->setEnabled(true);
    // drag_ is taken and reset first, so no return below leaves targets from this drag behind.
    const DragTargets t = std::move(drag_);
    drag_ = DragTargets{};
    const int from = t.DragSource;
    // A negative slot, or a drag that did not start from a cell, only refreshes, which repaints
    // the grid without the targets.
    if (slot < 0 || from <= 0) {
        refresh();
        return;
    }
    engine::TimetableModel& model = *s_.model;
    // Slot 0 is a drop off the grid. It is kept only when it lands inside the holding area and the
    // dragged lesson's merged group has no locked class.
    if (slot == 0) {
        QWidget* area = tileScroll_->viewport();
        if (!area->rect().contains(area->mapFromGlobal(global)) || sourceGroupLocked(m(), lessonAt(from)))
            return;
        const LessonGrids& g = shownGrids(m());
        const bool byClass = shownKind_ == TimetableKind::Class;
        // Both demands of the source cell are read before MvKbToTmp empties it, so their new tiles
        // can be placed.
        const int32_t twins[2] = {byClass ? g.Renke_B(shownId_, from) : g.Renke_T(shownId_, from),
                                  byClass ? g.Renke_B2(shownId_, from) : g.Renke_T2(shownId_, from)};
        MvKbToTmp(model, shownKind_, shownId_, from);
        rememberDroppedTiles(twins, tiles_->mapFromGlobal(global));
        afterEdit();
        return;
    }
    // Dropping on the source, or on a target that does not accept the drop, does nothing.
    if (slot == from || !t.accepts(slot))
        return;
    // A caution target asks first, with the target's message in the question; declining leaves the
    // timetable unchanged.
    if (t.status[at(slot)] == TargetStatus::Caution &&
        !s_.host.hooks().askYesNo(this, q(kCautionTitle), q(cautionQuestion(t.message[at(slot)]))))
        return;
    if (shownKind_ == TimetableKind::Class)
        ChnBanJ(model, shownId_, from, slot);
    else
        ChnTeaJ(model, shownId_, from, slot);
    // Remembered so that the next render marks both slots of the move.
    justMoved_ = {from, slot};
    afterEdit();
}

void TimetablePage::rememberDroppedTiles(const int32_t (&twins)[2], QPoint drop)
{
    // The new tiles lie where they were dropped, in the class area and in the teacher area; a
    // second-twin lesson lies lower, without the centring.
    const GridGeometry& geo = grid_->geometryOfCells();
    const int w = std::max(geo.cellWidth - 1, 40), h = std::max(geo.cellHeight - 1, 30);
    const LessonGrids& g = shownGrids(m());
    for (int twin = 0; twin < 2; ++twin) {
        const int32_t d = twins[twin];
        if (d < 0)
            continue;
        const TilePoint point{std::max(0, drop.x() - w / 2), std::max(0, twin == 0 ? drop.y() - h / 2 : drop.y())};
        const auto remember = [&](TimetableKind kind, int id, TilePositions& places) {
            int ordinal = 0;
            for (const Tile& tile : holdingTiles(m(), g, kind, id).tiles)
                if (tile.demand == d)
                    ordinal = std::max(ordinal, tile.ordinal);
            // An ordinal of 0 means the demand has no tile in that area, so nothing is remembered.
            if (ordinal > 0)
                places.remember(d, ordinal, point);
        };
        remember(TimetableKind::Class, m().RenkeBan[at(d)], classTilePlaces_);
        remember(TimetableKind::Teacher, m().RenkeTea[at(d)], teacherTilePlaces_);
    }
}

void TimetablePage::markJustMoved(std::vector<CellView>& cells)
{
    // The two slots of the last cell-to-cell move keep the mark until the view is shown again.
    for (int s : {justMoved_.first, justMoved_.second})
        if (s > 0 && at(s) < cells.size() && cells[at(s)].enabled)
            cells[at(s)].picture = CellPicture::Changed;
    justMoved_ = {0, 0};
}

void TimetablePage::afterEdit()
{
    // Every edit ends here: the file is marked changed and the shown timetable is rebuilt from the
    // model.
    s_.host.setDataChanged(true);
    refresh();
}

void TimetablePage::showPageOfEdit(int32_t page)
{
    // page uses the history encoding (10000 + class, 20000 + teacher), so an undo or redo opens
    // the timetable it changed.
    if (pageKind(page) == PageKind::Class && s_.openClass)
        s_.openClass(pageId(page));
    else if (pageKind(page) == PageKind::Teacher && s_.openTeacher)
        s_.openTeacher(pageId(page));
}

void TimetablePage::undo()
{
    // undoEdit returns 0 when there is nothing to undo, and then nothing is shown or marked.
    if (const int32_t page = undoEdit(*s_.model)) {
        showPageOfEdit(page);
        afterEdit();
    }
}

void TimetablePage::redo()
{
    if (const int32_t page = redoEdit(*s_.model)) {
        showPageOfEdit(page);
        afterEdit();
    }
}

void TimetablePage::optimiseCurrent()
{
    // Viewers are refused, and so are the states with no loaded file or a temporary timetable.
    if (s_.host.refuseViewer() || !s_.loaded || s_.temporary())
        return;
    // The stage works on the saved file, so unsaved edits must be saved first. Cancelling the
    // question, or a save that leaves DataChanged set, stops here.
    if (s_.host.state().DataChanged) {
        if (!s_.host.hooks().askOkCancel(s_.host.dialogParent(), QStringLiteral("优化当前课表"),
                                         QStringLiteral("优化在已保存的课程表上进行，要先保存现在的修改吗？"), app::Preselect::Ok))
            return;
        s_.host.save();
        if (s_.host.state().DataChanged)
            return;  // the save failed and said so
    }
    // The stage runs on this thread. The progress callback processes events, so the dialog paints
    // and its cancel button can set the flag handed to the stage; the dialog appears only after
    // half a second.
    std::atomic<bool> cancel = false;
    QProgressDialog progress(QStringLiteral("正在优化课程表…"), QStringLiteral("取消"), 0, 100, this);
    progress.setWindowTitle(QStringLiteral("优化当前课表"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    connect(&progress, &QProgressDialog::canceled, this, [&cancel] { cancel = true; });
    engine::OptimiseRequest request;
    request.level = engine::loadOptimiseLevel(s_.host.dataFile().db());
    // A saved level of Off is raised to Normal, so the button always runs the stage.
    if (request.level == engine::OptimiseLevel::Off)
        request.level = engine::OptimiseLevel::Normal;
    request.cancel = &cancel;
    request.progress = [&progress](int percent) {
        progress.setValue(percent);
        QCoreApplication::processEvents();
    };
    OptimisedTimetable result;
    // Any exception, including the store::DbError of a failed copy, is reported and leaves the
    // model untouched.
    try {
        result = optimiseSavedTimetable(s_.host.dataFile().db(), request);
    } catch (const std::exception& e) {
        s_.host.hooks().inform(s_.host.dialogParent(), QStringLiteral("优化失败，课程表未作改动：") + q(e.what()));
        return;
    }
    progress.reset();
    if (result.cancelled)
        return;
    // Only a changed result is applied. It is written as one undo level keyed to the shown page (a
    // class id of at least 1 for any page that is not a teacher's), so a single undo restores the
    // previous grids. The stage's lines are reported either way.
    if (!(result.grids == m().grids())) {
        const int32_t page = shownKind_ == TimetableKind::Teacher ? 20000 + shownId_ : 10000 + std::max(1, shownId_);
        openLevel(*s_.model, page) = result.grids;
        closeLevel(*s_.model);
        afterEdit();
    }
    QStringList lines;
    for (const std::string& line : result.lines)
        lines << q(line);
    s_.host.hooks().inform(s_.host.dialogParent(), lines.join(QLatin1Char('\n')));
}

void TimetablePage::lockShown(bool locked)
{
    // The room view and viewers are refused.
    if (shownKind_ == TimetableKind::Room || s_.host.refuseViewer())
        return;
    setLocked(*s_.model, shownKind_, shownId_, locked);
    afterEdit();
}

void TimetablePage::updateEditButtons()
{
    if (!s_.loaded)
        return;
    btnUndo_->setEnabled(canUndo(m()));
    btnRedo_->setEnabled(canRedo(m()));
    // Exactly one of lock and unlock is visible for a class or teacher, and neither for a room.
    const bool lockable = shownKind_ != TimetableKind::Room;
    const bool locked = shownKind_ == TimetableKind::Class     ? m().ClassLock[at(shownId_)] != 0
                        : shownKind_ == TimetableKind::Teacher ? m().teacherLocked(shownId_)
                                                               : false;
    btnLock_->setVisible(lockable && !locked);
    btnUnLock_->setVisible(lockable && locked);
    // The changed list is rebuilt only while "显示调动情况" is ticked, and each item keeps its key for
    // the double-click handler.
    changedBox_->setVisible(chkShowChn->isChecked());
    btnOutTz_->setEnabled(static_cast<bool>(s_.host.services().changeNotices));
    if (!chkShowChn->isChecked())
        return;
    lvChnKe_->clear();
    for (const ChangedTimetable& c : changedTimetables(m())) {
        auto* item = new QListWidgetItem(q(c.name), lvChnKe_);
        item->setData(Qt::UserRole, q(c.key));
    }
}

void TimetablePage::pressTile(const Tile& tile)
{
    // Viewers and the room view cannot drag a tile. Targets for adding the tile's demand are
    // computed once, and source slot 0 tells the grid that no cell is the source.
    if (s_.host.state().login.isViewer() || shownKind_ == TimetableKind::Room)
        return;
    const LessonGrids& g = shownGrids(m());
    drag_ = shownKind_ == TimetableKind::Class ? ShowAddKe_B(m(), g, tile.demand, tile.half)
                                               : ShowAddKe_T(m(), g, tile.demand, tile.half);
    std::vector<uint8_t> status(drag_.status.size());
    for (size_t i = 0; i < status.size(); ++i)
        status[i] = static_cast<uint8_t>(drag_.status[i]);
    grid_->setTargets(std::move(status), 0);
    // Setting draggedTile_ is what lets tile moves reach dragOver and what lets dropTile act.
    draggedTile_ = tile;
    const CellRect& r = grid_->geometryOfCells().slotRects[at(1)];
    // The panel takes the size of slot 1's cell, at half height for a half tile.
    holdPanel(q(tileText(m(), shownKind_, tile, nameOptions())), QSize(r.w, tile.half ? r.h / 2 : r.h));
}

void TimetablePage::holdPanel(const QString& text, QSize size)
{
    dragPanel_->setText(text);
    dragPanel_->setFixedSize(size);
    dragPanel_->hide();  // shown from the first move
}

void TimetablePage::dropTile(QPoint global)
{
    // A release with no tile drag, such as after pressing a locked tile, does nothing.
    if (!draggedTile_)
        return;
    const Tile tile = *draggedTile_;
    draggedTile_.reset();
    hint_->hide();
    dragPanel_->hide();
    // The grid's targets are cleared before any return below.
    grid_->setTargets({}, 0);
    const DragTargets t = std::move(drag_);
    drag_ = DragTargets{};
    const int slot = grid_->slotAt(grid_->mapFromGlobal(global));
    // Only a drop on a grid slot that accepts it goes on; a release anywhere else leaves the tile
    // in the holding area.
    if (slot <= 0 || !t.accepts(slot))
        return;
    if (t.status[at(slot)] == TargetStatus::Caution &&
        !s_.host.hooks().askYesNo(this, q(kCautionTitle), q(cautionQuestion(t.message[at(slot)]))))
        return;
    // The tile is placed by its demand and half flag, and unlike a cell move it leaves no move
    // mark.
    if (shownKind_ == TimetableKind::Class)
        ChnBanJ_Tmp(*s_.model, shownId_, tile.demand, tile.half, slot);
    else
        ChnTeaJ_Tmp(*s_.model, shownId_, tile.demand, tile.half, slot);
    afterEdit();
}

}  // namespace qv::views
