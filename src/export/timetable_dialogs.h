#pragma once
// The timetable export windows: "导出、打印课程表" (one table per class, teacher or room), the
// whole-school export "导出，打印", and the distribution view's export.

#include "engine/timetable_model.h"
#include "pagehost/page_services.h"
#include "views/whole_school.h"

namespace qv::exporting {

using app::ExportPreselect;

void showTimetableExport(app::PageHost& host, const engine::TimetableModel& m, const ExportPreselect& pre);
// `highlights` gives the subject filter's "突出显示的科目"; may be null.
void showWholeExport(app::PageHost& host, const engine::TimetableModel& m, bool teachers,
                     const views::Highlights* highlights);
void exportDistribution(app::PageHost& host, const engine::TimetableModel& m);

}  // namespace qv::exporting
