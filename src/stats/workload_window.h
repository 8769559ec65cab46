#pragma once
// The workload window "工作量统计": each teacher's due, actual and difference counts and weights
// over the chosen dates, recomputed on every date change, with its two exports and the subject
// weights dialog.

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace qv::app {
class PageHost;
}
namespace qv::engine {
class TimetableModel;
}

namespace qv::stats {

class TFrmOutWorkNum : public QDialog {
public:
    TFrmOutWorkNum(app::PageHost& host, QWidget* parent);

    // Shows the window modally over the main timetable loaded in `m`.
    void showWorkload(const engine::TimetableModel& m);
    void ReShowData();

private:
    void FormShow();
    void dtp1Change();
    void dtp2Change();
    void btnFnTeaClick();
    void btnQzClick();
    void mniTimeWorkClick();
    void mniWeekWorkClick();
    void showTimetable(int row);

    app::PageHost& host_;
    const engine::TimetableModel* m_ = nullptr;
    bool shown_ = false;
    QDateEdit *dtp1 = nullptr, *dtp2 = nullptr;
    QTreeWidget* lv1 = nullptr;
    QLabel* stat1 = nullptr;
    QLineEdit* edtFnTea = nullptr;
};

}  // namespace qv::stats
