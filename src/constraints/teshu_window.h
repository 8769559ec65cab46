#pragma once
// The single preset editor "预设“尽量排、一定排、不排”": the marks of one subject over a range
// of classes (whole school, a grade, a class), or of the selected teachers, on a week grid.
// It edits a working copy; 确定 hands it back, 取消 drops it.

#include "constraints/mark_grid_view.h"
#include "constraints/preset_marks.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

class TfrmTeshu : public QDialog {
public:
    TfrmTeshu(app::PageHost& host, QWidget* parent);

    // The chosen subjects' marks over a range of classes; the arrows move to the row before or
    // after. True when 确定 handed the working copy back to every row.
    bool editSubjects(SubjectChoice& choice, const std::vector<basedata::SubjectClass>& classes,
                      const std::vector<std::pair<int, std::string>>& grades);
    // The marks of the chosen teachers among the rows of the page's list, one grid each; the
    // arrows (shown when the page follows them) move to the row before or after.
    bool editTeachers(TeacherChoice& choice);

private:
    void build();
    std::vector<MarkGrid*> shown();
    void showSubjects();
    void showTeachers();
    void step(int delta);
    bool run();

    app::PageHost& host_;
    std::vector<MarkGrid> working_;                // every teacher row
    std::vector<std::vector<MarkGrid>> subjects_;  // every row's layers
    SubjectChoice* choice_ = nullptr;
    TeacherChoice* teachers_ = nullptr;
    std::vector<size_t> range_;  // layers a mark is written to
    std::vector<basedata::SubjectClass> classes_;
    bool subject_ = true;

    QTreeWidget* tvRange_ = nullptr;
    QLabel* edtName_ = nullptr;
    QPushButton *btnPrev_ = nullptr, *btnNext_ = nullptr;
    MarkGridView* grid_ = nullptr;
};

}  // namespace qv::constraints
