/*
 * Stores, reads back and deletes the custom scheduling conditions across five tables. A limit
 * becomes one row per object, all sharing an OptId, in the period or day table. A teacher pair
 * becomes one teaman row and one teawife row sharing a wmid. A subject pair becomes two rows with
 * ids n and n+1. saveCondition checks the refusal and the ranges before it opens a transaction,
 * deletes the replaced key's rows and writes the new rows under a free id. The returned key's
 * three-letter kind and number let deleteOne and loadCondition find those rows again, and keyText
 * and parseKey turn a key into text and back.
 */
#include "scheduling/conditions.h"

#include "store/database.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace qv::scheduling {

namespace {

constexpr int32_t kMaxPairId = 400;     // the scheduler reads pair ids 1..400
constexpr int32_t kOrphanCleanup = 200; // above this the orphans of a pair table are dropped first

// Only Period and SameDay are tested, so any other value falls to the day table or the adjacency
// table; PairKind::Teachers must be branched off before these pair helpers, as writePair and
// loadPair do.
const char* limitTableName(LimitTable t) { return t == LimitTable::Period ? "PaiOptJie" : "PaiOptDay"; }
const char* limitPlaceColumn(LimitTable t) { return t == LimitTable::Period ? "theJie" : "theDay"; }
const char* pairTableName(PairKind k) { return k == PairKind::SameDay ? "KemuXorBd" : "KemuNearBd"; }
const char* pairIdColumn(PairKind k) { return k == PairKind::SameDay ? "XorId" : "NearId"; }

// The three-letter prefixes must match the strings that deleteOne, loadCondition and parseKey
// compare against, or a saved key could not be found again.
std::string keyKind(const Condition& c)
{
    if (const auto* limit = std::get_if<LimitCondition>(&c))
        return limit->table == LimitTable::Period ? "Jie" : "Day";
    const auto& pair = std::get<PairCondition>(c);
    return pair.kind == PairKind::Teachers ? "Tea" : pair.kind == PairKind::SameDay ? "Kmd" : "Kmn";
}

// Counts up from 1 to the first id the query did not return. For example, used {1, 2, 4} gives 3,
// and an empty table gives 1; ids of zero or below never block a result.
int32_t smallestUnused(store::Database& db, const std::string& sql)
{
    std::set<int64_t> used;
    auto st = db.prepare(sql);
    while (st.step())
        used.insert(st.getInt(0));
    int32_t id = 1;
    while (used.contains(id))
        ++id;
    return id;
}

// The missing-object message is checked first. A limit whose rows would be empty (no subject or
// teacher id above 0, or no classes while allClasses is off) is refused, as is Never on day place
// 0, which means every day.
std::string limitRefusal(const LimitCondition& c)
{
    if (limitRows(c).empty())
        return kNoObjectText;
    if (c.table == LimitTable::Day && c.place == 0 && c.kind == engine::CondKind::Never)
        return kNeverEveryDayText;
    return {};
}

// Teacher pairs tell a missing side apart from a repeated teacher; subject pairs use one message
// for both cases.
std::string pairRefusal(const PairCondition& c)
{
    if (c.kind == PairKind::Teachers) {
        if (c.first <= 0 || c.second <= 0)
            return kTwoTeachersText;
        return c.first == c.second ? kSameTeacherText : "";
    }
    return c.first <= 0 || c.second <= 0 || c.first == c.second ? kTwoSubjectsText : "";
}

// Values that no editor control can produce are faults of the caller, not user refusals.
void checkLimitRange(const LimitCondition& c)
{
    // A period place is a single period 1..kMaxPeriods or a part of the day 101..103, and a day
    // place is 0 (every day) to 7. The count is only checked when the kind is not Never, while
    // None always fails; for example, place 50 in the period table throws.
    const bool placeOk = c.table == LimitTable::Period
                             ? (c.place >= 1 && c.place <= engine::kMaxPeriods) ||
                                   (c.place >= kMorningPlace && c.place <= kEveningPlace)
                             : c.place >= 0 && c.place <= 7;
    const bool countOk = c.kind == engine::CondKind::Never || (c.count >= 1 && c.count <= 999);
    if (!placeOk || !countOk || c.kind == engine::CondKind::None)
        throw std::invalid_argument("condition place or count out of range");
}

// A zero is written as SQL NULL, so the all-classes banid, the keid of teacher rows, the teaid of
// class rows and the every-day place are stored empty.
void bindNullable(store::Statement& st, int index, int32_t value)
{
    if (value == 0)
        st.bind(index, store::Null{});
    else
        st.bind(index, value);
}

// Takes one OptId for the whole limit, encodes kind and count into one theNum, and inserts one row
// per limitRows entry, resetting the same statement between rows.
int32_t writeLimit(store::Database& db, const LimitCondition& c)
{
    checkLimitRange(c);
    const int32_t optId = nextOptId(db, c.table);
    const int32_t theNum = engine::encodeTheNum(c.kind, c.count);
    auto st = db.prepare(std::string("insert into ") + limitTableName(c.table) + "(OptId, KeId, BanId, TeaId, " +
                         limitPlaceColumn(c.table) + ", theNum) values(?, ?, ?, ?, ?, ?)");
    for (const LimitRow& row : limitRows(c)) {
        st.reset();
        st.bind(1, optId);
        bindNullable(st, 2, row.keid);
        bindNullable(st, 3, row.banid);
        bindNullable(st, 4, row.teaid);
        bindNullable(st, 5, c.place);  // every day is stored empty
        st.bind(6, theNum);
        while (st.step()) {
        }
    }
    return optId;
}

// Subject pairs store the first subject at id and the second at id + 1, which nextPairId keeps
// free. For example, id 5 writes rows 5 and 6.
int32_t writePair(store::Database& db, const PairCondition& c)
{
    if (c.kind == PairKind::Teachers) {
        const int32_t wmid = nextWmid(db);
        db.exec("insert into teaman(wmid, man) values(?, ?)", wmid, c.first);
        db.exec("insert into teawife(wmid, wife) values(?, ?)", wmid, c.second);
        return wmid;
    }
    const int32_t id = nextPairId(db, c.kind);
    const std::string sql =
        std::string("insert into ") + pairTableName(c.kind) + "(" + pairIdColumn(c.kind) + ", KemuId) values(?, ?)";
    db.exec(sql, id, c.first);
    db.exec(sql, id + 1, c.second);
    return id;
}

// Subject pairs delete both ids n and n + 1; a kind outside the five deletes nothing.
void deleteOne(store::Database& db, const ConditionKey& key)
{
    const int32_t n = key.number;
    if (key.kind == "Tea") {
        db.exec("delete from teaman where wmid=?", n);
        db.exec("delete from teawife where wmid=?", n);
    } else if (key.kind == "Kmd") {
        db.exec("delete from KemuXorBd where XorId=? or XorId=?", n, n + 1);
    } else if (key.kind == "Kmn") {
        db.exec("delete from KemuNearBd where NearId=? or NearId=?", n, n + 1);
    } else if (key.kind == "Jie") {
        db.exec("delete from PaiOptJie where OptId=?", n);
    } else if (key.kind == "Day") {
        db.exec("delete from PaiOptDay where OptId=?", n);
    }
}

// Place and theNum are taken from the first row only, since writeLimit gives every row of an OptId
// the same values. Rows with keid 0 are teacher rows, and a banid of 0 marks all classes, after
// which the class list is cleared. Never gets count 1 because its stored value is not used. No
// rows means the condition is gone.
std::optional<Condition> loadLimit(store::Database& db, LimitTable table, int32_t optId)
{
    auto st = db.prepare(std::string("select KeId, BanId, TeaId, ") + limitPlaceColumn(table) +
                         ", theNum from " + limitTableName(table) + " where OptId=? order by KeId, BanId, TeaId");
    st.bind(1, optId);
    LimitCondition c;
    c.table = table;
    bool any = false;
    auto addOnce = [](std::vector<int32_t>& v, int32_t id) {
        if (id > 0 && std::find(v.begin(), v.end(), id) == v.end())
            v.push_back(id);
    };
    while (st.step()) {
        const auto keid = static_cast<int32_t>(st.getInt(0)), banid = static_cast<int32_t>(st.getInt(1)),
                   teaid = static_cast<int32_t>(st.getInt(2));
        if (!any) {
            c.place = static_cast<int32_t>(st.getInt(3));
            const engine::CondValue v = engine::decodeTheNum(static_cast<int32_t>(st.getInt(4)));
            c.kind = v.kind;
            c.count = v.kind == engine::CondKind::Never ? 1 : v.value;
            any = true;
        }
        if (keid == 0) {
            addOnce(c.teachers, teaid);
            continue;
        }
        addOnce(c.subjects, keid);
        if (banid == 0)
            c.allClasses = true;
        else
            addOnce(c.classes, banid);
    }
    if (!any)
        return std::nullopt;
    if (c.allClasses)
        c.classes.clear();
    return c;
}

// When both sides read as 0 the condition counts as gone; a key whose only first or only second
// row exists still loads.
std::optional<Condition> loadPair(store::Database& db, PairKind kind, int32_t n)
{
    PairCondition c;
    c.kind = kind;
    if (kind == PairKind::Teachers) {
        c.first = static_cast<int32_t>(db.queryInt("select man from teaman where wmid=?", n));
        c.second = static_cast<int32_t>(db.queryInt("select wife from teawife where wmid=?", n));
    } else {
        const std::string sql = std::string("select KemuId from ") + pairTableName(kind) + " where " +
                                pairIdColumn(kind) + "=?";
        c.first = static_cast<int32_t>(db.queryInt(sql, n));
        c.second = static_cast<int32_t>(db.queryInt(sql, n + 1));
    }
    if (c.first == 0 && c.second == 0)
        return std::nullopt;
    return c;
}

}  // namespace

// For example, {"Kmd", 7} becomes "Kmd7".
std::string keyText(const ConditionKey& key) { return key.kind + std::to_string(key.number); }

// Needs one of the five prefixes followed by a whole decimal number of at least 1. "Jie12" gives
// {"Jie", 12}, while "Jie", "Jie0", "Jie-3" and "Jie12x" give nothing.
std::optional<ConditionKey> parseKey(std::string_view text)
{
    if (text.size() < 4)
        return std::nullopt;
    const std::string kind(text.substr(0, 3));
    if (kind != "Tea" && kind != "Kmd" && kind != "Kmn" && kind != "Jie" && kind != "Day")
        return std::nullopt;
    int32_t n = 0;
    const auto rest = text.substr(3);
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (ec != std::errc() || end != rest.data() + rest.size() || n < 1)
        return std::nullopt;
    return ConditionKey{kind, n};
}

std::string refusal(const Condition& c)
{
    if (const auto* limit = std::get_if<LimitCondition>(&c))
        return limitRefusal(*limit);
    return pairRefusal(std::get<PairCondition>(c));
}

// Makes every class × subject pair, using a single class 0 when allClasses is set, then one row
// per teacher. Subjects and teachers of id 0 or below are skipped. For example, classes {3, 4}
// with subject {2} give (3,2,0) and (4,2,0).
std::vector<LimitRow> limitRows(const LimitCondition& c)
{
    std::vector<LimitRow> rows;
    std::vector<int32_t> classes = c.allClasses ? std::vector<int32_t>{0} : c.classes;
    for (int32_t banid : classes)
        for (int32_t keid : c.subjects)
            if (keid > 0)
                rows.push_back({banid, keid, 0});
    for (int32_t teaid : c.teachers)
        if (teaid > 0)
            rows.push_back({0, 0, teaid});
    return rows;
}

int32_t nextOptId(store::Database& db, LimitTable table)
{
    return smallestUnused(db, std::string("select distinct OptId from ") + limitTableName(table) +
                                  " where OptId is not null order by OptId");
}

int32_t nextWmid(store::Database& db)
{
    return smallestUnused(db, "select distinct wmid from teaman where wmid is not null order by wmid");
}

// Above kOrphanCleanup it first deletes odd rows whose id + 1 is missing and even rows whose id -
// 1 is missing, then rereads the ids. It then returns the first odd i up to max with both i and i
// + 1 free, else the next odd id past max. For example, used {1,2,5,6} gives 3, and used {1,2}
// gives 3.
int32_t nextPairId(store::Database& db, PairKind kind)
{
    const std::string table = pairTableName(kind), column = pairIdColumn(kind);
    auto usedIds = [&] {
        std::set<int32_t> used;
        auto st = db.prepare("select " + column + " from " + table + " where " + column + " is not null");
        while (st.step())
            used.insert(static_cast<int32_t>(st.getInt(0)));
        return used;
    };
    std::set<int32_t> used = usedIds();
    int32_t max = used.empty() ? 0 : *used.rbegin();
    if (max > kOrphanCleanup) {
        // A row whose partner (the other id of its pair) is gone pairs with nothing.
        db.exec("delete from " + table + " where " + column + " % 2 = 1 and " + column + " + 1 not in (select " +
                column + " from " + table + " where " + column + " is not null)");
        db.exec("delete from " + table + " where " + column + " % 2 = 0 and " + column + " - 1 not in (select " +
                column + " from " + table + " where " + column + " is not null)");
        used = usedIds();
        max = used.empty() ? 0 : *used.rbegin();
    }
    for (int32_t i = 1; i <= max; i += 2)
        if (!used.contains(i) && !used.contains(i + 1))
            return i;
    const int32_t id = max % 2 == 0 ? max + 1 : max + 2;
    if (id + 1 > kMaxPairId)
        throw std::runtime_error("no free pair id");
    return id;
}

// Refusal and range checks run before the transaction, so a throw here writes nothing. The
// replaced key's rows are deleted first, so its number is free again and the new condition may
// take it back.
ConditionKey saveCondition(store::Database& db, const Condition& c, const std::optional<ConditionKey>& replaced)
{
    if (const std::string text = refusal(c); !text.empty())
        throw ConditionRefused(text);
    if (const auto* limit = std::get_if<LimitCondition>(&c))
        checkLimitRange(*limit);
    store::Transaction tx(db);
    if (replaced)
        deleteOne(db, *replaced);
    ConditionKey key{keyKind(c), 0};
    if (const auto* limit = std::get_if<LimitCondition>(&c))
        key.number = writeLimit(db, *limit);
    else
        key.number = writePair(db, std::get<PairCondition>(c));
    tx.commit();
    return key;
}

// All keys are deleted under one commit; an empty list commits without changes.
void deleteConditions(store::Database& db, const std::vector<ConditionKey>& keys)
{
    store::Transaction tx(db);
    for (const ConditionKey& key : keys)
        deleteOne(db, key);
    tx.commit();
}

std::optional<Condition> loadCondition(store::Database& db, const ConditionKey& key)
{
    if (key.kind == "Jie")
        return loadLimit(db, LimitTable::Period, key.number);
    if (key.kind == "Day")
        return loadLimit(db, LimitTable::Day, key.number);
    if (key.kind == "Tea")
        return loadPair(db, PairKind::Teachers, key.number);
    if (key.kind == "Kmd")
        return loadPair(db, PairKind::SameDay, key.number);
    if (key.kind == "Kmn")
        return loadPair(db, PairKind::Adjacent, key.number);
    return std::nullopt;
}

}  // namespace qv::scheduling
