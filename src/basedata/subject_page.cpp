/*
 * Loads the subjects page from the database into a SubjectPage, applies typed or imported lesson
 * counts to its per-class units, builds its summary texts, validates it and writes it back. Counts
 * are held as integer units per class index; they are parsed from text by normaliseCount and
 * unitsOf and shown again through joinValues and engine::unitsText. Marks live in layered grids
 * per subject, with layer 0 for the whole school and one layer per class; the layers are expanded
 * on load and folded back on save. saveSubjectPage runs in one transaction that rewrites subjects,
 * counts and marks and renumbers subjects to their display positions. It then calls
 * adjustAssignments and trimLessons when the matching data exists, so stored assignments and
 * lessons stay within the new counts.
 */
#include "basedata/subject_page.h"

#include "basedata/follow_ids.h"
#include "basedata/heban_repair.h"
#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "store/database.h"
#include "store/datafile.h"
#include "text/names.h"
#include "text/utf8.h"
#include "store/school_settings.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

namespace qv::basedata {

namespace {

// Suffix that marksSummary appends for mark values 1 to 3; index 0 stays empty because zero marks
// are skipped before the lookup.
constexpr const char* kMarkText[4] = {"", "(尽量排)", "(一定排)", "(不排)"};

// Accepted slot range for stored marks: weekday 1..7 and period 1..kMarkPeriods-1, matching
// MarkGrid's indexing, so period 0 is never used.
bool validMarkSlot(std::int64_t weekday, std::int64_t period)
{
    return weekday >= 1 && weekday <= 7 && period >= 1 && period < kMarkPeriods;
}

// Whole number of a limit or double-lesson cell, kept to what a byte column holds.
int byteOf(const std::string& text) { return std::clamp(std::atoi(text.c_str()), 0, 255); }

// Collapses per-class texts into one cell: {"2","2"} gives "2", {"2","3"} gives "2,3", and an
// empty list gives an empty string. front() is only reached inside the loop, so an empty vector is
// never dereferenced.
std::string joinValues(const std::vector<std::string>& values)
{
    bool same = true;
    for (const auto& v : values)
        same = same && v == values.front();
    if (values.empty())
        return {};
    if (same)
        return values.front();
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + values[i];
    return out;
}

}  // namespace

// Returns indices into classes, not banids, in class order; units and InputJie's comma list use
// the same order.
std::vector<int> SubjectPage::classesOfGrade(int jiid) const
{
    std::vector<int> out;
    for (size_t c = 0; c < classes.size(); ++c)
        if (classes[c].jiid == jiid)
            out.push_back(static_cast<int>(c));
    return out;
}

int SubjectPage::classTotal(int cls) const
{
    int total = 0;
    for (const auto& r : rows)
        total += r.units[static_cast<size_t>(cls)];
    return total;
}

bool SubjectPage::overCapacity() const
{
    for (size_t c = 0; c < classes.size(); ++c)
        if (classTotal(static_cast<int>(c)) > engine::kWholeUnits * classes[c].capacity)
            return true;
    return false;
}

SubjectPage loadSubjectPage(store::Database& db)
{
    SubjectPage page;
    engine::TimetableModel week;
    // Fills week, from which the day and period names and each class's slot and fixed-activity
    // counts are read below.
    engine::loadWeekAndClasses(db, week);
    for (int d = 1; d <= week.theDay; ++d)
        page.taughtDays.push_back(week.DayToWeek[static_cast<size_t>(d)]);
    for (int w = 0; w < 8; ++w)
        page.weekName[static_cast<size_t>(w)] = week.WeekName[static_cast<size_t>(w)];
    for (int n = 0; n < kMarkPeriods; ++n)
        page.jieName[static_cast<size_t>(n)] = week.JieName[static_cast<size_t>(n)];

    std::map<int, size_t> classIndex;
    {
        auto st = db.prepare("select banid, jiid, banname from banbd order by banid");
        while (st.step()) {
            SubjectClass c{static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)), st.getText(2), 0};
            // A class the week model rejects keeps capacity 0, so any positive count given to it
            // is reported as over capacity.
            if (week.validClass(c.banid)) {
                c.capacity = week.slotCount();
                for (int s = 1; s <= week.slotCount(); ++s)
                    c.capacity -= week.fixedActivity(c.banid, s);
            }
            // Maps banid to position so that tables keyed by banid can find the class's index in
            // units and marks.
            classIndex[c.banid] = page.classes.size();
            page.classes.push_back(std::move(c));
        }
    }
    {
        auto st = db.prepare("select jiid, jiname from jibd order by jiid");
        while (st.step())
            page.grades.emplace_back(static_cast<int>(st.getInt(0)), st.getText(1));
    }
    page.roomsMode = store::roomsShown(db);
    std::map<int, std::string> roomName;
    {
        auto st = db.prepare("select roomid, roomname from roombd order by roomid");
        while (st.step()) {
            page.rooms.push_back({static_cast<int>(st.getInt(0)), st.getText(1)});
            roomName[page.rooms.back().roomid] = page.rooms.back().name;
        }
    }

    const size_t n = page.classes.size();
    std::map<int, size_t> rowOf;
    {
        auto st = db.prepare("select kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz from kemubd "
                             "order by kemuid");
        while (st.step()) {
            SubjectRow r;
            r.number = static_cast<int>(st.getInt(0));
            r.name = st.getText(1);
            r.name2 = st.getText(2);
            r.roomid = static_cast<int>(st.getInt(5));
            // In rooms mode the limit holds the room name, left empty when the stored roomid
            // matches no room; otherwise it holds maxjie, with 0 shown as empty. lianpai follows
            // the same zero-as-empty rule.
            if (page.roomsMode) {
                auto it = roomName.find(r.roomid);
                r.limit = it == roomName.end() ? std::string() : it->second;
            } else if (st.getInt(3) > 0) {
                r.limit = std::to_string(st.getInt(3));
            }
            if (st.getInt(4) > 0)
                r.lianpai = std::to_string(st.getInt(4));
            r.jdyz = st.getInt(6) > 0;
            r.units.assign(n, 0);
            rowOf[r.number] = page.rows.size();
            page.rows.push_back(std::move(r));
        }
    }
    // newSubjectNumber searches upward from KemuOldNum+1 when numbering new rows.
    page.KemuOldNum = static_cast<int>(page.rows.size());
    {
        auto st = db.prepare("select kemuid, banid, jieshu from kemujieshu");
        while (st.step()) {
            auto r = rowOf.find(static_cast<int>(st.getInt(0)));
            auto c = classIndex.find(static_cast<int>(st.getInt(1)));
            // Counts that name a subject or class not loaded above are dropped.
            if (r != rowOf.end() && c != classIndex.end())
                page.rows[r->second].units[c->second] = static_cast<int>(st.getInt(2));
        }
    }
    {
        // Whole-school rows go to layer 0 and then into every class layer.
        struct Mark {
            size_t row, layer;
            int day, period, value;
        };
        // Class marks are held back until layer 0 has been copied into every class layer. A class
        // mark therefore overrides the whole-school mark on its slot, whatever order teshuke
        // returns the rows in.
        std::vector<Mark> classMarks;
        auto st = db.prepare("select kemuid, banid, theday, thejie, teshu from teshuke");
        while (st.step()) {
            auto r = rowOf.find(static_cast<int>(st.getInt(0)));
            const auto day = st.getInt(2), period = st.getInt(3), value = st.getInt(4);
            // Marks outside the slot range or outside the values 1..3 are ignored, as are rows
            // naming an unknown class.
            if (r == rowOf.end() || !validMarkSlot(day, period) || value < 1 || value > 3)
                continue;
            size_t layer = 0;
            if (!st.isNull(1)) {
                auto c = classIndex.find(static_cast<int>(st.getInt(1)));
                if (c == classIndex.end())
                    continue;
                layer = c->second + 1;
            }
            SubjectRow& row = page.rows[r->second];
            // Grids are allocated only for subjects with at least one accepted mark: layer 0 plus
            // one layer per class.
            if (row.marks.empty())
                row.marks.assign(n + 1, MarkGrid{});
            if (layer == 0)
                row.marks[0].at(static_cast<int>(day), static_cast<int>(period)) = static_cast<uint8_t>(value);
            else
                classMarks.push_back({r->second, layer, static_cast<int>(day), static_cast<int>(period),
                                      static_cast<int>(value)});
        }
        for (auto& row : page.rows)
            for (size_t layer = 1; layer < row.marks.size(); ++layer)
                row.marks[layer] = row.marks[0];
        for (const Mark& m : classMarks)
            page.rows[m.row].marks[m.layer].at(m.day, m.period) = static_cast<uint8_t>(m.value);
    }
    return page;
}

// Rounds any fraction to a half: "3.2" becomes "3.5", while "3", "3." and "3.5" are unchanged, and
// ".7" becomes ".5".
std::string normaliseCount(const std::string& text)
{
    const auto dot = text.find('.');
    if (dot == std::string::npos || text.ends_with(".") || text.ends_with(".5"))
        return text;
    return text.substr(0, dot) + ".5";
}

int unitsOf(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Non-numbers, negatives and values above 1000 count as 0. strtod ignores trailing text, so
    // "2x" gives 20. The small epsilon stops a product that lands just below a whole number from
    // truncating one unit low.
    if (end == text.c_str() || v < 0 || v > 1000)
        return 0;
    return static_cast<int>(v * 10 + 1e-9);
}

std::optional<int> confirmedUnitsOf(const std::string& text)
{
    const auto dot = text.find('.');
    // A leading dot reads as whole part 0, so ".7" is confirmed as "0.5". A whole part of more
    // than six digits, or non-digits on either side of the dot, gives nullopt. "3." and "3.2" both
    // become "3.5", and values above 1000 still pass here but unitsOf turns them into 0.
    const std::string whole = dot == 0 ? std::string("0") : text.substr(0, dot);
    if (whole.empty() || whole.size() > 6 || whole.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    if (dot != std::string::npos && text.find_first_not_of("0123456789", dot + 1) != std::string::npos)
        return std::nullopt;
    return unitsOf(dot == std::string::npos ? whole : whole + ".5");
}

bool acceptsCountChar(const std::string& current, char c)
{
    // A dot needs a digit before it and may appear only once.
    if (c == '.')
        return !current.empty() && current.find('.') == std::string::npos;
    if (c < '0' || c > '9')
        return false;
    if (current == "0")
        return false;  // only a decimal point may follow a leading 0
    // A leading 0 is refused: "" plus '0' is rejected, while "1" plus '0' gives "10".
    return !(c == '0' && current.empty());
}

std::vector<std::string> lessonCountHeading(const SubjectPage& page)
{
    std::vector<std::string> heading{"科目"};
    for (const auto& grade : page.grades)
        heading.push_back(grade.second);
    return heading;
}

std::string gradeCellText(const SubjectPage& page, const SubjectRow& row, int jiid)
{
    std::vector<std::string> values;
    for (int c : page.classesOfGrade(jiid))
        values.push_back(engine::unitsText(row.units[static_cast<size_t>(c)]));
    std::string text = joinValues(values);
    // A grade whose classes all hold zero shows an empty cell; a mixed text such as "0,2" is kept.
    return text == "0" ? std::string() : text;
}

std::optional<std::string> applyGradeText(SubjectPage& page, SubjectRow& row, int jiid, const std::string& text)
{
    // Commas and texts of five or more characters are refused before any unit changes, leaving the
    // row as it was.
    if (text.find(',') != std::string::npos || text::utf8Length(text) >= 5)
        return std::nullopt;
    const std::string shown = normaliseCount(text);
    const int units = unitsOf(shown);
    for (int c : page.classesOfGrade(jiid))
        row.units[static_cast<size_t>(c)] = units;
    return shown;
}

std::string InputJie(SubjectPage& page, SubjectRow& row, int jiid, const std::string& text)
{
    const std::vector<int> classes = page.classesOfGrade(jiid);
    std::vector<std::string> values;
    // Without a comma the same text goes to every class. With commas, each segment goes to the
    // class at the same position, and an empty segment counts 0.
    if (text.find(',') == std::string::npos) {
        values.assign(classes.size(), text);
    } else {
        size_t start = 0;
        for (;;) {
            const size_t comma = text.find(',', start);
            values.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // Classes beyond the given values get 0 and surplus values are dropped: "2,3.5" for three
    // classes sets 20, 35 and 0 units.
    for (size_t i = 0; i < classes.size(); ++i)
        row.units[static_cast<size_t>(classes[i])] = i < values.size() ? unitsOf(normaliseCount(values[i])) : 0;
    return gradeCellText(page, row, jiid);
}

std::optional<std::string> applyClassText(SubjectRow& row, int cls, const std::string& text)
{
    // Unlike the grade cell, exactly five characters are still accepted here.
    if (text::utf8Length(text) > 5)
        return std::nullopt;
    const std::string shown = normaliseCount(text);
    row.units[static_cast<size_t>(cls)] = unitsOf(shown);
    return shown;
}

GradeSummary gradeSummary(const SubjectPage& page, int jiid)
{
    GradeSummary s;
    std::vector<std::string> totals, capacities;
    for (int c : page.classesOfGrade(jiid)) {
        const int total = page.classTotal(c);
        const int capacity = page.classes[static_cast<size_t>(c)].capacity;
        totals.push_back(engine::unitsText(total));
        capacities.push_back(std::to_string(capacity));
        // over is set when any single class exceeds its own capacity.
        s.over = s.over || total > engine::kWholeUnits * capacity;
    }
    s.totals = joinValues(totals);
    s.capacities = joinValues(capacities);
    return s;
}

std::string marksSummary(const SubjectPage& page, const SubjectRow& row)
{
    std::string out;
    // Only class layers are read, since layer 0 was copied into each of them on load; a grid with
    // no class layer shows nothing.
    if (row.marks.size() < 2)
        return out;
    for (int day : page.taughtDays)
        for (int period = 1; period < kMarkPeriods; ++period)
            for (size_t layer = 1; layer < row.marks.size(); ++layer) {
                const uint8_t m = row.marks[layer].at(day, period);
                if (m == 0)
                    continue;
                out += " " + page.weekName[static_cast<size_t>(day)] + page.jieName[static_cast<size_t>(period)] +
                       kMarkText[m];
                // Once the text passes kSummaryMax characters it is cut to kSummaryMax-3
                // characters plus "...".
                if (text::utf8Length(out) > kSummaryMax)
                    return text::utf8Left(out, kSummaryMax - 3) + "...";
                // For each slot only the first class layer with a mark is listed, so differing
                // marks of later classes on that slot are not shown.
                break;
            }
    return out;
}

int newSubjectNumber(const SubjectPage& page)
{
    std::set<int> used;
    for (const auto& r : page.rows)
        used.insert(r.number);
    // Example: with KemuOldNum 12 and a row already numbered 13, the result is 14. A result of 0
    // means every number up to kMaxSubjects is taken, which validateSubjectPage reports.
    for (int k = page.KemuOldNum + 1; k <= kMaxSubjects; ++k)
        if (!used.contains(k))
            return k;
    return 0;
}

SubjectRow& addSubjectRow(SubjectPage& page)
{
    SubjectRow r;
    r.number = newSubjectNumber(page);
    r.isNew = true;
    r.units.assign(page.classes.size(), 0);
    page.rows.push_back(std::move(r));
    return page.rows.back();
}

void fillShortNames(SubjectPage& page, ShortNameFill fill)
{
    const size_t n = page.rows.size();
    // The pad width follows the row count: 12 rows give width 2, so numbers run "01" to "12".
    const int width = n < 10 ? 1 : n < 100 ? 2 : 3;
    for (size_t i = 0; i < n; ++i) {
        SubjectRow& r = page.rows[i];
        switch (fill) {
        case ShortNameFill::FirstChar: r.name2 = text::utf8Left(r.name, 1); break;
        case ShortNameFill::LastChar: r.name2 = text::utf8Right(r.name, 1); break;
        case ShortNameFill::Number: {
            std::string s = std::to_string(i + 1);
            r.name2 = std::string(s.size() < static_cast<size_t>(width) ? width - s.size() : 0, '0') + s;
            break;
        }
        }
    }
}

void setRoomsMode(SubjectPage& page, bool on)
{
    page.roomsMode = on;
    // A limit means a room name in one mode and a number in the other, so old cells are cleared
    // rather than reinterpreted.
    for (auto& r : page.rows)
        r.limit.clear();
}

std::optional<SubjectProblem> validateSubjectPage(const SubjectPage& page)
{
    // Name checks run over all rows first, so an empty name in a later row is reported before a
    // duplicate in an earlier row.
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const SubjectRow& r = page.rows[i];
        if (r.name.empty())
            return SubjectProblem{"科目名称不能为空白", static_cast<int>(i)};
        if (text::utf8Length(r.name) > text::kTextColumnLength || text::utf8Length(r.name2) > text::kTextColumnLength)
            return SubjectProblem{"科目名称、简称最多255个字", static_cast<int>(i)};
        for (const std::string* n : {&r.name, &r.name2})
            if (const auto p = text::nameProblem(*n, text::kTextColumnLength))
                return SubjectProblem{"科目名称、简称" + *p, static_cast<int>(i)};
    }
    std::set<std::string> seen;
    // Names are compared exactly, and the later of two equal names is the row reported.
    for (size_t i = 0; i < page.rows.size(); ++i)
        if (!seen.insert(page.rows[i].name).second)
            return SubjectProblem{"科目名称重复，请修正。", static_cast<int>(i)};
    for (size_t i = 0; i < page.rows.size(); ++i)
        if (page.rows[i].number == 0)
            return SubjectProblem{"科目数量已达上限。", static_cast<int>(i)};
    return std::nullopt;
}

bool saveSubjectPage(store::Database& db, const SubjectPage& page)
{
    // The flags are read before anything is deleted, so they describe the data as it stood when
    // the save began.
    const store::PresenceFlags flags = store::readPresenceFlags(db);
    store::Transaction tx(db);

    store::setRoomsShown(db, page.roomsMode);
    // Counts and marks are rewritten in full from the page rather than updated.
    db.exec("delete from kemujieshu");
    db.exec("delete from teshuke");

    std::map<int, size_t> rowOf;
    for (size_t i = 0; i < page.rows.size(); ++i)
        rowOf[page.rows[i].number] = i;
    // An empty limit stores room 0, a name matching a room stores that room's id, and an unmatched
    // name keeps the row's stored roomid.
    const auto roomIdOf = [&](const SubjectRow& r) {
        if (r.limit.empty())
            return 0;
        for (const auto& k : page.rooms)
            if (k.name == r.limit)
                return k.roomid;
        return r.roomid;
    };
    const auto writeColumns = [&](const SubjectRow& r) {
        db.exec("update kemubd set kemuname=?, kemuname2=?, lianpai=?, jdyz=? where kemuid=?", r.name, r.name2,
                byteOf(r.lianpai), r.jdyz ? 1 : 0, r.number);
        // Only the column for the current mode is written; the other column keeps its stored
        // value.
        if (page.roomsMode)
            db.exec("update kemubd set roomid=? where kemuid=?", roomIdOf(r), r.number);
        else
            db.exec("update kemubd set maxjie=? where kemuid=?", byteOf(r.limit), r.number);
    };

    std::vector<int> stored;
    {
        auto st = db.prepare("select kemuid from kemubd order by kemuid");
        while (st.step())
            stored.push_back(static_cast<int>(st.getInt(0)));
    }
    for (int k : stored) {
        auto it = rowOf.find(k);
        // A stored subject is dropped when no row has its number or when the row with that number
        // is new; the new row is inserted afresh below.
        if (it == rowOf.end() || page.rows[it->second].isNew) {
            db.exec("delete from kemubd where kemuid=?", k);
            // Exam plans name avoidance subjects without a cascading link.
            db.exec("delete from JianKao_RulerXorKe where kemuid=?", k);
        }
        else
            writeColumns(page.rows[it->second]);
    }
    for (const SubjectRow& r : page.rows)
        if (r.isNew) {
            // The row is inserted with zeroed columns, and writeColumns then fills them the same
            // way as for existing rows.
            db.exec("insert into kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz) "
                    "values(?,?,?,0,0,0,0)",
                    r.number, r.name, r.name2);
            writeColumns(r);
        }

    {
        auto st = db.prepare("insert into kemujieshu(kemuid, banid, jieshu) values(?,?,?)");
        for (const SubjectRow& r : page.rows)
            for (size_t c = 0; c < page.classes.size(); ++c)
                if (r.units[c] > 0) {
                    // Only positive counts get a row. The statement is reset and rebound for each
                    // row, and stepping until done executes the insert.
                    st.reset();
                    st.bindAll(r.number, page.classes[c].banid, r.units[c]);
                    while (st.step()) {
                    }
                }
    }

    {
        // A mark every class shares is stored once for all classes.
        auto whole = db.prepare("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(?,?,?,?,?)");
        const auto put = [&](int k, std::optional<int> banid, int day, int period, int mark) {
            whole.reset();
            whole.bind(1, k);
            if (banid)
                whole.bind(2, *banid);
            else
                whole.bind(2, store::Null{});
            whole.bind(3, day).bind(4, period).bind(5, mark);
            while (whole.step()) {
            }
        };
        for (const SubjectRow& r : page.rows) {
            if (r.marks.empty())
                continue;
            for (int day = 1; day <= 7; ++day)
                for (int period = 1; period < kMarkPeriods; ++period) {
                    // With only layer 0 present, its value is used directly. Otherwise layer 0 is
                    // ignored and common is the value that all class layers share, or 0 if any
                    // differs. Example: three classes marked 2, 2, 2 give one row with a null
                    // banid; 2, 0, 2 give two class rows.
                    uint8_t common = r.marks[0].at(day, period);
                    if (r.marks.size() > 1) {
                        common = r.marks[1].at(day, period);
                        for (size_t layer = 2; layer < r.marks.size(); ++layer)
                            if (r.marks[layer].at(day, period) != common)
                                common = 0;
                    }
                    if (common != 0) {
                        put(r.number, std::nullopt, day, period, common);
                        continue;
                    }
                    for (size_t layer = 1; layer < r.marks.size(); ++layer)
                        if (const uint8_t m = r.marks[layer].at(day, period))
                            put(r.number, page.classes[layer - 1].banid, day, period, m);
                }
        }
    }

    {
        // Maps each stored subject's number to its new 1-based display position for
        // followConditionIds; new rows are left out of the map.
        std::map<int, int> newNumberOf;
        for (size_t i = 0; i < page.rows.size(); ++i)
            if (!page.rows[i].isNew)
                newNumberOf[page.rows[i].number] = static_cast<int>(i) + 1;
        followConditionIds(db, "KeId", newNumberOf);
    }
    // Shifting every kemuid up by kMaxSubjects keeps the second pass from colliding. Rows numbered
    // 3 and 1 become 503 and 501, then 503 is set to 1 and 501 to 2. This works only while numbers
    // stay at or below kMaxSubjects.
    db.exec("update kemubd set kemuid=kemuid+?", kMaxSubjects);
    db.exec("update JianKao_RulerXorKe set kemuid=kemuid+?", kMaxSubjects);
    for (size_t i = 0; i < page.rows.size(); ++i) {
        db.exec("update kemubd set kemuid=? where kemuid=?", static_cast<int>(i) + 1,
                page.rows[i].number + kMaxSubjects);
        db.exec("update JianKao_RulerXorKe set kemuid=? where kemuid=?", static_cast<int>(i) + 1,
                page.rows[i].number + kMaxSubjects);
    }

    bool repaired = false;
    // Both repairs run after the new counts are written, so they work against the counts of this
    // save.
    if (flags.HasAssignments) {
        adjustAssignments(db);
        repaired = ClearErrHeban(db);
    }
    if (flags.HasTimetable)
        trimLessons(db);
    tx.commit();
    return repaired;
}

void adjustAssignments(store::Database& db)
{
    using Pair = std::pair<int, int>;  // subject, class
    // Each (subject, class) pair starts with its stored count; after the next loop it holds the
    // count minus the amount assigned, and a pair with assignments but no count goes negative.
    std::map<Pair, std::int64_t> remainder;
    {
        auto st = db.prepare("select kemuid, banid, jieshu from kemujieshu");
        while (st.step())
            remainder[{static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1))}] += st.getInt(2);
    }
    struct Assignment {
        std::int64_t rowid;
        Pair pair;
        std::int64_t jieshu;
    };
    std::vector<Assignment> rows;
    {
        auto st = db.prepare("select rowid, keid, banid, jieshu from renkebd order by rowid");
        while (st.step())
            rows.push_back({st.getInt(0), {static_cast<int>(st.getInt(1)), static_cast<int>(st.getInt(2))}, st.getInt(3)});
    }
    for (const auto& a : rows)
        remainder[a.pair] -= a.jieshu;
    // Rows are visited in rowid order. With count 40 and assignments 30 and 20, the remainder is
    // -10, so the first becomes 20 and the second is kept. With count 10 and assignments 5 and 20,
    // the 5 is deleted and the 20 becomes 10. A positive remainder is added in full to the pair's
    // first assignment.
    for (const auto& a : rows) {
        std::int64_t& r = remainder[a.pair];
        if (r == 0)
            continue;
        // A row whose reduced value would fall below 1 is deleted instead, and its amount is
        // credited back for the pair's next row.
        if (r < 0 && a.jieshu + r < 1) {
            db.exec("delete from renkebd where rowid=?", a.rowid);
            r += a.jieshu;
        } else {
            db.exec("update renkebd set jieshu=? where rowid=?", a.jieshu + r, a.rowid);
            r = 0;
        }
    }
}

void trimLessons(store::Database& db)
{
    // Slots holding a named fixed activity; lessons in them are skipped and use none of the count.
    std::set<std::tuple<int, int, int>> fixed;  // class, weekday, period
    {
        auto st = db.prepare("select theban, theday, thejie from gudinbd where gudinname<>''");
        while (st.step())
            fixed.emplace(static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)), static_cast<int>(st.getInt(2)));
    }
    std::map<std::pair<int, int>, std::int64_t> remaining;  // subject, class
    {
        auto st = db.prepare("select kemuid, banid, jieshu from kemujieshu");
        while (st.step())
            remaining[{static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1))}] += st.getInt(2);
    }
    struct Lesson {
        std::int64_t difid;
        int day, period, cls, subject;
        bool half;
    };
    std::vector<Lesson> lessons;
    {
        // Lessons are ordered by day, period and then teshu, so earlier lessons keep their share
        // of the count and later ones are removed.
        auto st = db.prepare("select difid, theday, thejie, theban, theke, ifnull(ishalf,0) from kechenbd "
                             "order by theday, thejie, teshu");
        while (st.step())
            lessons.push_back({st.getInt(0), static_cast<int>(st.getInt(1)), static_cast<int>(st.getInt(2)),
                               static_cast<int>(st.getInt(3)), static_cast<int>(st.getInt(4)), st.getInt(5) != 0});
    }
    for (const Lesson& l : lessons) {
        if (fixed.contains({l.cls, l.day, l.period}))
            continue;
        // A half lesson takes half the units; a lesson that does not fit takes none.
        const int units = l.half ? engine::kHalfUnits : engine::kWholeUnits;
        std::int64_t& r = remaining[{l.subject, l.cls}];
        // A pair with no count starts at 0 and loses all of its lessons. Each lesson is tested on
        // its own, so a half lesson may still fit after a whole lesson was removed.
        if (r - units < 0)
            db.exec("delete from kechenbd where difid=?", l.difid);
        else
            r -= units;
    }
}

}  // namespace qv::basedata
