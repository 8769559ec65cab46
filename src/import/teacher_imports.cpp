#include "import/teacher_imports.h"

#include "import/list_imports.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace qv::importing {

namespace {

// The teacher of this exact name in roster order, or a new roster row with it; 0 when no
// teacher number is free.
int teacherNamed(teachers::TeacherPage& page, const std::string& name)
{
    for (int t : page.rows)
        if (page.TeaName[static_cast<size_t>(t)] == name)
            return t;
    const int row = teachers::addTeacher(page);
    if (row < 0)
        return 0;
    const int t = page.rows[static_cast<size_t>(row)];
    page.TeaName[static_cast<size_t>(t)] = name;
    return t;
}

// A count of lessons as typed ("2", "1.5"); nullopt when it is no number.
std::optional<int> unitsOfCount(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v) || v < 0 || v > 1000)
        return std::nullopt;
    // The small nudge keeps 2.3 from becoming 22 units through binary fractions.
    return static_cast<int>(std::trunc(v * 10 + 1e-9));
}

std::vector<std::string> splitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

}  // namespace

int importAssignments(const sheets::Sheet& sheet, teachers::TeacherPage& page)
{
    std::map<int, int> subjectOfRow, classOfColumn;
    for (int r = 2; r <= 501 && !sheet.value(r, 1).empty(); ++r)
        for (const basedata::SubjectRow& s : page.base.rows)
            if (s.name == sheet.value(r, 1)) {
                subjectOfRow[r] = s.number;
                break;
            }
    for (int c = 2; c <= 1000 && !sheet.value(1, c).empty(); ++c)
        for (const basedata::SubjectClass& k : page.base.classes)
            if (k.name == sheet.value(1, c)) {
                classOfColumn[c] = k.banid;
                break;
            }

    for (auto* v : {&page.RenkeTea, &page.RenkeBan, &page.RenkeKe})
        v->clear();
    page.RenkeJieshu.clear();
    page.RenkeHeban.clear();
    page.RenKeNum = 0;
    page.lastAdded = -1;

    int added = 0;
    std::map<std::pair<int, int>, int> importedUnits;  // (class, subject) -> units added so far
    auto add = [&](const std::string& name, int banid, int kemuid, int units) {
        const int t = teacherNamed(page, name);
        if (t == 0 || units <= 0)
            return;
        teachers::addRenke(page, t, banid, 0, units, kemuid);
        importedUnits[{banid, kemuid}] += units;
        ++added;
    };
    for (const auto& [r, kemuid] : subjectOfRow)
        for (const auto& [c, banid] : classOfColumn) {
            const std::string text = sheet.value(r, c);
            if (text.empty())
                continue;
            if (text.find(',') == std::string::npos) {
                const int left = page.lessonUnits(banid, kemuid) - importedUnits[{banid, kemuid}];
                if (left > 0)
                    add(text, banid, kemuid, left);
                continue;
            }
            const std::vector<std::string> parts = splitCommas(text);
            for (size_t i = 0; i + 1 < parts.size(); i += 2) {
                const std::string name = cleaned(parts[i]);
                const auto units = unitsOfCount(cleaned(parts[i + 1]));
                if (!name.empty() && units)
                    add(name, banid, kemuid, *units);
            }
        }
    return added;
}

int importTeacherNames(const sheets::Sheet& sheet, teachers::TeacherPage& page)
{
    int added = 0;
    for (int r = 2; r <= 2000; ++r) {
        const std::string name = cleaned(sheet.value(r, 1));
        if (name.empty())
            break;
        const int row = teachers::addTeacher(page);
        if (row < 0)
            break;
        const auto t = static_cast<size_t>(page.rows[static_cast<size_t>(row)]);
        page.TeaName[t] = name;
        page.TeaName2[t] = cleaned(sheet.value(r, 2));
        ++added;
    }
    return added;
}

sheets::Workbook lessonCountsTemplate(const basedata::SubjectPage& page)
{
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    s.setText(1, 1, "科目");
    int col = 2;
    for (const auto& [jiid, name] : page.grades)
        s.setText(1, col++, name);
    int row = 2;
    for (const basedata::SubjectRow& r : page.rows)
        s.setText(row++, 1, r.name);
    return book;
}

sheets::Workbook assignmentsTemplate(const teachers::TeacherPage& page)
{
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    s.setText(1, 1, "科目");
    for (const basedata::SubjectClass& c : page.base.classes)
        if (c.banid >= 1)
            s.setText(1, c.banid + 1, c.name);
    for (const basedata::SubjectRow& r : page.base.rows)
        if (r.number >= 1)
            s.setText(r.number + 1, 1, r.name);
    return book;
}

}  // namespace qv::importing
