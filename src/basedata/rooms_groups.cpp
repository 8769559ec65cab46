/*
 * Reads, checks and writes the shared room kinds and the teacher or subject groups, as plain
 * functions over a store::Database. Saving rooms matches the edited rows to the stored ones by
 * roomid, renumbers the rows that remain to 1..k, appends new rows and repoints each subject's
 * roomid. The group functions take their table and column names from one GroupKind switch and
 * build SQL text from them. The group names editor works on an in-memory GroupNames through load,
 * add, remove and validate, and only saveGroupNames writes it back, renumbering ZId to 1..G.
 */
#include "basedata/rooms_groups.h"

#include "store/database.h"
#include "text/names.h"
#include "text/utf8.h"

#include <cstdlib>
#include <set>

namespace qv::basedata {

namespace {

// Empty text gives 0, and atoi also gives 0 for text that does not start with digits, so
// validateRooms rejects both as a count below 1.
int numberOf(const std::string& s) { return s.empty() ? 0 : std::atoi(s.c_str()); }

// Names of the tables and columns for one GroupKind; the group functions below join them into SQL
// text.
struct Tables {
    const char* group;    // Z_Tea
    const char* members;  // Z_TeaMD
    const char* column;   // TeaId
    const char* entity;   // teabd
    const char* key;      // teaid
    const char* name;     // teaname
};

// Any kind other than Teacher gets the subject tables.
Tables tables(GroupKind kind)
{
    if (kind == GroupKind::Teacher)
        return {"Z_Tea", "Z_TeaMD", "TeaId", "teabd", "teaid", "teaname"};
    return {"Z_Kemu", "Z_KemuMD", "KemuId", "kemubd", "kemuid", "kemuname"};
}

// Runs a query whose first column is an integer id and whose second is a name. zid is bound to
// parameter 1 only when bindZid is set, so a query without a placeholder passes neither.
std::vector<Named> readNamed(store::Database& db, const std::string& sql, int zid = 0, bool bindZid = false)
{
    std::vector<Named> out;
    auto st = db.prepare(sql);
    if (bindZid)
        st.bind(1, zid);
    while (st.step())
        out.push_back({static_cast<int>(st.getInt(0)), st.getText(1)});
    return out;
}

}  // namespace

std::vector<RoomRow> loadRooms(store::Database& db)
{
    std::vector<RoomRow> rows;
    auto st = db.prepare("select roomid, roomname, roomnum, roomsize from roombd order by roomid");
    // Count and size are stored as integers and turned back into text, the form the grid edits.
    while (st.step())
        rows.push_back({st.getText(1), std::to_string(st.getInt(2)), std::to_string(st.getInt(3)),
                        static_cast<int>(st.getInt(0))});
    return rows;
}

// The checks run in three passes, so a name problem in any row is reported before a count problem
// in an earlier row, and counts are checked before duplicates.
std::optional<RoomProblem> validateRooms(const std::vector<RoomRow>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name.empty())
            return RoomProblem{"场室名称不能为空白", static_cast<int>(i)};
        if (const auto p = text::nameProblem(rows[i].name, text::kShortTextColumnLength))
            return RoomProblem{"场室名称" + *p, static_cast<int>(i)};
    }
    // numberOf turns an empty or non-numeric cell into 0, so such a cell fails here just like "0".
    for (size_t i = 0; i < rows.size(); ++i)
        if (numberOf(rows[i].num) <= 0 || numberOf(rows[i].size) <= 0)
            return RoomProblem{"场室的个数、容量最少要有1个。", static_cast<int>(i)};
    // A duplicate is reported at the later row: for names A, B, A the problem points at row 2.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (rows[i].name == rows[j].name)
                return RoomProblem{"重名，请修改。", static_cast<int>(i)};
    return std::nullopt;
}

RoomSaveResult saveRooms(store::Database& db, const std::vector<RoomRow>& rows)
{
    RoomSaveResult result;
    // The deletes, updates, inserts and the subject remap all happen before the single commit
    // below.
    store::Transaction tx(db);
    struct Stored {
        int id;
        std::string name;
    };
    std::vector<Stored> stored;
    {
        auto st = db.prepare("select roomid, roomname from roombd order by roomid");
        while (st.step())
            stored.push_back({static_cast<int>(st.getInt(0)), st.getText(1)});
    }
    std::map<int, int> newId;  // old id -> new id, 0 = deleted
    int next = 0;
    // Stored rows are walked in ascending roomid order, so the rows that remain keep their
    // relative order while taking ids 1, 2 and so on.
    for (const Stored& s : stored) {
        const RoomRow* row = nullptr;
        for (const RoomRow& r : rows)
            if (r.roomid == s.id)
                row = &r;
        // A stored row with no matching edited row is deleted, and its old id maps to 0 so that
        // subjects using it are cleared below.
        if (!row) {
            db.exec("delete from roombd where roomid=?", s.id);
            result.deleted.push_back(s.name);
            newId[s.id] = 0;
            continue;
        }
        if (row->name != s.name)
            result.renamed[s.name] = row->name;
        // Kinds are kept in stored order; negative ids on the way keep them apart.
        db.exec("update roombd set roomname=?, roomnum=?, roomsize=?, roomid=? where roomid=?", row->name,
                numberOf(row->num), numberOf(row->size), -(++next), s.id);
        newId[s.id] = next;
    }
    db.exec("update roombd set roomid=-roomid where roomid<0");
    // New rows are appended after the stored ones, so this is their list position.
    for (const RoomRow& r : rows)
        if (r.roomid == 0)
            db.exec("insert into roombd(roomid, roomname, roomnum, roomsize) values(?,?,?,?)", ++next, r.name,
                    numberOf(r.num), numberOf(r.size));

    std::vector<std::pair<int, int>> subjects;
    {
        // Only subjects that have a room are read; roomid 0 means none.
        auto st = db.prepare("select kemuid, roomid from kemubd where roomid>0");
        while (st.step())
            subjects.emplace_back(static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)));
    }
    // Each subject's room follows its kind's new id. A deleted kind, or an id not in newId, leaves
    // the subject with roomid 0.
    for (const auto& [kemuid, roomid] : subjects) {
        auto it = newId.find(roomid);
        db.exec("update kemubd set roomid=? where kemuid=?", it == newId.end() ? 0 : it->second, kemuid);
    }
    tx.commit();
    return result;
}

std::vector<Named> loadGroups(store::Database& db, GroupKind kind)
{
    const Tables t = tables(kind);
    // Groups come in ZId order, and the groups window relies on that order to map a combo position
    // to a ZId.
    return readNamed(db, std::string("select ZId, ZMC from ") + t.group + " order by ZId");
}

std::vector<Named> loadMembers(store::Database& db, GroupKind kind, int zid)
{
    const Tables t = tables(kind);
    // Members are listed in the member table's rowid order, not by name.
    return readNamed(db,
                     std::string("select m.") + t.column + ", e." + t.name + " from " + t.members + " m join " +
                         t.entity + " e on m." + t.column + "=e." + t.key + " where m.ZId=? order by m.rowid",
                     zid, true);
}

std::vector<Named> loadCandidates(store::Database& db, GroupKind kind, int zid, bool neverGrouped)
{
    const Tables t = tables(kind);
    const std::string base = std::string("select ") + t.key + ", " + t.name + " from " + t.entity + " where " + t.key +
                             " not in (select " + t.column + " from " + t.members;
    // With neverGrouped the subquery has no ZId filter, so anyone in any group is left out and zid
    // is not used.
    if (neverGrouped)
        return readNamed(db, base + ") order by " + t.key);
    return readNamed(db, base + " where ZId=?) order by " + t.key, zid, true);
}

void addMembers(store::Database& db, GroupKind kind, int zid, const std::vector<int>& ids)
{
    const Tables t = tables(kind);
    store::Transaction tx(db);
    // Ids are inserted as given; nothing here skips an id that is already in the group.
    for (int id : ids)
        db.exec(std::string("insert into ") + t.members + "(ZId, " + t.column + ") values(?,?)", zid, id);
    tx.commit();
}

void removeMembers(store::Database& db, GroupKind kind, int zid, const std::vector<int>& ids)
{
    const Tables t = tables(kind);
    store::Transaction tx(db);
    for (int id : ids)
        db.exec(std::string("delete from ") + t.members + " where ZId=? and " + t.column + "=?", zid, id);
    tx.commit();
}

void clearGroup(store::Database& db, GroupKind kind, int zid)
{
    // This is a single statement, so no explicit transaction is opened.
    db.exec(std::string("delete from ") + tables(kind).members + " where ZId=?", zid);
}

GroupNames loadGroupNames(store::Database& db, GroupKind kind)
{
    GroupNames names;
    // maxStored marks the boundary between stored groups and rows added in the dialog.
    names.maxStored = static_cast<int>(db.queryInt(std::string("select max(ZId) from ") + tables(kind).group));
    for (const Named& g : loadGroups(db, kind))
        names.rows.push_back({g.id, g.name});
    // With no stored group the dialog still starts with one unnamed row, id 1, for the user to
    // fill in.
    if (names.rows.empty())
        names.rows.push_back({1, ""});
    return names;
}

bool addGroupName(GroupNames& names)
{
    std::set<int> used;
    for (const auto& r : names.rows)
        used.insert(r.id);
    // Example: with maxStored 3 and rows 1, 2, 3 and 4, the new id is 5. The cap of 999 keeps
    // every id below the shift of 1000 in saveGroupNames.
    for (int id = names.maxStored + 1; id <= 999; ++id)
        if (!used.contains(id)) {
            names.rows.push_back({id, ""});
            return true;
        }
    return false;
}

void removeGroupName(GroupNames& names, int row)
{
    // A row out of range, such as -1 when nothing is current, is ignored.
    if (row < 0 || row >= static_cast<int>(names.rows.size()))
        return;
    const int id = names.rows[static_cast<size_t>(row)].id;
    // Only stored ids need deleting in the database; a new row is simply dropped.
    if (id <= names.maxStored)
        names.deleted.push_back(id);
    names.rows.erase(names.rows.begin() + row);
}

std::optional<RoomProblem> validateGroupNames(const GroupNames& names)
{
    // Only empty names and nameProblem are checked, so duplicate group names pass.
    for (size_t i = 0; i < names.rows.size(); ++i) {
        if (names.rows[i].name.empty())
            return RoomProblem{"组名称不能为空白", static_cast<int>(i)};
        if (const auto p = text::nameProblem(names.rows[i].name, text::kShortTextColumnLength))
            return RoomProblem{"组名称" + *p, static_cast<int>(i)};
    }
    return std::nullopt;
}

void saveGroupNames(store::Database& db, GroupKind kind, const GroupNames& names)
{
    const Tables t = tables(kind);
    const std::string table = t.group;
    store::Transaction tx(db);
    std::vector<int> stored;
    {
        auto st = db.prepare("select ZId from " + table + " order by ZId");
        while (st.step())
            stored.push_back(static_cast<int>(st.getInt(0)));
    }
    const std::set<int> deleted(names.deleted.begin(), names.deleted.end());
    for (int id : stored) {
        if (deleted.contains(id)) {
            // A deleted id is removed and not renamed.
            db.exec("delete from " + table + " where ZId=?", id);
            continue;
        }
        // Stored ids that are still in rows get their edited name.
        for (const auto& r : names.rows)
            if (r.id == id)
                db.exec("update " + table + " set ZMC=? where ZId=?", r.name, id);
    }
    // Rows above maxStored are new and are inserted with their dialog id.
    for (const auto& r : names.rows)
        if (r.id > names.maxStored)
            db.exec("insert into " + table + "(ZId, ZMC) values(?,?)", r.id, r.name);
    // Adding 1000 lifts every id above 999, the highest id addGroupName hands out, so the
    // renumbering below never targets an id that is still in use.
    db.exec("update " + table + " set ZId=ZId+1000");
    std::vector<int> order;
    {
        auto st = db.prepare("select ZId from " + table + " order by ZId");
        while (st.step())
            order.push_back(static_cast<int>(st.getInt(0)));
    }
    // Example: ids 1, 3 and 4 (2 deleted, 4 new) become 1001, 1003 and 1004, and then 1, 2 and 3
    // in that order.
    for (size_t i = 0; i < order.size(); ++i)
        db.exec("update " + table + " set ZId=? where ZId=?", static_cast<int>(i) + 1, order[i]);
    tx.commit();
}

}  // namespace qv::basedata
