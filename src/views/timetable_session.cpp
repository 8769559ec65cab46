/*
 * Loads the timetable module's data into a new model and keeps the session consistent with it;
 * also stores the chosen grid orientation. open() takes the pending request and builds a fresh
 * model, which replaces the current one only when every read succeeded. A failed load therefore
 * leaves the previous model and selections in place. After a successful load, history and
 * highlights are reset and the class and teacher selections are clamped to the new model's sizes.
 */
#include "views/timetable_session.h"

#include "engine/inputs.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/database.h"
#include "store/datafile.h"
#include "store/school_settings.h"

#include <QApplication>

#include <exception>
#include <utility>

namespace qv::views {

bool TimetableSession::open()
{
    auto fresh = std::make_unique<engine::TimetableModel>();
    // std::exchange takes the pending request and resets next to the main timetable, even when the
    // load below fails.
    const OpenRequest request = std::exchange(next, OpenRequest{});
    try {
        store::Database& db = host.dataFile().db();
        // The spare demands of a temporary timetable are made with the demand arrays.
        fresh->setSpareDemands(request.KbOpenMode == 1);
        engine::loadBaseData(db, *fresh);
        if (request.KbOpenMode == 1)
            bar = tmpkb::loadTemporaryTimetable(db, *fresh, request.TmpKbId, request.ParentKbID, tmpkb::today()).bar;
        else
            engine::LoadKeChenData(db, *fresh);
    } catch (const std::exception& e) {
        host.hooks().inform(host.dialogParent(), app::q("读取课程表失败：") + app::q(e.what()));
        return false;
    }
    const auto& state = host.state();
    // The week names come from the application state; only as many as the model holds are copied.
    for (size_t i = 0; i < fresh->WeekName.size(); ++i)
        fresh->WeekName[i] = state.WeekName[i];
    model = std::move(fresh);
    loaded = true;
    host.state().temporaryTimetableOpen = model->spareDemands();
    ++loadGeneration;
    history.clear();
    highlights.resize(model->KemuOldNum, model->TeaOldNum);
    orientation = host.dataFile().flags().TimetableLayout == 2 ? Orientation::DaysAsRows : Orientation::DaysAsColumns;
    // The selection is clamped into 1..MaxBanID: a selection of 30 in a school of 24 classes
    // becomes 24, and with no classes it becomes 1.
    SelBanKB = std::max(1, std::min(SelBanKB, model->MaxBanID));
    SelTeaKB = std::max(1, std::min(SelTeaKB, model->TeaOldNum));
    return true;
}

void TimetableSession::storeOrientation(Orientation o)
{
    orientation = o;
    if (host.state().login.isViewer())
        return;
    try {
        store::Database& db = host.dataFile().db();
        store::Transaction tx(db);
        store::setTimetableLayout(db, o == Orientation::DaysAsRows ? store::TimetableLayout::DaysAsRows
                                                                   : store::TimetableLayout::DaysAsColumns);
        tx.commit();
        // The flags are reloaded after the commit, so a later open reads the new layout.
        host.reloadFlags();
    } catch (const std::exception&) {
        // The layout still changes on screen; the stored choice stays as it was.
    }
}

// Rgb packs red, green and blue into bits 16–23, 8–15 and 0–7; for example, 0x102030 gives (16,
// 32, 48).
QColor colour(Rgb rgb) { return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)); }

}  // namespace qv::views
