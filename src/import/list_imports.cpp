/*
 * Reads the row-1-headed list sheets into an editor's state, or into a GroupsPlan for groups. Each
 * reader first checks the header and reads the names that can be refused, and only then changes
 * the page, so a refusal leaves the page as it was. Groups take three steps. readGroups matches
 * members against the stored teachers or subjects, and groupChanges compares the plan with the
 * stored groups. writeGroups then replaces that kind's groups in one transaction and words the
 * outcome.
 */
#include "import/list_imports.h"

#include "store/database.h"
#include "text/names.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace qv::importing {

namespace {

// A whole number as a spreadsheet cell gives it ("3" or "3.0"); nullopt otherwise.
std::optional<int> wholeNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, and the value must be whole and within ±1e9. "3.0" gives 3,
    // while "3.5" and "3abc" give nullopt.
    if (!end || *end != '\0' || v != static_cast<double>(static_cast<long long>(v)) || v < -1e9 || v > 1e9)
        return std::nullopt;
    return static_cast<int>(v);
}

void needHeader(const sheets::Sheet& sheet, const char* what)
{
    // Only A1 is checked: a blank A1 is taken as a header outside row 1, and refuseCell refuses
    // the sheet, naming A1.
    if (text::trimmedName(sheet.value(1, 1)).empty())
        text::refuseCell(sheet.name(), 1, 1, std::string("表头应在第1行（") + what + "），请按样表或表模填写。");
}

}  // namespace

std::string cleaned(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')
            continue;
        // The wide blank is three bytes long; i += 2 together with the loop's ++i skips all three.
        if (text.compare(i, 3, "\xE3\x80\x80") == 0) {  // 　
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

ImportCount importGradesAndClasses(const sheets::Sheet& sheet, basedata::ClassPage& page)
{
    needHeader(sheet, "每列第1行为年级名称");
    std::vector<basedata::GradeGroup> read;
    // Whatever the sheet's extent, at most 500 columns and 500 rows are read.
    const int lastColumn = std::min(sheet.lastColumn(), 500), lastRow = std::min(sheet.lastRow(), 500);
    for (int c = 1; c <= lastColumn; ++c) {
        const std::string grade =
            text::cellName(sheet.name(), 1, c, sheet.value(1, c), text::kTextColumnLength, "年级名称");
        if (grade.empty())
            continue;
        basedata::GradeGroup g;
        g.name = grade;
        for (int r = 2; r <= lastRow; ++r) {
            const std::string cls =
                text::cellName(sheet.name(), r, c, sheet.value(r, c), text::kTextColumnLength, "班级名称");
            if (!cls.empty())
                g.classes.push_back({cls, 0});
        }
        read.push_back(std::move(g));
    }
    ImportCount count;
    for (basedata::GradeGroup& g : read) {
        // Each grade takes the next free number. A 0 means none is left, so this grade and all
        // later ones are dropped, and count.added tells how many went in.
        g.number = basedata::newGradeNumber(page);
        if (g.number == 0)
            break;
        page.grades.push_back(std::move(g));
        ++count.added;
    }
    return count;
}

ImportCount importLessonCounts(const sheets::Sheet& sheet, basedata::SubjectPage& page)
{
    if (text::trimmedName(sheet.value(1, 1)) != "科目")
        text::refuseCell(sheet.name(), 1, 1, "表头应在第1行：第1列为“科目”，其右为年级名称，请按表模填写。");
    // Sheet column of each grade; a later column of the same name wins.
    std::map<int, int> columnOf;  // jiid -> column
    // A header matching no grade by sameName is ignored. If two columns name one grade, the later
    // column overwrites the earlier in the map.
    for (int c = 2; c <= std::min(sheet.lastColumn(), 399); ++c) {
        const std::string header = sheet.value(1, c);
        if (text::trimmedName(header).empty())
            continue;
        for (const auto& [jiid, name] : page.grades)
            if (text::sameName(name, header)) {
                columnOf[jiid] = c;
                break;
            }
    }
    // Rows first, so that a refused name leaves the page as it was.
    std::vector<std::pair<int, std::string>> subjectRows;
    // Row 1 is the header, so stopping at kMaxSubjects + 1 allows at most kMaxSubjects subject
    // rows.
    for (int r = 2; r <= std::min(sheet.lastRow(), basedata::kMaxSubjects + 1); ++r) {
        const std::string name =
            text::cellName(sheet.name(), r, 1, sheet.value(r, 1), text::kTextColumnLength, "科目名称");
        if (!name.empty())
            subjectRows.emplace_back(r, name);
    }
    ImportCount count;
    // A sheet with no subject rows is never flagged; a sheet with subjects is flagged only when no
    // header named a grade.
    count.matchedNothing = columnOf.empty() && !subjectRows.empty();
    for (const auto& subjectRow : subjectRows) {
        const int r = subjectRow.first;
        const std::string& name = subjectRow.second;
        // The school's own spelling first; a name typed with blanks inside ("语 文") still finds it.
        auto row = std::find_if(page.rows.begin(), page.rows.end(),
                                [&](const basedata::SubjectRow& s) { return text::sameName(s.name, name); });
        if (row == page.rows.end())
            row = std::find_if(page.rows.begin(), page.rows.end(),
                               [&](const basedata::SubjectRow& s) { return cleaned(s.name) == cleaned(name); });
        basedata::SubjectRow* target = row == page.rows.end() ? nullptr : &*row;
        // A subject found neither way becomes a new row with the sheet's spelling and counts as
        // added. Found or new, each matched grade's trimmed cell goes to InputJie.
        if (!target) {
            target = &basedata::addSubjectRow(page);
            target->name = name;
            ++count.added;
        }
        for (const auto& [jiid, col] : columnOf)
            basedata::InputJie(page, *target, jiid, text::trimmedName(sheet.value(r, col)));
    }
    return count;
}

ImportCount importRooms(const sheets::Sheet& sheet, std::vector<basedata::RoomRow>& rooms)
{
    needHeader(sheet, "第1列为场室名称的标题");
    std::vector<basedata::RoomRow> read;
    for (int r = 2; r <= std::min(sheet.lastRow(), 500); ++r) {
        basedata::RoomRow row;
        row.name = text::cellName(sheet.name(), r, 1, sheet.value(r, 1), text::kShortTextColumnLength, "场室名称");
        if (row.name.empty())
            continue;
        // A blank cell or a non-whole number becomes 1: "2.5" gives "1", while "3.0" gives "3".
        row.num = std::to_string(wholeNumber(text::trimmedName(sheet.value(r, 2))).value_or(1));
        row.size = std::to_string(wholeNumber(text::trimmedName(sheet.value(r, 3))).value_or(1));
        read.push_back(std::move(row));
    }
    ImportCount count;
    count.added = static_cast<int>(read.size());
    // Rooms are appended, never merged, so a room already present appears twice, and roomRows keys
    // the second as "(2)".
    rooms.insert(rooms.end(), read.begin(), read.end());
    return count;
}

bool groupsExist(store::Database& db, basedata::GroupKind kind)
{
    // True when the kind's group table has any row at all.
    return db.hasRow(kind == basedata::GroupKind::Teacher ? "select 1 from Z_Tea" : "select 1 from Z_Kemu");
}

std::string groupsOverwriteQuestion(basedata::GroupKind kind)
{
    return std::string(kind == basedata::GroupKind::Teacher ? "原已设置了教师分组" : "原已设置了科目分组") +
           "，导入会清空原有分组情况并覆盖。确定吗？\r\n（若要在原有基础上添加，可以导出后在表格中添加，再导入。）";
}

GroupsPlan readGroups(store::Database& db, const sheets::Sheet& sheet, basedata::GroupKind kind)
{
    const bool teachers = kind == basedata::GroupKind::Teacher;
    needHeader(sheet, "每列第1行为组名称");
    GroupsPlan plan;
    plan.kind = kind;
    // Every entry by trimmed name, in table order; a name seen before marks a repeated name.
    std::multimap<std::string, std::pair<std::string, int>> byName;
    std::set<std::string> repeatedNames;
    {
        auto st = db.prepare(teachers ? "select teaname, teaid from teabd order by rowid"
                                      : "select kemuname, kemuid from kemubd order by rowid");
        while (st.step()) {
            const std::string name = st.getText(0), key = text::trimmedName(name);
            // When a trimmed name is seen a second time, the name is marked repeated, and every
            // entry is still kept.
            if (byName.count(key))
                repeatedNames.insert(key);
            byName.emplace(key, std::pair{name, static_cast<int>(st.getInt(1))});
        }
    }
    int members = 0;
    const int lastRow = std::min(sheet.lastRow(), 1000);
    // At most 256 columns and 1000 rows are read. A column with a blank header is skipped along
    // with the members below it.
    for (int n = 1; n <= std::min(sheet.lastColumn(), 256); ++n) {
        GroupsPlan::Group group;
        group.name = text::cellName(sheet.name(), 1, n, sheet.value(1, n), text::kShortTextColumnLength, "组名称");
        if (group.name.empty())
            continue;
        for (int r = 2; r <= lastRow; ++r) {
            const std::string member = text::trimmedName(sheet.value(r, n));
            if (member.empty())
                continue;
            ++members;
            auto [first, last] = byName.equal_range(member);
            // A member matching no stored name is kept with its cell address for the message and
            // is not added to the group.
            if (first == last) {
                plan.unmatched.push_back(member + "(" + sheets::cellAddress(r, n) + ")");
                continue;
            }
            // A repeated name puts every stored entry of that name into the group and is listed
            // once in repeatedMembers.
            for (auto it = first; it != last; ++it)
                group.members.push_back(it->second);
            if (repeatedNames.count(member) &&
                std::find(plan.repeatedMembers.begin(), plan.repeatedMembers.end(), member) ==
                    plan.repeatedMembers.end())
                plan.repeatedMembers.push_back(member);
        }
        // A named group is kept even when none of its members matched.
        plan.groups.push_back(std::move(group));
    }
    // With 3 members all unmatched the flag is set; a sheet listing no members never sets it.
    plan.matchedNothing = members > 0 && static_cast<int>(plan.unmatched.size()) == members;
    return plan;
}

ImportChanges groupChanges(store::Database& db, const GroupsPlan& plan)
{
    const bool teachers = plan.kind == basedata::GroupKind::Teacher;
    RowSet before, after;
    auto st = db.prepare(teachers ? "select g.ZMC, t.teaname from Z_Tea g left join Z_TeaMD m on m.ZId = g.ZId "
                                    "left join teabd t on t.teaid = m.TeaId"
                                  : "select g.ZMC, k.kemuname from Z_Kemu g left join Z_KemuMD m on m.ZId = g.ZId "
                                    "left join kemubd k on k.kemuid = m.KemuId");
    // The left joins yield one row per member, or a single row with a null name for a group
    // without members, which becomes the bare group name.
    while (st.step())
        before.emplace(st.getText(0) + (st.isNull(1) ? "" : "：" + st.getText(1)), "");
    // After holds each group's bare name plus each group：member pair. Values stay empty, so
    // differences appear only as added or removed.
    for (const GroupsPlan::Group& g : plan.groups) {
        after.emplace(g.name, "");
        for (const auto& [name, id] : g.members)
            after.emplace(g.name + "：" + name, "");
    }
    ImportChanges c = compareRows(teachers ? "教师分组" : "科目分组", before, after);
    c.matchedNothing = plan.matchedNothing;
    return c;
}

std::string writeGroups(store::Database& db, const GroupsPlan& plan)
{
    const bool teachers = plan.kind == basedata::GroupKind::Teacher;
    store::Transaction tx(db);
    db.exec(teachers ? "delete from Z_Tea" : "delete from Z_Kemu");
    int n = 0;
    for (const GroupsPlan::Group& g : plan.groups) {
        // Group ids run from 1 in sheet order, and member rows refer to their group by that
        // number.
        db.exec(teachers ? "insert into Z_Tea values(?, ?)" : "insert into Z_Kemu values(?, ?)", ++n, g.name);
        for (const auto& [name, id] : g.members)
            db.exec(teachers ? "insert into Z_TeaMD values(?, ?)" : "insert into Z_KemuMD values(?, ?)", n, id);
    }
    tx.commit();

    auto joined = [](const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& s : items)
            out += (out.empty() ? "" : ",") + s;
        return out;
    };
    const std::string what = teachers ? "教师" : "科目";
    std::string message = "导入完成";
    // Each section is added only when its list is non-empty, and its items are joined with commas.
    if (!plan.repeatedMembers.empty())
        message += "\r\n\r\n原数据中存在重名" + what + "：" + joined(plan.repeatedMembers) + "\r\n(重名" + what +
                   "均导入于" + what + "分组中，如不需要手动从分组中移除。)";
    if (!plan.unmatched.empty())
        message += "\r\n\r\n无对应名称：" + joined(plan.unmatched) +
                   "\r\n(如果确定原数据中已存在对应名称，请检查导入的表格中是否在对应位置误加了空格之类的特殊字符)";
    return message;
}

std::string importGroups(store::Database& db, const sheets::Sheet& sheet, basedata::GroupKind kind)
{
    // Writes straight after reading; groupsExist and groupChanges are not consulted here.
    return writeGroups(db, readGroups(db, sheet, kind));
}

}  // namespace qv::importing
