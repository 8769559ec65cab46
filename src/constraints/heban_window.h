#pragma once
// The merged-class window "合班课": choose a subject, tick the classes, merge or split, confirm.

#include "constraints/heban_editor.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

class TFrmHeBan : public QDialog {
public:
    explicit TFrmHeBan(app::PageHost& host);
    // Loads the groups and shows the window modally.
    void showGroups();

private:
    void subjectChosen();
    void ticked(QListWidgetItem* item);
    std::vector<int> tickedCandidates() const;
    void merge();
    void split();
    void confirm();
    void listCandidates();
    void addGroupRow(size_t group);

    app::PageHost& host_;
    HebanEditor editor_;
    bool filling_ = false;
    QListWidget *subjects_ = nullptr, *candidates_ = nullptr, *groups_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton *btnHeBan_ = nullptr, *btnSplit_ = nullptr;
};

}  // namespace qv::constraints
