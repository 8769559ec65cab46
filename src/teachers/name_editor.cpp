/*
 * Each edit of a name column gets a QLineEdit that passes every user edit to onText_ along with
 * the cell's row and column. The delegate's event filter catches the arrow, Enter and Tab keys,
 * commits and closes the current editor, and opens the editor of the next cell. Each editor stores
 * its own row and column as properties because the table's current cell can differ from the cell
 * being edited.
 */
#include "teachers/name_editor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace qv::teachers {

NameDelegate::NameDelegate(QTableWidget* table, int nameColumn, int shortColumn, OnText onText)
    : QStyledItemDelegate(table), table_(table), nameColumn_(nameColumn), shortColumn_(shortColumn),
      onText_(std::move(onText))
{
}

QWidget* NameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edtName"));
    const int row = index.row(), column = index.column();
    edit->setProperty("row", row);
    edit->setProperty("column", column);
    // textEdited fires only for the user's typing, not for a programmatic setText, so filling the
    // table does not call onText_.
    connect(edit, &QLineEdit::textEdited, edit, [this, row, column](const QString& text) { onText_(row, column, text); });
    return edit;
}

void NameDelegate::moveTo(QWidget* editor, int row, int column)
{
    // A move above the first row or below the last is ignored, and the editor stays open.
    if (row < 0 || row >= table_->rowCount())
        return;
    // The old editor is committed and closed before the next one opens, so its text is written to
    // the cell.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    table_->setCurrentCell(row, column);
    if (QTableWidgetItem* item = table_->item(row, column)) {
        table_->editItem(item);
        // The editor just opened is found by its object name, so that its text can be selected for
        // overtyping.
        if (auto* edit = table_->findChild<QLineEdit*>(QStringLiteral("edtName")))
            edit->selectAll();
    }
}

bool NameDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    // The editor's own cell: the table's current cell need not be it.
    const int row = editor->property("row").toInt(), column = editor->property("column").toInt();
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left: moveTo(editor, row, nameColumn_); return true;
    case Qt::Key_Right: moveTo(editor, row, shortColumn_); return true;
    case Qt::Key_Up: moveTo(editor, row - 1, column); return true;
    case Qt::Key_Down: moveTo(editor, row + 1, column); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: moveTo(editor, row + 1, column); return true;
    case Qt::Key_Tab:
        // Tab from the full name goes to the short name in the same row; from any other column it
        // goes to the next row's full name.
        if (column == nameColumn_)
            moveTo(editor, row, shortColumn_);
        else
            moveTo(editor, row + 1, nameColumn_);
        return true;
    default: return QStyledItemDelegate::eventFilter(object, event);
    }
}

}  // namespace qv::teachers
