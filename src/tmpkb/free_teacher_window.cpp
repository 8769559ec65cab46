/*
 * Runs the teacher query and the temporary substitution in one dialog. showQuery or
 * showSubstitution sets the model pointer, calls build to lay out the slot grid, and runs the
 * dialog modally. Clicking a slot changes its mark in JieVar and repaints it, and refreshList then
 * rebuilds the teacher list from those marks. In the query, a teacher's timetable opens in a
 * TFrmTmpKb window coloured by the same marks; in the substitution, TfrmSelKe may pick another
 * subject and btnOKClick applies the change. When the dialog closes, the slot state is cleared and
 * the model pointer dropped, so the handlers do nothing without a model.
 */
#include "tmpkb/free_teacher_window.h"

#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/print_output.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "pagehost/workbook_output.h"
#include "text/index.h"
#include "text/pinyin.h"
#include "text/utf8.h"
#include "views/edit_history.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QFontMetrics>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::tmpkb {

using app::q;
using app::s8;

namespace {

const QColor kNormal(0xDD, 0xDD, 0xDD), kGreen(0x5C, 0xA8, 0x00), kOrange(0xF0, 0x6C, 0x00), kHeader(0x56, 0x54, 0x54);

// A style sheet that sets the background and text colour; the grid headers and the slots use it.
QString styleOf(QColor c, bool white)
{
    return QStringLiteral("background:%1;color:%2;").arg(c.name(), white ? QStringLiteral("white") : QStringLiteral("black"));
}

// Teacher timetable cell text, from the loaded grids: whole lesson on two lines, halves as
// "subject class" on their own line.
QString teacherCellText(const TimetableModel& m, int t, int s)
{
    const LessonGrids& g = m.grids();
    const int32_t a = g.Renke_T(t, s), h = g.Renke_T2(t, s);
    auto part = [&](int32_t d) {
        return views::nameOf(m.KemuName, m.RenkeKe[at(d)]) + " " + views::nameOf(m.BanName, m.RenkeBan[at(d)]);
    };
    // kEmptyCell in the first half means nothing is taught. A whole lesson has an empty second
    // half, and a vacant half leaves its own line blank so that the other half keeps its place.
    if (a == engine::kEmptyCell)
        return {};
    if (h == engine::kEmptyCell && a >= 0)
        return q(views::nameOf(m.KemuName, m.RenkeKe[at(a)]) + "\n" + views::nameOf(m.BanName, m.RenkeBan[at(a)]));
    if (a >= 0 && h == engine::kVacantHalf)
        return q(part(a) + "\n");
    if (a == engine::kVacantHalf && h >= 0)
        return q("\n" + part(h));
    if (a >= 0 && h >= 0)
        return q(part(a) + "\n" + part(h));
    // Any other pairing of the two halves shows nothing.
    return {};
}

}  // namespace

// A slot of the week grid: clicked to mark, 14 units brighter under the mouse.
class SlotCell : public QLabel {
public:
    SlotCell(QWidget* parent, std::function<void()> click) : QLabel(parent), click_(std::move(click))
    {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setMinimumSize(40, 26);
        restyle(false);  // not only once hovered: the window's own background is no slot colour
    }
    void setColour(QColor c)
    {
        colour_ = c;
        restyle(false);
    }

protected:
    // Any mouse button marks the slot.
    void mousePressEvent(QMouseEvent*) override { click_(); }
    void enterEvent(QEnterEvent*) override { restyle(true); }
    void leaveEvent(QEvent*) override { restyle(false); }

private:
    void restyle(bool bright)
    {
        QColor c = colour_;
        // Each channel is brightened and capped at 255, so kNormal's 221 becomes 235.
        if (bright)
            c.setRgb(std::min(255, c.red() + 14), std::min(255, c.green() + 14), std::min(255, c.blue() + 14));
        setStyleSheet(styleOf(c, false));
    }
    std::function<void()> click_;
    QColor colour_ = kNormal;
};

TfrmSelKe::TfrmSelKe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSelKe"));
    resize(260, 360);
    auto* layout = new QVBoxLayout(this);
    lv_ = new QTreeWidget(this);
    lv_->setObjectName(QStringLiteral("lvKe"));
    lv_->setRootIsDecorated(false);
    lv_->setHeaderLabels({QStringLiteral("选择科目")});
    layout->addWidget(lv_, 1);
    auto* row = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addStretch();
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    layout->addLayout(row);
    app::noDefaultButton(this);
    // Chooses only when there is a current item; that item's UserRole data is the subject id.
    auto choose = [this] {
        if (const QTreeWidgetItem* item = lv_->currentItem()) {
            ResultInt = item->data(0, Qt::UserRole).toInt();
            accept();
        }
    };
    connect(btnOk, &QPushButton::clicked, this, choose);
    connect(lv_, &QTreeWidget::itemDoubleClicked, this, choose);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK stays disabled until an item is current, so choose never runs with nothing picked.
    connect(lv_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) { btnOk->setEnabled(now != nullptr); });
}

void TfrmSelKe::prepare(const TimetableModel& m, bool fromSubstitution)
{
    setWindowTitle(fromSubstitution ? QStringLiteral("代课时改变科目") : QStringLiteral("选择科目"));
    setToolTip(fromSubstitution ? QStringLiteral("如果代课时需要改变科目，请选择。") : QStringLiteral("双击或确定选择科目"));
    // For a substitution, ResultInt keeps the caller's subject so that the list opens on it;
    // otherwise it starts at 0.
    if (!fromSubstitution)
        ResultInt = 0;
    lv_->clear();
    for (int k = 1; k <= m.KemuOldNum; ++k) {
        auto* item = new QTreeWidgetItem(lv_, {q(views::nameOf(m.KemuName, k))});
        item->setData(0, Qt::UserRole, k);
        // Subjects start at 1, so a ResultInt of 0 preselects no row.
        if (fromSubstitution && k == ResultInt)
            lv_->setCurrentItem(item);
    }
    btnOk->setEnabled(lv_->currentItem() != nullptr);
}

TFrmTmpKb::TFrmTmpKb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmTmpKb"));
    resize(620, 320);
    auto* layout = new QVBoxLayout(this);
    grid_ = new QTableWidget(this);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(grid_);
}

void TFrmTmpKb::fill(const TimetableModel& m, int32_t teacher, const std::vector<SlotMark>& marks, bool escHint)
{
    // KbId records whose timetable this window shows.
    KbId = teacher;
    setWindowTitle(q(views::nameOf(m.TeaName, teacher)) + (escHint ? QStringLiteral(" 课程表 (按ESC返回)") : QStringLiteral(" 课程表")));
    const int P = m.periodsPerDay();
    grid_->setColumnCount(m.theDay);
    grid_->setRowCount(P);
    QStringList days, periods;
    for (int o = 1; o <= m.theDay; ++o)
        days << q(m.WeekName[at(m.DayToWeek[at(o)])]);
    for (int p = 1; p <= P; ++p)
        periods << q(m.JieName[at(p)]);
    grid_->setHorizontalHeaderLabels(days);
    grid_->setVerticalHeaderLabels(periods);
    for (int o = 1; o <= m.theDay; ++o)
        for (int p = 1; p <= P; ++p) {
            // Slots run day by day: with 8 periods, day 2 period 3 is slot 11.
            const int s = (o - 1) * P + p;
            auto* item = new QTableWidgetItem(teacherCellText(m, teacher, s));
            item->setTextAlignment(Qt::AlignCenter);
            // A marks vector too short for a slot leaves that slot uncoloured; Free shows green
            // and any other mark shows orange.
            const SlotMark mark = at(s) < marks.size() ? marks[at(s)] : SlotMark::None;
            item->setBackground(mark == SlotMark::None ? kNormal : mark == SlotMark::Free ? kGreen : kOrange);
            grid_->setItem(p - 1, o - 1, item);
        }
    // Tall enough for a subject over its class in every period (at 11 periods the stretched rows
    // showed "语文…" alone), and no taller than the screen.
    const QFontMetrics fm(grid_->font());
    const int rows = grid_->horizontalHeader()->sizeHint().height() + P * (2 * fm.lineSpacing() + 6);
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // Example: a 25-pixel header, line spacing 17 and 8 periods give 25 + 8 × 40 = 345, plus the
    // margins; the height is never under 320 and never within 40 pixels of the screen's height.
    resize(width(), std::min(std::max(320, rows + 2 * layout()->contentsMargins().top() + 4), room.height() - 40));
}

TfrmFreeTea::TfrmFreeTea(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TfrmFreeTea"));
    auto* outer = new QHBoxLayout(this);
    auto* main = new QVBoxLayout;
    outer->addLayout(main, 1);

    lblGrid = new QLabel(this);
    lblGrid->setObjectName(QStringLiteral("lblGrid"));
    main->addWidget(lblGrid);
    grid_ = new QWidget(this);
    grid_->setObjectName(QStringLiteral("pnlJie"));
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setSpacing(1);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    main->addWidget(grid_, 3);

    auto* listHead = new QHBoxLayout;
    lblList = new QLabel(this);
    lblList->setObjectName(QStringLiteral("lblList"));
    listHead->addWidget(lblList);
    listHead->addStretch();
    rb1 = new QRadioButton(QStringLiteral("图标"), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("列表"), this);
    rb2->setObjectName(QStringLiteral("rb2"));
    // Starts in icon view, matching the IconMode lvTea is given below.
    rb1->setChecked(true);
    listHead->addWidget(rb1);
    listHead->addWidget(rb2);
    main->addLayout(listHead);
    lvTea = new QListWidget(this);
    lvTea->setObjectName(QStringLiteral("lvTea"));
    lvTea->setViewMode(QListView::IconMode);
    lvTea->setResizeMode(QListView::Adjust);
    lvTea->setGridSize(QSize(72, 28));
    main->addWidget(lvTea, 2);

    auto* tools = new QHBoxLayout;
    edtFn = new QLineEdit(this);
    edtFn->setObjectName(QStringLiteral("edtFn"));
    edtFn->setPlaceholderText(QStringLiteral("名称/拼音简码"));
    edtFn->setToolTip(QStringLiteral("名称/拼音简码"));
    btnFn = new QPushButton(QStringLiteral("查找教师(Enter)"), this);
    btnFn->setObjectName(QStringLiteral("btnFn"));
    btnClear = new QPushButton(QStringLiteral("复位重选"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnToExcel = new QPushButton(QStringLiteral("导出名单"), this);
    btnToExcel->setObjectName(QStringLiteral("btnToExcel"));
    for (QWidget* w : std::initializer_list<QWidget*>{edtFn, btnFn, btnClear, btnToExcel})
        tools->addWidget(w);
    // The print buttons print the same list that the export writes, both built by listBook.
    app::addPrintButtons(host_, tools, this, {app::PrintedBook{"", kFreeListName, [this] { return listBook(); }}});
    main->addLayout(tools);

    pnlBu = new QWidget(this);
    pnlBu->setObjectName(QStringLiteral("pnlBu"));
    auto* side = new QVBoxLayout(pnlBu);
    auto sideButton = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(q(text), pnlBu);
        b->setObjectName(QString::fromLatin1(name));
        side->addWidget(b);
    };
    sideButton(btnOK, "btnOK", "确定代课");
    sideButton(btnCancel, "btnCancel", "取消");
    side->addSpacing(12);
    sideButton(btnSelKe, "btnSelKe", "改变科目");
    sideButton(btnCancelKe, "btnCancelKe", "取消改变科目");
    lblKeName = new QLabel(QStringLiteral("不改变科目"), pnlBu);
    lblKeName->setObjectName(QStringLiteral("lblKeName"));
    side->addWidget(lblKeName);
    side->addSpacing(12);
    auto check = [&](QCheckBox*& c, const char* name, const char* text) {
        c = new QCheckBox(q(text), pnlBu);
        c->setObjectName(QString::fromLatin1(name));
        side->addWidget(c);
    };
    check(chkOnlyKe, "chkOnlyKe", "只显示同科");
    check(chkOnlyJi, "chkOnlyJi", "只显示同级");
    check(chkOnlyBan, "chkOnlyBan", "只显示同班");
    side->addStretch();
    outer->addWidget(pnlBu);
    app::noDefaultButton(this);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The help topic follows the mode that build last set.
    connect(help, &QShortcut::activated, this, [this] { host_.showHelp(isChn ? "23" : "free_teachers"); });

    selKe_ = new TfrmSelKe(this);
    tmpKb_ = new TFrmTmpKb(this);

    connect(rb1, &QRadioButton::toggled, this, [this](bool icons) {
        lvTea->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
        // The list view drops the fixed grid size that the icon view needs.
        lvTea->setGridSize(icons ? QSize(72, 28) : QSize());
    });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnFn, &QPushButton::clicked, this, [this] { btnFnClick(); });
    connect(edtFn, &QLineEdit::returnPressed, this, [this] { btnFnClick(); });
    connect(btnToExcel, &QPushButton::clicked, this, [this] { btnToExcelClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelKe, &QPushButton::clicked, this, [this] {
        // Preloads the current subject so that prepare(true) selects it.
        selKe_->ResultInt = SelKe;
        selKe_->prepare(*m_, true);
        if (host_.hooks().exec(selKe_) == QDialog::Accepted)
            setSubject(selKe_->ResultInt);
    });
    connect(btnCancelKe, &QPushButton::clicked, this, [this] { setSubject(0); });
    connect(chkOnlyKe, &QCheckBox::clicked, this, [this] { refreshList(); });
    // Same grade and same class exclude each other; same subject combines with either.
    connect(chkOnlyJi, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            chkOnlyBan->setChecked(false);
        refreshList();
    });
    connect(chkOnlyBan, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            chkOnlyJi->setChecked(false);
        refreshList();
    });
    // A double-click confirms the substitution, or opens the teacher's timetable in the query.
    connect(lvTea, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (isChn)
            btnOKClick();
        else
            openTeacher(item->data(Qt::UserRole).toInt());
    });
    lvTea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvTea, &QListWidget::customContextMenuRequested, this, [this](QPoint at) {
        QListWidgetItem* item = lvTea->currentItem();
        // Acts only on a selected current item, which is the teacher the menu action opens.
        if (!item || !item->isSelected())
            return;
        QMenu menu(this);
        QAction* open = menu.addAction(QStringLiteral("打开课表"));
        open->setObjectName(QStringLiteral("N1"));
        if (menu.exec(lvTea->viewport()->mapToGlobal(at)) == open)
            openTeacher(item->data(Qt::UserRole).toInt());
    });
    connect(lvTea, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // While the timetable window is open, it follows the current teacher.
        if (item && tmpKb_->isVisible())
            openTeacher(item->data(Qt::UserRole).toInt());
    });
}

TfrmFreeTea::~TfrmFreeTea() = default;

// The substitution looks at the shown timetable's grids through views::shownGrids; the query looks
// at history level 0.
const LessonGrids& TfrmFreeTea::examined() const { return isChn ? views::shownGrids(*m_) : m_->historyLevel(0); }

void TfrmFreeTea::build(bool substitution)
{
    isChn = substitution;
    setWindowTitle(isChn ? QStringLiteral("临时代课") : QStringLiteral("查询空闲或有课的老师"));
    lblGrid->setText(isChn ? QStringLiteral("　1.选择代课节次(可多选)") : QStringLiteral("　点击要查询的节次："));
    lblList->setText(isChn ? QStringLiteral("　2.选择代课老师(单选)：") : QStringLiteral("　查询结果(双击打开课表)："));
    pnlBu->setVisible(isChn);
    resize(isChn ? QSize(780, 400) : QSize(600, 326));
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int left = screen.x() + (screen.width() - width()) / 2;
    int top = screen.y() + (screen.height() - height()) / 2;
    // In the query the teacher's timetable opens below: leave it room on a tall screen.
    if (!isChn && screen.height() > 700)
        top = screen.y() + (screen.height() - height() - tmpKb_->height()) / 2;
    move(left, top);
    // Each build starts with no subject change, no marks and an empty list.
    SelKe = 0;
    lblKeName->setText(QStringLiteral("不改变科目"));
    // One entry per slot plus an unused index 0, because slots count from 1.
    JieVar.assign(at(m_->slotCount() + 1), 0);
    lvTea->clear();
    cells_.assign(at(m_->slotCount() + 1), nullptr);
    // Removes the previous build's headers and slots, deleting both the widget and the layout
    // item.
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int P = m_->periodsPerDay();
    auto header = [&](const QString& text, int row, int col) {
        auto* l = new QLabel(text, grid_);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(styleOf(kHeader, true));
        gridLayout_->addWidget(l, row, col);
    };
    header(QString(), 0, 0);
    for (int o = 1; o <= m_->theDay; ++o)
        header(q(text::utf8Right(m_->WeekName[at(m_->DayToWeek[at(o)])], 1)), 0, o);
    for (int p = 1; p <= P; ++p)
        header(q(m_->JieName[at(p)]), p, 0);
    const LessonGrids& g = examined();
    for (int o = 1; o <= m_->theDay; ++o)
        for (int p = 1; p <= P; ++p) {
            const int s = (o - 1) * P + p;
            auto* cell = new SlotCell(grid_, [this, s] { clickSlot(s); });
            // In the substitution, each slot shows its lesson from the shown timetable on a single
            // line.
            if (isChn) {
                const std::string text = shown_.kind == views::TimetableKind::Teacher
                                             ? views::teacherCell(*m_, g, shown_.id, s, {}).text
                                             : views::classCell(*m_, g, shown_.id, s, {}).text;
                cell->setText(q(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            }
            cell->setObjectName(QStringLiteral("slot%1").arg(s));
            cells_[at(s)] = cell;
            gridLayout_->addWidget(cell, p, o);
        }
}

void TfrmFreeTea::showQuery(std::unique_ptr<TimetableModel> m)
{
    // The query owns its model, and releases it after the dialog closes.
    own_ = std::move(m);
    m_ = own_.get();
    build(false);
    // Blocks until the dialog closes; the clean-up below then leaves no slot widgets or marks tied
    // to a dropped model.
    host_.hooks().exec(this);
    tmpKb_->close();
    cells_.clear();
    JieVar.clear();
    lvTea->clear();
    own_.reset();
    m_ = nullptr;
}

bool TfrmFreeTea::showSubstitution(TimetableModel& m, ShownTimetable shown)
{
    // The substitution works on the caller's model, which substitute changes in place.
    own_.reset();
    m_ = &m;
    shown_ = shown;
    substituted_ = false;
    build(true);
    host_.hooks().exec(this);
    tmpKb_->close();
    cells_.clear();
    JieVar.clear();
    lvTea->clear();
    m_ = nullptr;
    // True only when btnOKClick applied a substitution.
    return substituted_;
}

void TfrmFreeTea::paintSlot(int s)
{
    SlotCell* cell = cells_[at(s)];
    const int32_t v = JieVar[at(s)];
    if (isChn) {
        // Substitution marks have two states: chosen, shown in orange, or not chosen.
        cell->setColour(v == 1 ? kOrange : kNormal);
        return;
    }
    // Query marks: 0 is none, 1 is free in green, 2 is busy in orange.
    cell->setColour(v == 0 ? kNormal : v == 1 ? kGreen : kOrange);
    cell->setText(v == 0 ? QString() : v == 1 ? QStringLiteral("空闲") : QStringLiteral("有课"));
}

void TfrmFreeTea::clickSlot(int s)
{
    // Ignored when no dialog run holds a model, or for a slot outside the model.
    if (!m_ || !m_->validSlot(s))
        return;
    int32_t& v = JieVar[at(s)];
    // Example: a query slot goes 0 → 1 → 2 → 0, while a substitution slot toggles between 0 and 1.
    v = isChn ? 1 - v : (v + 1) % 3;
    paintSlot(s);
    refreshList();
}

void TfrmFreeTea::btnClearClick()
{
    // Starts at slot 1 because index 0 is never marked. Only changed slots are repainted, and the
    // list is emptied without being rebuilt.
    for (int s = 1; s < static_cast<int>(JieVar.size()); ++s)
        if (JieVar[at(s)] != 0) {
            JieVar[at(s)] = 0;
            paintSlot(s);
        }
    lvTea->clear();
}

std::vector<int> TfrmFreeTea::selectedSlots() const
{
    std::vector<int> chosen;
    // Collects marks of 1, which are the chosen slots in the substitution.
    for (int s = 1; s < static_cast<int>(JieVar.size()); ++s)
        if (JieVar[at(s)] == 1)
            chosen.push_back(s);
    return chosen;
}

void TfrmFreeTea::refreshList()
{
    lvTea->clear();
    std::vector<int32_t> teachers;
    if (isChn) {
        // Gets the candidates for the chosen slots of the shown timetable, filtered by the three
        // boxes.
        teachers = substituteCandidates(*m_, examined(), selectedSlots(), shown_,
                                        {chkOnlyKe->isChecked(), chkOnlyJi->isChecked(), chkOnlyBan->isChecked()});
    } else {
        std::vector<SlotMark> marks;
        // JieVar's 0, 1 and 2 are cast straight to SlotMark, index 0 included, so their numbering
        // must keep the meaning that paintSlot and TFrmTmpKb::fill give them.
        for (int32_t v : JieVar)
            marks.push_back(static_cast<SlotMark>(v));
        teachers = qualifyingTeachers(*m_, examined(), marks);
    }
    for (int32_t t : teachers) {
        auto* item = new QListWidgetItem(q(views::nameOf(m_->TeaName, t)), lvTea);
        item->setData(Qt::UserRole, t);
    }
    // Focus returns to the finder box so that a name can be typed next.
    edtFn->setFocus();
}

void TfrmFreeTea::btnFnClick()
{
    // Uses the default rule: the search starts after the current row and wraps, so pressing Enter
    // again steps to the next match; an empty box finds nothing.
    const int row = text::findRow(
        lvTea->count(), [this](int i) { return s8(lvTea->item(i)->text()); }, s8(edtFn->text()), lvTea->currentRow());
    if (row < 0)
        return;
    lvTea->setCurrentRow(row);
    lvTea->scrollToItem(lvTea->item(row));
}

void TfrmFreeTea::setSubject(int32_t subject)
{
    SelKe = subject;
    // A subject below 1 means the lesson's subject is kept.
    lblKeName->setText(subject < 1 ? QStringLiteral("不改变科目")
                                   : QStringLiteral("改为:") + q(views::nameOf(m_->KemuName, subject)));
}

void TfrmFreeTea::btnOKClick()
{
    // An empty list means either no slot is chosen or no teacher qualifies.
    if (lvTea->count() == 0) {
        host_.hooks().inform(this, QStringLiteral("请选择好代课节次。"));
        return;
    }
    const QListWidgetItem* item = lvTea->currentItem();
    if (!item || !item->isSelected()) {
        host_.hooks().inform(this, QStringLiteral("请选择代课老师。"));
        return;
    }
    // SelKe is 0 when no other subject was picked.
    substitute(*m_, shown_, selectedSlots(), item->data(Qt::UserRole).toInt(), SelKe);
    substituted_ = true;
    accept();
}

std::optional<sheets::Workbook> TfrmFreeTea::listBook()
{
    if (lvTea->count() == 0) {
        host_.hooks().inform(this, QStringLiteral("没有可以导出的名单。"));
        return std::nullopt;
    }
    std::vector<int32_t> teachers;
    // Keeps the teachers in the list's order.
    for (int i = 0; i < lvTea->count(); ++i)
        teachers.push_back(lvTea->item(i)->data(Qt::UserRole).toInt());
    return freeTeacherWorkbook(*m_, teachers);
}

void TfrmFreeTea::btnToExcelClick()
{
    if (const std::optional<sheets::Workbook> book = listBook())
        app::saveWorkbook(host_, *book, kFreeListName, {app::ExportDone::Way::Ask, "导出完成，是否打开？", false});
}

void TfrmFreeTea::openTeacher(int32_t teacher)
{
    std::vector<SlotMark> marks;
    for (int32_t v : JieVar)
        marks.push_back(static_cast<SlotMark>(v));
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const bool tall = screen.height() > 700;
    // The ESC hint shows in the substitution, and in the query when the screen is 700 pixels high
    // or less.
    tmpKb_->fill(*m_, teacher, marks, isChn || !tall);
    // Below the query window when the screen has room for both, else centred.
    const int left = screen.x() + (screen.width() - tmpKb_->width()) / 2;
    // On a screen more than 700 pixels high, the query places the window 10 pixels below its own
    // frame.
    int top = tall && !isChn ? y() + frameGeometry().height() + 10 : screen.y() + (screen.height() - tmpKb_->height()) / 2;
    // Whole on the screen, its title bar included, even where the query stands low.
    tmpKb_->move(app::keptWithin(QRect(QPoint(left, top), tmpKb_->size()), app::windowRoom(this)).topLeft());
    tmpKb_->show();
    tmpKb_->raise();
}

}  // namespace qv::tmpkb
