/*
 * Edits one custom condition on five tabs, and the current tab decides which Condition the OK
 * button builds. openNew or openEdit must run first: they set m_, the model whose names, periods
 * and days fill every list and combo. openEdit also loads a stored condition into the controls and
 * remembers its key, so the save replaces it. The object picker fills who_, the single-pick
 * dialogs fill the six pair ids, and a week grid paints what the current limit covers. btnOkClick
 * checks the refusal, saves through runSave, then closes and calls onSaved.
 */
#include "scheduling/paiopt_dialog.h"

#include "basedata/rooms_groups.h"
#include "engine/timetable_model.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "scheduling/condition_list.h"
#include "store/datafile.h"
#include "store/school_lists.h"
#include "text/pinyin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::scheduling {

namespace {

using app::q;
using app::s8;
using engine::CondKind;

// Indices follow the order build adds the tabs (ts1, ts2, ts3, ts5, ts4), so the same-day tab is 3
// and the adjacency tab is 4.
constexpr int kPeriodTab = 0, kDayTab = 1, kTeacherTab = 2, kSameDayTab = 3, kAdjacentTab = 4;
// The order matches the items of cbbA2 and cbbB2, so a combo index i stands for kKinds[i], and
// index 3 is Never.
const CondKind kKinds[] = {CondKind::Exact, CondKind::AtMost, CondKind::AtLeast, CondKind::Never};

// A kind not in kKinds, such as None, falls back to index 0, Exact.
int kindIndex(CondKind k)
{
    for (int i = 0; i < 4; ++i)
        if (kKinds[i] == k)
            return i;
    return 0;
}

// A label that acts as a button, as the dialog's object and pair labels do.
class ClickLabel : public QLabel {
public:
    ClickLabel(const char* name, QWidget* parent, std::function<void()> click) : QLabel(parent), click_(std::move(click))
    {
        setObjectName(QLatin1String(name));
        setCursor(Qt::PointingHandCursor);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setMinimumWidth(120);
        setFixedHeight(26);
        setStyleSheet(QStringLiteral("background: white; padding: 2px;"));
    }

protected:
    // A release of any mouse button over the label runs the callback.
    void mouseReleaseEvent(QMouseEvent*) override { click_(); }

private:
    std::function<void()> click_;
};

QListWidgetItem* checkItem(QListWidget* list, const QString& text, int id, bool on)
{
    auto* item = new QListWidgetItem(text, list);
    // The id kept in UserRole is what checkedIds reads back.
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// from skips leading rows; the object picker passes 1 to leave out the 全校 row.
std::vector<int32_t> checkedIds(QListWidget* list, int from = 0)
{
    std::vector<int32_t> ids;
    for (int i = from; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

bool contains(const std::vector<int32_t>& v, int32_t id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// The finder of the teacher lists: the next teacher after the selected one whose name or
// initials hold the text.
void addFinder(QBoxLayout* into, QWidget* owner, QListWidget* list)
{
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(QStringLiteral("edtFnTea"));
    edit->setPlaceholderText(QStringLiteral("名称或拼音简码"));
    auto* find = new QPushButton(QStringLiteral("查找(Enter)"), owner);
    find->setObjectName(QStringLiteral("btnFnTea"));
    find->setAutoDefault(false);
    // The button and Enter run the same search from the current row; a negative result leaves the
    // selection unchanged.
    auto run = [list, edit] {
        const int row = text::findRow(
            list->count(), [list](int r) { return s8(list->item(r)->text()); }, s8(edit->text()), list->currentRow());
        if (row >= 0) {
            list->setCurrentRow(row);
            list->scrollToItem(list->item(row));
        }
    };
    QObject::connect(find, &QPushButton::clicked, owner, run);
    QObject::connect(edit, &QLineEdit::returnPressed, owner, run);
    into->addWidget(edit);
    into->addWidget(find);
}

// "多选◢": one entry per group, then 全选 and 不选.
QToolButton* groupMenuButton(QWidget* owner, store::Database& db, QListWidget* list, bool teachers)
{
    auto* b = new QToolButton(owner);
    b->setText(QStringLiteral("多选◢"));
    b->setObjectName(teachers ? QStringLiteral("btnTeaGroups") : QStringLiteral("btnKeGroups"));
    auto* menu = new QMenu(b);
    const basedata::GroupKind kind = teachers ? basedata::GroupKind::Teacher : basedata::GroupKind::Subject;
    // Each group entry replaces the whole tick state: its members are ticked and everything else
    // is unticked. Members are loaded from db at click time, and db is captured by reference.
    for (const basedata::Named& group : basedata::loadGroups(db, kind)) {
        const int zid = group.id;
        menu->addAction(QStringLiteral("选择\"") + q(group.name) + (teachers ? QStringLiteral("\"的成员") : QStringLiteral("\"的科目")),
                        owner, [&db, list, zid, kind] {
                            std::vector<int32_t> members;
                            for (const basedata::Named& m : basedata::loadMembers(db, kind, zid))
                                members.push_back(static_cast<int32_t>(m.id));
                            for (int i = 0; i < list->count(); ++i) {
                                const bool on = contains(members, list->item(i)->data(Qt::UserRole).toInt());
                                list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                                if (on)
                                    list->scrollToItem(list->item(i));
                            }
                        });
    }
    menu->addSeparator();
    auto setAll = [list](bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    menu->addAction(QStringLiteral("全选"), owner, [setAll] { setAll(true); });
    menu->addAction(QStringLiteral("不选"), owner, [setAll] { setAll(false); });
    b->setMenu(menu);
    // InstantPopup opens the menu on the press itself rather than needing the arrow.
    b->setPopupMode(QToolButton::InstantPopup);
    return b;
}

// A press on an item's name, away from its box, toggles the tick as the box does; a double click
// counts as two.
class NameClickTicks : public QObject {
public:
    explicit NameClickTicks(QListWidget* list) : QObject(list), list_(list)
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        QListWidgetItem* item = list_->itemAt(at);
        // Presses within 18 pixels of the item's left edge pass through so the check box handles
        // them. Other left presses toggle the tick and are consumed so the list does not act on
        // them too. For example, an x offset of 10 passes through, while 40 toggles.
        if (mouse->button() != Qt::LeftButton || !item || at.x() - list_->visualItemRect(item).left() <= 18)
            return false;
        list_->setCurrentItem(item);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }

private:
    QListWidget* list_;
};

// The object picker "选择对象": classes with subjects, or teachers.
std::optional<LimitCondition> pickObjectsDialog(app::PageHost& host, const engine::TimetableModel& m,
                                                const LimitCondition& current)
{
    auto& db = host.dataFile().db();
    QDialog dlg(host.dialogParent());
    dlg.setObjectName(QStringLiteral("frmSelObj"));
    dlg.setWindowTitle(QStringLiteral("选择对象"));
    dlg.resize(520, 460);
    auto* layout = new QVBoxLayout(&dlg);
    auto* tabs = new QTabWidget(&dlg);
    layout->addWidget(tabs);

    auto* keTab = new QWidget(tabs);
    auto* keRow = new QHBoxLayout(keTab);
    auto* lvSelBan = new QListWidget(keTab);
    lvSelBan->setObjectName(QStringLiteral("lvSelBan"));
    // Row 0 is 全校 with id 0, and every class row starts ticked when allClasses is set.
    auto* all = checkItem(lvSelBan, QStringLiteral("全校"), 0, current.allClasses);
    for (const store::Named& c : store::classList(db))
        checkItem(lvSelBan, q(c.name), c.id, current.allClasses || contains(current.classes, static_cast<int32_t>(c.id)));
    // Setting check states inside the handler emits itemChanged again, and this flag stops that
    // from recursing.
    bool syncing = false;
    QObject::connect(lvSelBan, &QListWidget::itemChanged, &dlg, [&, all](QListWidgetItem* item) {
        if (syncing)
            return;
        syncing = true;
        if (item == all) {
            for (int i = 1; i < lvSelBan->count(); ++i)
                lvSelBan->item(i)->setCheckState(all->checkState());
        } else {
            // 全校 ends up ticked only when every class row is ticked. For example, 2 of 3 classes
            // ticked unticks it.
            all->setCheckState(checkedIds(lvSelBan, 1).size() == static_cast<size_t>(lvSelBan->count() - 1) ? Qt::Checked
                                                                                                           : Qt::Unchecked);
        }
        syncing = false;
    });
    auto* lvSelKe = new QListWidget(keTab);
    lvSelKe->setObjectName(QStringLiteral("lvSelKe"));
    for (int32_t k = 1; k <= m.KemuOldNum; ++k)
        checkItem(lvSelKe, q(m.KemuName[static_cast<size_t>(k)]), k, contains(current.subjects, k));
    auto* keCol = new QVBoxLayout;
    keCol->addWidget(new QLabel(QStringLiteral("选择排课班级:"), keTab));
    keCol->addWidget(lvSelBan);
    keRow->addLayout(keCol);
    auto* keCol2 = new QVBoxLayout;
    keCol2->addWidget(groupMenuButton(keTab, db, lvSelKe, false));
    keCol2->addWidget(lvSelKe);
    keRow->addLayout(keCol2);
    tabs->addTab(keTab, QStringLiteral("科目"));

    auto* teaTab = new QWidget(tabs);
    auto* teaCol = new QVBoxLayout(teaTab);
    auto* lvSelTea = new QListWidget(teaTab);
    lvSelTea->setObjectName(QStringLiteral("lvSelTea"));
    for (int32_t t = 1; t <= m.TeaOldNum; ++t)
        checkItem(lvSelTea, q(m.TeaName[static_cast<size_t>(t)]), t, contains(current.teachers, t));
    auto* findRow = new QHBoxLayout;
    addFinder(findRow, teaTab, lvSelTea);
    findRow->addWidget(groupMenuButton(teaTab, db, lvSelTea, true));
    teaCol->addLayout(findRow);
    teaCol->addWidget(lvSelTea);
    tabs->addTab(teaTab, QStringLiteral("教师"));
    // The picker opens on the teacher tab when the current objects are teachers.
    tabs->setCurrentIndex(current.teachers.empty() ? 0 : 1);
    for (QListWidget* list : {lvSelBan, lvSelKe, lvSelTea})
        new NameClickTicks(list);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = app::addButton(buttons, &dlg, "btnOk", "确定");
    auto* cancel = app::addButton(buttons, &dlg, "btnCancel", "取消");
    layout->addLayout(buttons);
    app::noDefaultButton(&dlg);

    std::optional<LimitCondition> chosen;
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        LimitCondition who;
        // Only the open tab counts, so choosing teachers drops classes and subjects, and the
        // reverse. Each early return shows a message and keeps the dialog open.
        if (tabs->currentIndex() == 1) {
            who.teachers = checkedIds(lvSelTea);
            if (who.teachers.empty())
                return host.hooks().inform(&dlg, QStringLiteral("请选择教师"));
        } else {
            who.allClasses = all->checkState() == Qt::Checked;
            if (!who.allClasses)
                who.classes = checkedIds(lvSelBan, 1);
            if (!who.allClasses && who.classes.empty())
                return host.hooks().inform(&dlg, QStringLiteral("请选择班级"));
            who.subjects = checkedIds(lvSelKe);
            if (who.subjects.empty())
                return host.hooks().inform(&dlg, QStringLiteral("请选择科目"));
        }
        chosen = who;
        dlg.accept();
    });
    host.hooks().exec(&dlg);
    // chosen stays empty when the dialog is cancelled.
    return chosen;
}

// One teacher ("选择教师", with the finder) or one subject ("选择科目"); 0 when none was chosen.
int32_t pickOneDialog(app::PageHost& host, const engine::TimetableModel& m, bool teacher)
{
    QDialog dlg(host.dialogParent());
    dlg.setObjectName(teacher ? QStringLiteral("FrmSelTea") : QStringLiteral("FrmSelKe"));
    dlg.setWindowTitle(teacher ? QStringLiteral("选择教师") : QStringLiteral("选择科目"));
    dlg.resize(300, 420);
    auto* layout = new QVBoxLayout(&dlg);
    auto* chosenLabel = new QLabel(QStringLiteral("  选择："), &dlg);
    layout->addWidget(chosenLabel);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(teacher ? QStringLiteral("lvSelTea") : QStringLiteral("lvSelKe"));
    const auto& names = teacher ? m.TeaName : m.KemuName;
    const int32_t count = teacher ? m.TeaOldNum : m.KemuOldNum;
    // Ids also stop at the size of the name list, so the list never reads past its names.
    for (int32_t id = 1; id <= count && static_cast<size_t>(id) < names.size(); ++id) {
        auto* item = new QListWidgetItem(q(names[static_cast<size_t>(id)]), list);
        item->setData(Qt::UserRole, id);
    }
    if (teacher) {
        auto* findRow = new QHBoxLayout;
        addFinder(findRow, &dlg, list);
        layout->addLayout(findRow);
    }
    layout->addWidget(list);
    QObject::connect(list, &QListWidget::currentTextChanged, &dlg,
                     [chosenLabel](const QString& name) { chosenLabel->setText(QStringLiteral("  选择：") + name); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = app::addButton(buttons, &dlg, "btnOk", "确定");
    auto* cancel = app::addButton(buttons, &dlg, "btnCancel", "取消");
    layout->addLayout(buttons);
    app::noDefaultButton(&dlg);
    int32_t chosen = 0;
    // Both OK and a double click accept; with no current item a message is shown and the dialog
    // stays open.
    auto accept = [&] {
        if (!list->currentItem())
            return host.hooks().inform(&dlg, QStringLiteral("未选择"));
        chosen = list->currentItem()->data(Qt::UserRole).toInt();
        dlg.accept();
    };
    QObject::connect(ok, &QPushButton::clicked, &dlg, accept);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    host.hooks().exec(&dlg);
    return chosen;
}

}  // namespace

TfrmPaiOpt::TfrmPaiOpt(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("frmPaiOpt"));
    setWindowTitle(QStringLiteral("自定义排课条件"));
    setWindowModality(Qt::ApplicationModal);
    build();
}

void TfrmPaiOpt::build()
{
    auto* layout = new QVBoxLayout(this);
    pgc1_ = new QTabWidget(this);
    pgc1_->setObjectName(QStringLiteral("pgc1"));
    layout->addWidget(pgc1_);

    auto limitTab = [&](const char* tabName, const char* caption, QLabel*& label, const char* labelName,
                        std::array<QComboBox**, 3> combos, std::array<const char*, 3> comboNames) {
        auto* tab = new QWidget(pgc1_);
        tab->setObjectName(QLatin1String(tabName));
        auto* col = new QVBoxLayout(tab);
        // Both limit labels open the same picker, which edits the shared who_.
        label = new ClickLabel(labelName, tab, [this] { pickObjects(); });
        label->setText(q(kObjectPrefix));
        col->addWidget(label);
        auto* row = new QHBoxLayout;
        for (size_t i = 0; i < 3; ++i) {
            *combos[i] = new QComboBox(tab);
            (*combos[i])->setObjectName(QLatin1String(comboNames[i]));
            row->addWidget(*combos[i]);
            // Any change in one of the three combos resizes the count lists and repaints the week.
            connect(*combos[i], &QComboBox::currentIndexChanged, this, [this] { updateCounts(); });
        }
        row->addStretch();
        col->addLayout(row);
        col->addStretch();
        pgc1_->addTab(tab, q(caption));
    };
    limitTab("ts1", "时段限制", lblA_, "lblA", {&cbbA1_, &cbbA2_, &cbbA3_}, {"cbbA1", "cbbA2", "cbbA3"});
    limitTab("ts2", "各天限制", lblB_, "lblB", {&cbbB1_, &cbbB2_, &cbbB3_}, {"cbbB1", "cbbB2", "cbbB3"});
    // Both kind lists keep the kKinds order.
    for (const char* k : {"固定为", "最多为", "最少为", "不排"})
        cbbA2_->addItem(q(k));
    for (const char* k : {"固定排", "最多排", "最少排", "不排"})
        cbbB2_->addItem(q(k));

    auto pairTab = [&](const char* tabName, const char* caption, QLabel*& a, const char* aName, const char* middle,
                       QLabel*& b, const char* bName, const char* tail, std::function<void(int)> pick) {
        auto* tab = new QWidget(pgc1_);
        tab->setObjectName(QLatin1String(tabName));
        auto* row = new QHBoxLayout(tab);
        // The side number tells the pick function which of the two ids to set.
        a = new ClickLabel(aName, tab, [pick] { pick(1); });
        b = new ClickLabel(bName, tab, [pick] { pick(2); });
        row->addWidget(a);
        row->addWidget(new QLabel(q(middle), tab));
        row->addWidget(b);
        row->addWidget(new QLabel(q(tail), tab));
        row->addStretch();
        pgc1_->addTab(tab, q(caption));
    };
    pairTab("ts3", "教师互斥", lblC1_, "lblC1", "与", lblC2_, "lblC2", "不同时上课", [this](int s) { pickTeacher(s); });
    pairTab("ts5", "科目互斥", lblKe1_, "lblKe1", "与", lblKe2_, "lblKe2", "不排在同一天",
            [this](int s) { pickSubject(kSameDayTab, s); });
    pairTab("ts4", "禁止科目相邻", lblSelKe1_, "lblSelKe1", "不排于", lblSelKe2_, "lblSelKe2", "前面",
            [this](int s) { pickSubject(kAdjacentTab, s); });

    week_ = new QTableWidget(this);
    week_->setObjectName(QStringLiteral("sgWeek"));
    week_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    week_->setSelectionMode(QAbstractItemView::NoSelection);
    week_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    week_->verticalHeader()->setDefaultSectionSize(20);
    connect(week_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int day) {
        pgc1_->setCurrentIndex(kDayTab);
        // Index 0 of cbbB1 is 每天, so a click on column day picks index day + 1; column 0 picks the
        // first day.
        cbbB1_->setCurrentIndex(day + 1);
    });
    connect(week_->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int period) {
        pgc1_->setCurrentIndex(kPeriodTab);
        // The first three items of cbbA1 are the parts of the day, so row period maps to index
        // period + 3, and row 0 maps to the first period.
        cbbA1_->setCurrentIndex(period + 3);
    });
    lblWeek_ = new QLabel(this);
    lblWeek_->setObjectName(QStringLiteral("lblWeek"));
    layout->addWidget(lblWeek_);
    layout->addWidget(week_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = app::addButton(buttons, this, "btnOk", "确定");
    auto* cancel = app::addButton(buttons, this, "btnCancel", "取消");
    layout->addLayout(buttons);
    app::noDefaultButton(this);
    connect(ok, &QPushButton::clicked, this, &TfrmPaiOpt::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pgc1_, &QTabWidget::currentChanged, this, &TfrmPaiOpt::showTab);
    resize(620, 520);
}

void TfrmPaiOpt::fillCombos()
{
    const engine::TimetableModel& m = *m_;
    const int P = m.periodsPerDay();
    // Signals are blocked so that clearing and refilling does not run updateCounts on half-filled
    // combos; it runs once at the end instead.
    cbbA1_->blockSignals(true);
    cbbB1_->blockSignals(true);
    cbbA1_->clear();
    for (const char* part : {"上午", "下午", "晚上"})
        cbbA1_->addItem(q(part));
    for (int p = 1; p <= P; ++p)
        cbbA1_->addItem(q(m.JieName[static_cast<size_t>(p)]));
    cbbB1_->clear();
    cbbB1_->addItem(QStringLiteral("每天"), 0);
    for (int d = 1; d <= m.theDay; ++d) {
        const int w = m.DayToWeek[static_cast<size_t>(d)];
        // The item data is the weekday number from DayToWeek, with 0 for every day, and
        // condition() stores it as the place.
        cbbB1_->addItem(q(m.WeekName[static_cast<size_t>(w)]), w);
    }
    cbbA1_->setCurrentIndex(0);
    cbbB1_->setCurrentIndex(0);
    cbbA1_->blockSignals(false);
    cbbB1_->blockSignals(false);
    week_->setColumnCount(m.theDay);
    week_->setRowCount(P);
    QStringList days, periods;
    for (int d = 1; d <= m.theDay; ++d)
        days << q(m.WeekName[static_cast<size_t>(m.DayToWeek[static_cast<size_t>(d)])]);
    for (int p = 1; p <= P; ++p)
        periods << q(m.JieName[static_cast<size_t>(p)]);
    week_->setHorizontalHeaderLabels(days);
    week_->setVerticalHeaderLabels(periods);
    updateCounts();
}

// The count runs to 25 (次), to the days taught for a single period, and to P (节) per day.
void TfrmPaiOpt::updateCounts()
{
    if (!m_)
        return;
    // The list is rebuilt only when its length changes, and the old index is clamped into the new
    // range. For example, index 9 of 25 drops to 4 when a single period allows only 5 days.
    auto refill = [](QComboBox* c, int max, const QString& unit) {
        const int keep = c->currentIndex();
        if (c->count() == max)
            return;
        c->blockSignals(true);
        c->clear();
        for (int n = 1; n <= max; ++n)
            c->addItem(QString::number(n) + unit, n);
        c->setCurrentIndex(std::clamp(keep, 0, max - 1));
        c->blockSignals(false);
    };
    // Indices from 3 up are single periods, whose count is capped at the number of days; the three
    // parts of the day allow 25.
    refill(cbbA3_, cbbA1_->currentIndex() >= 3 ? m_->theDay : 25, QStringLiteral("次"));
    refill(cbbB3_, m_->periodsPerDay(), QStringLiteral("节"));
    // The count is hidden for Never, which is index 3.
    cbbA3_->setVisible(cbbA2_->currentIndex() != 3);
    cbbB3_->setVisible(cbbB2_->currentIndex() != 3);
    paintWeek();
}

void TfrmPaiOpt::paintWeek()
{
    const int tab = pgc1_->currentIndex();
    const bool limits = tab == kPeriodTab || tab == kDayTab;
    week_->setVisible(limits);
    lblWeek_->setVisible(limits);
    if (!limits || !m_)
        return;
    static const QColor dayColours[] = {QColor(0xE57373), QColor(0xF0A04B), QColor(0xD4C04A), QColor(0x81C784),
                                        QColor(0x4FC3F7), QColor(0x9575CD), QColor(0xF06292)};
    const engine::TimetableModel& m = *m_;
    const int P = m.periodsPerDay();
    for (int d = 0; d < m.theDay; ++d)
        for (int p = 0; p < P; ++p) {
            bool covered = false;
            QColor colour(0xD9534F);
            if (tab == kPeriodTab) {
                const int place = cbbA1_->currentIndex();
                // The part of the day is found by comparing the period against mor and mor + aft.
                // For example, with mor 4 and aft 3, p = 5 is the afternoon. A part place covers
                // its whole part, and a period place covers row place - 3.
                const int part = p < m.mor ? 0 : p < m.mor + m.aft ? 1 : 2;
                covered = place < 3 ? part == place : p == place - 3;
            } else {
                const int day = cbbB1_->currentIndex();
                // Every day covers all columns and colours each one by d % 7; a single day covers
                // only column day - 1.
                covered = day == 0 || d == day - 1;
                if (day == 0)
                    colour = dayColours[d % 7];
            }
            auto* cell = week_->item(p, d);
            // Cells are created on first paint and reused on later repaints.
            if (!cell) {
                cell = new QTableWidgetItem;
                week_->setItem(p, d, cell);
            }
            cell->setBackground(covered ? colour : QColor(0xFFFFFF));
        }
    const bool never = (tab == kPeriodTab ? cbbA2_ : cbbB2_)->currentIndex() == 3;
    const QString region = tab == kDayTab && cbbB1_->currentIndex() == 0 ? QStringLiteral("各颜色区域内")
                                                                         : QStringLiteral("红色区域内");
    QComboBox* kind = tab == kPeriodTab ? cbbA2_ : cbbB2_;
    QComboBox* count = tab == kPeriodTab ? cbbA3_ : cbbB3_;
    lblWeek_->setText(never ? region + QStringLiteral("不排") : region + kind->currentText() + QLatin1Char(' ') + count->currentText());
}

void TfrmPaiOpt::showTab(int index)
{
    // The pair tabs need no week: the dialog shrinks to its tabs.
    const bool limits = index == kPeriodTab || index == kDayTab;
    paintWeek();
    // The height goes to 220 on the pair tabs and back to 520 on the limit tabs.
    resize(width(), limits ? 520 : 220);
}

void TfrmPaiOpt::openNew(const engine::TimetableModel& names)
{
    // Only a pointer is kept, so names must outlive the dialog's use. It is set before fillCombos,
    // setObjects and showPairLabels, which all read it.
    m_ = &names;
    replacing_.reset();
    who_ = {};
    tea1_ = tea2_ = ke1Day_ = ke2Day_ = ke1Opt_ = ke2Opt_ = 0;
    fillCombos();
    setObjects(who_);
    showPairLabels();
    pgc1_->setCurrentIndex(kDayTab);
    showTab(kDayTab);
    show();
}

void TfrmPaiOpt::openEdit(const engine::TimetableModel& names, const ConditionKey& key)
{
    // Starts from a fresh dialog; when the key is gone, the dialog stays as a new condition and
    // replacing_ stays empty.
    openNew(names);
    const auto c = loadCondition(host_.dataFile().db(), key);
    if (!c)
        return;
    replacing_ = key;
    if (const auto* limit = std::get_if<LimitCondition>(&*c)) {
        setObjects(*limit);
        if (limit->table == LimitTable::Period) {
            pgc1_->setCurrentIndex(kPeriodTab);
            // Places 101..103 map to indices 0..2, and period p maps to index p + 2, the reverse
            // of condition(); for example, period 1 is index 3.
            cbbA1_->setCurrentIndex(limit->place > 100 ? limit->place - 101 : limit->place + 2);
            cbbA2_->setCurrentIndex(kindIndex(limit->kind));
            // The counts are refilled for the restored place before the count is set, so a count
            // such as 4 for a single period has its item.
            updateCounts();
            cbbA3_->setCurrentIndex(std::max(0, limit->count - 1));
        } else {
            pgc1_->setCurrentIndex(kDayTab);
            // A weekday not in the combo falls back to index 0, every day.
            cbbB1_->setCurrentIndex(std::max(0, cbbB1_->findData(limit->place)));
            cbbB2_->setCurrentIndex(kindIndex(limit->kind));
            updateCounts();
            cbbB3_->setCurrentIndex(std::max(0, limit->count - 1));
        }
    } else {
        const auto& pair = std::get<PairCondition>(*c);
        const int tab = pair.kind == PairKind::Teachers ? kTeacherTab : pair.kind == PairKind::SameDay ? kSameDayTab : kAdjacentTab;
        setPair(tab, pair.first, pair.second);
        pgc1_->setCurrentIndex(tab);
    }
}

void TfrmPaiOpt::setObjects(const LimitCondition& who)
{
    // Only the objects are copied; table, place, kind and count stay with the combos. Both limit
    // labels show the same text.
    who_.allClasses = who.allClasses;
    who_.classes = who.classes;
    who_.subjects = who.subjects;
    who_.teachers = who.teachers;
    const QString text = m_ ? q(objectLabel(who_, *m_)) : q(kObjectPrefix);
    lblA_->setText(text);
    lblB_->setText(text);
}

void TfrmPaiOpt::setPair(int tab, int32_t first, int32_t second)
{
    if (tab == kTeacherTab)
        tea1_ = first, tea2_ = second;
    else if (tab == kSameDayTab)
        ke1Day_ = first, ke2Day_ = second;
    else
        ke1Opt_ = first, ke2Opt_ = second;
    showPairLabels();
}

void TfrmPaiOpt::showPairLabels()
{
    auto name = [](const std::vector<std::string>& names, int32_t id) {
        return id > 0 && static_cast<size_t>(id) < names.size() ? q(names[static_cast<size_t>(id)]) : QString();
    };
    if (!m_)
        return;
    lblC1_->setText(name(m_->TeaName, tea1_));
    lblC2_->setText(name(m_->TeaName, tea2_));
    lblKe1_->setText(name(m_->KemuName, ke1Day_));
    lblKe2_->setText(name(m_->KemuName, ke2Day_));
    lblSelKe1_->setText(name(m_->KemuName, ke1Opt_));
    lblSelKe2_->setText(name(m_->KemuName, ke2Opt_));
}

void TfrmPaiOpt::pickObjects()
{
    if (const auto who = pickObjectsDialog(host_, *m_, who_))
        setObjects(*who);
}

void TfrmPaiOpt::pickTeacher(int side)
{
    const int32_t id = pickOneDialog(host_, *m_, true);
    if (id == 0)
        return;
    // A teacher equal to the other side is refused here; equal subjects are caught by refusal when
    // OK is pressed.
    if (id == (side == 1 ? tea2_ : tea1_)) {
        host_.hooks().inform(this, q(kSameTeacherText));
        return;
    }
    (side == 1 ? tea1_ : tea2_) = id;
    showPairLabels();
}

void TfrmPaiOpt::pickSubject(int tab, int side)
{
    const int32_t id = pickOneDialog(host_, *m_, false);
    if (id == 0)
        return;
    int32_t& first = tab == kSameDayTab ? ke1Day_ : ke1Opt_;
    int32_t& second = tab == kSameDayTab ? ke2Day_ : ke2Opt_;
    (side == 1 ? first : second) = id;
    showPairLabels();
}

std::optional<Condition> TfrmPaiOpt::condition() const
{
    switch (pgc1_->currentIndex()) {
    case kPeriodTab:
    case kDayTab: {
        LimitCondition c = who_;
        const bool period = pgc1_->currentIndex() == kPeriodTab;
        c.table = period ? LimitTable::Period : LimitTable::Day;
        if (period) {
            const int place = cbbA1_->currentIndex();
            // Indices 0..2 become places 101..103, and index i from 3 up becomes period i - 2.
            c.place = place < 3 ? kMorningPlace + place : place - 2;
        } else {
            c.place = cbbB1_->currentData().toInt();
        }
        c.kind = kKinds[std::clamp((period ? cbbA2_ : cbbB2_)->currentIndex(), 0, 3)];
        // The count comes from the item data, 1..max; an empty or hidden combo still yields at
        // least 1.
        c.count = std::max(1, (period ? cbbA3_ : cbbB3_)->currentData().toInt());
        return c;
    }
    case kTeacherTab: return PairCondition{PairKind::Teachers, tea1_, tea2_};
    case kSameDayTab: return PairCondition{PairKind::SameDay, ke1Day_, ke2Day_};
    case kAdjacentTab: return PairCondition{PairKind::Adjacent, ke1Opt_, ke2Opt_};
    default: return std::nullopt;
    }
}

void TfrmPaiOpt::btnOkClick()
{
    // In viewer mode nothing is checked or saved.
    if (host_.refuseViewer())
        return;
    const auto c = condition();
    if (!c)
        return;
    // A refused condition is shown and the dialog stays open for correction.
    if (const std::string text = refusal(*c); !text.empty()) {
        host_.hooks().inform(this, q(text));
        return;
    }
    if (!app::runSave(host_, [&] { saveCondition(host_.dataFile().db(), *c, replacing_); }))
        return;
    // The key is cleared only after a successful save, then the dialog closes before onSaved runs.
    replacing_.reset();
    accept();
    if (onSaved)
        onSaved();
}

}  // namespace qv::scheduling
