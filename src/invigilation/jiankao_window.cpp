/*
 * Hosts the dialog that edits one invigilation plan. ExamGrid paints a block per examined grade:
 * grade and room headers, then a row per exam with a cell per used room. It tracks one selected
 * cell and shows that cell's command buttons just below it. It keeps pointers to the window's Plan
 * and School, so it has to be rebuilt after either is replaced. TFrmJianKao_Add holds plan and
 * school in Impl: showPlan loads them and rebuildAll refills the grade list, grid, room check and
 * teacher list. The cell commands change the plan through the run functions and then call
 * cellDone. Saving writes a copy, and closing with unsaved changes asks first.
 */
#include "invigilation/jiankao_window.h"

#include "invigilation/jiankao_dialogs.h"
#include "invigilation/jiankao_sheets.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/print_output.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "sheets/xlsx_writer.h"
#include "store/datafile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>

namespace qv::invigilation {

using app::q;
using app::s8;

namespace {

// Pixel layout. Room columns start one pixel after the label column (10 + 160 = 170, so 171) and
// step 81 for 80-wide cells, leaving a 1-pixel gap. Rows step 46 for 45-high cells, and a new
// grade block starts 65 below the top of the last row.
constexpr int kLeft = 10, kLabelWidth = 160, kCellHeight = 45;
constexpr int kRoomLeft = 171, kRoomStep = 81, kRoomWidth = 80;
constexpr int kRowStep = 46, kBlockGap = 65;
// Role holding the grade id or teacher id on column 0 of the list items.
constexpr int kIdRole = Qt::UserRole;

bool samePlace(const Place& a, const Place& b)
{
    return a.grade == b.grade && a.subject == b.subject && a.room == b.room;
}

// Teacher rows sort by number in the number and duty columns, as text elsewhere.
class TeacherItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Columns 0 (number) and 2 (duties) compare as integers, so "10" sorts after "9". An empty
    // duty text converts to 0.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == 0 || c == 2)
            return text(c).toInt() < other.text(c).toInt();
        return text(c) < other.text(c);
    }
};

// Seeded from the steady clock, truncated to 32 bits, so each click of the auto button gives a
// different run.
uint32_t clockSeed()
{
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

// ---- the grid ----

ExamGrid::ExamGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scrlbxGrid"));
    // The command panel is a child of the grid, so it scrolls with the cells; it stays hidden
    // until a room cell is selected.
    commands_ = new QWidget(this);
    commands_->setObjectName(QStringLiteral("pnlCellCommands"));
    auto* row = new QHBoxLayout(commands_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    btnOtherTea = app::addButton(row, commands_, "btnOtherTea", "另选教师..");
    btnClear = app::addButton(row, commands_, "btnClear", "清空此处-");
    btnNoPai = app::addButton(row, commands_, "btnNoPai", "此处不排×");
    btnRestore = app::addButton(row, commands_, "btnRestore", "恢复此处√");
    commands_->hide();
}

void ExamGrid::rebuild(const Plan& plan, const School& school)
{
    // Only pointers are kept; the grid reads the live plan each time it paints.
    plan_ = &plan;
    school_ = &school;
    // Clearing marked_ drops the "x" marks, so those cells show the plan's own text again.
    marked_.clear();
    cells_.clear();
    select({0, 0, 0});
    int y = 10, right = 0;
    for (int g : plan.examGrades()) {
        const std::vector<int> rooms = plan.usedRooms(g);
        // Header and label cells carry room 0, so clicks, selection and highlighting never touch
        // them. Their text is fixed here, while exam cells keep empty text and are filled in when
        // painted.
        cells_.push_back({QRect(kLeft, y, kLabelWidth, kCellHeight), {g, 0, 0},
                          q(school.gradeNames[static_cast<size_t>(g)])});
        for (size_t i = 0; i < rooms.size(); ++i) {
            const QRect r(kRoomLeft + kRoomStep * static_cast<int>(i), y, kRoomWidth, kCellHeight);
            cells_.push_back({r, {g, 0, 0}, q(plan.rooms[static_cast<size_t>(rooms[i] - 1)].name)});
            right = std::max(right, r.right());
        }
        int rowY = y;
        for (int k : plan.examsByStart(g)) {
            rowY += kRowStep;
            cells_.push_back({QRect(kLeft, rowY, kLabelWidth, kCellHeight), {g, k, 0}, q(examLabel(plan, school, g, k))});
            for (size_t i = 0; i < rooms.size(); ++i)
                cells_.push_back({QRect(kRoomLeft + kRoomStep * static_cast<int>(i), rowY, kRoomWidth, kCellHeight),
                                  {g, k, rooms[i]}, {}});
        }
        // A grade with two exams starting at y = 10 has rows at 56 and 102, so the next block
        // starts at 167.
        y = rowY + kBlockGap;
    }
    // The minimum size sets the scroll extent: the rightmost cell edge (at least the label
    // column's) plus 20, and the last block's end plus 40.
    setMinimumSize(std::max(right, kLeft + kLabelWidth) + 20, y + 40);
    update();
}

void ExamGrid::refresh()
{
    update();
}

// Linear search over the room cells; returns a null rect when the place is not on the grid.
QRect ExamGrid::cellRect(const Place& p) const
{
    for (const Cell& c : cells_)
        if (c.place.room > 0 && samePlace(c.place, p))
            return c.rect;
    return {};
}

// A cell marked unwatched shows kNoCellMark until the next rebuild, whatever the plan holds for
// it.
QString ExamGrid::cellShown(const Place& p) const
{
    if (!plan_)
        return {};
    if (marked_.count({p.grade, p.subject, p.room}))
        return q(kNoCellMark);
    return q(cellText(*plan_, *school_, p));
}

void ExamGrid::markedUnwatched(const Place& p)
{
    marked_.insert({p.grade, p.subject, p.room});
    update();
}

void ExamGrid::setHighlight(int teacher)
{
    highlight_ = teacher;
    update();
}

// Compares the room's first cappedTeaNum slots with the highlighted teacher; an unwatched cell
// never holds anyone.
bool ExamGrid::holdsTeacher(const Place& p) const
{
    const Slots s = plan_->slotsOf(p.grade, p.subject, p.room);
    if (s[0] == kNoInvigilation)
        return false;
    for (int i = 0; i < cappedTeaNum(plan_->rooms[static_cast<size_t>(p.room - 1)].teaNum); ++i)
        if (s[static_cast<size_t>(i)] == highlight_)
            return true;
    return false;
}

void ExamGrid::select(const Place& p)
{
    selected_ = p;
    placeCommands();
    update();
}

void ExamGrid::placeCommands()
{
    // A null rect means either nothing is selected or the selected place is not on the grid, and
    // both hide the commands.
    const QRect r = selected_.room > 0 ? cellRect(selected_) : QRect();
    if (r.isNull()) {
        commands_->hide();
        return;
    }
    const bool unwatched = plan_->slotsOf(selected_.grade, selected_.subject, selected_.room)[0] == kNoInvigilation;
    // An unwatched cell offers only restore; any other cell offers the other three commands.
    btnRestore->setVisible(unwatched);
    for (QPushButton* b : {btnOtherTea, btnClear, btnNoPai})
        b->setVisible(!unwatched);
    commands_->adjustSize();
    // The panel is placed just under the cell and raised so it draws over the neighbouring cells.
    commands_->move(r.left(), r.bottom() + 2);
    commands_->show();
    commands_->raise();
}

// Header cells are grey and room cells white. While a teacher is highlighted, the cells they hold
// turn dark red with white ink and every other room cell is muted. The selected cell gets a
// 2-pixel blue inner frame.
void ExamGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (const Cell& c : cells_) {
        QColor back(QStringLiteral("#E4E8EE")), ink(Qt::black);
        QString text = c.text;
        if (c.place.room > 0) {
            text = cellShown(c.place);
            back = QColor(Qt::white);
            if (highlight_ > 0) {
                const bool holds = holdsTeacher(c.place);
                back = QColor(holds ? QStringLiteral("#A62D2D") : QStringLiteral("#CDCABA"));
                ink = QColor(holds ? QStringLiteral("#FFFFFF") : QStringLiteral("#5C5843"));
            }
        }
        painter.fillRect(c.rect, back);
        painter.setPen(QColor(QStringLiteral("#8A96A8")));
        painter.drawRect(c.rect.adjusted(0, 0, -1, -1));
        if (c.place.room > 0 && samePlace(c.place, selected_)) {
            painter.setPen(QPen(QColor(QStringLiteral("#265E9E")), 2));
            painter.drawRect(c.rect.adjusted(1, 1, -1, -1));
        }
        painter.setPen(ink);
        painter.drawText(c.rect, Qt::AlignCenter, text);
    }
}

void ExamGrid::mousePressEvent(QMouseEvent* event)
{
    for (const Cell& c : cells_)
        if (c.place.room > 0 && c.rect.contains(event->position().toPoint())) {
            // Clicking the selected cell again deselects it, and a click outside every room cell
            // deselects too.
            select(samePlace(c.place, selected_) ? Place{0, 0, 0} : c.place);
            return;
        }
    select({0, 0, 0});
}

// ---- the name box ----

QString askPlanName(app::PageHost& host, QWidget* parent, const QString& title, const QString& label,
                    const QString& prefill)
{
    // Returns an empty string on cancel or when the text is blank after trimming, and callers
    // treat both as cancel. The length is capped both in the edit and in the result.
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("InputPlanName"));
    box.setWindowTitle(title);
    box.setLabelText(label);
    box.setTextValue(prefill);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    if (auto* edit = box.findChild<QLineEdit*>())
        edit->setMaxLength(kMaxPlanNameChars);
    if (host.hooks().exec(&box) != QDialog::Accepted)
        return {};
    return box.textValue().left(kMaxPlanNameChars).trimmed();
}

// ---- the window ----

struct TFrmJianKao_Add::Impl {
    app::PageHost* host = nullptr;
    School school;
    Plan plan;
    QTreeWidget* lvJi = nullptr;
    QLabel* lblCheck = nullptr;
    ExamGrid* grid = nullptr;
    QTreeWidget* lvTea = nullptr;
    QLabel* lblTeaHead = nullptr;
    QLineEdit* edtFind = nullptr;
    QProgressBar* pbRun = nullptr;
    // The list cell currently styled as a link, kept so its font and colour can be reset when the
    // mouse moves on.
    std::pair<QTreeWidgetItem*, int> hovered{nullptr, 0};

    void fillGrades()
    {
        // clear() is about to delete the items, so the pointer is dropped first; otherwise hover
        // would later restyle a freed item.
        hovered = {nullptr, 0};
        lvJi->clear();
        // One row for each grade 1..maxGrade, including grades without exams, with the grade id
        // stored on column 0.
        for (int g = 1; g <= school.maxGrade(); ++g) {
            auto* item = new QTreeWidgetItem(lvJi, {q(school.gradeNames[static_cast<size_t>(g)]),
                                                    q(gradeExamsText(plan, school, g)), q(gradeRoomsText(plan, g))});
            item->setData(0, kIdRole, g);
        }
    }

    // The subjects and rooms cells turn into links under the mouse; a click opens their dialog.
    void hover(QTreeWidgetItem* item, int column)
    {
        if (hovered.first) {
            hovered.first->setFont(hovered.second, lvJi->font());
            hovered.first->setData(hovered.second, Qt::ForegroundRole, QVariant());
        }
        const bool link = item && (column == 1 || column == 2);
        hovered = link ? std::pair(item, column) : std::pair<QTreeWidgetItem*, int>(nullptr, 0);
        lvJi->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!link)
            return;
        QFont font = lvJi->font();
        font.setUnderline(true);
        item->setFont(column, font);
        item->setForeground(column, QColor(QStringLiteral("#1F5FBF")));
    }

    void fillTeachers()
    {
        // Keeps the current teacher's id across the clear, selects that teacher again, and
        // restores the grid highlight; 0 when no row was current.
        const int keep = lvTea->currentItem() ? lvTea->currentItem()->data(0, kIdRole).toInt() : 0;
        // Sorting stays off while rows are added; turning it back on sorts once by the header's
        // current column.
        lvTea->setSortingEnabled(false);
        lvTea->clear();
        for (int t = 1; t <= school.teacherCount(); ++t) {
            // The duty count is read only when the id is inside plan.duties, and a zero count
            // shows as blank.
            const int n = t < static_cast<int>(plan.duties.size()) ? plan.duties[static_cast<size_t>(t)] : 0;
            auto* item = new TeacherItem(lvTea, {QString::number(t), q(school.teacherNames[static_cast<size_t>(t)]),
                                                 n > 0 ? QString::number(n) : QString(),
                                                 q(school.teachingSummary[static_cast<size_t>(t)])});
            item->setData(0, kIdRole, t);
            if (t == keep)
                lvTea->setCurrentItem(item);
        }
        lvTea->setSortingEnabled(true);
        lblTeaHead->setText(q(dutyHeadLine(plan)));
        grid->setHighlight(keep);
    }

    void checkRooms()
    {
        const std::string text = roomCheck(plan, school);
        lblCheck->setText(q(text).trimmed());
        // The label only appears when roomCheck returned lines.
        lblCheck->setVisible(!text.empty());
    }

    void rebuildAll()
    {
        fillGrades();
        grid->rebuild(plan, school);
        checkRooms();
        fillTeachers();
    }

    // Every cell command recounts duties, marks the plan changed and deselects the cell.
    void cellDone()
    {
        // Deselecting hides the commands, and fillTeachers shows the recounted duties and the head
        // line.
        grid->select({0, 0, 0});
        fillTeachers();
    }

    void findTeacher()
    {
        // Names are taken in on-screen order and selected is an on-screen index, so the search
        // follows the current sort.
        std::vector<std::string> names;
        for (int i = 0; i < lvTea->topLevelItemCount(); ++i)
            names.push_back(s8(lvTea->topLevelItem(i)->text(1)));
        const int selected = lvTea->currentItem() ? lvTea->indexOfTopLevelItem(lvTea->currentItem()) : -1;
        const int at = findByName(names, s8(edtFind->text()), selected);
        if (at >= 0) {
            lvTea->setCurrentItem(lvTea->topLevelItem(at));
            lvTea->scrollToItem(lvTea->topLevelItem(at));
        }
    }

    // "监考总表" or "教师分配表", for the export, the PDF and the preview; nullopt (said) while no
    // grade sits an exam.
    std::optional<sheets::Workbook> sheetBook(QWidget* window, bool master)
    {
        // Only masterSheet can come back empty; teacherSheet always gives a workbook.
        std::optional<sheets::Workbook> book = master ? masterSheet(plan, school) : teacherSheet(plan, school);
        if (!book)
            host->hooks().inform(window, q(kPlanUnfinished));
        return book;
    }

    // The sheet is written where exports go and opened in the spreadsheet program, unsaved by us
    // otherwise: the user adjusts, prints or saves it there.
    void exportSheet(QWidget* window, bool master)
    {
        // Without an export directory override, a missing spreadsheet program is reported before
        // anything is built.
        if (sheets::sheetsDirOverride().empty() && !sheets::findSpreadsheetProgram()) {
            host->hooks().inform(window, q(sheets::kNoSpreadsheetProgram));
            return;
        }
        std::optional<sheets::Workbook> book = sheetBook(window, master);
        if (!book)
            return;
        // Exceptions are caught inside, so the cursor and the enabled window are always restored
        // and exactly one message is shown: the failure text or the done message.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window->setEnabled(false);
        std::string failure;
        try {
            const std::string path = sheets::writeExport(*book, master ? "监考总表.xlsx" : "教师分配表.xlsx");
            if (sheets::showWorkbook(path) == sheets::ShowResult::NoProgram)
                failure = sheets::kNoSpreadsheetProgram;
        } catch (const std::exception& e) {
            failure = sheets::errorText(e);
        }
        window->setEnabled(true);
        QApplication::restoreOverrideCursor();
        host->hooks().inform(window, q(!failure.empty() ? failure : master ? kMasterDone : kTeacherSheetDone));
    }
};

TFrmJianKao_Add::TFrmJianKao_Add(app::PageHost& host) : QDialog(host.dialogParent()), d(std::make_unique<Impl>())
{
    d->host = &host;
    setObjectName(QStringLiteral("FrmJianKao_Add"));
    setWindowTitle(QStringLiteral("排监考表"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 700);  // with its title bar, within a 768-pixel screen
    auto* layout = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    QPushButton* close = app::addButton(tools, this, "btnClose", "关闭");
    QPushButton* save = app::addButton(tools, this, "btnSave", "保存");
    QPushButton* sheets = app::addButton(tools, this, "btnExcel", "生成电子表格");
    // Print and preview use sheetBook too, so they report an unfinished plan in the same way.
    app::addPrintButtons(*d->host, tools, this,
                         {{"监考总表", "监考总表", [this] { return d->sheetBook(this, true); }},
                          {"教师分配表", "教师分配表", [this] { return d->sheetBook(this, false); }}});
    QPushButton* help = app::addButton(tools, this, "btnHelp", "操作说明");
    tools->addStretch();
    layout->addLayout(tools);
    auto* menu = new QMenu(sheets);
    QAction* master = menu->addAction(QStringLiteral("监考总表"));
    master->setObjectName(QStringLiteral("mniJianKaoToExcel"));
    QAction* perTeacher = menu->addAction(QStringLiteral("教师分配表"));
    perTeacher->setObjectName(QStringLiteral("mniTeaToExcel"));
    sheets->setMenu(menu);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    d->lvJi = new QTreeWidget(left);
    d->lvJi->setObjectName(QStringLiteral("lvJi"));
    d->lvJi->setRootIsDecorated(false);
    d->lvJi->setHeaderLabels({QStringLiteral("　年级"), QStringLiteral("考试科目"), QStringLiteral("试室安排")});
    d->lvJi->setMaximumHeight(150);
    d->lvJi->setColumnWidth(0, 90);
    d->lvJi->setColumnWidth(1, 300);
    d->lvJi->setMouseTracking(true);
    // The viewport filter catches the mouse leaving the list, which itemEntered cannot report, so
    // the link style is cleared.
    d->lvJi->viewport()->installEventFilter(this);
    leftLayout->addWidget(d->lvJi);
    d->lblCheck = new QLabel(left);
    d->lblCheck->setObjectName(QStringLiteral("lblCheck"));
    d->lblCheck->setWordWrap(true);
    d->lblCheck->setStyleSheet(QStringLiteral("color: #C03030;"));
    d->lblCheck->hide();
    leftLayout->addWidget(d->lblCheck);
    auto* actions = new QHBoxLayout;
    QPushButton* autoPai = app::addButton(actions, left, "btnAuto", "自动排监考");
    QPushButton* rules = app::addButton(actions, left, "btnRules", "设置监考规则...");
    QPushButton* never = app::addButton(actions, left, "btnNever", "不监考人员...");
    QPushButton* must = app::addButton(actions, left, "btnMust", "一定要监考人员...");
    d->pbRun = new QProgressBar(left);
    d->pbRun->setObjectName(QStringLiteral("pbRun"));
    d->pbRun->hide();
    actions->addWidget(d->pbRun, 1);
    actions->addStretch();
    leftLayout->addLayout(actions);
    auto* scroll = new QScrollArea(left);
    d->grid = new ExamGrid(scroll);
    scroll->setWidget(d->grid);
    scroll->setWidgetResizable(true);
    leftLayout->addWidget(scroll, 1);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    d->lblTeaHead = new QLabel(right);
    d->lblTeaHead->setObjectName(QStringLiteral("lblTeaHead"));
    rightLayout->addWidget(d->lblTeaHead);
    d->lvTea = new QTreeWidget(right);
    d->lvTea->setObjectName(QStringLiteral("lvTea"));
    d->lvTea->setRootIsDecorated(false);
    d->lvTea->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("教师"), QStringLiteral("监考次数"),
                               QStringLiteral("  任课情况")});
    d->lvTea->setSortingEnabled(true);
    d->lvTea->sortByColumn(0, Qt::AscendingOrder);
    d->lvTea->setColumnWidth(0, 48);
    d->lvTea->setColumnWidth(1, 80);
    d->lvTea->setColumnWidth(2, 64);
    rightLayout->addWidget(d->lvTea, 1);
    right->setMinimumWidth(400);
    auto* find = new QHBoxLayout;
    d->edtFind = new QLineEdit(right);
    d->edtFind->setObjectName(QStringLiteral("edtFind"));
    find->addWidget(d->edtFind, 1);
    QPushButton* findButton = app::addButton(find, right, "btnFind", "查找(Enter)");
    rightLayout->addLayout(find);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    auto* status = new QLabel(q(kPlanStatusLine), this);
    status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(status);
    app::noDefaultButton(this);

    connect(d->lvJi, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item, int column) { d->hover(item, column); });
    connect(d->lvJi, &QTreeWidget::viewportEntered, this, [this] { d->hover(nullptr, 0); });
    // Column 1 opens the exams dialog and column 2 the rooms dialog, and the window is rebuilt
    // only when the dialog reports a change. A click on column 0 does nothing.
    connect(d->lvJi, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        const int g = item->data(0, kIdRole).toInt();
        const bool changed = column == 1   ? editExams(*d->host, this, d->plan, d->school, g)
                             : column == 2 ? editRooms(*d->host, this, d->plan, d->school, g)
                                           : false;
        if (changed)
            d->rebuildAll();
    });
    // No rebuild follows the rules or flag dialogs.
    connect(rules, &QPushButton::clicked, this, [this] { editRules(*d->host, this, d->plan, d->school); });
    connect(never, &QPushButton::clicked, this,
            [this] { pickFlagTeachers(*d->host, this, d->plan, d->school, kFlagNever); });
    connect(must, &QPushButton::clicked, this,
            [this] { pickFlagTeachers(*d->host, this, d->plan, d->school, kFlagMust); });
    connect(autoPai, &QPushButton::clicked, this, [this] { AutoPai(clockSeed()); });
    connect(save, &QPushButton::clicked, this, [this] { SaveJianKao(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(help, &QPushButton::clicked, this, [this] { d->host->showHelp("invigilation"); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { d->host->showHelp("invigilation"); });
    // The current teacher row drives the grid highlight; no row gives 0, which turns the highlight
    // off.
    connect(d->lvTea, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        d->grid->setHighlight(item ? item->data(0, kIdRole).toInt() : 0);
    });
    connect(d->edtFind, &QLineEdit::returnPressed, this, [this] { d->findTeacher(); });
    connect(findButton, &QPushButton::clicked, this, [this] { d->findTeacher(); });

    connect(d->grid->btnOtherTea, &QPushButton::clicked, this, [this] {
        if (pickCellTeachers(*d->host, this, d->plan, d->school, d->grid->selected()))
            d->cellDone();
    });
    connect(d->grid->btnClear, &QPushButton::clicked, this, [this] {
        clearCell(d->plan, d->grid->selected(), d->school.teacherCount());
        d->cellDone();
    });
    connect(d->grid->btnNoPai, &QPushButton::clicked, this, [this] {
        // After the plan changes, the grid marks the cell "x" until the next rebuild. Marking and
        // restoring are the only cell commands that rerun the room check.
        const Place p = d->grid->selected();
        markNoInvigilation(d->plan, p, d->school.teacherCount());
        d->grid->markedUnwatched(p);
        d->cellDone();
        d->checkRooms();
    });
    connect(d->grid->btnRestore, &QPushButton::clicked, this, [this] {
        restoreInvigilation(d->plan, d->grid->selected(), d->school.teacherCount());
        d->cellDone();
        d->checkRooms();
    });
    connect(master, &QAction::triggered, this, [this] { d->exportSheet(this, true); });
    connect(perTeacher, &QAction::triggered, this, [this] { d->exportSheet(this, false); });
}

TFrmJianKao_Add::~TFrmJianKao_Add() = default;

const Plan& TFrmJianKao_Add::plan() const
{
    return d->plan;
}

// Shows the dialog modally and returns when it closes.
void TFrmJianKao_Add::showPlan(int id, const QString& caption)
{
    store::Database& db = d->host->dataFile().db();
    // The teachers and their teaching are read again: they may have changed since the last plan.
    d->school = loadSchool(db);
    // id > 0 loads a stored plan; otherwise an empty plan gets its duties counted for the current
    // teachers.
    if (id > 0) {
        d->plan = loadPlan(db, id, d->school.teacherCount());
    } else {
        d->plan = Plan{};
        recountDuties(d->plan, d->school.teacherCount());
    }
    // Cleared so a freshly loaded plan does not ask to be saved on close.
    d->plan.changed = false;
    // With no current row, fillTeachers keeps no teacher and the grid starts without a highlight.
    d->lvTea->setCurrentItem(nullptr);
    d->edtFind->clear();
    d->rebuildAll();
    setWindowTitle(caption);
    setWindowState(windowState() | Qt::WindowMaximized);
    d->host->hooks().exec(this);
}

bool TFrmJianKao_Add::SaveJianKao()
{
    // A plan with id 0 has never been stored and must be named first; an empty name cancels the
    // save.
    if (d->host->refuseViewer())
        return false;
    if (d->plan.id == 0) {
        const QString name = askPlanName(*d->host, this, QStringLiteral("保存新建监考表"),
                                         QStringLiteral("请为新监考表起一个名称："), QString());
        if (name.isEmpty())
            return false;
        d->plan.name = s8(name);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    // The database write works on a copy, so a failed save leaves the edited plan in memory
    // untouched.
    Plan saved = d->plan;
    const bool ok = app::runSave(*d->host, [&] { savePlan(d->host->dataFile().db(), saved); });
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!ok)
        return false;
    // The plan in memory takes its number and dates only once they are stored.
    d->plan = std::move(saved);
    setWindowTitle(q(d->plan.name));
    return true;
}

// The window is disabled and the wait cursor shown for the whole run.
void TFrmJianKao_Add::AutoPai(uint32_t seed)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    d->pbRun->setValue(0);
    d->pbRun->show();
    // Each progress call sets the bar's maximum and value, then processes events except user
    // input, so the bar repaints while input stays blocked.
    runAssignment(d->plan, d->school, seed, [this](int done, int total) {
        d->pbRun->setMaximum(total);
        d->pbRun->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    d->pbRun->hide();
    // The run rewrote cells and duties, so every view is refilled.
    d->rebuildAll();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

bool TFrmJianKao_Add::eventFilter(QObject* watched, QEvent* event)
{
    // The event still goes on to QDialog's filter.
    if (watched == d->lvJi->viewport() && event->type() == QEvent::Leave)
        d->hover(nullptr, 0);
    return QDialog::eventFilter(watched, event);
}

void TFrmJianKao_Add::reject()
{
    // An unchanged plan closes straight away.
    if (!d->plan.changed) {
        QDialog::reject();
        return;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("关闭监考表"), QStringLiteral("关闭监考表之前是否保存？"),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("FrmMsgboxJianKao"));
    QPushButton* saveButton = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* noSave = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(saveButton);
    box.setEscapeButton(cancel);
    d->host->hooks().exec(&box);
    // Save closes only when saving succeeds. Don't save closes without saving. Cancel or Escape,
    // or a failed save, keeps the dialog open.
    if ((box.clickedButton() == saveButton && SaveJianKao()) || box.clickedButton() == noSave)
        QDialog::reject();
}

}  // namespace qv::invigilation
