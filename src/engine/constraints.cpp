/*
 * Reads the custom conditions, teacher partners and subject pair tables from the database into the
 * model, and reads and writes the run options. LoadMyPaiOpt first resets every condition table. It
 * then fills them row by row in rowid order through storeCondition, so a later row for the same
 * cell overwrites an earlier one. Only after both condition tables are read does spreadAllClasses
 * copy the class-0 rows onto every class. Rows that name a subject, class, teacher or place
 * outside the model are skipped and counted in Dropped.conditions.
 */
#include "engine/constraints.h"

#include "store/database.h"

#include <array>

namespace qv::engine {

namespace {

// One slot more than kMaxPeriods so a period number indexes its slot directly.
constexpr int kPeriodWidth = kMaxPeriods + 1;  // index 0..27
constexpr int kDayWidth = 8;                   // weekday 0..7
constexpr int kPartWidth = 4;                  // part 0..3
// loadPairs joins ids (1,2), (3,4) up to (399,400).
constexpr int kMaxPairIds = 400;               // pair tables hold ids 1..400: 200 pairs

int32_t asInt(const store::Statement& st, int col) { return static_cast<int32_t>(st.getInt(col)); }

// Any kind other than AtLeast or AtMost selects the Exact table, Never included, so a never
// condition is stored there with the value -1 from decodeTheNum.
ClassCondTable& classTable(ClassCondScope& scope, CondKind kind)
{
    return kind == CondKind::AtLeast ? scope.AtLeast : kind == CondKind::AtMost ? scope.AtMost : scope.Exact;
}

Grid<int32_t>& teacherTable(TeacherCondScope& scope, CondKind kind)
{
    return kind == CondKind::AtLeast ? scope.AtLeast : kind == CondKind::AtMost ? scope.AtMost : scope.Exact;
}

struct CondRow {
    int32_t keid, banid, teaid, place, theNum;
    bool placeEmpty;
};

// Writes one condition row at `indexes` of the class or teacher scope; false when its subject,
// class or teacher lies outside the model.
bool storeCondition(TimetableModel& m, ClassCondScope& classScope, TeacherCondScope& teacherScope,
                    const CondRow& row, std::initializer_list<int32_t> indexes)
{
    // theNum 0 decodes to None and is accepted without a write, so it does not count as dropped.
    const CondValue v = decodeTheNum(row.theNum);
    if (v.kind == CondKind::None)
        return true;
    // KeId 0 marks a teacher condition. Otherwise it is a class condition keyed by class and
    // subject, where BanId 0 is the all-classes row that spreadAllClasses expands later.
    if (row.keid == 0) {
        if (row.teaid == 0)
            return true;  // names nobody: nothing to hold
        if (!m.validTeacher(row.teaid))
            return false;
        auto& table = teacherTable(teacherScope, v.kind);
        for (int32_t i : indexes)
            table(row.teaid, i) = v.value;
        return true;
    }
    if (!m.validSubject(row.keid) || row.banid < 0 || row.banid > m.MaxBanID)
        return false;
    auto& table = classTable(classScope, v.kind);
    for (int32_t i : indexes)
        table.set(row.banid, row.keid, i, v.value);
    return true;
}

template <typename Fn>
void forEachConditionRow(store::Database& db, const char* table, const char* placeColumn, Fn&& fn)
{
    // The place column is selected twice, as value and as an is-null flag, so PaiOptDay can tell a
    // null day (every day) from day 0, which is rejected.
    auto st = db.prepare(std::string("select KeId, BanId, TeaId, ") + placeColumn + ", theNum, " + placeColumn +
                         " is null from " + table + " order by rowid");
    while (st.step())
        fn(CondRow{asInt(st, 0), asInt(st, 1), asInt(st, 2), asInt(st, 3), asInt(st, 4), st.getInt(5) != 0});
}

// The class-0 entries stand for every class and override their own entries.
void spreadAllClasses(TimetableModel& m, ClassCondScope& scope, int from, int to)
{
    for (ClassCondTable* t : {&scope.AtLeast, &scope.AtMost, &scope.Exact}) {
        if (t->empty())
            continue;
        for (int k = 1; k <= m.KemuOldNum; ++k) {
            if (!t->hasRow(0, k))
                continue;
            // Copied out first because set on a class without a row grows store_ and can move the
            // memory row() points into.
            const std::vector<int32_t> all(t->row(0, k), t->row(0, k) + t->width());
            for (int i = from; i <= to; ++i) {
                // Zero means unset, so only the indexes the class-0 row fills overwrite the
                // classes' own values.
                if (all[static_cast<size_t>(i)] == 0)
                    continue;
                for (int c = 1; c <= m.MaxBanID; ++c)
                    t->set(c, k, i, all[static_cast<size_t>(i)]);
            }
        }
    }
}

// Pair tables: ids 2k - 1 and 2k form pair k; a pair with a missing side is no pair.
std::vector<int32_t> loadPairs(store::Database& db, TimetableModel& m, const char* sql)
{
    // Zero means no subject for that id; a later row for the same id overwrites an earlier one.
    std::array<int32_t, kMaxPairIds + 1> byId{};
    auto st = db.prepare(sql);
    while (st.step()) {
        const int32_t id = asInt(st, 0), k = asInt(st, 1);
        if (id < 1 || id > kMaxPairIds || !m.validSubject(k)) {
            ++m.Dropped.conditions;
            continue;
        }
        byId[static_cast<size_t>(id)] = k;
    }
    std::vector<int32_t> pairs;
    // Walks the odd ids: ids 3 and 4 form pair 2. Each complete pair adds two entries, so the
    // result is read two at a time.
    for (size_t j = 1; j < kMaxPairIds; j += 2)
        if (byId[j] > 0 && byId[j + 1] > 0) {
            pairs.push_back(byId[j]);
            pairs.push_back(byId[j + 1]);
        }
    return pairs;
}

}  // namespace

// Examples: 1002 gives AtLeast 2, -3 gives AtMost 3, 1000 gives Never, 7 gives Exact 7, 0 gives
// None.
CondValue decodeTheNum(int32_t a)
{
    if (a >= 1001)
        return {CondKind::AtLeast, a - 1000};
    if (a < 0)
        return {CondKind::AtMost, -a};
    if (a == 1000)
        return {CondKind::Never, -1};
    if (a == 0)
        return {};
    return {CondKind::Exact, a};
}

int32_t encodeTheNum(CondKind kind, int32_t n)
{
    switch (kind) {
    case CondKind::AtLeast: return 1000 + n;
    case CondKind::AtMost: return -n;
    case CondKind::Never: return 1000;
    case CondKind::Exact: return n;
    case CondKind::None: break;
    }
    return 0;
}

JiePlace decodeTheJie(int32_t theJie, int32_t P)
{
    // Examples: 102 gives part 2, 104 gives index 0, and with P = 8 a theJie of 9 gives index 0.
    if (theJie > 99) {
        const int32_t part = theJie - 100;
        return {true, part >= 1 && part <= 3 ? part : 0};
    }
    return {false, theJie >= 1 && theJie <= P ? theJie : 0};
}

void LoadMyPaiOpt(store::Database& db, TimetableModel& m)
{
    // One more than the highest teacher id, so ids index the tables directly.
    const int teachers = m.TeaOldNum + 1;
    m.CondClassPeriod.reset(kPeriodWidth);
    m.CondClassDay.reset(kDayWidth);
    m.CondClassPart.reset(kPartWidth);
    m.CondTeacherPeriod.reset(teachers, kPeriodWidth);
    m.CondTeacherDay.reset(teachers, kDayWidth);
    m.CondTeacherPart.reset(teachers, kPartWidth);
    m.TeacherPartner.assign(static_cast<size_t>(teachers), 0);

    const int P = m.periodsPerDay();
    forEachConditionRow(db, "PaiOptJie", "theJie", [&](const CondRow& r) {
        const JiePlace place = decodeTheJie(r.place, P);
        // A place outside the periods or parts is dropped without touching any table.
        bool kept = place.index != 0;
        if (kept) {
            kept = place.part ? storeCondition(m, m.CondClassPart, m.CondTeacherPart, r, {place.index})
                              : storeCondition(m, m.CondClassPeriod, m.CondTeacherPeriod, r, {place.index});
        }
        if (!kept)
            ++m.Dropped.conditions;
    });
    forEachConditionRow(db, "PaiOptDay", "theDay", [&](const CondRow& r) {
        bool kept;
        // A null day writes every index 0..7 of the row.
        if (r.placeEmpty)
            kept = storeCondition(m, m.CondClassDay, m.CondTeacherDay, r, {0, 1, 2, 3, 4, 5, 6, 7});
        else if (r.place >= 1 && r.place <= 7)
            kept = storeCondition(m, m.CondClassDay, m.CondTeacherDay, r, {r.place});
        else
            kept = false;
        if (!kept)
            ++m.Dropped.conditions;
    });
    // Runs after both tables are loaded, so the class-0 values win over a class's own values
    // whatever the row order.
    spreadAllClasses(m, m.CondClassPeriod, 1, P);
    spreadAllClasses(m, m.CondClassDay, 1, 7);
    spreadAllClasses(m, m.CondClassPart, 1, 3);

    {
        auto st = db.prepare("select teaman.man, teawife.wife from teaman, teawife where teaman.wmid=teawife.wmid "
                             "order by teaman.rowid, teawife.rowid");
        while (st.step()) {
            const int32_t man = asInt(st, 0), wife = asInt(st, 1);
            if (!m.validTeacher(man) || !m.validTeacher(wife)) {
                ++m.Dropped.conditions;
                continue;
            }
            // Stored both ways. A teacher named in several rows keeps the partner of the last one.
            m.TeacherPartner[static_cast<size_t>(man)] = wife;
            m.TeacherPartner[static_cast<size_t>(wife)] = man;
        }
    }
    m.ExclusivePairs = loadPairs(db, m, "select XorId, KemuId from KemuXorBd order by XorId");
    m.AdjacencyPairs = loadPairs(db, m, "select NearId, KemuId from KemuNearBd order by NearId");
}

PaiOptions loadPaiOpt(store::Database& db)
{
    // Button count per item, index 0 unused: item 2 accepts 1 or 2, so a stored 3 leaves the
    // default.
    static constexpr std::array<int32_t, 6> kButtons{0, 3, 2, 3, 3, 2};
    PaiOptions o;
    auto st = db.prepare("select PaiItm, ItmVar from PaiOpt order by rowid");
    while (st.step()) {
        const int32_t item = asInt(st, 0), value = asInt(st, 1);
        if (item >= 1 && item <= 5 && value >= 1 && value <= kButtons[static_cast<size_t>(item)])
            o.ItmVar[static_cast<size_t>(item)] = value;
    }
    return o;
}

void writePaiOptRows(store::Database& db, const PaiOptions& options)
{
    // Deleting first leaves exactly the five rows written below.
    db.exec("delete from PaiOpt");
    for (int item = 1; item <= 5; ++item)
        db.exec("insert into PaiOpt(PaiItm, ItmVar) values(?, ?)", item, options.ItmVar[static_cast<size_t>(item)]);
}

void actSavePaiOpt(store::Database& db, const PaiOptions& options)
{
    store::Transaction tx(db);
    writePaiOptRows(db, options);
    tx.commit();
}

}  // namespace qv::engine
