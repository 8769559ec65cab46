/*
 * Keeps one invigilation plan in memory and moves it to and from the data file. Plan keeps rooms
 * in a vector whose position gives the 1-based room number, and roomUse and tea hold per-grade and
 * per-exam vectors indexed the same way, so addRoom and deleteRoom grow or cut all of them
 * together. The dialog helpers check rooms and exam times and keep the rule interlocks. loadPlan
 * reads every table of one plan and ends with recountDuties; savePlan writes them back in one
 * transaction, numbering exams so that invigilator rows can point at them. Date and clock helpers
 * convert between day numbers, minutes and stored text.
 */
#include "invigilation/jiankao_plan.h"

#include "sheets/workbook.h"
#include "store/database.h"
#include "text/dates.h"
#include "text/names.h"
#include "text/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace qv::invigilation {

// ---- Plan ----

bool Plan::uses(int grade, int room) const
{
    // A grade with no vector, or a room number outside 1 to the vector's length, reads as unused.
    auto it = roomUse.find(grade);
    return it != roomUse.end() && room >= 1 && room <= static_cast<int>(it->second.size()) &&
           it->second[static_cast<size_t>(room - 1)];
}

void Plan::setUse(int grade, int room, bool on)
{
    // operator[] creates the grade's vector on first use. It is grown to the full room count first
    // so any existing room can be set; a room outside that range is ignored, though the new empty
    // vector stays in the map.
    auto& v = roomUse[grade];
    if (static_cast<int>(v.size()) < roomCount())
        v.resize(rooms.size(), false);
    if (room >= 1 && room <= static_cast<int>(v.size()))
        v[static_cast<size_t>(room - 1)] = on;
}

// Null when the (grade, subject) pair has no entry; an entry can exist with examined false, for
// example after copyExamTimeToAllGrades.
const Exam* Plan::exam(int grade, int subject) const
{
    auto it = exams.find({grade, subject});
    return it == exams.end() ? nullptr : &it->second;
}

bool Plan::examined(int grade, int subject) const
{
    const Exam* e = exam(grade, subject);
    return e && e->examined;
}

// Creates the exam's vector and grows it to the room count on demand; room must be 1..roomCount,
// otherwise at() throws std::out_of_range.
Slots& Plan::slotsAt(int grade, int subject, int room)
{
    auto& v = tea[{grade, subject}];
    if (static_cast<int>(v.size()) < roomCount())
        v.resize(rooms.size(), Slots{});
    return v.at(static_cast<size_t>(room - 1));
}

// Read-only counterpart: a missing exam or an out-of-range room yields a copy of empty slots and
// creates nothing.
Slots Plan::slotsOf(int grade, int subject, int room) const
{
    auto it = tea.find({grade, subject});
    if (it == tea.end() || room < 1 || room > static_cast<int>(it->second.size()))
        return Slots{};
    return it->second[static_cast<size_t>(room - 1)];
}

// Teachers without an entry count as kFlagNone.
int Plan::flag(int teacher) const
{
    auto it = teacherFlags.find(teacher);
    return it == teacherFlags.end() ? kFlagNone : it->second;
}

bool Plan::avoids(int subject) const
{
    // binary_search relies on avoidSubjects being ascending, which loadPlan's order by kemuid
    // provides.
    return std::binary_search(avoidSubjects.begin(), avoidSubjects.end(), subject);
}

std::vector<int> Plan::examGrades() const
{
    // The set both drops repeated grades and sorts them.
    std::set<int> grades;
    for (const auto& [key, e] : exams)
        if (e.examined)
            grades.insert(key.first);
    return {grades.begin(), grades.end()};
}

std::vector<int> Plan::examsByStart(int grade) const
{
    // Subjects are collected from the map in ascending subject number, and stable_sort keeps that
    // order for exams with equal date and start. An unset date 0 or start -1 sorts before any set
    // time.
    std::vector<int> subjects;
    for (const auto& [key, e] : exams)
        if (key.first == grade && e.examined)
            subjects.push_back(key.second);
    std::stable_sort(subjects.begin(), subjects.end(), [&](int a, int b) {
        const Exam& x = exams.at({grade, a});
        const Exam& y = exams.at({grade, b});
        return std::pair(x.date, x.start) < std::pair(y.date, y.start);
    });
    return subjects;
}

std::vector<int> Plan::usedRooms(int grade) const
{
    std::vector<int> out;
    for (int r = 1; r <= roomCount(); ++r)
        if (uses(grade, r))
            out.push_back(r);
    return out;
}

// ---- rooms ----

int addRoom(Plan& plan, int grade, const std::string& name, int teaNum)
{
    // Returning 0 is the only failure, when kMaxRooms rooms already exist; importExamRooms stops
    // on it.
    if (plan.roomCount() >= kMaxRooms)
        return 0;
    plan.rooms.push_back({name, teaNum});
    // Every per-room vector grows with rooms so room numbers stay valid indexes everywhere; the
    // new room starts unused by other grades and with empty slots.
    for (auto& [g, use] : plan.roomUse)
        use.resize(plan.rooms.size(), false);
    for (auto& [key, cells] : plan.tea)
        cells.resize(plan.rooms.size(), Slots{});
    // Only the given grade starts out using the new room.
    plan.setUse(grade, plan.roomCount(), true);
    return plan.roomCount();
}

void deleteRoom(Plan& plan, int room)
{
    // Numbers outside 1..roomCount do nothing.
    if (room < 1 || room > plan.roomCount())
        return;
    const auto at = static_cast<size_t>(room - 1);
    // Erasing the same index from rooms and from each per-room vector moves every later room down
    // one number together with its use flags and invigilators. A vector too short to hold the
    // index is left alone.
    plan.rooms.erase(plan.rooms.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [g, use] : plan.roomUse)
        if (at < use.size())
            use.erase(use.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [key, cells] : plan.tea)
        if (at < cells.size())
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(at));
}

int cappedTeaNum(int typed)
{
    // Counts of 3 or less pass unchanged, 0 and negatives included; checkRooms is what rejects
    // those.
    return std::min(typed, 3);
}

bool acceptsCountText(const std::string& text)
{
    // An empty text passes, since all_of is true over nothing; "12" passes, while "123" and "-1"
    // do not.
    return text.size() <= 2 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::optional<RoomProblem> checkRooms(const Plan& plan)
{
    // Only the first failing room is reported. Rooms are checked in room order, and within a room
    // in the order missing name, naming rule, missing count.
    for (int r = 1; r <= plan.roomCount(); ++r) {
        const ExamRoom& room = plan.rooms[static_cast<size_t>(r - 1)];
        if (room.name.empty())
            return RoomProblem{r, kRoomNameMissing};
        if (const auto p = text::nameProblem(room.name, text::kShortTextColumnLength))
            return RoomProblem{r, "试室名称" + *p};
        if (room.teaNum <= 0)
            return RoomProblem{r, kRoomCountMissing};
    }
    return std::nullopt;
}

// ---- exams ----

std::optional<ExamProblem> checkExams(const Plan& plan)
{
    // Walks exams in map order, grade then subject, and skips unticked ones. The first examined
    // exam with an unset date or time, or with its end before its start, is reported; equal start
    // and end pass.
    for (const auto& [key, e] : plan.exams) {
        if (!e.examined)
            continue;
        if (!e.timed())
            return ExamProblem{key.first, key.second, kExamTimeMissing};
        if (e.start > e.end)
            return ExamProblem{key.first, key.second, kExamTimeReversed};
    }
    return std::nullopt;
}

void copyExamTimeToAllGrades(Plan& plan, int grade, int subject, const std::vector<int>& grades)
{
    const Exam* from = plan.exam(grade, subject);
    // Nothing happens when the source pair has no entry.
    if (!from)
        return;
    // Exams missing for a target grade are created by operator[] with examined false. Only date
    // and times change, so ticks stay as they were.
    const Exam src = *from;
    for (int g : grades) {
        Exam& e = plan.exams[{g, subject}];
        e.date = src.date;
        e.start = src.start;
        e.end = src.end;
    }
}

std::string setAllGradesCaption(const std::string& subjectName)
{
    return "设全校的“" + subjectName + "”均为此考试时间";
}

// ---- rules ----

void setAvoidMode(std::array<int, 9>& rules, int mode)
{
    // Mode 1 clears the same-grade preferences, mode 2 the same-subject ones, and modes 3 and 5
    // the same grade-and-subject one; mode 4 and any other value leave the preferences as set.
    rules[kAvoidMode] = mode;
    // Preferring teachers the avoidance excludes anyway would only mislead.
    switch (mode) {
    case 1: rules[kSameGrade] = 0; rules[kSameGradeSubject] = 0; break;
    case 2: rules[kSameSubject] = 0; rules[kSameGradeSubject] = 0; break;
    case 3:
    case 5: rules[kSameGradeSubject] = 0; break;
    default: break;
    }
}

void applyTeacherFlags(Plan& plan, int flag, const std::vector<int>& ticked)
{
    // First drops this flag from every teacher who holds it but is not ticked; flags of the other
    // kind are untouched.
    for (auto it = plan.teacherFlags.begin(); it != plan.teacherFlags.end();) {
        if (it->second == flag && std::find(ticked.begin(), ticked.end(), it->first) == ticked.end())
            it = plan.teacherFlags.erase(it);
        else
            ++it;
    }
    // Then sets the flag on every ticked teacher, replacing the other flag if present: ticking
    // teacher 7 in the must picker removes a never flag on 7.
    for (int t : ticked)
        plan.teacherFlags[t] = flag;
}

void recountDuties(Plan& plan, int teacherCount)
{
    // Duties are rebuilt from scratch on each call. Index 0 stays unused so teacher numbers index
    // the vector directly.
    plan.duties.assign(static_cast<size_t>(teacherCount + 1), 0);
    for (const auto& [key, e] : plan.exams) {
        if (!e.examined)
            continue;
        for (int r : plan.usedRooms(key.first)) {
            const Slots s = plan.slotsOf(key.first, key.second, r);
            // Unwatched cells count for nobody.
            if (s[0] == kNoInvigilation)
                continue;
            // Only the room's first teaNum slots count, never more than three; slot values 0 and
            // -1 and numbers above teacherCount are skipped.
            for (int i = 0; i < plan.rooms[static_cast<size_t>(r - 1)].teaNum && i < 3; ++i)
                if (s[static_cast<size_t>(i)] > 0 && s[static_cast<size_t>(i)] <= teacherCount)
                    ++plan.duties[static_cast<size_t>(s[static_cast<size_t>(i)])];
        }
    }
}

// ---- dates ----

int dayNumber(int y, int m, int d)
{
    // Converts through the dates library; no range check is made here, and parseIsoDate does its
    // own.
    return dates::dayNumber(dates::Date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                        std::chrono::day{static_cast<unsigned>(d)}});
}

void civilDate(int z, int& y, int& m, int& d)
{
    const dates::Date date = dates::fromDayNumber(z);
    y = static_cast<int>(date.year());
    m = static_cast<int>(static_cast<unsigned>(date.month()));
    d = static_cast<int>(static_cast<unsigned>(date.day()));
}

std::string isoDate(int day) { return dates::iso(dates::fromDayNumber(day)); }

// Loose on purpose: plans already stored may hold "2026-6-3" or a time after the date, and they
// must keep reading as they always did.
int parseIsoDate(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    // sscanf matches only the leading numbers, so a month or day without its leading zero, or a
    // time after the date, still reads. Fewer than three numbers, a month outside 1..12, a day
    // outside 1..31 or a year before 1900 gives 0, the unset date.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31 || y < 1900)
        return 0;
    return dayNumber(y, m, d);
}

std::string clockText(int minutes)
{
    char buf[32];
    // Splits minutes into hours and minutes: 510 becomes "08:30" and 1439 becomes "23:59".
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

int parseClock(const std::string& text)
{
    int h = 0, m = 0;
    // A stored time may carry a date before it.
    const auto colon = text.find(':');
    // No colon, or a colon as the first character, means no time.
    if (colon == std::string::npos || colon < 1)
        return -1;
    // Only the text after the last space or 'T' before the colon is read, so a date-and-time text
    // yields its time part, for example "... 08:30" gives 510.
    const auto from = text.find_last_of(" T", colon);
    const std::string part = from == std::string::npos ? text : text.substr(from + 1);
    // Hours must be 0..23 and minutes 0..59; the result is minutes since midnight, so 14:05 gives
    // 845.
    if (std::sscanf(part.c_str(), "%d:%d", &h, &m) != 2 || h < 0 || h > 23 || m < 0 || m > 59)
        return -1;
    return h * 60 + m;
}

std::string monthDayText(int day) { return dates::monthDay(dates::fromDayNumber(day)); }

int today() { return dates::dayNumber(dates::today()); }

// ---- the data file ----

std::vector<PlanRow> listPlans(store::Database& db)
{
    std::vector<PlanRow> out;
    // savePlan writes CrtTime as yyyy-mm-dd text, so text order is date order; equal dates fall
    // back to the plan number.
    auto st = db.prepare("select JianKaoID, JianKaoName, CrtTime, ChnTime from JianKao_List order by CrtTime, JianKaoID");
    while (st.step())
        out.push_back({static_cast<int>(st.getInt(0)), st.getText(1), st.getText(2), st.getText(3)});
    return out;
}

int freePlanNumber(store::Database& db)
{
    // Finds the smallest positive plan number not in use by walking the taken numbers in ascending
    // order. With 1, 2 and 4 taken, n rises to 3, stops at 4 and returns 3; a repeated number is
    // below n and is passed over.
    int n = 1;
    auto st = db.prepare("select JianKaoID from JianKao_List where JianKaoID > 0 order by JianKaoID");
    while (st.step()) {
        const int id = static_cast<int>(st.getInt(0));
        if (id == n)
            ++n;
        else if (id > n)
            break;
    }
    return n;
}

Plan loadPlan(store::Database& db, int id, int teacherCount)
{
    Plan plan;
    plan.id = id;
    {
        auto st = db.prepare("select JianKaoName, CrtTime, ChnTime from JianKao_List where JianKaoID = ?");
        st.bind(1, id);
        // A missing plan throws, so no plan is ever built for an absent number.
        if (!st.step())
            throw std::runtime_error("no invigilation plan " + std::to_string(id));
        plan.name = st.getText(0);
        plan.crtDate = parseIsoDate(st.getText(1));
        plan.chnDate = parseIsoDate(st.getText(2));
    }
    {
        auto st = db.prepare("select RoomName, TeaNum from JianKao_Room where JianKaoID = ? order by RoomID");
        st.bind(1, id);
        // Rooms are read in RoomID order, at most kMaxRooms of them, with counts forced into 1..3.
        while (st.step() && plan.roomCount() < kMaxRooms)
            plan.rooms.push_back({st.getText(0), std::clamp(static_cast<int>(st.getInt(1)), 1, 3)});
    }
    {
        auto st = db.prepare("select jiid, RoomID from JianKao_SelRoom where JianKaoID = ?");
        st.bind(1, id);
        // This must follow the room load: setUse ignores room numbers outside the rooms just read.
        while (st.step())
            plan.setUse(static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)), true);
    }
    {
        auto st = db.prepare("select jiid, kemuid, theDate, FromTime, ToTime from JianKao_SelJiKe where JianKaoID = ?");
        st.bind(1, id);
        while (st.step()) {
            Exam& e = plan.exams[{static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1))}];
            // Only ticked exams are stored, so every row becomes examined; an unreadable date or
            // time loads as 0 or -1.
            e.examined = true;
            e.date = parseIsoDate(st.getText(2));
            e.start = parseClock(st.getText(3));
            e.end = parseClock(st.getText(4));
        }
    }
    {
        // The join maps each invigilator row's exam number back to (grade, subject) within this
        // plan. order by rowid keeps insertion order, so slots fill in the order savePlan wrote
        // them.
        auto st = db.prepare(
            "select s.jiid, s.kemuid, t.RoomId, t.TeaID, t.IsNoPai from JianKao_Tea t join JianKao_SelJiKe s "
            "on s.SelJiKeId = t.SelJiKeId and s.JianKaoID = t.JianKaoID where t.JianKaoID = ? order by t.rowid");
        st.bind(1, id);
        while (st.step()) {
            const int room = static_cast<int>(st.getInt(2));
            // Rows for rooms that no longer exist are dropped.
            if (room < 1 || room > plan.roomCount())
                continue;
            Slots& s = plan.slotsAt(static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)), room);
            // An IsNoPai row makes the cell unwatched, and any later rows for that cell are
            // skipped.
            if (st.getInt(4) == 1) {
                s[0] = kNoInvigilation;
                continue;
            }
            const int teacher = static_cast<int>(st.getInt(3));
            if (s[0] == kNoInvigilation || teacher <= 0)
                continue;
            // Each teacher takes the first empty slot; a fourth teacher for one cell is dropped.
            for (int& slot : s)
                if (slot == 0) {
                    slot = teacher;
                    break;
                }
        }
    }
    {
        auto st = db.prepare("select RulerID, RulerVar from JianKao_Ruler where JianKaoID = ?");
        st.bind(1, id);
        while (st.step()) {
            const auto r = st.getInt(0);
            // Only rule numbers 0..8 fit the rules array; other rows are ignored.
            if (r >= 0 && r < 9)
                plan.rules[static_cast<size_t>(r)] = static_cast<int>(st.getInt(1));
        }
    }
    {
        auto st = db.prepare("select distinct kemuid from JianKao_RulerXorKe where JianKaoID = ? order by kemuid");
        st.bind(1, id);
        while (st.step())
            plan.avoidSubjects.push_back(static_cast<int>(st.getInt(0)));
    }
    {
        auto st = db.prepare("select teaid, ispai from JianKao_RulerTeaIsPai where JianKaoID = ?");
        st.bind(1, id);
        while (st.step()) {
            const int flag = static_cast<int>(st.getInt(1));
            // Only never and must flags are kept; any other stored value leaves the teacher
            // unflagged.
            if (flag == kFlagNever || flag == kFlagMust)
                plan.teacherFlags[static_cast<int>(st.getInt(0))] = flag;
        }
    }
    // Duties are derived rather than stored, so they are rebuilt here; changed is cleared because
    // the plan now matches the file.
    recountDuties(plan, teacherCount);
    plan.changed = false;
    return plan;
}

std::string fittedPlanName(const std::string& name, bool roomForSuffix)
{
    // With roomForSuffix the limit drops by the suffix's character count, so name plus suffix
    // stays within kMaxPlanNameChars. Lengths are UTF-8 characters, not bytes: a 60-character name
    // is cut to its first 50.
    const size_t room = kMaxPlanNameChars - (roomForSuffix ? text::utf8Length(kCloneSuffix) : 0);
    return text::utf8Length(name) > room ? text::utf8Left(name, room) : name;
}

int savePlan(store::Database& db, Plan& plan)
{
    store::Transaction tx(db);
    const int day = today();
    // A never-saved plan takes the first free number and today as its creation date. A saved plan
    // has its list row deleted and rewritten under the same number.
    if (plan.id == 0) {
        plan.id = freePlanNumber(db);
        plan.crtDate = day;
    } else {
        db.exec("delete from JianKao_List where JianKaoID = ?", plan.id);
    }
    // The stored name is cut to kMaxPlanNameChars characters, and the plan keeps the cut name.
    plan.name = fittedPlanName(plan.name);
    const int id = plan.id;
    db.exec("insert into JianKao_List(JianKaoID, JianKaoName, CrtTime, ChnTime) values(?, ?, ?, ?)", id, plan.name,
            isoDate(plan.crtDate > 0 ? plan.crtDate : day), isoDate(day));
    // Rooms are written with RoomID equal to their position, and loadPlan reads them back in that
    // order.
    for (int r = 1; r <= plan.roomCount(); ++r) {
        const ExamRoom& room = plan.rooms[static_cast<size_t>(r - 1)];
        db.exec("insert into JianKao_Room(RoomID, RoomName, TeaNum, JianKaoID) values(?, ?, ?, ?)", r, room.name,
                cappedTeaNum(room.teaNum), id);
    }
    for (int r = 0; r < 9; ++r)
        db.exec("insert into JianKao_Ruler(RulerID, RulerVar, JianKaoID) values(?, ?, ?)", r,
                plan.rules[static_cast<size_t>(r)], id);
    for (const auto& [t, flag] : plan.teacherFlags)
        if (flag == kFlagNever || flag == kFlagMust)
            db.exec("insert into JianKao_RulerTeaIsPai(teaid, ispai, JianKaoID) values(?, ?, ?)", t, flag, id);
    for (int k : plan.avoidSubjects)
        db.exec("insert into JianKao_RulerXorKe(kemuid, JianKaoID) values(?, ?)", k, id);
    // Exams numbered in grade then subject order: the map's own order.
    std::map<std::pair<int, int>, int> examNumber;
    // n counts only examined exams, so the numbers run 1, 2, 3 without gaps. They become
    // SelJiKeId, the key that JianKao_Tea rows use.
    for (const auto& [key, e] : plan.exams) {
        if (!e.examined)
            continue;
        const int n = static_cast<int>(examNumber.size()) + 1;
        examNumber[key] = n;
        db.exec("insert into JianKao_SelJiKe(SelJiKeId, jiid, kemuid, theDate, FromTime, ToTime, JianKaoID) "
                "values(?, ?, ?, ?, ?, ?, ?)",
                n, key.first, key.second, isoDate(e.date), clockText(e.start), clockText(e.end), id);
    }
    // One row is written per grade and used room; flags beyond the current room count are not
    // written.
    for (const auto& [g, use] : plan.roomUse)
        for (int r = 1; r <= plan.roomCount(); ++r)
            if (plan.uses(g, r))
                db.exec("insert into JianKao_SelRoom(jiid, RoomID, JianKaoId) values(?, ?, ?)", g, r, id);
    // Walks the same numbered exams so each invigilator row carries its exam's SelJiKeId.
    for (const auto& [key, n] : examNumber) {
        for (int r : plan.usedRooms(key.first)) {
            const Slots s = plan.slotsOf(key.first, key.second, r);
            // An unwatched cell is stored as one row with no teacher and IsNoPai 1, which loadPlan
            // turns back into kNoInvigilation.
            if (s[0] == kNoInvigilation) {
                db.exec("insert into JianKao_Tea(SelJiKeId, RoomId, TeaID, JianKaoID, IsNoPai) values(?, ?, null, ?, 1)",
                        n, r, id);
                continue;
            }
            // Each non-empty slot up to the room's capped count becomes one row; empty cells write
            // nothing.
            for (int i = 0; i < cappedTeaNum(plan.rooms[static_cast<size_t>(r - 1)].teaNum); ++i)
                if (s[static_cast<size_t>(i)] > 0)
                    db.exec("insert into JianKao_Tea(SelJiKeId, RoomId, TeaID, JianKaoID, IsNoPai) values(?, ?, ?, ?, 0)",
                            n, r, s[static_cast<size_t>(i)], id);
        }
    }
    // The in-memory change date and changed flag are updated only after the commit returns.
    tx.commit();
    plan.chnDate = day;
    plan.changed = false;
    return id;
}

bool renamePlan(store::Database& db, int id, const std::string& oldName, const std::string& newName)
{
    // An empty or unchanged name returns false without touching the file.
    if (newName.empty() || newName == oldName)
        return false;
    // The length is counted in UTF-8 characters.
    if (text::utf8Length(newName) > kMaxPlanNameChars)
        throw std::invalid_argument("plan names have at most 50 characters");
    db.exec("update JianKao_List set JianKaoName = ? where JianKaoID = ?", newName, id);
    return true;
}

int clonePlan(store::Database& db, int id)
{
    store::Transaction tx(db);
    // The new number is found inside the same transaction that inserts it.
    const int to = freePlanNumber(db);
    std::string name, chn;
    {
        auto st = db.prepare("select JianKaoName, ChnTime from JianKao_List where JianKaoID = ?");
        st.bind(1, id);
        if (!st.step())
            throw std::runtime_error("no invigilation plan " + std::to_string(id));
        name = st.getText(0);
        chn = st.getText(1);
    }
    db.exec("insert into JianKao_List(JianKaoID, JianKaoName, CrtTime, ChnTime) values(?, ?, ?, ?)", to,
            fittedPlanName(name, true) + kCloneSuffix, isoDate(today()), chn);
    // The remaining tables are copied row for row with insert-select, with only the plan number
    // replaced. SelJiKeId values keep their numbers, so copied invigilator rows still join to the
    // copied exams.
    db.exec("insert into JianKao_Room(RoomID, RoomName, TeaNum, JianKaoID) select RoomID, RoomName, TeaNum, ? "
            "from JianKao_Room where JianKaoID = ? order by rowid", to, id);
    db.exec("insert into JianKao_Ruler(RulerID, RulerVar, JianKaoID) select RulerID, RulerVar, ? "
            "from JianKao_Ruler where JianKaoID = ?", to, id);
    db.exec("insert into JianKao_RulerTeaIsPai(teaid, ispai, JianKaoID) select teaid, ispai, ? "
            "from JianKao_RulerTeaIsPai where JianKaoID = ?", to, id);
    db.exec("insert into JianKao_RulerXorKe(kemuid, JianKaoID) select kemuid, ? from JianKao_RulerXorKe "
            "where JianKaoID = ?", to, id);
    db.exec("insert into JianKao_SelJiKe(SelJiKeId, jiid, kemuid, theDate, FromTime, ToTime, JianKaoID) "
            "select SelJiKeId, jiid, kemuid, theDate, FromTime, ToTime, ? from JianKao_SelJiKe where JianKaoID = ?",
            to, id);
    db.exec("insert into JianKao_SelRoom(jiid, RoomID, JianKaoId) select jiid, RoomID, ? from JianKao_SelRoom "
            "where JianKaoId = ?", to, id);
    db.exec("insert into JianKao_Tea(SelJiKeId, RoomId, TeaID, JianKaoID, IsNoPai) select SelJiKeId, RoomId, TeaID, "
            "?, IsNoPai from JianKao_Tea where JianKaoID = ? order by rowid", to, id);
    tx.commit();
    return to;
}

void deletePlan(store::Database& db, int id)
{
    db.exec("delete from JianKao_List where JianKaoID = ?", id);
}

// ---- the exam-room import ----

int importExamRooms(const sheets::Sheet& sheet, Plan& plan, int grade)
{
    // An empty first header cell refuses the sheet before any row is read.
    if (text::trimmedName(sheet.value(1, 1)).empty())
        text::refuseCell(sheet.name(), 1, 1, "表头应在第1行（第1列为试室名称的标题），请按样表填写。");
    // Names first: a refused row leaves the plan as it was.
    std::vector<std::pair<std::string, int>> rows;
    // Rows past 500 are never read.
    const int last = std::min(sheet.lastRow(), 500);
    for (int r = 2; r <= last; ++r) {
        // cellName applies the naming rule and may refuse the whole sheet; a blank name skips the
        // row.
        const std::string name =
            text::cellName(sheet.name(), r, 1, sheet.value(r, 1), text::kShortTextColumnLength, "试室名称");
        if (name.empty())
            continue;
        int count = 1;
        const std::string c = text::trimmedName(sheet.value(r, 2));
        try {
            size_t used = 0;
            // The count must be a whole number that fills the cell. "2" gives 2, "7" gives 3 and
            // "0" gives 1, while "2.5" (only "2" consumed), text or a blank cell (stol throws)
            // leave 1.
            const long v = std::stol(c, &used);
            // A room has one to three invigilators; a count kept in 8 bits would turn 256 into 0.
            if (used == c.size())
                count = static_cast<int>(std::clamp(v, 1L, 3L));
        } catch (const std::exception&) {
        }
        rows.emplace_back(name, count);
    }
    // Rooms are added only after every row has passed, so a refusal above leaves the plan
    // unchanged. Adding stops at kMaxRooms, and the number actually added is returned.
    int added = 0;
    for (const auto& [name, count] : rows) {
        if (addRoom(plan, grade, name, count) == 0)
            break;
        ++added;
    }
    return added;
}

}  // namespace qv::invigilation
