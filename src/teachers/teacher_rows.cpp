/*
 * Keeps a QTableWidget in step with the roster order in session.page.rows, so table row r shows
 * teacher rows[r]. fill rebuilds the table through a caller's per-row callback while building is
 * set, so the itemChanged signals it causes are not taken as edits. Typed names reach the page
 * through writeName, from both the delegate and itemChanged. add and moveSelected change the page,
 * then call the refill callback and select the affected row again, so the selection follows the
 * teacher.
 */
#include "teachers/teacher_rows.h"

#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "teachers/name_editor.h"
#include "teachers/teacher_ui.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace qv::teachers {

TeacherRows::TeacherRows(TeacherSession& s, QTableWidget* table, Columns columns, std::function<void()> refill,
                         std::function<void()> namesChanged)
    : s_(s), table_(table), columns_(columns), refill_(std::move(refill)), namesChanged_(std::move(namesChanged))
{
    table_->setItemDelegate(new NameDelegate(table_, columns_.name, columns_.shortName,
                                             [this](int row, int col, const QString& text) { writeName(row, col, text); }));
    // Changes that do not come through the delegate arrive here. During fill the building flag
    // keeps table setup from being written back as names.
    QObject::connect(table_, &QTableWidget::itemChanged, table_, [this](QTableWidgetItem* item) {
        if (!building)
            writeName(item->row(), item->column(), item->text());
    });
}

// Only the two name columns and rows inside the roster are written. The same text can arrive
// twice, from the delegate and from itemChanged, so an unchanged name returns before the data is
// marked changed.
void TeacherRows::writeName(int row, int column, const QString& text)
{
    if ((column != columns_.name && column != columns_.shortName) || row < 0 ||
        row >= static_cast<int>(s_.page.rows.size()))
        return;
    const auto t = static_cast<size_t>(s_.page.rows[static_cast<size_t>(row)]);
    std::string& name = column == columns_.name ? s_.page.TeaName[t] : s_.page.TeaName2[t];
    if (name == s8(text))
        return;
    name = s8(text);
    s_.changed();
    namesChanged_();
}

std::vector<int> TeacherRows::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // Sorted so that selectedRow gives the topmost selected row, whatever order the rows were
    // selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TeacherRows::selectedRow() const
{
    const auto rows = selectedRows();
    // -1 means no row is selected.
    return rows.empty() ? -1 : rows.front();
}

void TeacherRows::selectRow(int row)
{
    // Cleared first, so an out-of-range row leaves nothing selected.
    table_->clearSelection();
    if (row < 0 || row >= table_->rowCount())
        return;
    // Selects the whole row, with the current cell on the name column.
    table_->setCurrentCell(row, columns_.name, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollToItem(table_->item(row, columns_.name));
}

void TeacherRows::add(QWidget* messageParent)
{
    // A negative result means no teacher number was free, and the page is then unchanged.
    const int r = addTeacher(s_.page);
    if (r < 0) {
        s_.host.hooks().inform(messageParent, QString::fromUtf8(kNoFreeTeacherNumber));
        return;
    }
    s_.changed();
    refill_();
    selectRow(r);
    // Opens the name editor on the new row so the name can be typed straight away.
    table_->editItem(table_->item(r, columns_.name));
}

void TeacherRows::moveSelected(int to)
{
    const int from = selectedRow();
    const int now = moveTeacherRow(s_.page, from, to);
    // A negative or unchanged row means nothing moved, so the data is not marked changed and the
    // table is not rebuilt.
    if (now < 0 || now == from)
        return;
    s_.changed();
    refill_();
    selectRow(now);
}

void TeacherRows::connectMoves(QPushButton* first, QPushButton* up, QPushButton* down, QPushButton* last)
{
    QObject::connect(first, &QPushButton::clicked, table_, [this] { moveSelected(0); });
    // to is an insertion point counted before the row is taken out. Up inserts before the row
    // above. Down must pass the row below, hence +2: from row 3, down gives insertion point 5,
    // which lies after row 4.
    QObject::connect(up, &QPushButton::clicked, table_, [this] { moveSelected(selectedRow() - 1); });
    QObject::connect(down, &QPushButton::clicked, table_, [this] { moveSelected(selectedRow() + 2); });
    // rowCount is the insertion point after the last row.
    QObject::connect(last, &QPushButton::clicked, table_, [this] { moveSelected(table_->rowCount()); });
}

void TeacherRows::find(const QString& text)
{
    // The search starts from the selected row, or from -1 when none is selected. A miss leaves the
    // table with no selection.
    const int r = findTeacherRow(s_.page, s8(text), selectedRow());
    table_->clearSelection();
    if (r >= 0)
        selectRow(r);
}

void TeacherRows::fill(const std::function<void(int row, int teacher, const QString& summary)>& fillRow)
{
    building = true;
    const auto& rows = s_.page.rows;
    // The summaries are indexed by teacher number, not by table row.
    const auto summaries = allRenKeStr(s_.page);
    // Grows or shrinks the table to the roster's size before the rows are filled.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int t = rows[static_cast<size_t>(r)];
        fillRow(r, t, q(summaries[static_cast<size_t>(t)]));
    }
    building = false;
}

QTableWidgetItem* TeacherRows::put(int row, int column, const QString& text, bool editable, int teacher)
{
    // Reuses the cell's item when there is one, so a refill keeps existing items.
    QTableWidgetItem* item = table_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table_->setItem(row, column, item);
    }
    item->setText(text);
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
                            : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    // Every cell carries its teacher number under Qt::UserRole, so a cell can be traced back to
    // its teacher after the order changes.
    item->setData(Qt::UserRole, teacher);
    return item;
}

}  // namespace qv::teachers
