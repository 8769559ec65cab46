#pragma once
// The single preset editor "预设“尽量排、一定排、不排”": the marks of one subject over a range
// of classes (whole school, a grade, a class), or of the selected teachers, on a week grid.
// It edits a working copy; 确定 hands it back, 取消 drops it.

#include "constraints/mark_grid_view.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

class TfrmTeshu : public QDialog {
public:
    TfrmTeshu(app::PageHost& host, QWidget* parent);

    // One subject's layers (0 = all classes, then one per class of `classes`); true when 确定
    // replaced them.
    bool editSubject(const std::string& subject, std::vector<MarkGrid>& layers,
                     const std::vector<basedata::SubjectClass>& classes,
                     const std::vector<std::pair<int, std::string>>& grades);
    // The marks of the selected teachers, one grid each; `name` is the teacher's, or empty for
    // several.
    bool editTeachers(const std::string& name, const std::vector<MarkGrid*>& teachers);

private:
    void build();
    std::vector<MarkGrid*> shown();
    bool run();

    app::PageHost& host_;
    std::vector<MarkGrid> working_;
    std::vector<size_t> range_;  // indexes into working_ that a mark is written to
    std::vector<basedata::SubjectClass> classes_;
    bool subject_ = true;

    QTreeWidget* tvRange_ = nullptr;
    QLabel* edtName_ = nullptr;
    MarkGridView* grid_ = nullptr;
};

}  // namespace qv::constraints
