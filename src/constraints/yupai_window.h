#pragma once
// The pre-placement window "课程预排": every subject's marks of one class, a grade or the whole
// school, slot by slot, with set, clear, copy and paste of a slot. It edits a working copy: 确定
// stores it in one transaction, 取消 drops it.

#include "constraints/mark_grid_view.h"

#include <QDialog>

#include <optional>
#include <utility>

class QTableWidget;
class QTreeWidget;

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

class TfrmYuPai : public QDialog {
public:
    TfrmYuPai(app::PageHost& host, QWidget* parent);
    void open();

    // The slot menu's commands on the selected slot (also what tests call).
    void setSlot();
    void clearSelectedSlot();
    void copySelectedSlot();
    void pasteToSelectedSlot();
    void selectSlot(int row, int col);

private:
    void build();
    void showGrid();
    void clearAll();
    void store();
    std::vector<size_t> range() const;
    QString rangeName() const;
    int weekdayOf(int col) const { return week_.weekdays[static_cast<size_t>(col)]; }

    app::PageHost& host_;
    PresetWeek week_;
    StoredMarks marks_;
    std::vector<std::string> subjectNames_;  // by id
    std::optional<std::pair<int, int>> selected_, copied_;  // row, column

    QTreeWidget* tvBan_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

}  // namespace qv::constraints
