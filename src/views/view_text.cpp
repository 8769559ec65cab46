/*
 * Renders timetables as text tables for a terminal. The room and whole-school functions build a
 * grid of strings from the cell-text helpers. textTable then pads each column to its widest
 * display width and draws dashed rules before the chosen rows. Cell texts can span several lines:
 * the room view joins them with oneLine, and the whole view puts them on one line or splits two
 * halves with a slash.
 */
#include "views/view_text.h"

#include "engine/timetable_text.h"
#include "text/index.h"

#include <algorithm>

namespace qv::views {

namespace {

// Lines of a cell on one terminal line.
std::string oneLine(const std::string& text, const std::string& joiner)
{
    // Each newline-separated piece is appended with the joiner between pieces, so "A\nB" with "、"
    // gives "A、B".
    std::string out, line;
    bool first = true;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += (first ? "" : joiner) + line;
        first = false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // A text of just one newline would come out as the bare joiner; it is returned empty instead.
    return out == joiner ? std::string() : out;
}

}  // namespace

std::string textTable(const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& rulesBefore)
{
    // Rows may differ in length, so the width list grows to the longest row; each width is the
    // widest display width found in that column.
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], engine::displayWidth(row[c]));
    }
    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        // The rule has dashes two wider than each column, covering the padding spaces, and a "+"
        // at each column end.
        if (std::find(rulesBefore.begin(), rulesBefore.end(), r) != rulesBefore.end()) {
            for (size_t w : widths)
                out += std::string(w + 2, '-') + "+";
            out += "\n";
        }
        std::string line;
        for (size_t c = 0; c < widths.size(); ++c) {
            // Cells missing from a short row are padded as empty.
            const std::string& cell = c < rows[r].size() ? rows[r][c] : std::string();
            // Each cell gets one space of padding on each side and ends with " |".
            line += " " + cell + std::string(widths[c] - engine::displayWidth(cell), ' ') + " |";
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string roomTimetableText(const TimetableModel& m, int room)
{
    const LessonGrids& g = shownGrids(m);
    std::string out = "场室 " + cornerText(m, g, TimetableKind::Room, room) + " 课程表\n";
    const int P = m.periodsPerDay();
    if (m.slotCount() == 0)
        return out + "（没有上课日或课节）\n";
    // The grid has P+1 rows and theDay+1 columns. Row 0 holds the day names and column 0 the
    // period names; the corner cell stays empty.
    std::vector<std::vector<std::string>> rows(at(P + 1), std::vector<std::string>(at(m.theDay + 1)));
    for (int d = 1; d <= m.theDay; ++d)
        rows[0][at(d)] = dayName(m, d);
    // The first rule follows the header row. Further rules go before a period whose SlotPart
    // differs from the period above, so SlotPart 1, 1, 2 for periods 1–3 puts a rule before period
    // 3.
    std::vector<size_t> rules{1};
    for (int p = 1; p <= P; ++p) {
        rows[at(p)][0] = m.JieName[at(p)];
        if (p > 1 && m.SlotPart[at(p)] != m.SlotPart[at(p - 1)])
            rules.push_back(at(p));
        for (int d = 1; d <= m.theDay; ++d)
            rows[at(p)][at(d)] = oneLine(roomCellText(m, g, room, m.slotOfOrdinal(d, p), {}), "、");
    }
    return out + textTable(rows, rules);
}

std::string wholeTimetableText(const TimetableModel& m, WholeOptions opt)
{
    std::vector<int> classes;
    for (int c = 1; c <= m.MaxBanID; ++c)
        if (!nameOf(m.BanName, c).empty())
            classes.push_back(c);
    // Only named classes are listed, and the limit is checked against that count.
    if (static_cast<int>(classes.size()) > kMaxWholeClasses)
        return tooManyClassesMessage(static_cast<int>(classes.size())) + "\n";
    std::string out = "总课程表\n";
    if (m.slotCount() == 0)
        return out + "（没有上课日或课节）\n";
    const LessonGrids& g = shownGrids(m);
    // There are two header rows: the day name over the first period of each day, blank elsewhere,
    // and a period header over every slot. Column 0 is left for the class names.
    std::vector<std::vector<std::string>> rows(2, std::vector<std::string>(at(m.slotCount() + 1)));
    for (int s = 1; s <= m.slotCount(); ++s) {
        const int period = m.SlotPeriod[at(s)];
        rows[0][at(s)] = period == 1 ? dayName(m, m.SlotDay[at(s)]) : std::string();
        rows[1][at(s)] = wholePeriodHeader(m.JieName[at(period)]);
    }
    for (int c : classes) {
        std::vector<std::string> row{nameOf(m.BanName, c)};
        for (int s = 1; s <= m.slotCount(); ++s) {
            std::string text = wholeCellText(m, g, c, s, opt);
            // A slot is split into halves when its second grid holds something and the slot is not
            // a fixed activity.
            const bool halves = g.Renke_B2(c, s) != engine::kEmptyCell && !m.fixedActivity(c, s);
            if (!halves) {
                // A single lesson's lines are joined with spaces into one line.
                std::replace(text.begin(), text.end(), '\n', ' ');
                row.push_back(text);
            } else {
                // A free half shows as "-", as the class and teacher texts have it.
                const size_t nl = text.find('\n');
                const std::string first = text.substr(0, nl), second = nl == std::string::npos ? "" : text.substr(nl + 1);
                // For example, the text "\nB" gives "-/B", and a text with no newline, such as
                // "A", gives "A/-".
                row.push_back((first.empty() ? "-" : first) + "/" + (second.empty() ? "-" : second));
            }
        }
        rows.push_back(std::move(row));
    }
    // The rule before row 2 separates the two header rows from the class rows.
    return out + textTable(rows, {2});
}

}  // namespace qv::views
