/*
 * Reads the base tables and the stored lessons of an open data file into a TimetableModel.
 * loadBaseData runs week and classes first, then subjects with their marks and rooms, then
 * teachers, demands and teacher marks, because each step sizes its arrays from ids or counts an
 * earlier step set. Rows whose ids, slots or values fall outside what the model holds are skipped.
 * Fixed activities, marks, demands and lessons that are skipped are counted in m.Dropped. Stored
 * lessons then go through applyStoredLesson under one of three rules: the full load with
 * conditions and history, the light load, or the kept lessons of excluded classes.
 */
#include "engine/inputs.h"

#include "engine/constraints.h"
#include "store/database.h"
#include "store/school_settings.h"

#include <algorithm>

namespace qv::engine {

namespace {

// Class ids beyond this are not classes of any file the program wrote (renumbering stays far
// below it); such a row is dropped rather than sizing every class grid after it.
constexpr int32_t kMaxClassId = 20000;
// Grade and room ids above these bounds are skipped the same way, so one stray id cannot size
// JiName or Rooms. A class naming such a grade gets grade 0.
constexpr int32_t kMaxGradeId = 20000;
constexpr int32_t kMaxRoomId = 10000;
// A week holds at most 7 days of kMaxPeriods lessons of 10 units each.
constexpr int32_t kMaxWeekUnits = 7 * kMaxPeriods * 10;

// The column is narrowed to int32 by a cast and is not range-checked.
int32_t asInt(const store::Statement& st, int col) { return static_cast<int32_t>(st.getInt(col)); }

// Numbers the selected weekdays (1..7) in ascending order as days 1..theDay, and DayToWeek and
// WeektoDay map between the two. Out-of-range and repeated ids are skipped. Example: rows 1, 3, 5
// give theDay 3, DayToWeek[2] = 3 and WeektoDay[5] = 3, while WeektoDay of an unselected weekday
// stays 0.
void loadWeek(store::Database& db, TimetableModel& m)
{
    m.DaySel.fill(false);
    m.DayToWeek.fill(0);
    m.WeektoDay.fill(0);
    m.theDay = 0;
    {
        auto st = db.prepare("select dayid from daybd order by dayid");
        while (st.step()) {
            const int32_t w = asInt(st, 0);
            if (w < 1 || w > 7 || m.DaySel[static_cast<size_t>(w)])
                continue;
            m.DaySel[static_cast<size_t>(w)] = true;
            ++m.theDay;
            m.DayToWeek[static_cast<size_t>(m.theDay)] = w;
            m.WeektoDay[static_cast<size_t>(w)] = m.theDay;
        }
    }
    // Every period 0..kMaxPeriods first gets a default name and no time, so a period absent from
    // timebd still has a label. A timebd row replaces the default name only when its own name is
    // non-empty.
    for (int i = 0; i <= kMaxPeriods; ++i) {
        m.JieName[static_cast<size_t>(i)] = "第" + std::to_string(i) + "节";
        m.TimeStr[static_cast<size_t>(i)].clear();
    }
    {
        auto st = db.prepare("select jieid, jietime, JieName from timebd");
        while (st.step()) {
            const int32_t j = asInt(st, 0);
            if (j < 0 || j > kMaxPeriods)
                continue;
            m.TimeStr[static_cast<size_t>(j)] = st.getText(1);
            if (std::string name = st.getText(2); !name.empty())
                m.JieName[static_cast<size_t>(j)] = name;
        }
    }
    // Reset first, so with no jieshu row a day has no morning, afternoon or night periods. Only
    // the first row is read.
    m.mor = m.aft = m.nig = 0;
    {
        auto st = db.prepare("select mor, aft, nig from jieshu");
        if (st.step()) {
            // Each part has at most 9 periods, so a day never exceeds the 27 of the period tables.
            m.mor = std::clamp(asInt(st, 0), 0, 9);
            m.aft = std::clamp(asInt(st, 1), 0, 9);
            m.nig = std::clamp(asInt(st, 2), 0, 9);
        }
    }
}

// Grades are indexed by id (0 allowed) and classes by id 1..kMaxClassId, each array sized to the
// largest id plus one. Ids with no row keep an empty name, grade 0 and no lock. indexClasses runs
// only once every class array is filled.
void loadClasses(store::Database& db, TimetableModel& m)
{
    int32_t maxGrade = 0;
    std::vector<std::pair<int32_t, std::string>> grades;
    {
        auto st = db.prepare("select jiid, jiname from jibd order by jiid");
        while (st.step()) {
            const int32_t g = asInt(st, 0);
            if (g < 0 || g > kMaxGradeId)
                continue;
            maxGrade = std::max(maxGrade, g);
            grades.emplace_back(g, st.getText(1));
        }
    }
    m.JiName.assign(static_cast<size_t>(maxGrade + 1), {});
    for (auto& [g, name] : grades)
        m.JiName[static_cast<size_t>(g)] = std::move(name);

    struct ClassRow {
        int32_t id, grade, lock;
        std::string name;
    };
    std::vector<ClassRow> rows;
    m.MaxBanID = 0;
    {
        auto st = db.prepare("select banid, banname, jiid, islock from banbd order by banid");
        while (st.step()) {
            const int32_t c = asInt(st, 0);
            if (c < 1 || c > kMaxClassId)
                continue;
            m.MaxBanID = std::max(m.MaxBanID, c);
            // A grade id no grade can have would size the grade index; such a class has no grade.
            const int32_t g = asInt(st, 2);
            rows.push_back({c, g < 0 || g > kMaxGradeId ? 0 : g, asInt(st, 3), st.getText(1)});
        }
    }
    const auto n = static_cast<size_t>(m.MaxBanID + 1);
    m.BanName.assign(n, {});
    m.BanInJi.assign(n, 0);
    m.ClassLock.assign(n, 0);
    for (auto& r : rows) {
        m.BanName[static_cast<size_t>(r.id)] = std::move(r.name);
        m.BanInJi[static_cast<size_t>(r.id)] = r.grade;
        // Only islock = 1 locks a class; any other value leaves it unlocked.
        m.ClassLock[static_cast<size_t>(r.id)] = r.lock == 1;
    }
    m.indexClasses();
}

// GudinKe holds, per class and slot, an index into GudinNames. Index 0 is the empty name pushed
// first, so a 0 cell means no activity. Rows with the same name share one index: "Assembly" on two
// classes gives both cells 1. The grid is sized from MaxBanID and slotCols().
void loadFixedActivities(store::Database& db, TimetableModel& m)
{
    m.GudinKe.assign(m.MaxBanID + 1, m.slotCols(), 0);
    m.GudinNames.assign(1, std::string());
    std::map<std::string, int32_t> ids;
    auto st = db.prepare("select gudinname, theday, thejie, theban from gudinbd");
    while (st.step()) {
        std::string name = st.getText(0);
        if (name.empty())
            continue;
        const int32_t c = asInt(st, 3);
        const int32_t s = m.slotOf(asInt(st, 1), asInt(st, 2));
        // A nameless row is skipped without being counted. An unknown class, or a day and period
        // that slotOf maps to 0, counts in Dropped.fixed. A later row for the same cell overwrites
        // an earlier one.
        if (!m.validClass(c) || s == 0) {
            ++m.Dropped.fixed;
            continue;
        }
        auto [it, added] = ids.try_emplace(name, static_cast<int32_t>(m.GudinNames.size()));
        if (added)
            m.GudinNames.push_back(name);
        m.GudinKe(c, s) = it->second;
    }
}

void loadSubjectMarks(store::Database& db, TimetableModel& m)
{
    // TeshuKe keeps a mark per subject, class and slot, with class 0 standing for every class.
    // Rows outside the loaded subjects, classes or slots, or with marks outside 0..kMarkNever,
    // count in Dropped.marks.
    m.TeshuKe.reset(m.KemuOldNum + 1, m.MaxBanID + 1, m.slotCols());
    {
        auto st = db.prepare("select kemuid, banid, theday, thejie, teshu from teshuke");
        while (st.step()) {
            const int32_t k = asInt(st, 0);
            const int32_t c = asInt(st, 1);  // empty = every class (0)
            const int32_t s = m.slotOf(asInt(st, 2), asInt(st, 3));
            const int32_t mark = asInt(st, 4);
            if (!m.validSubject(k) || c < 0 || c > m.MaxBanID || s == 0 || mark < 0 || mark > kMarkNever) {
                ++m.Dropped.marks;
                continue;
            }
            m.TeshuKe.set(k, c, s, static_cast<uint8_t>(mark));
        }
    }
    // A mark for all classes overrides each class's own mark at that place.
    for (int k = 1; k <= m.KemuOldNum; ++k) {
        if (!m.TeshuKe.hasMarks(k))
            continue;
        for (int s = 1; s <= m.slotCount(); ++s) {
            const uint8_t all = m.TeshuKe.at(k, 0, s);
            if (all == kMarkNone)
                continue;
            for (int c = 1; c <= m.MaxBanID; ++c)
                m.TeshuKe.set(k, c, s, all);
        }
    }
}

void loadTeacherMarks(store::Database& db, TimetableModel& m)
{
    // Sized from TeaOldNum, so it must run after the teachers are read. A later row for the same
    // teacher and slot overwrites an earlier one.
    m.TeshuTea.assign(m.TeaOldNum + 1, m.slotCols(), 0);
    auto st = db.prepare("select teaid, theday, thejie, teshu from teshutea");
    while (st.step()) {
        const int32_t t = asInt(st, 0);
        const int32_t s = m.slotOf(asInt(st, 1), asInt(st, 2));
        const int32_t mark = asInt(st, 3);
        if (!m.validTeacher(t) || s == 0 || mark < 0 || mark > kMarkNever) {
            ++m.Dropped.marks;
            continue;
        }
        m.TeshuTea(t, s) = static_cast<uint8_t>(mark);
    }
}

// A merged group never holds a half lesson (the merged-class window refuses one and its repair
// takes it out). A file written elsewhere may hold one: such a member is taken as a lesson of its
// own, as the repair would leave it, since placing its half lesson with the group's whole ones
// over-places it and double-books the teacher. Returns the demands taken out of their groups.
std::vector<int32_t> splitHalfMembers(std::vector<int32_t>& heban, const std::vector<int32_t>& units)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < heban.size(); ++i)
        if (heban[i] >= 1 && units[i] % kWholeUnits != 0) {
            heban[i] = 0;
            out.push_back(static_cast<int32_t>(i));
        }
    return out;
}

// Builds the parallel demand arrays (teacher, class, subject, units, group) and the
// class-teacher-subject lookup for each demand. A row equal in all four keys to the entry just
// before it adds its units to that entry instead of making a new demand. Example: two rows of 20
// units for one teacher, class and subject give one demand of 40.
void buildDemands(store::Database& db, TimetableModel& m)
{
    auto& tea = m.RenkeTea;
    auto& ban = m.RenkeBan;
    auto& ke = m.RenkeKe;
    auto& units = m.RenkeJieshu;
    auto& heban = m.RenkeHeban;
    for (auto* v : {&tea, &ban, &ke, &units, &heban})
        v->clear();
    m.RenkeMaxJieshu = 0;
    m.RenKeNum = 0;
    m.clearDemandLookups();

    auto st = db.prepare("select teaid, banid, keid, jieshu, heban from renkebd order by keid, teaid, banid");
    int32_t j = 0;
    while (st.step()) {
        const int32_t t = asInt(st, 0), c = asInt(st, 1), k = asInt(st, 2);
        if (!m.validTeacher(t) || !m.validClass(c) || !m.validSubject(k)) {
            ++m.Dropped.assignments;
            continue;
        }
        const int32_t u = asInt(st, 3), h = asInt(st, 4);
        // Rows failing either check count in Dropped.assignments.
        if (u < 0 || u > kMaxWeekUnits) {
            ++m.Dropped.assignments;
            continue;
        }
        const auto pj = static_cast<size_t>(j);
        // Only the entry just before is compared. Equal rows separated by a row with another group
        // value therefore stay separate demands.
        if (j > 0 && tea[pj - 1] == t && ban[pj - 1] == c && ke[pj - 1] == k && heban[pj - 1] == h) {
            units[pj - 1] += u;
            m.setBTKtoRenkeid(c, t, k, j - 1);
            // RenkeMaxJieshu follows the merged total, not the single row.
            m.RenkeMaxJieshu = std::max(m.RenkeMaxJieshu, units[pj - 1]);
            continue;
        }
        tea.push_back(t);
        ban.push_back(c);
        ke.push_back(k);
        units.push_back(u);
        heban.push_back(h);
        m.setBTKtoRenkeid(c, t, k, j);
        m.RenkeMaxJieshu = std::max(m.RenkeMaxJieshu, u);
        ++j;
    }
    // RenKeNum counts the real demands and is set before the padding below. This way
    // splitHalfMembers scans only the real entries.
    m.RenKeNum = j;
    m.Ungrouped = splitHalfMembers(heban, units);
    // The spare half of each array holds substitutes' demands while a temporary timetable is open.
    for (auto* v : {&tea, &ban, &ke, &units, &heban})
        v->resize(m.demandCapacity(), 0);
    m.indexDemands();
}

}  // namespace

// Week before classes, and fixed activities last, because their grid is sized from MaxBanID and
// slotCols() and filled through slotOf.
void loadWeekAndClasses(store::Database& db, TimetableModel& m)
{
    loadWeek(db, m);
    loadClasses(db, m);
    m.JieAtWhere();
    loadFixedActivities(db, m);
}

void loadSubjects(store::Database& db, TimetableModel& m)
{
    m.RoomsOn = store::roomsShown(db);

    // KemuOldNum is the row count, not the largest id, so the subject arrays hold ids 0..count. A
    // row that validSubject refuses is skipped and not counted.
    m.KemuOldNum = static_cast<int32_t>(db.queryInt("select count(*) from kemubd"));
    const auto n = static_cast<size_t>(m.KemuOldNum + 1);
    m.KemuName.assign(n, {});
    m.KemuName2.assign(n, {});
    m.maxjie.assign(n, 0);
    m.roomid.assign(n, 0);
    m.lianpai.assign(n, 0);
    m.SubjectJdyz.assign(n, 0);
    m.kemuqz.assign(n, 0);
    {
        auto st = db.prepare("select kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz, kemuqz from kemubd");
        while (st.step()) {
            const int32_t k = asInt(st, 0);
            if (!m.validSubject(k))
                continue;
            const auto i = static_cast<size_t>(k);
            m.KemuName[i] = st.getText(1);
            m.KemuName2[i] = st.getText(2);
            // maxjie and lianpai are clamped into 0..255, and jdyz becomes true for any positive
            // value.
            m.maxjie[i] = std::clamp(asInt(st, 3), 0, 255);
            m.lianpai[i] = std::clamp(asInt(st, 4), 0, 255);
            m.roomid[i] = asInt(st, 5);
            m.SubjectJdyz[i] = asInt(st, 6) > 0;
            m.kemuqz[i] = asInt(st, 7);
        }
    }
    m.KemuJieshu.clear();
    {
        auto st = db.prepare("select kemuid, banid, jieshu from kemujieshu");
        while (st.step()) {
            // The key puts the class id in the high 32 bits and the subject id in the low 32, so
            // class 3 and subject 5 give (3 << 32) | 5. Rows are not checked, and a repeated pair
            // keeps the last count.
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(asInt(st, 1))) << 32) |
                                 static_cast<uint32_t>(asInt(st, 0));
            m.KemuJieshu[key] = asInt(st, 2);
        }
    }
    // The marks are sized from KemuOldNum and MaxBanID, so this runs after both the subjects and
    // the classes are loaded.
    loadSubjectMarks(db, m);

    std::vector<Room> rooms;
    int32_t maxRoom = 0;
    {
        auto st = db.prepare("select roomid, roomname, roomnum, roomsize from roombd order by roomid");
        while (st.step()) {
            Room r{asInt(st, 0), st.getText(1), asInt(st, 2), asInt(st, 3)};
            if (r.roomid < 1 || r.roomid > kMaxRoomId)
                continue;
            maxRoom = std::max(maxRoom, r.roomid);
            rooms.push_back(std::move(r));
        }
    }
    // Rooms are indexed by id 1..kMaxRoomId and sized to the largest id plus one. Ids without a
    // row hold a default Room.
    m.Rooms.assign(static_cast<size_t>(maxRoom + 1), Room{});
    for (auto& r : rooms)
        m.Rooms[static_cast<size_t>(r.roomid)] = std::move(r);
}

void actLoadTeaData(store::Database& db, TimetableModel& m)
{
    // TeaOldNum is the row count. Names are indexed by teacher id, but TeacherLock is indexed by
    // id - 1, so teacher 1's lock sits at index 0. The teacher marks come last because they are
    // sized from TeaOldNum.
    m.TeaOldNum = static_cast<int32_t>(db.queryInt("select count(*) from teabd"));
    const auto n = static_cast<size_t>(m.TeaOldNum + 1);
    m.TeaName.assign(n, {});
    m.TeaName2.assign(n, {});
    m.TeacherLock.assign(static_cast<size_t>(m.TeaOldNum), 0);
    {
        auto st = db.prepare("select teaid, teaname, teaname2, islock from teabd");
        while (st.step()) {
            const int32_t t = asInt(st, 0);
            if (!m.validTeacher(t))
                continue;
            m.TeaName[static_cast<size_t>(t)] = st.getText(1);
            m.TeaName2[static_cast<size_t>(t)] = st.getText(2);
            m.TeacherLock[static_cast<size_t>(t - 1)] = asInt(st, 3) == 1;
        }
    }
    buildDemands(db, m);
    loadTeacherMarks(db, m);
}

void loadBaseData(store::Database& db, TimetableModel& m)
{
    // Dropped is reset so its counts cover this load only.
    m.Dropped = {};
    loadWeekAndClasses(db, m);
    loadSubjects(db, m);
    actLoadTeaData(db, m);
}

bool applyStoredLesson(TimetableModel& m, const StoredLesson& row, LessonRule rule)
{
    // Rows outside the loaded slots or ids return false. Under Full and Light, a class's fixed
    // activity keeps its slot and the lesson is not placed, yet true is returned; Kept skips that
    // test. A row whose class, teacher and subject no longer name a demand also returns false.
    const int c = row.theban, t = row.thetea;
    const int s = m.slotOf(row.theday, row.thejie);
    if (s == 0 || !m.validClass(c) || !m.validTeacher(t) || !m.validSubject(row.theke))
        return false;
    if (rule != LessonRule::Kept && m.fixedActivity(c, s))
        return true;  // the fixed activity keeps the slot; not a broken row
    const int32_t d = m.BTKtoRenkeid(c, t, row.theke);
    if (d < 0)
        return false;
    // Any ishalf other than the two half values places a whole lesson. Light places the lesson
    // with rank 0 instead of the stored teshu.
    const bool half = row.ishalf == static_cast<int>(LessonPart::HalfFirst) || row.ishalf == static_cast<int>(LessonPart::HalfSecond);
    m.PaiHalf(d, s, half ? static_cast<LessonPart>(row.ishalf) : LessonPart::Whole, rule == LessonRule::Light ? 0 : row.teshu);
    return true;
}

namespace {

template <typename Fn>
void forEachStoredLesson(store::Database& db, Fn&& fn)
{
    // Ordered by rowid, so every load applies the rows in the same fixed order.
    auto st = db.prepare("select theban, thetea, theke, theday, thejie, ishalf, teshu from kechenbd order by rowid");
    while (st.step()) {
        StoredLesson r{asInt(st, 0), asInt(st, 1), asInt(st, 2), asInt(st, 3), asInt(st, 4), asInt(st, 5), asInt(st, 6)};
        fn(r);
    }
}

}  // namespace

void LoadKeChenData(store::Database& db, TimetableModel& m)
{
    // Conditions come first, then fresh grids and every stored lesson. History restarts only after
    // the lessons, so that level 0 is a copy of the loaded grids; Renke_B and Renke_B2 are
    // likewise saved as loaded.
    LoadMyPaiOpt(db, m);
    m.allocateGrids();
    forEachStoredLesson(db, [&](const StoredLesson& r) {
        if (!applyStoredLesson(m, r, LessonRule::Full))
            ++m.Dropped.lessons;
    });
    m.History.clear();
    m.historyLevel(0) = m.grids();
    m.Renke_B_Saved = m.Renke_B();
    m.Renke_B2_Saved = m.Renke_B2();
}

void LoadKechenMin(store::Database& db, TimetableModel& m)
{
    // Allocates fresh grids but loads no conditions. It passes rank 0 and leaves History and the
    // saved grids untouched.
    m.allocateGrids();
    forEachStoredLesson(db, [&](const StoredLesson& r) {
        if (!applyStoredLesson(m, r, LessonRule::Light))
            ++m.Dropped.lessons;
    });
}

void loadKeptLessons(store::Database& db, TimetableModel& m)
{
    // Allocates nothing: lessons go into the run's existing grids. Only rows of excluded classes
    // are applied; other rows return without being counted.
    forEachStoredLesson(db, [&](const StoredLesson& r) {
        if (!m.classExcluded(r.theban))
            return;
        if (!applyStoredLesson(m, r, LessonRule::Kept))
            ++m.Dropped.lessons;
    });
}

HebanTable loadHebanArr(store::Database& db)
{
    // Reads renkebd directly rather than the model, so its rows are not checked against the loaded
    // ids, and half-lesson members stay in their groups. Groups are keyed by heban and filled in
    // rowid order. The first row of a group sets its teacher and subject, and members past
    // kMaxHebanMembers are dropped silently. maxHeban is taken over every row.
    HebanTable table;
    table.maxHeban = static_cast<int32_t>(db.queryInt("select max(heban) from renkebd"));
    auto st = db.prepare("select teaid, banid, keid, jieshu, heban from renkebd where heban>0 order by rowid");
    while (st.step()) {
        auto [it, added] = table.groups.try_emplace(asInt(st, 4));
        HebanGroup& g = it->second;
        if (added) {
            g.teaid = asInt(st, 0);
            g.keid = asInt(st, 2);
        }
        if (g.members.size() < kMaxHebanMembers)
            g.members.emplace_back(asInt(st, 1), asInt(st, 3));
    }
    return table;
}

}  // namespace qv::engine
