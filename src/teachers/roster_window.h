#pragma once
// The teacher roster "TFrmSelTea_Rk": the list of teachers with their assignments, in list mode
// (add, delete, rename, reorder) and in picking mode for a cell of the assignment grid.

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace qv::teachers {

struct TeacherSession;
class RosterTable;
class TeacherRows;

class TFrmSelTea_Rk : public QDialog {
public:
    explicit TFrmSelTea_Rk(TeacherSession& session);
    ~TFrmSelTea_Rk() override;

    // List mode, modal.
    void showList();
    // Picking mode for a cell, beside the grid.
    void showPicking(int banid, int kemuid);
    int cellClass() const { return banid_; }
    int cellSubject() const { return kemuid_; }

    // Rebuilds every row from the session (order, names, summaries).
    void refill();
    // Chooses the selected teacher for the current cell.
    void chooseSelected();
    void addRow();
    void deleteSelected();
    // Moves the selected row to insertion point `to`.
    void moveSelected(int to);
    void find(const QString& text);
    void moveDropped(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void prepare(bool picking);
    // Picking: beside the assignment grid, at the screen's right, or where the user moved it.
    void placeForPicking();
    bool picking_ = false;
    void chooseTeacher(int teacher);
    void refreshCell();
    void refreshSummaries();
    void redrawOthers();
    void updateButtons();
    void locateCellTeacher();
    void fill(int kind);
    void undoFill();
    void selectGroup(int zid);
    void pasteMarks();
    void showPresets();
    void editPresets();
    int selectedRow() const;
    std::vector<int> selectedRows() const;
    void selectRow(int row);

    TeacherSession& s_;
    int banid_ = 0, kemuid_ = 0;
    int copiedMarks_ = 0;
    bool redrawingOthers_ = false;
    bool groupSelecting_ = false;
    std::vector<std::string> undo_;
    RosterTable* list_ = nullptr;
    std::unique_ptr<TeacherRows> rows_;
    QLineEdit* edtFind_ = nullptr;
    QWidget* side_ = nullptr;
    QLabel* lblCell_ = nullptr;
    QListWidget* lstCellTea_ = nullptr;
    QLabel* lblPreset_ = nullptr;
    QPushButton *btnChoose_ = nullptr, *btnDel_ = nullptr, *btnPreset_ = nullptr;
    QPushButton *btnFirst_ = nullptr, *btnUp_ = nullptr, *btnDown_ = nullptr, *btnLast_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    QMenu* fillMenu_ = nullptr;
    QAction* actChoose_ = nullptr;
    QAction* actPaste_ = nullptr;
    QAction* actUndo_ = nullptr;
    QAction* actShowRk_ = nullptr;
};

}  // namespace qv::teachers
