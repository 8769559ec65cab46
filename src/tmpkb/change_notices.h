#pragma once
// Change notices: for every teacher (and, on request, every class) whose lessons differ between
// the loaded timetable and the current level, a printable notice of the lessons taken over,
// moved or received, under the memo text, the issuing office and the date. Main cells only.

#include "engine/timetable_model.h"
#include "sheets/workbook.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::tmpkb {

inline constexpr const char* kDefaultMemoLine = "　　因特殊原因，需要对课程进行调整，具体调整情况如下：";
inline constexpr const char* kDefaultOffice = "教务处";
inline constexpr const char* kNoChanges = "您的课程表未有任何调动，无需导出调课通知。";

struct NoticeOptions {
    std::vector<std::string> memo{kDefaultMemoLine};  // one entry per line
    std::string office = kDefaultOffice;
    std::string issued;                  // "2026.3.9"
    std::optional<std::string> validity;  // "2026.03.09～2026.03.13" while a task is open
    bool teachers = true;                // "教师通知"
    bool classes = false;                // "班级通知"
};

// (lines + ⌊characters / 38⌋) × 15, the characters counting a CR LF after every line.
double memoRowHeight(const std::vector<std::string>& memo);

// One notice row: the lesson's class (or subject) and subject (or teacher), its old and its new
// time ("被代课" / "代课" where it has none).
struct NoticeRow {
    std::string first, second, oldTime, newTime;
};
struct Notice {
    std::string title;
    std::vector<NoticeRow> rows;
};
// The notices in order, teachers first; `now` is the current level, compared with the loaded grids.
std::vector<Notice> changeNotices(const engine::TimetableModel& m, const engine::LessonGrids& now, bool teachers,
                                  bool classes);

// The workbook of the notices, ready for printing; one sheet.
sheets::Workbook noticeWorkbook(const std::vector<Notice>& notices, const NoticeOptions& o);

}  // namespace qv::tmpkb
