/*
 * Builds the two export workbooks from a plan. masterSheet lays out one block per examined grade:
 * a header row with the grade name and its used rooms' names, then one row per exam in start order
 * holding each room's cell text, with one blank row between blocks. teacherSheet walks the
 * examined exams and their used rooms, gives each invigilating teacher a row the first time they
 * turn up, and appends one column per duty while it sums that teacher's minutes. Both frame their
 * blocks with formatBlock and turn ids into names through nameOf.
 */
#include "invigilation/jiankao_sheets.h"

#include <algorithm>
#include <map>

namespace qv::invigilation {

namespace {

// Thin lines throughout, a medium outline, contents centred both ways.
void formatBlock(sheets::Sheet& sheet, const sheets::CellRange& range)
{
    sheet.setBorders(range, sheets::Line::Thin);
    sheet.borderAround(range, sheets::Line::Medium);
    sheet.setAlign(range, sheets::HAlign::Center, sheets::VAlign::Center);
    sheet.setWrap(range);
}

const std::string& nameOf(const std::vector<std::string>& names, int id)
{
    // A static empty string lets the function return a reference that stays valid for an id that
    // is negative or past the end of the list.
    static const std::string none;
    return id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<size_t>(id)] : none;
}

}  // namespace

std::optional<sheets::Workbook> masterSheet(const Plan& plan, const School& school)
{
    sheets::Workbook book;
    sheets::Sheet& sheet = book.addSheet("监考总表");
    sheet.setText(1, 1, "监考安排表(注：由于监考表差异较大，打印前最好先调整或另制表模。)");
    // q is the last row written and w is the widest block's last column. Because q starts at 0 and
    // each grade adds 2, the first header lands on row 3 below the title, and every later block
    // starts two rows after the previous one ends.
    int q = 0, w = 0;
    for (int g : plan.examGrades()) {
        const std::vector<int> rooms = plan.usedRooms(g);
        q += 2;
        const int top = q;
        sheet.setText(q, 1, nameOf(school.gradeNames, g));
        for (size_t i = 0; i < rooms.size(); ++i)
            sheet.setText(q, static_cast<int>(i) + 2, plan.rooms[static_cast<size_t>(rooms[i] - 1)].name);
        for (int k : plan.examsByStart(g)) {
            ++q;
            sheet.setText(q, 1, examLabel(plan, school, g, k));
            for (size_t i = 0; i < rooms.size(); ++i)
                sheet.setText(q, static_cast<int>(i) + 2, cellText(plan, school, {g, k, rooms[i]}));
        }
        // The label takes column 1 and each room takes one more column, so three rooms fill
        // columns 2 to 4 and right is 4.
        const int right = static_cast<int>(rooms.size()) + 1;
        w = std::max(w, right);
        formatBlock(sheet, {top, 1, q, right});
    }
    // q stays 0 only when no grade sits an exam; the window then shows kPlanUnfinished.
    if (q == 0)
        return std::nullopt;
    for (int r = 1; r <= q; ++r)
        sheet.setRowHeight(r, 55);
    sheet.setColumnWidth(1, 24);
    for (int c = 2; c <= w; ++c)
        sheet.setColumnWidth(c, 10);
    sheet.page().gridlines = false;
    return book;
}

sheets::Workbook teacherSheet(const Plan& plan, const School& school)
{
    sheets::Workbook book;
    sheets::Sheet& sheet = book.addSheet("教师分配表");
    sheet.setText(1, 1, "教师监考分配表(注：由于监考分配表差异较大，打印前最好先调整或另制表模。)");
    sheet.setText(2, 1, "教师");
    sheet.setText(2, 2, "节数\n合计");
    sheet.setText(2, 3, "监考时间\n合计(分)");
    struct Row {
        int row = 0, column = 0, minutes = 0;
    };
    // Keyed by teacher id. row is the sheet row given on that teacher's first duty, column is the
    // last duty column written, and minutes is the running total.
    std::map<int, Row> rows;
    // The header sits on row 2, so the first teacher gets row 3. Rows follow the order in which
    // teachers first appear while walking plan.exams, not teacher number.
    int q = 2, w = 0;
    for (const auto& [key, e] : plan.exams) {
        if (!e.examined)
            continue;
        const auto [g, k] = key;
        for (int r : plan.usedRooms(g)) {
            const Slots s = plan.slotsOf(g, k, r);
            // A room marked unwatched holds no teachers on this sheet.
            if (s[0] == kNoInvigilation)
                continue;
            // Only the first cappedTeaNum slots of the room count, and a slot value of 0 or below
            // is empty.
            for (int i = 0; i < cappedTeaNum(plan.rooms[static_cast<size_t>(r - 1)].teaNum); ++i) {
                const int t = s[static_cast<size_t>(i)];
                if (t <= 0)
                    continue;
                Row& row = rows[t];
                // row.row == 0 marks a teacher not seen yet. The first duty goes in column 4 and
                // each later one moves a column right, so three duties fill columns 4, 5 and 6.
                if (row.row == 0) {
                    row.row = ++q;
                    row.column = 4;
                    sheet.setText(q, 1, nameOf(school.teacherNames, t));
                    // The count column shows plan.duties, not the duties found on this sheet, and
                    // shows 0 for an id beyond that list.
                    sheet.setNumber(q, 2, t < static_cast<int>(plan.duties.size()) ? plan.duties[static_cast<size_t>(t)] : 0);
                } else {
                    ++row.column;
                }
                // The minutes cell is rewritten after every duty, so once the loops finish it
                // holds the total.
                row.minutes += e.end - e.start;
                sheet.setNumber(row.row, 3, row.minutes);
                sheet.setText(row.row, row.column,
                              nameOf(school.gradeNames, g) + "\n" + nameOf(school.subjectNames, k) + "\n" +
                                  monthDayText(e.date) + "\n" + clockText(e.start) + "～" + clockText(e.end));
                w = std::max(w, row.column);
            }
        }
    }
    // max(3, w) frames the three header columns even when no teacher has a duty (w 0, q 2).
    formatBlock(sheet, {2, 1, q, std::max(3, w)});
    for (int r = 1; r <= q; ++r)
        sheet.setRowHeight(r, 65);
    sheet.setColumnWidth(1, 10);
    sheet.setColumnWidth(2, 5);
    sheet.setColumnWidth(3, 11);
    for (int c = 4; c <= w; ++c)
        sheet.setColumnWidth(c, 14);
    sheet.page().gridlines = false;
    return book;
}

}  // namespace qv::invigilation
