/*
 * Edits preset marks on one MarkGridView, either for each ticked class × ticked subject (first
 * tab) or for each ticked teacher (second tab). open() loads the stored marks into marks_, refills
 * the three check lists and their "多选◢" menus, and shows the dialog. chosen() turns the current
 * tab's ticks into pointers into marks_, and the grid fetches them through its chosen callback, so
 * grid edits and 恢复为自动 change marks_ directly. showChoice() refreshes the captions and the grid
 * when ticks or the tab change. Nothing is written until save() stores marks_ through
 * app::runSave.
 */
#include "constraints/combined_window.h"

#include "basedata/rooms_groups.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "store/datafile.h"
#include "store/school_lists.h"
#include "text/pinyin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::constraints {

namespace {

using app::q;
using app::s8;

// A click on the name, away from the box, chooses that item alone.
class SingleChoice : public QObject {
public:
    // The filter is parented to the list, so it is deleted with it; it sits on the viewport
    // because the list's mouse presses arrive there.
    explicit SingleChoice(QListWidget* list) : QObject(list), list_(list) { list->viewport()->installEventFilter(this); }

protected:
    // A press on no item, or within 18 pixels of the viewport's left edge, passes through, so the
    // check box toggles one item as usual. Any other press on an item checks only that item and is
    // consumed, so the list does not also act on it. Each changed check state emits itemChanged.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        QListWidgetItem* item = list_->itemAt(at);
        if (!item || at.x() <= 18)
            return false;
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setCheckState(list_->item(i) == item ? Qt::Checked : Qt::Unchecked);
        list_->setCurrentItem(item);
        return true;
    }

private:
    QListWidget* list_;
};

QListWidget* checkList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    new SingleChoice(list);
    return list;
}

void addChecked(QListWidget* list, const QString& text, int id)
{
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

std::vector<int> ticked(QListWidget* list)
{
    std::vector<int> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

// Sets each item's check state from on(id), so a menu entry both ticks its members and unticks all
// others.
void tickAll(QListWidget* list, const std::function<bool(int)>& on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on(list->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
}

// "多选◢": 全选, 不选, then the groups read by `groupsSql` with their members by `membersSql`.
void fillChoiceMenu(QToolButton* b, QWidget* owner, store::Database& db, QListWidget* list, basedata::GroupKind kind,
                    const char* suffix)
{
    // The old menu is deleted before a new one is built, so refilling at each opening does not
    // stack menus. The groups are read now, but their members only when an entry is clicked.
    delete b->menu();
    auto* menu = new QMenu(b);
    menu->addAction(QStringLiteral("全选"), owner, [list] { tickAll(list, [](int) { return true; }); });
    menu->addAction(QStringLiteral("不选"), owner, [list] { tickAll(list, [](int) { return false; }); });
    menu->addSeparator();
    for (const basedata::Named& group : basedata::loadGroups(db, kind)) {
        const int id = group.id;
        // For a group named G and the suffix "的科目", the entry reads 选择"G"的科目. The lambda holds db
        // by reference, so the Database must still exist whenever the menu is used.
        menu->addAction(QStringLiteral("选择\"") + q(group.name) + QStringLiteral("\"") + q(suffix), owner,
                        [&db, list, id, kind] {
                            std::vector<int> members;
                            for (const basedata::Named& m : basedata::loadMembers(db, kind, id))
                                members.push_back(m.id);
                            tickAll(list, [&](int v) { return std::find(members.begin(), members.end(), v) != members.end(); });
                        });
    }
    b->setMenu(menu);
}

QToolButton* choiceButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("多选◢"));
    b->setPopupMode(QToolButton::InstantPopup);
    return b;
}

}  // namespace

TfrmSelKeTeshu::TfrmSelKeTeshu(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("frmSelKeTeshu"));
    setWindowTitle(QStringLiteral("预设“尽量排、一定排、不排”"));
    setWindowModality(Qt::ApplicationModal);
    build();
}

void TfrmSelKeTeshu::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pgcTeshu"));
    tabs_->setMaximumWidth(330);
    auto* keTab = new QWidget(tabs_);
    auto* keRow = new QHBoxLayout(keTab);
    auto* banCol = new QVBoxLayout;
    lvBan_ = checkList(keTab, "lvBan");
    auto* keCol = new QVBoxLayout;
    lvKe_ = checkList(keTab, "lvKe");
    banCol->addWidget(new QLabel(QStringLiteral("预设范围"), keTab));
    btnBanChoice_ = choiceButton(keTab);
    banCol->addWidget(btnBanChoice_);
    banCol->addWidget(lvBan_);
    keCol->addWidget(new QLabel(QStringLiteral("针对科目"), keTab));
    btnKeChoice_ = choiceButton(keTab);
    keCol->addWidget(btnKeChoice_);
    keCol->addWidget(lvKe_);
    keRow->addLayout(banCol);
    keRow->addLayout(keCol);
    tabs_->addTab(keTab, QStringLiteral("科目预设"));
    auto* teaTab = new QWidget(tabs_);
    auto* teaCol = new QVBoxLayout(teaTab);
    lvTea_ = checkList(teaTab, "lvTea");
    auto* find = new QHBoxLayout;
    auto* edit = new QLineEdit(teaTab);
    edit->setObjectName(QStringLiteral("edtFind"));
    edit->setPlaceholderText(QStringLiteral("名称或拼音首个字母"));
    auto* btnFind = new QPushButton(QStringLiteral("查找(Enter)"), teaTab);
    btnFind->setAutoDefault(false);
    // Searches the teacher list for the edit's text, passing the current row to text::findRow. A
    // negative result leaves the selection alone; otherwise the found row is selected and scrolled
    // into view.
    const auto run = [this, edit] {
        const int r = text::findRow(lvTea_->count(), [this](int i) { return s8(lvTea_->item(i)->text()); },
                                    s8(edit->text()), lvTea_->currentRow());
        if (r >= 0) {
            lvTea_->setCurrentRow(r);
            lvTea_->scrollToItem(lvTea_->item(r));
        }
    };
    connect(btnFind, &QPushButton::clicked, this, run);
    connect(edit, &QLineEdit::returnPressed, this, run);
    find->addWidget(edit);
    find->addWidget(btnFind);
    btnTeaChoice_ = choiceButton(teaTab);
    find->addWidget(btnTeaChoice_);
    teaCol->addLayout(find);
    teaCol->addWidget(lvTea_);
    tabs_->addTab(teaTab, QStringLiteral("教师预设"));
    row->addWidget(tabs_);

    auto* right = new QVBoxLayout;
    edtName_ = new QLabel(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    edtName_->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px;"));
    right->addWidget(edtName_);
    grid_ = new MarkGridView(this);
    // The grid asks for its targets through this callback each time, so it always works on the
    // current tab's ticks and the present marks_.
    grid_->chosen = [this] { return chosen(); };
    grid_->mixedText = "设置不同";
    grid_->confirmMixed = [this] {
        return host_.hooks().askOkCancel(this, QStringLiteral("设为自动"),
                                         QStringLiteral("这节课各班科预设不同。继续将会清空此节预设为自动。确定这么做吗？"));
    };
    right->addWidget(grid_, 1);
    row->addLayout(right, 1);
    outer->addLayout(row, 1);

    auto* buttons = new QHBoxLayout;
    btnReset_ = app::addButton(buttons, this, "btnReset", "所选恢复为自动");
    buttons->addStretch();
    auto* ok = app::addButton(buttons, this, "btnSave", "保存(&S)");
    auto* cancel = app::addButton(buttons, this, "btnCancel", "取消(&C)");
    outer->addLayout(buttons);
    auto* status = new QLabel(QStringLiteral("↑多选：点前面□；单选：点名称。"), this);
    outer->addWidget(status);
    app::noDefaultButton(this);

    // Checks changed by a click, by SingleChoice or by a menu each emit itemChanged, so showChoice
    // runs once per changed item.
    for (QListWidget* list : {lvBan_, lvKe_, lvTea_})
        connect(list, &QListWidget::itemChanged, this, &TfrmSelKeTeshu::showChoice);
    // Switching tabs changes what chosen() returns, so the captions and the grid need refreshing
    // too.
    connect(tabs_, &QTabWidget::currentChanged, this, &TfrmSelKeTeshu::showChoice);
    // Clears the marks of each chosen grid over all weekdays and periods of the loaded week. The
    // change stays in marks_ until 保存.
    connect(btnReset_, &QPushButton::clicked, this, [this] {
        clearMarks(chosen(), grid_->week().weekdays, grid_->week().periods);
        grid_->showMarks();
    });
    connect(ok, &QPushButton::clicked, this, &TfrmSelKeTeshu::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 600);
}

void TfrmSelKeTeshu::open(std::function<void()> saved)
{
    if (host_.refuseViewer())
        return;
    saved_ = std::move(saved);
    auto& db = host_.dataFile().db();
    // Reloading discards unsaved edits from an earlier opening. Pointers that chosen() returned
    // into the old marks_ must not be used after this.
    marks_ = loadStoredMarks(db);
    for (QListWidget* list : {lvBan_, lvKe_, lvTea_}) {
        // Signals are blocked while the lists are cleared and refilled, so showChoice does not run
        // on half-filled lists.
        list->blockSignals(true);
        list->clear();
    }
    for (const store::Named& c : store::classList(db))
        addChecked(lvBan_, q(c.name), c.id);
    for (const store::Named& k : store::subjectList(db))
        addChecked(lvKe_, q(k.name), k.id);
    for (const store::Named& t : store::teacherList(db))
        addChecked(lvTea_, q(t.name), t.id);
    for (QListWidget* list : {lvBan_, lvKe_, lvTea_})
        list->blockSignals(false);
    // The group menus are read again at each opening.
    delete btnBanChoice_->menu();
    auto* menu = new QMenu(btnBanChoice_);
    menu->addAction(QStringLiteral("全选"), this, [this] { tickAll(lvBan_, [](int) { return true; }); });
    menu->addAction(QStringLiteral("不选"), this, [this] { tickAll(lvBan_, [](int) { return false; }); });
    menu->addSeparator();
    // The class menu lists grades, whose classes come from store::classesOfGrade, so it is built
    // here rather than by fillChoiceMenu. Like those menus, it reads members only when an entry is
    // clicked.
    for (const store::Named& grade : store::gradeList(db)) {
        const int jiid = grade.id;
        menu->addAction(q(grade.name), this, [this, jiid, &db] {
            std::vector<int> members;
            for (const store::Named& c : store::classesOfGrade(db, jiid))
                members.push_back(c.id);
            tickAll(lvBan_, [&](int v) { return std::find(members.begin(), members.end(), v) != members.end(); });
        });
    }
    btnBanChoice_->setMenu(menu);
    fillChoiceMenu(btnKeChoice_, this, db, lvKe_, basedata::GroupKind::Subject, "的科目");
    fillChoiceMenu(btnTeaChoice_, this, db, lvTea_, basedata::GroupKind::Teacher, "的成员");
    grid_->setWeek(loadPresetWeek(host_));
    tabs_->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) emits currentChanged only when the tab actually
    // changes, and the lists were refilled with signals blocked.
    showChoice();
    show();
}

// On the teacher tab, a teacher id is the index into marks_.teachers. On the first tab, each
// ticked subject id indexes marks_.subjects and each ticked class is found by its position in
// marks_.classIds. Ids that are 0, out of range or missing from classIds are skipped. Example:
// classIds {7, 9}, ticked classes {9, 12} and ticked subjects {3} give only
// &marks_.subjects[3][1].
std::vector<MarkGrid*> TfrmSelKeTeshu::chosen()
{
    std::vector<MarkGrid*> grids;
    if (tabs_->currentIndex() == 1) {
        for (int t : ticked(lvTea_))
            if (t > 0 && static_cast<size_t>(t) < marks_.teachers.size())
                grids.push_back(&marks_.teachers[static_cast<size_t>(t)]);
        return grids;
    }
    const std::vector<int> classes = ticked(lvBan_);
    for (int k : ticked(lvKe_)) {
        if (k <= 0 || static_cast<size_t>(k) >= marks_.subjects.size())
            continue;
        for (int banid : classes) {
            const auto it = std::find(marks_.classIds.begin(), marks_.classIds.end(), banid);
            if (it != marks_.classIds.end())
                grids.push_back(&marks_.subjects[static_cast<size_t>(k)][static_cast<size_t>(it - marks_.classIds.begin())]);
        }
    }
    return grids;
}

void TfrmSelKeTeshu::showChoice()
{
    const bool teachers = tabs_->currentIndex() == 1;
    // On the first tab, n counts ticked classes and m ticked subjects, so 2 and 3 give "已选2班3科".
    // On the teacher tab only n is shown.
    const QString n = QString::number(ticked(teachers ? lvTea_ : lvBan_).size());
    const QString m = QString::number(ticked(lvKe_).size());
    const bool any = !chosen().empty();
    edtName_->setText(teachers ? QStringLiteral("已选") + n + QStringLiteral("人")
                               : QStringLiteral("已选") + n + QStringLiteral("班") + m + QStringLiteral("科"));
    btnReset_->setText(!any      ? QStringLiteral("所选恢复为自动")
                       : teachers ? QStringLiteral("所选") + n + QStringLiteral("人恢复为自动")
                                  : QStringLiteral("所选") + n + QStringLiteral("班") + m + QStringLiteral("科恢复为自动"));
    // The reset button is enabled only when the ticks map to at least one grid. This can be false
    // even with ticks, for example when classes are ticked but no subject is.
    btnReset_->setEnabled(any);
    grid_->showMarks();
}

void TfrmSelKeTeshu::save()
{
    // When runSave reports failure, the dialog stays open with marks_ as edited. On success it
    // closes first and then runs the caller's saved callback.
    if (!app::runSave(host_, [this] { saveStoredMarks(host_.dataFile().db(), marks_); }))
        return;
    accept();
    if (saved_)
        saved_();
}

}  // namespace qv::constraints
