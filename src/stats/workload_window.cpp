/*
 * Drives the workload dialog. The constructor builds the toolbar, the date range, the teacher list
 * and the search box. showWorkload runs the dialog modally and holds a pointer to the caller's
 * model only for the length of that call. FormShow fills one row per teacher with id and name,
 * then ReShowData recomputes the workload from the database for the chosen dates and writes the
 * six count and weight columns into those existing rows. The date edits keep the start no later
 * than the end and refresh only while shown_ is set. The exports, the print buttons and the
 * timetable action all do nothing while no model is held.
 */
#include "stats/workload_window.h"

#include "pagehost/date_edit.h"
#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/print_output.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "pagehost/workbook_output.h"
#include "stats/kmqz_dialog.h"
#include "stats/workload.h"
#include "stats/workload_report.h"
#include "store/datafile.h"
#include "text/pinyin.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::stats {

using app::q;

namespace {

// Converts the edit's QDate field by field into the chrono-based Date that the workload functions
// take; for example 2026-05-04 becomes year 2026, month 5, day 4.
Date dateOf(const QDateEdit* e)
{
    const QDate d = e->date();
    return Date{std::chrono::year{d.year()} / std::chrono::month{static_cast<unsigned>(d.month())} /
                std::chrono::day{static_cast<unsigned>(d.day())}};
}

}  // namespace

TFrmOutWorkNum::TFrmOutWorkNum(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TFrmOutWorkNum"));
    setWindowTitle(QStringLiteral("工作量统计"));
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    // The button opens a menu rather than exporting directly; released pops the menu just under
    // the button's bottom-left corner, mapped to screen coordinates.
    auto* btnToExcel = app::addButton(top, this, "btnToExcel", "导出电子表格◢");
    auto* pmOut = new QMenu(this);
    pmOut->setObjectName(QStringLiteral("pmOut"));
    pmOut->addAction(QStringLiteral("实际统计工作量"), this, [this] { mniTimeWorkClick(); })
        ->setObjectName(QStringLiteral("mniTimeWork"));
    pmOut->addAction(QStringLiteral("平均每周工作量"), this, [this] { mniWeekWorkClick(); })
        ->setObjectName(QStringLiteral("mniWeekWork"));
    connect(btnToExcel, &QPushButton::released, this,
            [btnToExcel, pmOut] { pmOut->popup(btnToExcel->mapToGlobal(QPoint(0, btnToExcel->height()))); });
    // The PDF of the list carries its dates in its title; its name is the weekly one's sibling.
    app::addPrintButtons(host_, top, this,
                         {{"实际统计工作量", "教师任课统计（实际统计工作量）", [this] { return actualBook(); }},
                          {"平均每周工作量", kWeeklyWorkloadPrefix, [this] { return weeklyBook(); }}});
    connect(app::addButton(top, this, "btnQz", "科目权重"), &QPushButton::clicked, this, [this] { btnQzClick(); });
    top->addStretch();
    connect(app::addButton(top, this, "btnHelp", "帮助"), &QPushButton::clicked, this,
            [this] { host_.showHelp("workload"); });
    connect(app::addButton(top, this, "btnClose", "关闭"), &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(top);

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("统计期限:"), this));
    const QDate today = QDate::currentDate();
    // Both edits start on today's date, so the first range covers a single day.
    for (QDateEdit** e : {&dtp1, &dtp2}) {
        *e = new app::DateEdit(today, this);
        (*e)->setCalendarPopup(true);
        dates->addWidget(*e);
    }
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp2->setObjectName(QStringLiteral("dtp2"));
    // Inserted at index 2, after the label (0) and dtp1 (1), so the row reads label, start, "～",
    // end.
    dates->insertWidget(2, new QLabel(QStringLiteral("～"), this));
    dates->addStretch();
    connect(dtp1, &QDateEdit::dateChanged, this, [this] { dtp1Change(); });
    connect(dtp2, &QDateEdit::dateChanged, this, [this] { dtp2Change(); });
    layout->addLayout(dates);

    lv1 = new QTreeWidget(this);
    lv1->setObjectName(QStringLiteral("lv1"));
    lv1->setRootIsDecorated(false);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->setAlternatingRowColors(true);
    QStringList captions;
    for (const char* c : kWorkloadColumns)
        captions << q(c);
    lv1->setHeaderLabels(captions);
    lv1->setColumnWidth(0, 40);
    lv1->setColumnWidth(1, 60);
    // Columns 2 to 6 get a fixed width; column 7 is the last one and stretches with the window
    // through setStretchLastSection.
    for (int c = 2; c <= 6; ++c)
        lv1->setColumnWidth(c, 70);
    lv1->header()->setStretchLastSection(true);
    // With ActionsContextMenu, right-click shows the list's own actions, here only N1.
    lv1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* N1 = new QAction(QStringLiteral("查看课表"), lv1);
    N1->setObjectName(QStringLiteral("N1"));
    lv1->addAction(N1);
    connect(N1, &QAction::triggered, this, [this] {
        // Acts on the current item; with nothing selected the action does nothing.
        if (QTreeWidgetItem* item = lv1->currentItem())
            showTimetable(lv1->indexOfTopLevelItem(item));
    });
    connect(lv1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { showTimetable(lv1->indexOfTopLevelItem(item)); });
    layout->addWidget(lv1, 1);

    auto* bottom = new QHBoxLayout;
    stat1 = new QLabel(this);
    stat1->setObjectName(QStringLiteral("stat1"));
    bottom->addWidget(stat1, 1);
    edtFnTea = new QLineEdit(this);
    edtFnTea->setObjectName(QStringLiteral("edtFnTea"));
    edtFnTea->setPlaceholderText(QStringLiteral("输入教师名或拼音码"));
    edtFnTea->setMaximumWidth(160);
    bottom->addWidget(edtFnTea);
    connect(edtFnTea, &QLineEdit::returnPressed, this, [this] { btnFnTeaClick(); });
    connect(app::addButton(bottom, this, "btnFnTea", "查找(Enter)"), &QPushButton::clicked, this,
            [this] { btnFnTeaClick(); });
    layout->addLayout(bottom);
    app::noDefaultButton(this);
    // Closing by any route clears shown_, so date signals arriving afterwards do not recompute.
    connect(this, &QDialog::finished, this, [this] { shown_ = false; });
}

void TFrmOutWorkNum::showWorkload(const engine::TimetableModel& m)
{
    // m_ points at the caller's model only during the modal exec and is cleared afterwards, which
    // is why every handler that needs it checks for null.
    m_ = &m;
    FormShow();
    host_.hooks().exec(this);
    shown_ = false;
    m_ = nullptr;
}

void TFrmOutWorkNum::FormShow()
{
    lv1->clear();
    // Teacher ids run from 1 to TeaOldNum and index TeaName directly, so row r holds teacher r +
    // 1; showTimetable relies on that mapping.
    for (int t = 1; t <= m_->TeaOldNum; ++t) {
        auto* item = new QTreeWidgetItem(lv1);
        item->setText(0, QString::number(t));
        item->setText(1, q(m_->TeaName[static_cast<size_t>(t)]));
    }
    // Set before ReShowData so that later date changes refresh; ReShowData itself checks only m_.
    shown_ = true;
    ReShowData();
}

void TFrmOutWorkNum::ReShowData()
{
    if (!m_)
        return;
    // A wait cursor covers the database reads. Because the catch handles any std::exception,
    // restoreOverrideCursor is still reached when computing throws, and the status label then
    // shows the error text instead of the totals.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        store::Database& db = host_.dataFile().db();
        const Date from = dateOf(dtp1), to = dateOf(dtp2);
        // Subject weights and substitution rows are read afresh on each call, so a change saved in
        // the weights dialog appears on the next ReShowData.
        const Workload w = computeWorkload(*m_, loadSubjectWeights(db), from, to, substitutionRows(db, from, to));
        const auto rows = workloadRows(*m_, w);
        // Rows are matched by position, and the loop stops at the shorter of the computed rows and
        // the list; columns 0 and 1, written by FormShow, are left as they are.
        for (size_t r = 0; r < rows.size() && static_cast<int>(r) < lv1->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = lv1->topLevelItem(static_cast<int>(r));
            for (int c = 2; c < 8; ++c) {
                item->setText(c, q(rows[r][static_cast<size_t>(c)]));
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            }
        }
        stat1->setText(q(workloadStatus(w)));
    } catch (const std::exception& e) {
        stat1->setText(q(e.what()));
    }
    QApplication::restoreOverrideCursor();
}

void TFrmOutWorkNum::dtp1Change()
{
    if (!shown_)
        return;
    // Moving the start past the end drags the end along: with 5-4 to 5-8, setting the start to
    // 5-10 makes the end 5-10. The blocker stops dtp2Change from running a second refresh.
    if (dtp1->date() > dtp2->date()) {
        const QSignalBlocker block(dtp2);
        dtp2->setDate(dtp1->date());
    }
    ReShowData();
}

void TFrmOutWorkNum::dtp2Change()
{
    if (!shown_)
        return;
    // The mirror of dtp1Change: an end set before the start pulls the start back to it, with
    // dtp1's signal blocked so only one refresh runs.
    if (dtp2->date() < dtp1->date()) {
        const QSignalBlocker block(dtp1);
        dtp1->setDate(dtp2->date());
    }
    ReShowData();
}

void TFrmOutWorkNum::btnFnTeaClick()
{
    // The current row, or -1 when none is selected, is passed to findRow together with the row
    // count, each row's name text and the typed text; a negative result leaves the selection
    // unchanged.
    const int selected = lv1->currentItem() ? lv1->indexOfTopLevelItem(lv1->currentItem()) : -1;
    const int row = text::findRow(
        lv1->topLevelItemCount(), [this](int i) { return app::s8(lv1->topLevelItem(i)->text(1)); },
        app::s8(edtFnTea->text()), selected);
    if (row < 0)
        return;
    lv1->setCurrentItem(lv1->topLevelItem(row));
    lv1->scrollToItem(lv1->topLevelItem(row));
}

void TFrmOutWorkNum::btnQzClick()
{
    // Viewers are refused before the weights dialog opens; the list is recomputed only when
    // showWeights returns true.
    if (host_.refuseViewer())
        return;
    TFrmKmqz dialog(host_, this);
    if (dialog.showWeights())
        ReShowData();
}

std::optional<sheets::Workbook> TFrmOutWorkNum::actualBook() const
{
    if (!m_)
        return std::nullopt;
    std::vector<WorkloadRow> rows;
    // Rebuilds the rows from the list's own texts, all eight columns including id and name, rather
    // than recomputing them, so the export matches what is shown.
    for (int i = 0; i < lv1->topLevelItemCount(); ++i) {
        WorkloadRow r;
        for (int c = 0; c < 8; ++c)
            r[static_cast<size_t>(c)] = app::s8(lv1->topLevelItem(i)->text(c));
        rows.push_back(std::move(r));
    }
    return actualWorkloadBook(rows, dateOf(dtp1), dateOf(dtp2));
}

std::optional<sheets::Workbook> TFrmOutWorkNum::weeklyBook() const
{
    if (!m_)
        return std::nullopt;
    return weeklyWorkloadBook(assignmentDataOf(*m_));
}

void TFrmOutWorkNum::mniTimeWorkClick()
{
    // No workbook, because no model is held, means nothing is saved; the file name carries the
    // chosen dates.
    if (const std::optional<sheets::Workbook> book = actualBook())
        app::saveWorkbookNamed(host_, *book, actualWorkloadName(dateOf(dtp1), dateOf(dtp2)));
}

void TFrmOutWorkNum::mniWeekWorkClick()
{
    // The weekly sheet does not depend on the dates, so it is saved under the fixed prefix.
    if (const std::optional<sheets::Workbook> book = weeklyBook())
        app::saveWorkbook(host_, *book, kWeeklyWorkloadPrefix);
}

// "查看课表": the row's teacher (id = row + 1) in the small timetable window, refreshed when it
// is already open.
void TFrmOutWorkNum::showTimetable(int row)
{
    if (!m_ || row < 0)
        return;
    // Row r holds teacher r + 1, following the ids FormShow assigns from 1.
    host_.services().showTeacherWeek(this, *m_, row + 1);
}

}  // namespace qv::stats
