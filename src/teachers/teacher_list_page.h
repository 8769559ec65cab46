#pragma once
// The teacher list view "4.教师" and its add-assignment window "TFrmAddKe".

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableWidget;

namespace qv::teachers {

struct TeacherSession;
class TeacherListPage;
class TeacherRows;

class TFrmAddKe : public QDialog {
public:
    TFrmAddKe(TeacherSession& s, TeacherListPage* page);
    void showFor(int teacher);

private:
    std::vector<int> selectedIds(QListWidget* list) const;
    void refillSubjects();
    void updateCount();
    void add();

    TeacherSession& s_;
    TeacherListPage* page_;
    int teacher_ = 0;
    double remainder_ = 0;
    QListWidget *classes_ = nullptr, *subjects_ = nullptr;
    QLabel* lblCount_ = nullptr;
    QDoubleSpinBox* count_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
};

class TeacherListPage : public QWidget {
public:
    explicit TeacherListPage(TeacherSession& s);
    ~TeacherListPage() override;

    // A remaining lesson dropped on a teacher row: asks the count; true when it was added.
    bool dropRemainder(int remainderRow, int teacherRow);
    // An assignment of the panel dropped on another teacher row.
    void moveAssignment(int demand, int teacherRow);
    void deleteAssignment();
    void assignmentsAdded();
    void selectRow(int row);

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void refillAll();
    void refillTeachers();
    void refillRemainders();
    // The selected teacher's assignments, the item at `select` (or the last one) selected.
    void refillPanel(int select = -1);
    int selectedRow() const;
    int selectedTeacher() const;
    void selectionChanged();
    void addTeacherRow();
    void deleteTeacher();
    void showFillMenu();
    void dropOnTeacher(QObject* source, const QPoint& at);
    void openAddKe();

    TeacherSession& s_;
    int copiedMarks_ = 0;
    std::vector<std::string> undo_;
    QTableWidget* list_ = nullptr;
    std::unique_ptr<TeacherRows> rows_;
    QListWidget* remain_ = nullptr;
    QListWidget* panelList_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel *lblSummaryHead_ = nullptr, *lblRemain_ = nullptr;
    QLineEdit* edtFind_ = nullptr;
    QPushButton *btnDel_ = nullptr, *btnFirst_ = nullptr, *btnUp_ = nullptr, *btnDown_ = nullptr, *btnLast_ = nullptr;
    QPushButton *btnAddKe_ = nullptr, *btnDelKe_ = nullptr, *btnPaste_ = nullptr;
    QMenu* fillMenu_ = nullptr;
    QAction* actUndo_ = nullptr;
    TFrmAddKe* addKe_ = nullptr;
};

}  // namespace qv::teachers
