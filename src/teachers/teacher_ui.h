#pragma once
// What the teacher windows share: the teachers and demands in memory between loading and the
// teacher save, and the calls by which one window asks the others to show a change.

#include "pagehost/page_helpers.h"
#include "shell/page_table.h"
#include "teachers/teacher_page.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace qv::app {
class PageHost;
}

namespace qv::teachers {

using app::q;
using app::s8;

class TFrmSelTea_Rk;

struct TeacherSession {
    explicit TeacherSession(app::PageHost& h) : host(h) {}

    app::PageHost& host;
    TeacherPage page;
    bool loaded = false;
    bool showCounts = true;        // "显示节数"
    bool showAssignments = true;   // the roster's "显示任课"
    // The views redraw from `page`; each window registers what it redraws.
    std::vector<std::function<void()>> redraws;
    TFrmSelTea_Rk* roster = nullptr;
    bool switching = false;  // the other view opens on the same memory

    // Between the assignment page and the list view, keeping the edits.
    void switchTo(shell::Page page);

    void changed();
    void redrawAll();
    // Refused for a viewer, with the frame's message.
    bool refused();
    // Loads teachers and demands from the data file.
    void load();
    // The teacher save with its messages; false when it failed.
    bool save();
};

QWidget* buildAssignmentPage(TeacherSession& session);
QWidget* buildTeacherListPage(TeacherSession& session);

// The single preset editor on the teachers' marks; true when 确定 changed them in memory (the
// teacher save writes them). With `onStep` the arrows move through the roster and the page
// selects the teacher they reach.
bool editTeacherPresets(TeacherSession& session, QWidget* parent, const std::vector<int>& teachers,
                        std::function<void(int teacher)> onStep = {});

// The count dialog "修改任课节数" for a cell; true when the counts were changed.
bool editCellCounts(TeacherSession& session, int banid, int kemuid, QWidget* near);

}  // namespace qv::teachers
