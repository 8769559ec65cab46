#pragma once
// The combined preset editor "预设“尽量排、一定排、不排”" of the scheduling page: the marks of
// any ticked classes x subjects, or of any ticked teachers, on one grid; 保存 rewrites both mark
// tables in one transaction.

#include "constraints/mark_grid_view.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

class TfrmSelKeTeshu : public QDialog {
public:
    TfrmSelKeTeshu(app::PageHost& host, QWidget* parent);
    // Refused for a viewer; otherwise opens on the stored marks. `saved` runs after 保存.
    void open(std::function<void()> saved);

private:
    void build();
    std::vector<MarkGrid*> chosen();
    void showChoice();
    void save();

    app::PageHost& host_;
    StoredMarks marks_;
    std::function<void()> saved_;
    QTabWidget* tabs_ = nullptr;
    QListWidget *lvBan_ = nullptr, *lvKe_ = nullptr, *lvTea_ = nullptr;
    QLabel* edtName_ = nullptr;
    MarkGridView* grid_ = nullptr;
    QPushButton* btnReset_ = nullptr;
    QToolButton *btnBanChoice_ = nullptr, *btnKeChoice_ = nullptr, *btnTeaChoice_ = nullptr;
};

}  // namespace qv::constraints
