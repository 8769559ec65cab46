/*
 * Reads the base tables straight from the database for the timetable checker and turns them into
 * ids, limits and lookups it can query. read() runs the readers in a fixed order: the week comes
 * first because slotOf() and periodsPerDay() decide whether marks, fixed activities and conditions
 * lie inside the week, and classes, teachers and subjects come before the rows that name them,
 * since hasClass(), hasTeacher() and hasSubject() only answer after their own reader has run. Any
 * row that cannot be taken goes through leftOut() into damaged_, and reading carries on with the
 * next row.
 */
#include "engine/verify_tables.h"

#include "store/database.h"
#include "store/school_settings.h"

#include <algorithm>
#include <array>

namespace qv::engine {

namespace {

// Bounds that keep a damaged id from sizing the checker's per-class arrays; no file the program
// writes comes near them.
constexpr int kClassIdLimit = 20000;
// Each of the morning, afternoon and evening counts read in readWeek is clamped to
// 0..kPartPeriods.
constexpr int kPartPeriods = 9;                 // periods of one part of a day at most
// 1890 units, that is 189 lessons of 10 units; readAssignments leaves out a row holding more than
// this or fewer than 0.
constexpr int32_t kWeekUnitLimit = 7 * 27 * 10;  // a lesson in every period of a full week

// Narrows the statement's integer by a plain cast, with no clamping.
int asInt(const store::Statement& st, int col) { return static_cast<int>(st.getInt(col)); }

std::string number(int v) { return std::to_string(v); }

// A custom condition's packed kind and number: N exactly, -N at most, 1000 never,
// 1000 + N at least (not a limit the checker holds).
struct Limit {
    // True for a packed value below 0 ("at most"); false both for "exactly" and for "never".
    bool atMost = false;
    // The limit itself for "at most" and "exactly"; readConditions drops a condition whose value
    // is 0.
    int32_t value = 0;  // 0 = nothing the checker holds; -1 = never
};
// Examples: -3 gives at most 3, 5 gives exactly 5, 1000 gives {false, -1}, 1005 gives a zero
// limit. A packed 0 also falls through to {false, 0}, so it holds nothing.
Limit unpackLimit(int32_t packed)
{
    if (packed < 0)
        return {true, -packed};
    if (packed == 1000)
        return {false, -1};
    if (packed > 1000)
        return {};
    return {false, packed};
}

}  // namespace

// The order of calls matters: readRooms walks subjects_, readAssignments checks classes, teachers
// and subjects, and the marks, fixed activities and conditions need the week's slots and
// periodsPerDay().
VerifyTables VerifyTables::read(store::Database& db)
{
    VerifyTables t;
    t.readWeek(db);
    t.readClasses(db);
    t.readTeachers(db);
    t.readSubjects(db);
    t.readRooms(db);
    t.readAssignments(db);
    t.readMarks(db);
    t.readFixedActivities(db);
    t.readConditions(db, "PaiOptJie");
    t.readConditions(db, "PaiOptDay");
    t.readPartners(db);
    t.exclusive_ = t.readPairs(db, "KemuXorBd", "exclusion pair");
    t.adjacency_ = t.readPairs(db, "KemuNearBd", "adjacency pair");
    t.readRunOptions(db);
    return t;
}

// Builds texts such as "class row 3 has the id 0, which no other class may have; left out". Row
// counts from 1 within each table's own query.
void VerifyTables::leftOut(const std::string& what, int row, const std::string& why)
{
    damaged_.push_back(what + " row " + number(row) + " " + why + "; left out");
}

// ---- Week -------------------------------------------------------------------------------------

void VerifyTables::readWeek(store::Database& db)
{
    // Indexed by weekday 1..7, with index 0 unused; a second row with the same weekday is left out
    // rather than taught twice.
    std::array<bool, 8> seen{};
    auto days = db.prepare("select dayid from daybd order by dayid");
    // The query orders by dayid, so weekdays_ keeps the taught weekdays ascending, and day numbers
    // 1..days() follow that order.
    for (int row = 1; days.step(); ++row) {
        const int w = asInt(days, 0);
        if (w < 1 || w > 7 || seen[static_cast<size_t>(w)]) {
            leftOut("day", row, "holds no weekday of its own (" + number(w) + ")");
            continue;
        }
        seen[static_cast<size_t>(w)] = true;
        weekdays_.push_back(w);
    }
    // Only the first row of jieshu counts. Without any row all three parts stay 0, so
    // periodsPerDay() is 0 and slotOf() returns 0 for every period.
    auto parts = db.prepare("select mor, aft, nig from jieshu");
    if (parts.step()) {
        int* counts[3] = {&mor_, &aft_, &nig_};
        for (int i = 0; i < 3; ++i) {
            const int n = asInt(parts, i);
            *counts[i] = std::clamp(n, 0, kPartPeriods);
            // The warning compares the raw count with the clamped one. A count of 12 is taken as
            // 9, and -1 as 0.
            if (n != *counts[i])
                damaged_.push_back("period counts hold " + number(n) + " periods in one part of the day; taken as " +
                                   number(*counts[i]));
        }
    }
    // Only nonempty names are kept; periodName() falls back to a numbered name for every other
    // period.
    auto names = db.prepare("select jieid, JieName from timebd");
    while (names.step())
        if (std::string name = names.getText(1); !name.empty())
            periodNames_[asInt(names, 0)] = name;
}

bool VerifyTables::taught(int weekday) const
{
    return std::find(weekdays_.begin(), weekdays_.end(), weekday) != weekdays_.end();
}

int VerifyTables::slotOf(int weekday, int period) const
{
    // The day number is the weekday's position among the taught days, not the weekday id. With
    // weekdays {1,2,3,4,5} and 8 periods a day, weekday 3 period 2 is day 3, so the slot is
    // (3-1)*8+2 = 18. An untaught weekday such as 6 gives 0.
    const auto it = std::find(weekdays_.begin(), weekdays_.end(), weekday);
    if (it == weekdays_.end() || period < 1 || period > periodsPerDay())
        return 0;
    return slotOfDay(static_cast<int>(it - weekdays_.begin()) + 1, period);
}

int VerifyTables::partOf(int slot) const
{
    // With 4 morning and 3 afternoon periods, periods 1-4 are part 1, 5-7 are part 2, and any
    // later period is part 3.
    const int p = periodOf(slot);
    return p <= mor_ ? 1 : p <= mor_ + aft_ ? 2 : 3;
}

bool VerifyTables::adjacent(int slot) const
{
    // slot < slotCount() makes sure slot + 1 exists. With 4 morning periods, the last morning
    // period and the first afternoon one share a day but not a part, so they are not adjacent.
    return slot >= 1 && slot < slotCount() && dayOf(slot) == dayOf(slot + 1) && partOf(slot) == partOf(slot + 1);
}

std::string VerifyTables::weekdayName(int weekday) const
{
    static const std::array<const char*, 8> names{
        " ", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // Any weekday outside 0..7 gets an empty name instead of indexing past the table.
    return weekday >= 0 && weekday <= 7 ? names[static_cast<size_t>(weekday)] : "";
}

std::string VerifyTables::periodName(int period) const
{
    const auto it = periodNames_.find(period);
    // A period without a stored name falls back to a name built from its number.
    return it != periodNames_.end() ? it->second : "第" + number(period) + "节";
}

std::string VerifyTables::partName(int part) const
{
    static const std::array<const char*, 4> names{"", "上午", "下午", "晚上"};
    // Parts outside 0..3 give an empty name.
    return part >= 0 && part <= 3 ? names[static_cast<size_t>(part)] : "";
}

// ---- Classes, teachers, subjects, rooms -------------------------------------------------------

void VerifyTables::readClasses(store::Database& db)
{
    // Ids must be 1..kClassIdLimit and unique; maxClass_ is the largest id taken, not the number
    // of classes.
    auto st = db.prepare("select banid, banname from banbd order by rowid");
    for (int row = 1; st.step(); ++row) {
        const int c = asInt(st, 0);
        if (c < 1 || c > kClassIdLimit || classes_.count(c)) {
            leftOut("class", row, "has the id " + number(c) + ", which no other class may have");
            continue;
        }
        classes_[c] = st.getText(1);
        maxClass_ = std::max(maxClass_, c);
    }
}

// Teachers and subjects are numbered 1..their row count; an id outside it names nobody.
void VerifyTables::readTeachers(store::Database& db)
{
    // The row count bounds the valid ids. With 3 rows holding ids 1, 2 and 5, id 5 is left out and
    // slot 3 stays unread, so hasTeacher(3) is false.
    const auto count = static_cast<size_t>(db.queryInt("select count(*) from teabd"));
    // Slot 0 is never read, so an index equals its teacher id.
    teachers_.assign(count + 1, {});
    teacherRead_.assign(count + 1, false);
    auto st = db.prepare("select teaid, teaname from teabd order by rowid");
    for (int row = 1; st.step(); ++row) {
        const int t = asInt(st, 0);
        if (t < 1 || static_cast<size_t>(t) > count || teacherRead_[static_cast<size_t>(t)]) {
            leftOut("teacher", row,
                    "has the id " + number(t) + " outside 1.." + number(static_cast<int>(count)) + " or twice");
            continue;
        }
        teachers_[static_cast<size_t>(t)] = st.getText(1);
        teacherRead_[static_cast<size_t>(t)] = true;
    }
}

void VerifyTables::readSubjects(store::Database& db)
{
    // Subjects follow the same rule as teachers: ids 1..row count, once each, with slot 0 unused.
    const auto count = static_cast<size_t>(db.queryInt("select count(*) from kemubd"));
    subjects_.assign(count + 1, {});
    subjectRead_.assign(count + 1, false);
    auto st = db.prepare("select kemuid, kemuname, maxjie, lianpai, roomid from kemubd order by rowid");
    for (int row = 1; st.step(); ++row) {
        const int k = asInt(st, 0);
        if (k < 1 || static_cast<size_t>(k) > count || subjectRead_[static_cast<size_t>(k)]) {
            leftOut("subject", row,
                    "has the id " + number(k) + " outside 1.." + number(static_cast<int>(count)) + " or twice");
            continue;
        }
        // Negative values of maxjie, lianpai and roomid are taken as 0, which means no limit, no
        // doubles and no room.
        subjects_[static_cast<size_t>(k)] = {st.getText(1), std::max(asInt(st, 2), 0), std::max(asInt(st, 3), 0),
                                             std::max(asInt(st, 4), 0)};
        subjectRead_[static_cast<size_t>(k)] = true;
    }
}

void VerifyTables::readRooms(store::Database& db)
{
    // The rooms themselves are always read; roomsOn_ only decides whether subjects' room needs are
    // checked below.
    roomsOn_ = store::roomsShown(db);
    auto st = db.prepare("select roomid, roomname, roomnum, roomsize from roombd order by rowid");
    for (int row = 1; st.step(); ++row) {
        const int r = asInt(st, 0);
        if (r < 1 || rooms_.count(r)) {
            leftOut("room", row, "has the id " + number(r) + ", which no other room may have");
            continue;
        }
        // A room's capacity is its roomnum times its roomsize, both read as the statement's
        // integers before narrowing.
        rooms_[r] = {st.getText(1), static_cast<int32_t>(st.getInt(2) * st.getInt(3))};
    }
    if (!roomsOn_)
        return;
    // A subject naming a room kind that was never read gets a warning; its room limit is then not
    // held.
    for (int k = 1; k <= maxSubject(); ++k) {
        const VerifySubject& subject = subjects_[static_cast<size_t>(k)];
        if (hasSubject(k) && subject.room > 0 && !rooms_.count(subject.room))
            damaged_.push_back("subject " + subject.name + " needs room " + number(subject.room) +
                               ", which does not exist; no room limit held");
    }
}

// ---- Teaching assignments -------------------------------------------------------------------

// Rows of one class, teacher and subject are one assignment of their summed units: stored
// lessons cannot say which row they belong to. A merged group never holds a half lesson; a member
// whose rows in the group add up to one is taken as a lesson of its own, as the run takes it.
void VerifyTables::readAssignments(store::Database& db)
{
    auto st = db.prepare("select teaid, banid, keid, jieshu, heban from renkebd order by rowid");
    // The first row of each (class, teacher, subject), kept only to name it in the warning about
    // clashing groups.
    std::map<std::tuple<int, int, int>, int> firstRow;
    std::vector<int32_t> groupUnits;  // units of the rows in the assignment's group
    // Rows with unknown ids or unit counts outside 0..kWeekUnitLimit are left out before any
    // merging.
    for (int row = 1; st.step(); ++row) {
        const int t = asInt(st, 0), c = asInt(st, 1), k = asInt(st, 2);
        const int32_t units = asInt(st, 3), group = std::max(asInt(st, 4), 0);
        if (!hasClass(c) || !hasTeacher(t) || !hasSubject(k)) {
            leftOut("teaching assignment", row,
                    "names class " + number(c) + ", teacher " + number(t) + ", subject " + number(k) +
                        ", not all of which exist");
            continue;
        }
        if (units < 0 || units > kWeekUnitLimit) {
            leftOut("teaching assignment", row, "holds " + number(units) + " lesson units a week");
            continue;
        }
        const auto key = std::make_tuple(c, t, k);
        // assignmentIndex_ maps each (class, teacher, subject) to its index in assignments_ and in
        // groupUnits, which grow together.
        const auto [it, added] = assignmentIndex_.try_emplace(key, static_cast<int>(assignments_.size()));
        if (added) {
            assignments_.push_back({t, c, k, units, group});
            groupUnits.push_back(units);
            firstRow[key] = row;
            continue;
        }
        VerifyAssignment& a = assignments_[static_cast<size_t>(it->second)];
        int32_t& inGroup = groupUnits[static_cast<size_t>(it->second)];
        // Units of every row add up whatever group each row names. Only groupUnits tracks the part
        // that belongs to the group that is kept.
        a.units += units;
        if (a.group == group) {
            inGroup += units;
            continue;
        }
        // When groups clash, a nonzero group on the new row wins. For example, a row in group 0
        // with 20 units followed by a row in group 3 with 10 units gives group 3, 30 units in all
        // and 10 units in the group. A later row in group 0 keeps group 3 and leaves the group's
        // units as they were.
        const int32_t kept = group >= 1 ? group : a.group;  // a group stands over lessons alone
        damaged_.push_back("teaching assignment rows " + number(firstRow[key]) + " and " + number(row) +
                           " hold one class, teacher and subject in merged groups " + number(a.group) + " and " +
                           number(group) + " (0: none); judged as one assignment of group " + number(kept));
        if (kept != a.group)
            inGroup = units;
        a.group = kept;
    }
    // Runs after every row has been summed, so a half lesson split over two rows of the group does
    // not count. Units of 15 in the group give 15 % 10 = 5: the assignment loses its group and its
    // index goes into ungrouped_.
    for (size_t i = 0; i < assignments_.size(); ++i)
        if (assignments_[i].group >= 1 && groupUnits[i] % 10 != 0) {
            assignments_[i].group = 0;
            ungrouped_.push_back(static_cast<int>(i));
        }
}

int VerifyTables::assignmentOf(int cls, int teacher, int subject) const
{
    const auto it = assignmentIndex_.find({cls, teacher, subject});
    return it == assignmentIndex_.end() ? -1 : it->second;
}

// ---- Marks and fixed activities ---------------------------------------------------------------

void VerifyTables::readMarks(store::Database& db)
{
    // The query keeps subject marks in rowid order, so a later row for the same subject, class and
    // slot replaces an earlier one. Class 0 stands for every class.
    auto subjects = db.prepare("select kemuid, banid, theday, thejie, teshu from teshuke order by rowid");
    for (int row = 1; subjects.step(); ++row) {
        const int k = asInt(subjects, 0), c = asInt(subjects, 1), mark = asInt(subjects, 4);
        const int s = slotOf(asInt(subjects, 2), asInt(subjects, 3));
        // The checks run in a fixed order: unknown ids first, then a slot outside the week, then a
        // mark outside 0..3. Each row gets one reason only.
        if (!hasSubject(k) || (c != 0 && !hasClass(c)))
            leftOut("subject mark", row, "names subject " + number(k) + " or class " + number(c) + ", which does not exist");
        else if (s == 0)
            leftOut("subject mark", row, "lies outside the week");
        else if (mark < 0 || mark > 3)
            leftOut("subject mark", row, "holds the unknown mark " + number(mark));
        else
            subjectMarks_[{k, c, s}] = mark;
    }
    // Teacher marks follow the same checks; a later row for one teacher and slot replaces the
    // earlier mark.
    auto teachers = db.prepare("select teaid, theday, thejie, teshu from teshutea order by rowid");
    for (int row = 1; teachers.step(); ++row) {
        const int t = asInt(teachers, 0), mark = asInt(teachers, 3);
        const int s = slotOf(asInt(teachers, 1), asInt(teachers, 2));
        if (!hasTeacher(t))
            leftOut("teacher mark", row, "names teacher " + number(t) + ", who does not exist");
        else if (s == 0)
            leftOut("teacher mark", row, "lies outside the week");
        else if (mark < 0 || mark > 3)
            leftOut("teacher mark", row, "holds the unknown mark " + number(mark));
        else
            teacherMarks_[{t, s}] = mark;
    }
}

// A mark for every class stands over each class's own mark at that place.
int VerifyTables::subjectMark(int subject, int cls, int slot) const
{
    // A stored every-class mark of 0 does not win: the lookup then falls through to the class's
    // own mark.
    if (const auto all = subjectMarks_.find({subject, 0, slot}); all != subjectMarks_.end() && all->second != 0)
        return all->second;
    const auto own = subjectMarks_.find({subject, cls, slot});
    return own == subjectMarks_.end() ? 0 : own->second;
}

int VerifyTables::teacherMark(int teacher, int slot) const
{
    const auto it = teacherMarks_.find({teacher, slot});
    return it == teacherMarks_.end() ? 0 : it->second;
}

void VerifyTables::readFixedActivities(store::Database& db)
{
    // A later row for the same class and slot replaces the earlier activity's name.
    auto st = db.prepare("select gudinname, theday, thejie, theban from gudinbd order by rowid");
    for (int row = 1; st.step(); ++row) {
        std::string name = st.getText(0);
        // A nameless row is skipped before the checks, so it never shows up among the damaged
        // rows.
        if (name.empty())
            continue;  // a nameless row holds no activity
        const int c = asInt(st, 3), s = slotOf(asInt(st, 1), asInt(st, 2));
        if (!hasClass(c))
            leftOut("fixed activity", row, "names class " + number(c) + ", which does not exist");
        else if (s == 0)
            leftOut("fixed activity", row, "lies outside the week");
        else
            fixed_[{c, s}] = std::move(name);
    }
}

const std::string* VerifyTables::fixedActivity(int cls, int slot) const
{
    const auto it = fixed_.find({cls, slot});
    return it == fixed_.end() ? nullptr : &it->second;
}

// ---- Custom conditions, pairs and run options ------------------------------------------------

// A row names a subject with a class (none = every class), or without a subject a teacher. Its
// place is a period 1..P or a part 101..103 (PaiOptJie), or a weekday, none = every day (PaiOptDay).
void VerifyTables::readConditions(store::Database& db, const char* table)
{
    // The chosen place column is selected twice: once as its value (column 3) and once as an "is
    // null" flag (column 5), so a missing weekday can be told apart from a stored one.
    const bool byDay = std::string(table) == "PaiOptDay";
    // The table name is one of two fixed words, never outside input.
    auto st = db.prepare(std::string("select KeId, BanId, TeaId, ") + (byDay ? "theDay" : "theJie") + ", theNum, " +
                         (byDay ? "theDay" : "theJie") + " is null from " + table + " order by rowid");
    const std::string what = byDay ? "day condition" : "period condition";
    for (int row = 1; st.step(); ++row) {
        // A row naming a subject is a class condition even if it also names a teacher; the teacher
        // is then ignored.
        const int k = asInt(st, 0), c = asInt(st, 1), t = asInt(st, 2), place = asInt(st, 3);
        const Limit limit = unpackLimit(asInt(st, 4));
        if (k == 0 && t == 0)
            continue;  // names nobody: nothing to hold
        if (k != 0 ? !hasSubject(k) || (c != 0 && !hasClass(c)) : !hasTeacher(t)) {
            leftOut(what, row, "names a subject, class or teacher that does not exist");
            continue;
        }
        LimitScope scope = LimitScope::Day;
        std::vector<int> indexes;
        if (byDay) {
            // A day condition without a weekday applies to all seven weekdays, whether or not each
            // one is taught.
            if (st.getInt(5) != 0)
                indexes = {1, 2, 3, 4, 5, 6, 7};
            else if (place >= 1 && place <= 7)
                indexes = {place};
        } else if (place >= 101 && place <= 103) {
            scope = LimitScope::Part;
            indexes = {place - 100};
        } else if (place >= 1 && place <= periodsPerDay()) {
            scope = LimitScope::Period;
            indexes = {place};
        }
        // The place is checked before the limit, so a row outside the week is reported even when
        // its limit holds nothing.
        if (indexes.empty()) {
            leftOut(what, row, "lies outside the week");
            continue;
        }
        // Limits packed as 0 or above 1000 hold nothing here and are dropped without a warning.
        if (limit.value == 0)
            continue;
        // Keys are (scope, class or teacher, subject or 0, index). A condition for every class is
        // stored under class 0, and a teacher's under subject 0, which are the keys the lookups
        // below ask for.
        auto& target = k != 0 ? (limit.atMost ? classAtMost_ : classExactly_)
                              : (limit.atMost ? teacherAtMost_ : teacherExactly_);
        for (int i : indexes)
            target[{static_cast<int>(scope), k != 0 ? c : t, k, i}] = limit.value;
    }
}

// A missing key reads as 0, which is the same answer as "no limit".
int32_t VerifyTables::lookup(const std::map<std::tuple<int, int, int, int>, int32_t>& table, int scope, int a, int b,
                             int index) const
{
    const auto it = table.find({scope, a, b, index});
    return it == table.end() ? 0 : it->second;
}

// A condition for every class stands over each class's own condition of the same kind.
int32_t VerifyTables::classAtMost(LimitScope scope, int cls, int subject, int index) const
{
    // The every-class value wins only when it is nonzero; otherwise the class's own value, or 0,
    // is returned.
    const int32_t all = lookup(classAtMost_, static_cast<int>(scope), 0, subject, index);
    return all != 0 ? all : lookup(classAtMost_, static_cast<int>(scope), cls, subject, index);
}

int32_t VerifyTables::classExactly(LimitScope scope, int cls, int subject, int index) const
{
    const int32_t all = lookup(classExactly_, static_cast<int>(scope), 0, subject, index);
    return all != 0 ? all : lookup(classExactly_, static_cast<int>(scope), cls, subject, index);
}

// Teacher limits have no every-teacher form; they are looked up under subject 0.
int32_t VerifyTables::teacherAtMost(LimitScope scope, int teacher, int index) const
{
    return lookup(teacherAtMost_, static_cast<int>(scope), teacher, 0, index);
}

int32_t VerifyTables::teacherExactly(LimitScope scope, int teacher, int index) const
{
    return lookup(teacherExactly_, static_cast<int>(scope), teacher, 0, index);
}

// Each teacher of a pair points at the other; a later pair stands over an earlier one.
void VerifyTables::readPartners(store::Database& db)
{
    // Each join row pairs a man and a wife who share a wmid, ordered by both tables' rowids.
    auto st = db.prepare("select teaman.man, teawife.wife from teaman, teawife where teaman.wmid=teawife.wmid "
                         "order by teaman.rowid, teawife.rowid");
    for (int row = 1; st.step(); ++row) {
        const int a = asInt(st, 0), b = asInt(st, 1);
        if (!hasTeacher(a) || !hasTeacher(b)) {
            leftOut("teacher pair", row, "names teacher " + number(a) + " or " + number(b) + ", who does not exist");
            continue;
        }
        // Both directions are written, so partner() answers from either side.
        partners_[a] = b;
        partners_[b] = a;
    }
}

int VerifyTables::partner(int teacher) const
{
    const auto it = partners_.find(teacher);
    return it == partners_.end() ? 0 : it->second;
}

// Ids 2k - 1 and 2k form pair k; a pair with one side only holds nothing.
std::vector<std::pair<int, int>> VerifyTables::readPairs(store::Database& db, const char* table, const char* what)
{
    // The id column is chosen from the table name: XorId for exclusions, NearId for adjacency.
    const std::string idColumn = std::string(table) == "KemuXorBd" ? "XorId" : "NearId";
    // Table and column are fixed words of this file, never outside input.
    auto st = db.prepare("select " + idColumn + ", KemuId from " + table + " order by " + idColumn + ", rowid");
    std::map<int, int> byId;
    for (int row = 1; st.step(); ++row) {
        const int id = asInt(st, 0), k = asInt(st, 1);
        // Places must lie in 1..400. Rows come ordered by id then rowid, so a later row with the
        // same id replaces the subject.
        if (id < 1 || id > 400 || !hasSubject(k)) {
            leftOut(what, row, "holds the place " + number(id) + " or subject " + number(k) + ", which does not exist");
            continue;
        }
        byId[id] = k;
    }
    std::vector<std::pair<int, int>> pairs;
    // byId is ordered, so only an odd id followed by its even neighbour forms a pair. Ids 1, 2 and
    // 3 give one pair (1, 2), and 3 is dropped.
    for (const auto& [id, k] : byId)
        if (id % 2 == 1)
            if (const auto second = byId.find(id + 1); second != byId.end())
                pairs.emplace_back(k, second->second);
    return pairs;
}

// Only the two options the scorer holds as rules matter here: item 4 choice 2 forbids a subject
// without double periods twice in a row, item 5 choice 2 a teacher across the noon break.
void VerifyTables::readRunOptions(store::Database& db)
{
    // The number of valid choices for each item 1..5; index 0 is never used, because item 0 is
    // rejected first.
    static constexpr std::array<int, 6> kChoices{0, 3, 2, 3, 3, 2};
    auto st = db.prepare("select PaiItm, ItmVar from PaiOpt order by rowid");
    for (int row = 1; st.step(); ++row) {
        const int item = asInt(st, 0), choice = asInt(st, 1);
        // Items 1..3 are checked for range but otherwise unused. A later valid row for item 4 or 5
        // replaces the earlier choice.
        if (item < 1 || item > 5 || choice < 1 || choice > kChoices[static_cast<size_t>(item)]) {
            leftOut("run option", row, "holds item " + number(item) + " choice " + number(choice) + ", which does not exist");
            continue;
        }
        if (item == 4)
            noSameSubjectInARow_ = choice == 2;
        if (item == 5)
            noLessonsAcrossNoon_ = choice == 2;
    }
}

}  // namespace qv::engine
