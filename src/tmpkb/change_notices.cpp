/*
 * Compares the loaded timetable's main cells with a current level, teacher by teacher and class by
 * class, and lays out the differences as printable notices. rowsOf pairs each lesson that left a
 * slot with the first changed slot where that lesson now stands. changeNotices keeps only the
 * teachers and classes that have such rows. noticeWorkbook stacks one titled, bordered block per
 * notice on a single sheet, under the shared memo, office and dates.
 */
#include "tmpkb/change_notices.h"

#include "text/index.h"
#include "text/utf8.h"

namespace qv::tmpkb {

namespace {

using engine::LessonGrids;
using engine::TimetableModel;


const std::string& nameIn(const std::vector<std::string>& names, int id)
{
    // Negative and out-of-range ids get a reference to this empty string, since a temporary cannot
    // be returned by reference.
    static const std::string none;
    return id >= 0 && at(id) < names.size() ? names[at(id)] : none;
}

std::string timeText(const TimetableModel& m, int s)
{
    // The reference nameIn returns points into the temporary copy of WeekName, which lives until
    // the concatenation ends.
    return nameIn({m.WeekName.begin(), m.WeekName.end()}, m.weekdayOfSlot(s)) + m.JieName[at(m.SlotPeriod[at(s)])];
}

// One row's cells of the compared grid: main cells of a class or a teacher.
using CellOf = int32_t (LessonGrids::*)(int, int) const;

// Rows of one class or teacher: each lesson taken away, with the slot it moved to when the same
// lesson turns up at a slot that changed; for teachers also the lessons received.
std::vector<NoticeRow> rowsOf(const TimetableModel& m, const LessonGrids& now, int id, bool teacher)
{
    // Teachers are compared through Renke_T and classes through Renke_B; both take the row id and
    // a slot.
    const CellOf cell = teacher ? static_cast<CellOf>(&LessonGrids::Renke_T) : static_cast<CellOf>(&LessonGrids::Renke_B);
    const LessonGrids& ref = m.grids();
    const int n = m.slotCount();
    // Indexed by slots 1..n. It marks a slot already given as some lesson's new time, so two
    // lessons never claim the same slot and the received-lessons pass skips it.
    std::vector<char> used(at(n + 1), 0);
    std::vector<NoticeRow> rows;
    auto describe = [&](int32_t d) {
        NoticeRow r;
        if (teacher) {
            r.first = nameIn(m.BanName, m.RenkeBan[at(d)]);
            r.second = nameIn(m.KemuName, m.RenkeKe[at(d)]);
        } else {
            r.first = nameIn(m.KemuName, m.RenkeKe[at(d)]);
            r.second = nameIn(m.TeaName, m.RenkeTea[at(d)]);
        }
        return r;
    };
    for (int s = 1; s <= n; ++s) {
        const int32_t q = (ref.*cell)(id, s);
        // Negative cells hold no lesson, and an unchanged slot gives no row.
        if (q < 0 || (now.*cell)(id, s) == q)
            continue;
        NoticeRow r = describe(q);
        r.oldTime = timeText(m, s);
        // Without a matching new slot, a teacher's lesson counts as taken over; for a class the
        // new time stays empty and its cell is left blank.
        r.newTime = teacher ? "被代课" : "";
        for (int j = 1; j <= n; ++j)
            if (!used[at(j)] && (now.*cell)(id, j) == q && (ref.*cell)(id, j) != q) {
                r.newTime = timeText(m, j);
                used[at(j)] = 1;
                break;
            }
        rows.push_back(std::move(r));
    }
    if (teacher)
        for (int j = 1; j <= n; ++j) {
            const int32_t u = (now.*cell)(id, j);
            // Leaves out slots that hold no lesson and slots whose lesson is a move already
            // reported; what remains are lessons this teacher received as a substitute.
            if (used[at(j)] || u < 0 || u == (ref.*cell)(id, j))
                continue;
            NoticeRow r = describe(u);
            r.oldTime = "代课";
            r.newTime = timeText(m, j);
            rows.push_back(std::move(r));
        }
    return rows;
}

}  // namespace

double memoRowHeight(const std::vector<std::string>& memo)
{
    size_t chars = 0;
    for (const std::string& line : memo)
        chars += text::utf8Length(line) + 2;
    // Example: lines of 30 and 40 characters count 32 + 42 = 74, which is one wrapped line, so the
    // height is (2 + 1) × 15 = 45.
    const size_t wrappedLines = chars / 38;  // whole lines of 38 characters
    return static_cast<double>(memo.size() + wrappedLines) * 15;
}

std::vector<Notice> changeNotices(const TimetableModel& m, const LessonGrids& now, bool teachers, bool classes)
{
    std::vector<Notice> out;
    if (teachers)
        for (int t = 1; t <= m.TeaOldNum; ++t)
            if (auto rows = rowsOf(m, now, t, true); !rows.empty())
                out.push_back({nameIn(m.TeaName, t) + "老师调代课通知", std::move(rows)});
    if (classes)
        for (int c = 1; c <= m.MaxBanID; ++c)
            if (auto rows = rowsOf(m, now, c, false); !rows.empty())
                out.push_back({nameIn(m.BanName, c) + "调课通知", std::move(rows)});
    return out;
}

sheets::Workbook noticeWorkbook(const std::vector<Notice>& notices, const NoticeOptions& o)
{
    sheets::Workbook book;
    sheets::Sheet& sh = book.addSheet("调课通知");
    const double widths[] = {15, 15, 23, 23};
    for (int c = 1; c <= 4; ++c)
        sh.setColumnWidth(c, widths[c - 1]);
    sh.page().paper = sheets::Paper::A4;
    sh.page().centerHorizontally = true;
    // The four columns stay on one A4 width whatever the program's default font measures.
    sh.page().fitToPageWidth = true;
    sh.page().top = sh.page().bottom = 15.0 / 72;  // 15 points
    std::string memo;
    for (const std::string& line : o.memo)
        memo += line + "\n";
    if (!memo.empty())
        memo.pop_back();
    const double memoHeight = memoRowHeight(o.memo);

    int r = 0;
    for (const Notice& n : notices) {
        // Decides the notice's kind from the title that changeNotices gave it.
        const bool teacher = n.title.ends_with("老师调代课通知");
        r += 1;
        sh.setText(r, 1, n.title);
        sh.merge({r, 1, r, 4});
        sh.setAlign({r, 1, r, 4}, sheets::HAlign::Center, sheets::VAlign::Center);
        sh.setFont({r, 1, r, 4}, {}, 18);
        // Leaves one empty row between the title and the memo row.
        r += 2;
        const int memoRow = r;
        sh.merge({r, 1, r, 4});
        r += 1;
        const int headings = r;
        const char* const teacherHeads[] = {"调代课班级", "调代课科目", "原上课时间", "现上课时间"};
        const char* const classHeads[] = {"调课科目", "调课教师", "原上课时间", "现上课时间"};
        for (int c = 1; c <= 4; ++c)
            sh.setText(r, c, teacher ? teacherHeads[c - 1] : classHeads[c - 1]);
        for (const NoticeRow& row : n.rows) {
            r += 1;
            sh.setText(r, 1, row.first);
            sh.setText(r, 2, row.second);
            sh.setText(r, 3, row.oldTime);
            if (!row.newTime.empty())
                sh.setText(r, 4, row.newTime);
        }
        // Sets a 12-point font over the memo row, the headings and the lesson rows of this notice.
        sh.setFont({memoRow, 1, r, 4}, {}, 12);
        sh.setText(memoRow, 1, memo);
        sh.setWrap({memoRow, 1, memoRow, 4});
        sh.setRowHeight(memoRow, memoHeight);
        const sheets::CellRange block{headings, 1, r, 4};
        sh.setAlign(block, sheets::HAlign::Center, sheets::VAlign::Center);
        sh.setBorders(block, sheets::Line::Thin);
        sh.borderAround(block, sheets::Line::Medium);
        // Leaves one empty row under the block before the office line. The issued date follows,
        // then a 30-point row ends the notice, and the next title starts on the row after it.
        r += 2;
        sh.setFont({r, 1, r + 1, 4}, {}, 12);
        if (o.validity)
            sh.setText(r, 2, "期限:" + *o.validity);
        sh.setText(r, 4, o.office);
        sh.setAlign({r, 4, r, 4}, sheets::HAlign::Right, sheets::VAlign::Center);
        r += 1;
        sh.setText(r, 4, o.issued);
        sh.setAlign({r, 4, r, 4}, sheets::HAlign::Right, sheets::VAlign::Center);
        r += 1;
        sh.setRowHeight(r, 30);
    }
    return book;
}

}  // namespace qv::tmpkb
