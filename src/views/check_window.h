#pragma once
// The floating check window "课程检测": the checks of the class shown, rewritten on every show.

#include "views/kb_checks.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QTextEdit;

namespace qv::views {

class TFrmShowKbInfo : public QWidget {
    Q_OBJECT

public:
    explicit TFrmShowKbInfo(QWidget* parent);

    // ShowKbInfo_B: the lines of class B, whether the window is visible or not.
    void ShowKbInfo_B(const TimetableModel& m, int cls);
    bool progressChecked() const;
    void setProgressChecked(bool on);
    QString text() const;

    std::function<void()> onClosed;          // unticks "检测窗口"
    std::function<void()> onProgressToggled;  // re-checks the class shown
    // Where the window goes the first time it is shown (unset: the screen's lower right), and
    // where the user moved it since.
    std::function<QPoint()> firstPlace;
    std::function<void(QPoint)> onMoved;

protected:
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent*) override;

private:
    QTextEdit* redtInfo;
    QCheckBox* chkYizi;
    bool placed_ = false;
    void showEvent(QShowEvent*) override;
};

}  // namespace qv::views
