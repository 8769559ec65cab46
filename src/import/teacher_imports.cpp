/*
 * Reads teaching assignments and teacher names from sheets into a TeacherPage, and builds the
 * blank templates the dialogs offer. importAssignments first maps subject rows and class columns
 * to numbers and parses every cell into wanted demands. Only after that does it snapshot the
 * merged groups, clear all demands and re-add them through addRenke. keepWholeGroups then restores
 * groups whose members all came back. Names the roster lacks are added through teacherNamed.
 * importTeacherNames appends each named row until addTeacher refuses.
 */
#include "import/teacher_imports.h"

#include "import/list_imports.h"
#include "text/names.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace qv::importing {

namespace {

// The teacher of this name (compared trimmed) in roster order, or a new roster row with it; 0
// when no teacher number is free.
int teacherNamed(teachers::TeacherPage& page, const std::string& name)
{
    // A linear scan over page.rows returns the first teacher whose name matches. Only when none
    // matches is a new roster row made, and its teacher number comes from page.rows at the
    // returned row index.
    for (int t : page.rows)
        if (text::sameName(page.TeaName[static_cast<size_t>(t)], name))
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
    // Units are tenths of a lesson: "2" gives 20 and "1.5" gives 15. Empty text, trailing
    // characters ("2x"), infinities, negatives and values above 1000 give nullopt.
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

std::string joined(const std::vector<std::string>& parts, size_t from, size_t to)
{
    std::string out = parts[from];
    for (size_t i = from + 1; i <= to; ++i)
        out += "," + parts[i];
    return out;
}

// One member of a merged group as it stood before the demands were cleared; units are in the same
// tenths as RenkeJieshu.
struct OldDemand {
    int teacher, banid, kemuid, units;
};

// Merged groups whose every member comes back, same teacher, class, subject and lessons, keep
// their group: re-importing the sheet the program wrote must not break them up.
void keepWholeGroups(teachers::TeacherPage& page, const std::map<int, std::vector<OldDemand>>& groups)
{
    // Each old member claims the first in-use, ungrouped demand slot with equal teacher, class,
    // subject and units. The `found` check stops two members from claiming the same slot. The
    // group number is restored only when every member found a slot; a partial match leaves all of
    // them ungrouped.
    for (const auto& [heban, members] : groups) {
        std::vector<int> found;
        for (const OldDemand& m : members)
            for (int d = 0; d < page.demandSlots(); ++d) {
                const auto i = static_cast<size_t>(d);
                if (page.inUse(d) && page.RenkeHeban[i] == 0 && page.RenkeTea[i] == m.teacher &&
                    page.RenkeBan[i] == m.banid && page.RenkeKe[i] == m.kemuid && page.RenkeJieshu[i] == m.units &&
                    std::find(found.begin(), found.end(), d) == found.end()) {
                    found.push_back(d);
                    break;
                }
            }
        if (found.size() == members.size())
            for (int d : found)
                page.RenkeHeban[static_cast<size_t>(d)] = heban;
    }
}

}  // namespace

ImportCount importAssignments(const sheets::Sheet& sheet, teachers::TeacherPage& page)
{
    // The header is checked before anything is read: A1, trimmed, must be the subject heading.
    if (text::trimmedName(sheet.value(1, 1)) != "科目")
        text::refuseCell(sheet.name(), 1, 1, "表头应在第1行：第1列为“科目”，其右为班级名称，请按表模填写。");
    std::map<int, int> subjectOfRow, classOfColumn;
    // Rows 2 to 501 at most. A subject name that matches no subject of the page is skipped without
    // a message; if two rows name the same subject, both map to it.
    for (int r = 2; r <= std::min(sheet.lastRow(), 501); ++r) {
        const std::string name = text::trimmedName(sheet.value(r, 1));
        if (name.empty())
            continue;
        for (const basedata::SubjectRow& s : page.base.rows)
            if (text::sameName(s.name, name)) {
                subjectOfRow[r] = s.number;
                break;
            }
    }
    // Columns 2 to 1000 at most, mapped to class banid in the same way; unmatched class names are
    // skipped.
    for (int c = 2; c <= std::min(sheet.lastColumn(), 1000); ++c) {
        const std::string name = text::trimmedName(sheet.value(1, c));
        if (name.empty())
            continue;
        for (const basedata::SubjectClass& k : page.base.classes)
            if (text::sameName(k.name, name)) {
                classOfColumn[c] = k.banid;
                break;
            }
    }

    // Checks the roster as it stands while cells are read; teachers added later by teacherNamed
    // are not seen here.
    auto knownTeacher = [&](const std::string& name) {
        return std::any_of(page.rows.begin(), page.rows.end(),
                           [&](int t) { return text::sameName(page.TeaName[static_cast<size_t>(t)], name); });
    };
    // Every cell read before the page changes: a refused name leaves the demands as they were.
    struct Wanted {
        std::string teacher;
        int banid, kemuid;
        int units;  // 0: what the class still lacks of the subject
    };
    std::vector<Wanted> wanted;
    for (const auto& [r, kemuid] : subjectOfRow)
        for (const auto& [c, banid] : classOfColumn) {
            const std::string cellText = sheet.value(r, c);
            // Blank cells are skipped, so the subject for that class keeps no demand.
            if (text::trimmedName(cellText).empty())
                continue;
            // A teacher's own name may hold commas ("H. ATO, S.Pd."): a cell that is a teacher's name
            // is that teacher, and a pair takes the longest run of parts that names a teacher.
            if (cellText.find(',') == std::string::npos || knownTeacher(cellText)) {
                wanted.push_back(
                    {text::cellName(sheet.name(), r, c, cellText, text::kTextColumnLength, "教师姓名"), banid, kemuid, 0});
                continue;
            }
            const std::vector<std::string> parts = splitCommas(cellText);
            // From part i, j runs down from the far end, looking for the longest name parts[i..j]
            // that is a known teacher and is followed by a number. If none is found, the name is
            // the single part i. Trace "张老师,3,刘老师,2": i=0 finds no longer name, so 张老师 gets 30
            // units; i=2 gives 刘老师 with 20. A final part with no count after it is not read.
            for (size_t i = 0; i + 1 < parts.size();) {
                size_t last = i;
                for (size_t j = parts.size() - 2; j > i; --j)
                    if (unitsOfCount(cleaned(parts[j + 1])) && knownTeacher(joined(parts, i, j))) {
                        last = j;
                        break;
                    }
                const std::string name =
                    text::cellName(sheet.name(), r, c, joined(parts, i, last), text::kTextColumnLength, "教师姓名");
                const auto units = unitsOfCount(cleaned(parts[last + 1]));
                // A pair whose count is not a number or is zero adds nothing, and neither does a
                // name that cellName returns empty.
                if (!name.empty() && units && *units > 0)
                    wanted.push_back({name, banid, kemuid, *units});
                i = last + 2;
            }
        }

    // The merged groups are snapshotted before the arrays are cleared, because keepWholeGroups
    // needs them afterwards.
    std::map<int, std::vector<OldDemand>> groups;
    for (int d = 0; d < page.demandSlots(); ++d) {
        const auto i = static_cast<size_t>(d);
        if (page.inUse(d) && page.RenkeHeban[i] != 0)
            groups[page.RenkeHeban[i]].push_back(
                {page.RenkeTea[i], page.RenkeBan[i], page.RenkeKe[i], page.RenkeJieshu[i]});
    }
    // Every demand array, the count and lastAdded are reset; nothing from before survives except
    // through keepWholeGroups.
    for (auto* v : {&page.RenkeTea, &page.RenkeBan, &page.RenkeKe})
        v->clear();
    page.RenkeJieshu.clear();
    page.RenkeHeban.clear();
    page.RenKeNum = 0;
    page.lastAdded = -1;

    ImportCount count;
    // matchedNothing is set when no subject row or no class column matched the page.
    count.matchedNothing = subjectOfRow.empty() || classOfColumn.empty();
    std::map<std::pair<int, int>, int> importedUnits;  // (class, subject) -> units added so far
    for (const Wanted& w : wanted) {
        // A whole-cell teacher takes the class's lessonUnits for the subject minus the units
        // already added for that pair in this import. Example: 50 needed and an earlier pair gave
        // 30, so the teacher gets 20. When nothing is left, the demand is skipped. Order follows
        // subject row, then class column.
        const int units = w.units > 0 ? w.units : page.lessonUnits(w.banid, w.kemuid) - importedUnits[{w.banid, w.kemuid}];
        if (units <= 0)
            continue;
        const int t = teacherNamed(page, w.teacher);
        // No free teacher number means the demand is dropped and not counted.
        if (t == 0)
            continue;
        teachers::addRenke(page, t, w.banid, 0, units, w.kemuid);
        importedUnits[{w.banid, w.kemuid}] += units;
        ++count.added;
    }
    keepWholeGroups(page, groups);
    return count;
}

ImportCount importTeacherNames(const sheets::Sheet& sheet, teachers::TeacherPage& page)
{
    // Only a non-empty A1 is required; the header text itself is not compared.
    if (text::trimmedName(sheet.value(1, 1)).empty())
        text::refuseCell(sheet.name(), 1, 1, "表头应在第1行（第1列为姓名的标题，第2列为简称的标题），请按样表填写。");
    std::vector<std::pair<std::string, std::string>> read;
    // Rows 2 to 2000; a row with an empty full name is skipped even if it has a short name.
    for (int r = 2; r <= std::min(sheet.lastRow(), 2000); ++r) {
        const std::string name =
            text::cellName(sheet.name(), r, 1, cleaned(sheet.value(r, 1)), text::kTextColumnLength, "教师姓名");
        if (name.empty())
            continue;
        read.emplace_back(name, text::cellName(sheet.name(), r, 2, cleaned(sheet.value(r, 2)),
                                               text::kTextColumnLength, "教师简称"));
    }
    ImportCount count;
    for (const auto& [name, shortName] : read) {
        const int row = teachers::addTeacher(page);
        // The first refusal from addTeacher ends the loop; the names after it are not added, and
        // `added` shows how many were.
        if (row < 0)
            break;
        const auto t = static_cast<size_t>(page.rows[static_cast<size_t>(row)]);
        page.TeaName[t] = name;
        page.TeaName2[t] = shortName;
        ++count.added;
    }
    return count;
}

sheets::Workbook lessonCountsTemplate(const basedata::SubjectPage& page)
{
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    int col = 1;
    // Row 1 holds the lessonCountHeading titles from column 1, and the page's subjects follow down
    // column 1 in page order.
    for (const std::string& title : basedata::lessonCountHeading(page))
        s.setText(1, col++, title);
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
    // Positions follow the numbers, not the list order: class banid 3 goes to column 4 and subject
    // 5 to row 6. Gaps in the numbering leave blank columns or rows, and numbers below 1 are left
    // out.
    for (const basedata::SubjectClass& c : page.base.classes)
        if (c.banid >= 1)
            s.setText(1, c.banid + 1, c.name);
    for (const basedata::SubjectRow& r : page.base.rows)
        if (r.number >= 1)
            s.setText(r.number + 1, 1, r.name);
    return book;
}

}  // namespace qv::importing
