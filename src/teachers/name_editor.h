#pragma once
// The in-place editor of the teacher lists' full and short names: every keystroke reaches the
// names at once; the arrows move between the two name columns and the rows, Enter goes down,
// Tab from the full name to the short name and on to the next row's full name.

#include <QStyledItemDelegate>

#include <functional>

class QTableWidget;

namespace qv::teachers {

class NameDelegate : public QStyledItemDelegate {
public:
    using OnText = std::function<void(int row, int column, const QString& text)>;
    NameDelegate(QTableWidget* table, int nameColumn, int shortColumn, OnText onText);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    void moveTo(QWidget* editor, int row, int column);

    QTableWidget* table_;
    int nameColumn_, shortColumn_;
    OnText onText_;
};

}  // namespace qv::teachers
