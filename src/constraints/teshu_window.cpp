/*
 * Drives the single preset dialog in one of two modes, chosen by editSubjects or editTeachers.
 * Each mode copies the caller's grids into working storage, subjects_ or working_, lets the grid
 * pull its targets from shown(), runs the dialog modally and copies the work back only when it is
 * accepted. In subject mode the range tree decides which class layers range_ holds, and a mark
 * goes to those layers of every chosen subject; in teacher mode range_ holds the chosen teacher
 * rows. The arrow buttons move the choice one row and tell the page through onStep.
 */
#include "constraints/teshu_window.h"

#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::constraints {

namespace {

using app::q;

// Stored in each tree item's UserRole; UserRole + 1 then holds the grade id or the class index.
constexpr int kRangeAll = 0, kRangeGrade = 1, kRangeClass = 2;

}  // namespace

TfrmTeshu::TfrmTeshu(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("frmTeshu"));
    setWindowTitle(QStringLiteral("预设“尽量排、一定排、不排”"));
    build();
}

void TfrmTeshu::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    tvRange_ = new QTreeWidget(this);
    tvRange_->setObjectName(QStringLiteral("tvRange"));
    tvRange_->setHeaderHidden(true);
    tvRange_->setMaximumWidth(180);
    connect(tvRange_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        // Class i is layer i + 1 because layer 0 is all classes, so the whole school takes every
        // class layer and never layer 0; for example a grade holding classes 0 and 2 gives {1, 3}.
        range_.clear();
        const int kind = item->data(0, Qt::UserRole).toInt(), value = item->data(0, Qt::UserRole + 1).toInt();
        for (size_t i = 0; i < classes_.size(); ++i)
            if (kind == kRangeAll || (kind == kRangeGrade && classes_[i].jiid == value) ||
                (kind == kRangeClass && static_cast<int>(i) == value))
                range_.push_back(i + 1);
        grid_->showMarks();
    });
    row->addWidget(tvRange_);

    auto* right = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    btnPrev_ = app::addButton(nameRow, this, "btnPrev", "◀");
    edtName_ = new QLabel(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    edtName_->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px;"));
    nameRow->addWidget(edtName_);
    btnNext_ = app::addButton(nameRow, this, "btnNext", "▶");
    nameRow->addStretch();
    for (QPushButton* b : {btnPrev_, btnNext_})
        b->setMaximumWidth(32);
    connect(btnPrev_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { step(1); });
    right->addLayout(nameRow);
    grid_ = new MarkGridView(this);
    // The grid asks for its targets on every click and paint, so a new range or choice takes
    // effect without rewiring.
    grid_->chosen = [this] { return shown(); };
    right->addWidget(grid_, 1);
    row->addLayout(right, 1);
    outer->addLayout(row, 1);

    auto* buttons = new QHBoxLayout;
    auto* reset = app::addButton(buttons, this, "btnReset", "全部恢复为自动");
    buttons->addStretch();
    auto* ok = app::addButton(buttons, this, "btnOk", "确定(&O)");
    auto* cancel = app::addButton(buttons, this, "btnCancel", "取消(&C)");
    outer->addLayout(buttons);
    auto* status = new QLabel(QStringLiteral("提示：更多设置可至“开始排课”窗口进行。"), this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    outer->addWidget(status);
    app::noDefaultButton(this);
    connect(reset, &QPushButton::clicked, this, [this] {
        // A subject resets in every class, whatever the range shown.
        std::vector<MarkGrid*> all;
        // Layers 1..classes_.size() are every class layer; layer 0 is left as it was.
        if (subject_ && choice_) {
            std::vector<size_t> classes;
            for (size_t i = 1; i <= classes_.size(); ++i)
                classes.push_back(i);
            all = subjectRangeGrids(subjects_, choice_->chosen, classes);
        } else {
            all = shown();  // the chosen teachers only
        }
        // Only the taught slots go back to automatic.
        clearMarks(all, grid_->week().weekdays, grid_->week().periods);
        grid_->showMarks();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 520);
}

std::vector<MarkGrid*> TfrmTeshu::shown()
{
    // Outside editSubjects choice_ is null and the grid gets no target.
    if (subject_)
        return choice_ ? subjectRangeGrids(subjects_, choice_->chosen, range_) : std::vector<MarkGrid*>{};
    std::vector<MarkGrid*> grids;
    // Teacher rows past the working copy are skipped.
    for (size_t i : range_)
        if (i < working_.size())
            grids.push_back(&working_[i]);
    return grids;
}

void TfrmTeshu::showSubjects()
{
    // Relies on choice_ being set, so it runs only while editSubjects has the dialog open.
    const auto& chosen = choice_->chosen;
    const bool several = chosen.size() > 1;
    const QString name = chosen.empty() ? QString() : q(choice_->names[chosen.front()]);
    setWindowTitle(several ? QStringLiteral("多个科目统一预设") : name + QStringLiteral(" 课节预设"));
    edtName_->setText(several ? QStringLiteral("多个科目..") : name);
    grid_->showMarks();
}

void TfrmTeshu::showTeachers()
{
    const bool several = range_.size() > 1;
    const QString name = range_.empty() ? QString() : q(teachers_->names[range_.front()]);
    setWindowTitle(several ? QStringLiteral("多名教师统一课节预设") : name + QStringLiteral(" 课节预设"));
    edtName_->setText(several ? QStringLiteral("多名教师..") : name);
    grid_->showMarks();
}

void TfrmTeshu::step(int delta)
{
    if (subject_ && choice_ && !choice_->names.empty()) {
        // Steps from the first chosen row and then narrows the choice to that row alone; for
        // example rows {2, 5} and ▶ leave row 3.
        const size_t row = steppedEntry(choice_->chosen, delta, choice_->names.size());
        choice_->chosen = {row};
        if (choice_->onStep)
            choice_->onStep(row);
        showSubjects();
    } else if (!subject_ && teachers_ && !teachers_->names.empty()) {
        // In teacher mode range_ is the chosen rows, so they step the same way and are copied back
        // into the page's choice.
        const size_t row = steppedEntry(range_, delta, teachers_->names.size());
        range_ = {row};
        teachers_->chosen = range_;
        if (teachers_->onStep)
            teachers_->onStep(row);
        showTeachers();
    }
}

// Any result other than Accepted, closing the window included, counts as cancelled.
bool TfrmTeshu::run() { return host_.hooks().exec(this) == QDialog::Accepted; }

bool TfrmTeshu::editSubjects(SubjectChoice& choice, const std::vector<basedata::SubjectClass>& classes,
                             const std::vector<std::pair<int, std::string>>& grades)
{
    subject_ = true;
    choice_ = &choice;
    grid_->mixedText = "各班不同";
    classes_ = classes;
    subjects_.clear();
    // Each row's layers are copied, and ensureLayers gives them one layer per class plus layer 0
    // when the counts differ.
    for (std::vector<MarkGrid>* layers : choice.layers) {
        subjects_.push_back(*layers);
        ensureLayers(subjects_.back(), classes.size());
    }
    btnPrev_->show();
    btnNext_->show();
    tvRange_->show();
    tvRange_->clear();
    // The tree runs whole school, then its grades, then each grade's classes, matched by jiid.
    auto* all = new QTreeWidgetItem(tvRange_, {QStringLiteral("全校")});
    all->setData(0, Qt::UserRole, kRangeAll);
    for (const auto& [jiid, name] : grades) {
        auto* g = new QTreeWidgetItem(all, {q(name)});
        g->setData(0, Qt::UserRole, kRangeGrade);
        g->setData(0, Qt::UserRole + 1, jiid);
        for (size_t i = 0; i < classes.size(); ++i)
            if (classes[i].jiid == jiid) {
                auto* c = new QTreeWidgetItem(g, {q(classes[i].name)});
                c->setData(0, Qt::UserRole, kRangeClass);
                c->setData(0, Qt::UserRole + 1, static_cast<int>(i));
            }
    }
    tvRange_->expandAll();
    // The week is set before the current item so the range change's repaint finds the columns and
    // rows in place.
    grid_->setWeek(loadPresetWeek(host_));
    tvRange_->setCurrentItem(all);
    showSubjects();
    const bool accepted = run();
    // Cleared so that shown() returns no grid once the dialog has closed.
    choice_ = nullptr;
    if (!accepted)
        return false;
    // Layer 0 is rebuilt by the save from what every class shares.
    for (size_t r = 0; r < subjects_.size(); ++r) {
        subjects_[r][0] = MarkGrid{};
        *choice.layers[r] = subjects_[r];
    }
    return true;
}

bool TfrmTeshu::editTeachers(TeacherChoice& choice)
{
    subject_ = false;
    teachers_ = &choice;
    grid_->mixedText = "设置不同";
    classes_.clear();
    working_.clear();
    // The dialog edits copies; the page's grids change only on acceptance.
    for (MarkGrid* g : choice.marks)
        working_.push_back(*g);
    range_ = choice.chosen;
    tvRange_->hide();
    // Without onStep the page would not follow a step, so the arrows are hidden.
    btnPrev_->setVisible(static_cast<bool>(choice.onStep));
    btnNext_->setVisible(static_cast<bool>(choice.onStep));
    grid_->setWeek(loadPresetWeek(host_));
    showTeachers();
    const bool accepted = run();
    teachers_ = nullptr;
    if (!accepted)
        return false;
    // Every row is written back, not only the chosen ones; rows left alone get their own copies
    // back.
    for (size_t i = 0; i < choice.marks.size(); ++i)
        *choice.marks[i] = working_[i];
    return true;
}

}  // namespace qv::constraints
