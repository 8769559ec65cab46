#pragma once
// `TfrmFreeTea`: the free-teacher query "查询空闲或有课的老师" and, on an open temporary timetable,
// the substitution window "临时代课"; with it the subject picker `TfrmSelKe` and the small
// teacher timetable `TFrmTmpKb`.

#include "tmpkb/free_teachers.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QGridLayout;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace qv::app {
class PageHost;
}

namespace qv::tmpkb {

class SlotCell;

// `TfrmSelKe`: one subject of the school, or none.
class TfrmSelKe : public QDialog {
public:
    explicit TfrmSelKe(QWidget* parent);
    // `fromSubstitution`: the substitution window's caption and the preselected subject.
    void prepare(const TimetableModel& m, bool fromSubstitution);
    int32_t ResultInt = 0;

private:
    QTreeWidget* lv_;
    QPushButton *btnOk, *btnCancel;
};

// `TFrmTmpKb`: one teacher's week, read-only.
class TFrmTmpKb : public QDialog {
public:
    explicit TFrmTmpKb(QWidget* parent);
    void fill(const TimetableModel& m, int32_t teacher, const std::vector<SlotMark>& marks, bool escHint);
    int32_t KbId = 0;

private:
    QTableWidget* grid_;
};

class TfrmFreeTea : public QDialog {
public:
    TfrmFreeTea(app::PageHost& host, QWidget* parent);
    ~TfrmFreeTea() override;

    // Query mode on a model of its own (the timetable of today), shown modally.
    void showQuery(std::unique_ptr<TimetableModel> m);
    // Substitution mode on the open temporary timetable; true when lessons were given.
    bool showSubstitution(TimetableModel& m, ShownTimetable shown);

    // The controls' handlers (tests drive them).
    void clickSlot(int slot);
    void btnClearClick();
    void btnOKClick();
    void btnFnClick();
    void btnToExcelClick();
    void setSubject(int32_t subject);
    QListWidget* teacherList() const { return lvTea; }

private:
    // The listed teachers' workbook, for the export, the PDF and the preview; nullopt (said) when
    // the list is empty.
    std::optional<sheets::Workbook> listBook();
    void build(bool substitution);
    void refreshList();
    std::vector<int> selectedSlots() const;
    void paintSlot(int slot);
    void openTeacher(int32_t teacher);
    const LessonGrids& examined() const;

    app::PageHost& host_;
    std::unique_ptr<TimetableModel> own_;
    TimetableModel* m_ = nullptr;
    bool isChn = false;
    ShownTimetable shown_;
    std::vector<int32_t> JieVar;
    int32_t SelKe = 0;
    bool substituted_ = false;

    QWidget* grid_;
    QGridLayout* gridLayout_;
    std::vector<SlotCell*> cells_;
    QLabel *lblGrid, *lblList, *lblKeName;
    QListWidget* lvTea;
    QRadioButton *rb1, *rb2;
    QLineEdit* edtFn;
    QPushButton *btnFn, *btnClear, *btnToExcel, *btnOK, *btnCancel, *btnSelKe, *btnCancelKe;
    QCheckBox *chkOnlyKe, *chkOnlyJi, *chkOnlyBan;
    QWidget* pnlBu;
    TfrmSelKe* selKe_;
    TFrmTmpKb* tmpKb_;
};

}  // namespace qv::tmpkb
