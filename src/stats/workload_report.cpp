/*
 * Turns computed workloads and assignments into display rows, a status line and workbooks.
 * workloadRows formats each teacher's due, actual and differences. actualWorkloadBook writes those
 * rows as numbers under a title and headers, with a SUM total row. assignmentDataOf copies the
 * model's names and demands. weeklyWorkloadBook lists each teacher's assignments across columns,
 * which fitColumns then sizes to their texts.
 */
#include "stats/workload_report.h"

#include "text/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace qv::stats {

namespace {

using engine::unitsText;

// Columns are as wide as their longest text, a CJK character counting twice.
void fitColumns(sheets::Sheet& s)
{
    std::map<int, double> widths;
    for (const auto& [at, cell] : s.cells()) {
        if (cell.kind != sheets::Cell::Kind::Text)
            continue;
        double width = 0;
        // "合计ab" gives 2+2+1+1 = 6, so its column becomes 7 wide. A narrower column still gets at
        // least 8.43.
        for (std::string_view ch : text::utf8Chars(cell.text))
            width += ch.size() > 1 ? 2 : 1;
        // at.second is the column; each column keeps the widest text found in it.
        widths[at.second] = std::max(widths[at.second], width);
    }
    for (const auto& [col, width] : widths)
        s.setColumnWidth(col, std::max(width + 1, 8.43));
}

}  // namespace

std::vector<WorkloadRow> workloadRows(const engine::TimetableModel& m, const Workload& w)
{
    std::vector<WorkloadRow> rows;
    for (int t = 1; t <= m.TeaOldNum && static_cast<size_t>(t) < w.teachers.size(); ++t) {
        const TeacherWorkload& tw = w.teachers[static_cast<size_t>(t)];
        // Both difference columns stay blank whenever the counts match, even when the weights
        // differ, since only the counts are compared.
        const bool same = tw.actual == tw.due;
        rows.push_back({std::to_string(t), m.TeaName[static_cast<size_t>(t)], unitsText(tw.due), unitsText(tw.actual),
                        same ? std::string() : unitsText(tw.actual - tw.due), unitsText(tw.dueWeight),
                        unitsText(tw.actualWeight), same ? std::string() : unitsText(tw.actualWeight - tw.dueWeight)});
    }
    return rows;
}

std::string workloadStatus(const Workload& w)
{
    // teachers has an unused index 0, so the head count is its size minus one.
    const size_t teachers = w.teachers.empty() ? 0 : w.teachers.size() - 1;
    return "共" + std::to_string(teachers) + "人;应上课节数共" + unitsText(w.totalDue()) + "节;实际上课节数共" +
           unitsText(w.totalActual()) + "节。";
}

std::string actualWorkloadName(Date from, Date to)
{
    return "教师任课统计（" + dateText(from) + "~" + dateText(to) + "）";
}

sheets::Workbook actualWorkloadBook(const std::vector<WorkloadRow>& rows, Date from, Date to)
{
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    s.setText(1, 1, dateText(from) + "——" + dateText(to) + "教师工作量统计");
    for (size_t c = 0; c < kWorkloadColumns.size(); ++c)
        s.setText(2, static_cast<int>(c) + 1, kWorkloadColumns[c]);
    int row = 3;
    for (const WorkloadRow& r : rows) {
        // Column 1 is the teacher id text, written back as a number.
        s.setNumber(row, 1, std::atof(r[0].c_str()));
        s.setText(row, 2, r[1]);
        // Numbers, not texts, so that the sums below add them up.
        for (int c = 3; c <= 8; ++c)
            if (!r[static_cast<size_t>(c - 1)].empty())
                s.setNumber(row, c, std::atof(r[static_cast<size_t>(c - 1)].c_str()));
        ++row;
    }
    if (!rows.empty()) {
        s.setText(row, 2, "合计");
        for (int c = 3; c <= 8; ++c) {
            double sum = 0;
            for (const WorkloadRow& r : rows)
                if (!r[static_cast<size_t>(c - 1)].empty())
                    sum += std::atof(r[static_cast<size_t>(c - 1)].c_str());
            // The formula spans data rows 3 to row−1. sum, added from the same texts, is passed as
            // its precomputed value.
            s.setFormula(row, c, "=SUM(" + sheets::cellAddress(3, c) + ":" + sheets::cellAddress(row - 1, c) + ")", sum);
        }
    }
    return book;
}

exporting::AssignmentData assignmentDataOf(const engine::TimetableModel& m)
{
    exporting::AssignmentData d;
    // Each name list is cut to id+1 entries, keeping index 0, but never past the end of its
    // vector.
    d.classNames.assign(m.BanName.begin(), m.BanName.begin() + std::min<ptrdiff_t>(m.MaxBanID + 1, ssize(m.BanName)));
    d.subjectNames.assign(m.KemuName.begin(),
                          m.KemuName.begin() + std::min<ptrdiff_t>(m.KemuOldNum + 1, ssize(m.KemuName)));
    d.teacherNames.assign(m.TeaName.begin(), m.TeaName.begin() + std::min<ptrdiff_t>(m.TeaOldNum + 1, ssize(m.TeaName)));
    for (int32_t j = 0; j < m.RenKeNum; ++j) {
        const auto i = static_cast<size_t>(j);
        d.demands.push_back({m.RenkeTea[i], m.RenkeBan[i], m.RenkeKe[i], m.RenkeJieshu[i]});
    }
    return d;
}

sheets::Workbook weeklyWorkloadBook(const exporting::AssignmentData& data)
{
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    s.setText(1, 1, "姓名");
    s.setText(1, 2, "节数");
    s.setText(1, 3, "任课");
    for (size_t t = 1; t < data.teacherNames.size(); ++t)
        s.setText(static_cast<int>(t) + 1, 1, data.teacherNames[t]);
    auto nameOf = [](const std::vector<std::string>& names, int id) {
        return id >= 1 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : std::string();
    };
    std::map<int, std::pair<int, int>> perTeacher;  // teacher -> (assignments so far, units so far)
    for (const exporting::AssignmentData::Demand& dm : data.demands) {
        // Demands without a known teacher are skipped entirely.
        if (dm.teacher < 1 || static_cast<size_t>(dm.teacher) >= data.teacherNames.size())
            continue;
        auto& [n, sum] = perTeacher[dm.teacher];
        ++n;
        sum += dm.units;
        // Assignment n goes in column n+2. Once that would pass kMaxColumns, nothing more is
        // written for that teacher.
        if (n + 2 > sheets::kMaxColumns)
            continue;
        // Row 1 holds the headers, so a teacher's row is the id plus one, matching the name rows
        // above.
        const int row = dm.teacher + 1;
        // 35 units write 3.5. The cell is rewritten at each written assignment, so it holds the
        // running total up to the last one written.
        s.setNumber(row, 2, sum / 10.0);
        s.setText(row, n + 2,
                  nameOf(data.classNames, dm.cls) + "【" + nameOf(data.subjectNames, dm.subject) + "】" + unitsText(dm.units) + "节");
    }
    fitColumns(s);
    return book;
}

}  // namespace qv::stats
