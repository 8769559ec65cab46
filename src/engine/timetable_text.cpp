/*
 * Renders one class's or one teacher's timetable as text: a title line, then a table with a column
 * per taught day and a row per period. Cells are filled from the main and half grids of the chosen
 * kind. A slot with any half lesson shows "main/half" with "-" for the side without a lesson. A
 * class slot with no lesson shows its fixed activity's name if it has one. Widths count each
 * multi-byte character as two columns, so wide script lines up.
 */
#include "engine/timetable_text.h"

#include "text/utf8.h"

#include <algorithm>
#include <vector>

namespace qv::engine {

namespace {

std::string pad(const std::string& text, size_t width)
{
    const size_t w = displayWidth(text);
    // Only pads: text already at or past the width comes back whole, never cut.
    return text + std::string(width > w ? width - w : 0, ' ');
}

const std::string& nameAt(const std::vector<std::string>& names, int id)
{
    static const std::string none;
    // Any id outside the vector, negative included, gets one shared empty string, so stored ids
    // need no check before lookup.
    return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : none;
}

// A class without a name is shown by its number.
std::string className(const TimetableModel& m, int id)
{
    const std::string& name = nameAt(m.BanName, id);
    return name.empty() ? std::to_string(id) : name;
}

// One lesson as seen from a class row or a teacher row.
std::string lessonText(const TimetableModel& m, TimetableOf kind, int32_t d, int slot, const Grid<int32_t>& classGrid)
{
    const auto i = static_cast<size_t>(d);
    std::string s = nameAt(m.KemuName, m.RenkeKe[i]) + "(";
    if (kind == TimetableOf::Class) {
        s += nameAt(m.TeaName, m.RenkeTea[i]);
    } else if (m.merged(d)) {
        // The teacher row holds one member of a merged group; name every class taught together.
        std::string classes;
        // classGrid is the class grid matching the teacher grid the lesson was read from (main or
        // half). Only members whose class cell at this slot holds that very member are named; with
        // none, d's own class stands in.
        for (int32_t member : m.groupDemands(m.RenkeHeban[i])) {
            const int c = m.RenkeBan[static_cast<size_t>(member)];
            if (classGrid(c, slot) == member)
                classes += (classes.empty() ? "" : "、") + className(m, c);
        }
        s += classes.empty() ? className(m, m.RenkeBan[i]) : classes;
    } else {
        s += className(m, m.RenkeBan[i]);
    }
    return s + ")";
}

}  // namespace

size_t displayWidth(const std::string& text)
{
    size_t w = 0;
    for (auto ch : text::utf8Chars(text))
        w += ch.size() > 1 ? 2 : 1;
    return w;
}

std::string timetableText(const TimetableModel& m, TimetableOf kind, int id)
{
    const bool ofClass = kind == TimetableOf::Class;
    const Grid<int32_t>& main = ofClass ? m.Renke_B() : m.Renke_T();
    const Grid<int32_t>& half = ofClass ? m.Renke_B2() : m.Renke_T2();
    const int P = m.periodsPerDay();
    std::string out = text::singleLine(ofClass ? className(m, id) + " 课程表" : "教师 " + nameAt(m.TeaName, id) + " 课程表") + "\n";
    // With no days or no periods there is nothing to tabulate: just the title and a note.
    if (m.slotCount() == 0)
        return out + "（没有上课日或课节）\n";

    std::vector<std::vector<std::string>> cells(static_cast<size_t>(P + 1),
                                                std::vector<std::string>(static_cast<size_t>(m.theDay + 1)));
    cells[0][0] = "";
    for (int day = 1; day <= m.theDay; ++day)
        cells[0][static_cast<size_t>(day)] = m.WeekName[static_cast<size_t>(m.DayToWeek[static_cast<size_t>(day)])];
    for (int p = 1; p <= P; ++p) {
        auto& row = cells[static_cast<size_t>(p)];
        row[0] = text::singleLine(m.JieName[static_cast<size_t>(p)]);
        for (int day = 1; day <= m.theDay; ++day) {
            const int s = m.slotOfOrdinal(day, p);
            const int32_t a = main(id, s), b = half(id, s);
            std::string text;
            // A cell with b at kEmptyCell is a whole lesson. For example a=5, b=-1 gives only
            // lesson 5's text, while a=-2, b=7 gives "-/" followed by lesson 7's text.
            if (a >= 0 && b == kEmptyCell)
                text = lessonText(m, kind, a, s, m.Renke_B());
            else if (a >= 0 || b >= 0)
                text = (a >= 0 ? lessonText(m, kind, a, s, m.Renke_B()) : "-") + "/" +
                       (b >= 0 ? lessonText(m, kind, b, s, m.Renke_B2()) : "-");
            else if (ofClass && m.fixedActivity(id, s))
                text = m.gudinName(id, s);
            row[static_cast<size_t>(day)] = text::singleLine(text);
        }
    }
    // Each column's width is the widest cell in it, the header row included, so every row pads to
    // the same boxes.
    std::vector<size_t> widths(static_cast<size_t>(m.theDay + 1), 0);
    for (const auto& row : cells)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));

    auto rule = [&] {
        std::string line;
        for (size_t w : widths)
            line += std::string(w + 2, '-') + "+";
        out += line + "\n";
    };
    for (int p = 0; p <= P; ++p) {
        // A line between header and morning and between the parts of the day.
        if (p == 1 || (p > 1 && m.SlotPart[static_cast<size_t>(p)] != m.SlotPart[static_cast<size_t>(p - 1)]))
            rule();
        std::string line;
        const auto& row = cells[static_cast<size_t>(p)];
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on " " + std::string.
        for (size_t c = 0; c < row.size(); ++c) {
            line += ' ';
            line += pad(row[c], widths[c]);
            line += " |";
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

}  // namespace qv::engine
