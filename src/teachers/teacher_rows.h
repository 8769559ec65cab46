#pragma once
// The teacher rows of the roster and of the list view: one table row per teacher in roster
// order, with the same adding, moving, finding and name editing in both.

#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace qv::teachers {

struct TeacherSession;

class TeacherRows {
public:
    struct Columns {
        int name, shortName;
    };
    // `refill` rebuilds the table from the session; `namesChanged` runs after a name reached the
    // session, at each keystroke and when the editor closes.
    TeacherRows(TeacherSession& s, QTableWidget* table, Columns columns, std::function<void()> refill,
                std::function<void()> namesChanged);

    std::vector<int> selectedRows() const;
    int selectedRow() const;
    void selectRow(int row);
    // Appends a teacher, selects the row and opens its name; says so when no number is free.
    void add(QWidget* messageParent);
    // Moves the selected row to insertion point `to`.
    void moveSelected(int to);
    void connectMoves(QPushButton* first, QPushButton* up, QPushButton* down, QPushButton* last);
    void find(const QString& text);
    // Rebuilds the table, one call per row with its teacher and assignment summary; the
    // table's changes meanwhile are not edits.
    void fill(const std::function<void(int row, int teacher, const QString& summary)>& fillRow);
    // A cell's text and teacher number, the item made when missing.
    QTableWidgetItem* put(int row, int column, const QString& text, bool editable, int teacher);

    bool building = false;  // the table is being filled: its changes are not edits

private:
    void writeName(int row, int column, const QString& text);

    TeacherSession& s_;
    QTableWidget* table_;
    Columns columns_;
    std::function<void()> refill_, namesChanged_;
};

}  // namespace qv::teachers
