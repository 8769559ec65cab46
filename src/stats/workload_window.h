#pragma once
// The workload window "工作量统计": each teacher's due, actual and difference counts and weights
// over the chosen dates, recomputed on every date change, with its two exports and the subject
// weights dialog.

#include "sheets/workbook.h"

#include <QDialog>

#include <optional>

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
    // The two exports' workbooks, shared with 导出PDF and 打印预览: the list as shown, over the
    // chosen dates, and the weekly demands.
    std::optional<sheets::Workbook> actualBook() const;
    std::optional<sheets::Workbook> weeklyBook() const;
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
