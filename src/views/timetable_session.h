#pragma once
// What the three timetable pages share while the timetable module is open: the timetable in
// memory, the view selection, the orientation and the page history.

#include "engine/timetable_model.h"
#include "tmpkb/tmp_timetable.h"
#include "views/grid_layout.h"
#include "views/page_history.h"
#include "views/whole_school.h"

#include <QColor>

#include <functional>
#include <memory>

namespace qv::app {
class PageHost;
}

namespace qv::views {

class TimetablePage;

// Which timetable the next opening of the module loads: the main one, or a temporary one
// (`KbOpenMode` 1) by id, or a new one on a base.
struct OpenRequest {
    int32_t KbOpenMode = 0;
    int32_t TmpKbId = 0;
    int32_t ParentKbID = 0;
};

// `SelKB`: the view shown.
enum class ViewKind { Room = 0, Class = 1, Teacher = 2, Whole = 3, Master = 4 };

struct TimetableSession {
    explicit TimetableSession(app::PageHost& h) : host(h) {}

    app::PageHost& host;
    std::unique_ptr<engine::TimetableModel> model = std::make_unique<engine::TimetableModel>();
    bool loaded = false;
    bool switching = false;  // moving between the module's own pages: no reload
    int SelKB = 1, SelBanKB = 1, SelTeaKB = 1;
    Orientation orientation = Orientation::DaysAsColumns;
    PageHistory history;
    Highlights highlights;
    int loadGeneration = 0;  // grows with every load; lazily built views compare it
    // The next opening's timetable; an opening takes it and leaves the main timetable as the next.
    OpenRequest next;
    tmpkb::TaskBar bar;  // the date bar of an open temporary timetable
    TimetablePage* page = nullptr;
    bool temporary() const { return loaded && model->spareDemands(); }

    const engine::TimetableModel& m() const { return *model; }
    // Opening the module: base data and the stored timetable into a fresh model. False (and a
    // message shown) when the data file could not be read.
    bool open();
    // Stores the orientation in the data file; a viewer changes it in memory only.
    void storeOrientation(Orientation o);

    // Switches view: the page of the view opens (the module stays loaded) and shows it.
    std::function<void(ViewKind)> switchView;
    std::function<void(int cls)> openClass;
    std::function<void(int teacher)> openTeacher;
    std::function<void()> showDistribution;
    // "调动课程表" under "被调动的表": export every changed timetable.
    std::function<void()> exportChanged;
};

QColor colour(Rgb rgb);

}  // namespace qv::views
