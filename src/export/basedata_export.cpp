/*
 * Builds spreadsheet workbooks of the base data. lessonCountsBook lays out a subject page's lesson
 * counts. Teaching assignments reach assignmentBook through AssignmentData, filled either from the
 * database by loadAssignmentData or from a teacher page by assignmentData. In both forms the id
 * vectors keep slot 0 empty so an id indexes them directly, and assignmentBook drops demands whose
 * ids fall outside them. groupsBook puts each teacher or subject group in a column of its own.
 */
#include "export/basedata_export.h"

#include "store/database.h"

#include <algorithm>
#include <cstdio>

namespace qv::exporting {

namespace {

// Lesson units as the pages show them: 35 -> "3.5", 40 -> "4".
std::string unitsText(int units)
{
    // Units are tenths of a lesson. 35 gives "3" + "." + "5", while 40 gives "4" with no fraction.
    return units % 10 == 0 ? std::to_string(units / 10) : std::to_string(units / 10) + "." + std::to_string(units % 10);
}

// Ids and counts of a damaged file may not fit an int: clamp rather than wrap.
int asInt(const store::Statement& st, int col)
{
    const auto v = st.getInt(col);
    // Values are clamped to -1000000..1000000; both loaders then drop ids outside their own
    // ranges.
    return v < -1000000 ? -1000000 : v > 1000000 ? 1000000 : static_cast<int>(v);
}

}  // namespace

sheets::Workbook lessonCountsBook(const basedata::SubjectPage& page)
{
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    int col = 1;
    for (const std::string& title : basedata::lessonCountHeading(page))
        s.setText(1, col++, title);
    // The three extra columns follow however many titles the heading produced.
    const int limitCol = col;
    s.setText(1, limitCol, page.roomsMode ? "公共场室　" : "同科上限　");
    s.setText(1, limitCol + 1, "两节课\n连堂次数");
    s.setText(1, limitCol + 2, "需要同级\n进度一致");
    int row = 2;
    for (const basedata::SubjectRow& r : page.rows) {
        s.setText(row, 1, r.name);
        col = 2;
        // Grade cells start at column 2, one per grade in the page's order, after the subject name
        // in column 1.
        for (const auto& [jiid, name] : page.grades)
            s.setText(row, col++, basedata::gradeCellText(page, r, jiid));
        s.setText(row, limitCol, r.limit);
        s.setText(row, limitCol + 1, r.lianpai);
        s.setText(row, limitCol + 2, r.jdyz ? "√" : "");
        ++row;
    }
    return book;
}

AssignmentData loadAssignmentData(store::Database& db)
{
    AssignmentData d;
    auto named = [&](const char* sql, std::vector<std::string>& names) {
        auto st = db.prepare(sql);
        while (st.step()) {
            const int id = asInt(st, 0);
            // Ids outside 1..100000 are skipped. Gaps among valid ids leave empty names, and slot
            // 0 stays empty.
            if (id < 1 || id > 100000)
                continue;  // a damaged id never sizes the table
            if (names.size() <= static_cast<size_t>(id))
                names.resize(static_cast<size_t>(id) + 1);
            names[static_cast<size_t>(id)] = st.getText(1);
        }
        // A table with no usable row still yields one empty slot, so the grid below has at least
        // one row and one column.
        if (names.empty())
            names.resize(1);
    };
    named("select banid, banname from banbd order by banid", d.classNames);
    named("select kemuid, kemuname from kemubd order by kemuid", d.subjectNames);
    named("select teaid, teaname from teabd order by teaid", d.teacherNames);
    // Standard units per subject and class, indexed [subject][class], 0 where kemujieshu has no
    // row.
    d.units.assign(d.subjectNames.size(), std::vector<int>(d.classNames.size(), 0));
    {
        auto st = db.prepare("select kemuid, banid, jieshu from kemujieshu");
        while (st.step()) {
            const int k = asInt(st, 0), c = asInt(st, 1);
            // Rows naming a subject or class beyond the name tables are ignored.
            if (k >= 1 && c >= 1 && static_cast<size_t>(k) < d.units.size() && static_cast<size_t>(c) < d.classNames.size())
                d.units[static_cast<size_t>(k)][static_cast<size_t>(c)] = asInt(st, 2);
        }
    }
    // Demands are kept unfiltered in difid order; assignmentBook checks their ids.
    auto st = db.prepare("select teaid, banid, keid, jieshu from renkebd order by difid");
    while (st.step())
        d.demands.push_back({asInt(st, 0), asInt(st, 1), asInt(st, 2), asInt(st, 3)});
    return d;
}

AssignmentData assignmentData(const teachers::TeacherPage& page)
{
    AssignmentData d;
    int maxClass = 0, maxSubject = 0;
    for (const basedata::SubjectClass& c : page.base.classes)
        maxClass = std::max(maxClass, c.banid);
    for (const basedata::SubjectRow& r : page.base.rows)
        maxSubject = std::max(maxSubject, r.number);
    // Sized by the largest ids on the page, so an id indexes its own slot. With no classes or no
    // subjects, only slot 0 exists.
    d.classNames.resize(static_cast<size_t>(maxClass) + 1);
    d.subjectNames.resize(static_cast<size_t>(maxSubject) + 1);
    d.units.assign(d.subjectNames.size(), std::vector<int>(d.classNames.size(), 0));
    for (const basedata::SubjectClass& c : page.base.classes)
        if (c.banid >= 1)
            d.classNames[static_cast<size_t>(c.banid)] = c.name;
    for (const basedata::SubjectRow& r : page.base.rows) {
        if (r.number < 1)
            continue;
        d.subjectNames[static_cast<size_t>(r.number)] = r.name;
        for (const basedata::SubjectClass& c : page.base.classes)
            if (c.banid >= 1)
                d.units[static_cast<size_t>(r.number)][static_cast<size_t>(c.banid)] = page.lessonUnits(c.banid, r.number);
    }
    d.teacherNames = page.TeaName;
    // Only demand slots in use are exported, each in slot order.
    for (int i = 0; i < page.demandSlots(); ++i)
        if (page.inUse(i)) {
            const auto j = static_cast<size_t>(i);
            d.demands.push_back({page.RenkeTea[j], page.RenkeBan[j], page.RenkeKe[j], page.RenkeJieshu[j]});
        }
    return d;
}

sheets::Workbook assignmentBook(const AssignmentData& data)
{
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    s.setText(1, 1, "科目");
    // Class names fill row 1 from column 2, subject names fill column 1 from row 2, so the cell
    // for a subject and class is (subject + 1, class + 1).
    for (size_t c = 1; c < data.classNames.size(); ++c)
        s.setText(1, static_cast<int>(c) + 1, data.classNames[c]);
    for (size_t k = 1; k < data.subjectNames.size(); ++k)
        s.setText(static_cast<int>(k) + 1, 1, data.subjectNames[k]);
    for (const AssignmentData::Demand& dm : data.demands) {
        // Teacher 0 is rejected along with any id outside its name table.
        if (dm.teacher <= 0 || static_cast<size_t>(dm.teacher) >= data.teacherNames.size() || dm.cls < 1 ||
            static_cast<size_t>(dm.cls) >= data.classNames.size() || dm.subject < 1 ||
            static_cast<size_t>(dm.subject) >= data.subjectNames.size())
            continue;
        const std::string& name = data.teacherNames[static_cast<size_t>(dm.teacher)];
        const int row = dm.subject + 1, col = dm.cls + 1;
        // A teacher giving the standard count is shown by name only. Otherwise "name,units" is
        // added after the cell's current text. With a standard of 40 and two teachers giving 20
        // each, the cell reads "A,2,B,2".
        if (data.units[static_cast<size_t>(dm.subject)][static_cast<size_t>(dm.cls)] == dm.units) {
            s.setText(row, col, name);
            continue;
        }
        const std::string current = s.value(row, col);
        const std::string pair = name + "," + unitsText(dm.units);
        s.setText(row, col, current.empty() ? pair : current + "," + pair);
    }
    return book;
}

sheets::Workbook groupsBook(store::Database& db, basedata::GroupKind kind)
{
    const bool teachers = kind == basedata::GroupKind::Teacher;
    sheets::Workbook book;
    sheets::Sheet& s = book.addSheet();
    // Rows come ordered by group id, so each group's members arrive together. Each group gets one
    // column, with its name in row 1 and its members below.
    auto st = db.prepare(teachers ? "select ZMC, Z_Tea.ZId, teaname from Z_Tea, Z_TeaMD, teabd "
                                    "where Z_Tea.ZId = Z_TeaMD.ZId and teabd.teaid = Z_TeaMD.TeaId order by Z_Tea.ZId"
                                  : "select ZMC, Z_Kemu.ZId, kemuname from Z_Kemu, Z_KemuMD, kemubd "
                                    "where Z_Kemu.ZId = Z_KemuMD.ZId and kemubd.kemuid = Z_KemuMD.KemuId "
                                    "order by Z_Kemu.ZId");
    int col = 0, row = 0, group = -1;
    bool first = true;
    while (st.step()) {
        // first forces a column for the very first row, whatever its group id. Each change of id
        // then starts the next column and resets the row so the members begin at row 2.
        if (first || asInt(st, 1) != group) {
            first = false;
            group = asInt(st, 1);
            ++col;
            s.setText(1, col, st.getText(0));
            row = 1;
        }
        s.setText(++row, col, st.getText(2));
    }
    return book;
}

}  // namespace qv::exporting
