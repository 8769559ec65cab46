#include "import/list_imports.h"

#include "store/database.h"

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
    if (!end || *end != '\0' || v != static_cast<double>(static_cast<long long>(v)) || v < -1e9 || v > 1e9)
        return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

std::string cleaned(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')
            continue;
        if (text.compare(i, 3, "\xE3\x80\x80") == 0) {  // 　
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

int importGradesAndClasses(const sheets::Sheet& sheet, basedata::ClassPage& page)
{
    int added = 0;
    for (int c = 1; c <= 500; ++c) {
        const std::string grade = sheet.value(1, c);
        if (grade.empty())
            break;
        const int number = basedata::newGradeNumber(page);
        if (number == 0)
            break;
        basedata::GradeGroup g;
        g.number = number;
        g.name = grade;
        for (int r = 2; r <= 500; ++r) {
            const std::string cls = sheet.value(r, c);
            if (cls.empty())
                break;
            g.classes.push_back({cls, 0});
        }
        page.grades.push_back(std::move(g));
        ++added;
    }
    return added;
}

int importLessonCounts(const sheets::Sheet& sheet, basedata::SubjectPage& page)
{
    // Sheet column of each grade; a later column of the same name wins.
    std::map<int, int> columnOf;  // jiid -> column
    for (int c = 2; c <= 399; ++c) {
        const std::string header = sheet.value(1, c);
        if (header.empty())
            break;
        for (const auto& [jiid, name] : page.grades)
            if (name == header) {
                columnOf[jiid] = c;
                break;
            }
    }
    int added = 0;
    for (int r = 2; r <= basedata::kMaxSubjects + 1; ++r) {
        const std::string name = cleaned(sheet.value(r, 1));
        if (sheet.value(r, 1).empty())
            break;
        basedata::SubjectRow* row = nullptr;
        for (basedata::SubjectRow& existing : page.rows)
            if (existing.name == name) {
                row = &existing;
                break;
            }
        if (!row) {
            row = &basedata::addSubjectRow(page);
            row->name = name;
            ++added;
        }
        for (const auto& [jiid, col] : columnOf)
            basedata::InputJie(page, *row, jiid, sheet.value(r, col));
    }
    return added;
}

int importRooms(const sheets::Sheet& sheet, std::vector<basedata::RoomRow>& rooms)
{
    int added = 0;
    for (int r = 2; r <= 500; ++r) {
        const std::string name = sheet.value(r, 1);
        if (name.empty())
            break;
        basedata::RoomRow row;
        row.name = name;
        row.num = std::to_string(wholeNumber(sheet.value(r, 2)).value_or(1));
        row.size = std::to_string(wholeNumber(sheet.value(r, 3)).value_or(1));
        rooms.push_back(std::move(row));
        ++added;
    }
    return added;
}

bool groupsExist(store::Database& db, basedata::GroupKind kind)
{
    return db.hasRow(kind == basedata::GroupKind::Teacher ? "select 1 from Z_Tea" : "select 1 from Z_Kemu");
}

std::string groupsOverwriteQuestion(basedata::GroupKind kind)
{
    return std::string(kind == basedata::GroupKind::Teacher ? "原已设置了教师分组" : "原已设置了科目分组") +
           "，导入会清空原有分组情况并覆盖。确定吗？\r\n（若要在原有基础上添加，可以导出后在表格中添加，再导入。）";
}

std::string importGroups(store::Database& db, const sheets::Sheet& sheet, basedata::GroupKind kind)
{
    const bool teachers = kind == basedata::GroupKind::Teacher;
    // Every entry by name, in table order; a name seen before marks a repeated name.
    std::multimap<std::string, int> byName;
    std::set<std::string> repeatedNames;
    {
        auto st = db.prepare(teachers ? "select teaname, teaid from teabd order by rowid"
                                      : "select kemuname, kemuid from kemubd order by rowid");
        while (st.step()) {
            const std::string name = st.getText(0);
            if (byName.count(name))
                repeatedNames.insert(name);
            byName.emplace(name, static_cast<int>(st.getInt(1)));
        }
    }
    std::vector<std::string> repeatedMembers, unmatched;
    store::Transaction tx(db);
    db.exec(teachers ? "delete from Z_Tea" : "delete from Z_Kemu");
    for (int n = 1; n <= 256; ++n) {
        const std::string groupName = sheet.value(1, n);
        if (groupName.empty())
            break;
        db.exec(teachers ? "insert into Z_Tea values(?, ?)" : "insert into Z_Kemu values(?, ?)", n, groupName);
        for (int r = 2; r <= 1000; ++r) {
            const std::string member = sheet.value(r, n);
            if (member.empty())
                break;
            auto [first, last] = byName.equal_range(member);
            if (first == last) {
                unmatched.push_back(member + "(" + sheets::cellAddress(r, n) + ")");
                continue;
            }
            for (auto it = first; it != last; ++it)
                db.exec(teachers ? "insert into Z_TeaMD values(?, ?)" : "insert into Z_KemuMD values(?, ?)", n,
                        it->second);
            if (repeatedNames.count(member) &&
                std::find(repeatedMembers.begin(), repeatedMembers.end(), member) == repeatedMembers.end())
                repeatedMembers.push_back(member);
        }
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
    if (!repeatedMembers.empty())
        message += "\r\n\r\n原数据中存在重名" + what + "：" + joined(repeatedMembers) + "\r\n(重名" + what + "均导入于" +
                   what + "分组中，如不需要手动从分组中移除。)";
    if (!unmatched.empty())
        message += "\r\n\r\n无对应名称：" + joined(unmatched) +
                   "\r\n(如果确定原数据中已存在对应名称，请检查导入的表格中是否在对应位置误加了空格之类的特殊字符)";
    return message;
}

}  // namespace qv::importing
