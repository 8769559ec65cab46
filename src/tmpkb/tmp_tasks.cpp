/*
 * Reads and writes the task list in kechenbd_list and each task's difference rows in kechenbd_tmp
 * through prepared statements, wrapping every change in a Transaction that commits at its end.
 * Tasks form a tree through parentid, with 0 standing for the main timetable. taskChain walks that
 * tree from a task up to the main timetable, and chainRows and tasksCovering concatenate the rows
 * along the way, oldest base first. chartLayout lays the same tree out for the chart from an
 * in-memory list without reading the database.
 */
#include "tmpkb/tmp_tasks.h"

#include "store/database.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

namespace qv::tmpkb {

namespace {

// getInt's result is narrowed to 32 bits; ids and codes are kept as int32_t throughout.
int32_t asInt(const store::Statement& st, int col) { return static_cast<int32_t>(st.getInt(col)); }

TmpTask taskOf(const store::Statement& st)
{
    TmpTask t;
    t.tmpkbid = asInt(st, 0);
    t.tmpkbname = st.getText(1);
    t.begin = parseIsoDate(st.getText(2));
    t.end = parseIsoDate(st.getText(3));
    t.chntime = st.getText(4);
    t.parentid = asInt(st, 5);
    return t;
}

// taskOf reads these columns by position (0 id … 5 parentid), so the two must change together.
constexpr const char* kTaskColumns = "select tmpkbid, tmpkbname, begintime, endtime, chntime, parentid from kechenbd_list";

// The key of the cell a row touches, without the half: a child changing either half of a cell
// counts as changing the whole cell.
std::tuple<int32_t, int32_t, int32_t> cellOf(const DiffRow& r) { return {r.theban, r.theday, r.thejie}; }

}  // namespace

void writeTaskRows(store::Database& db, int32_t id, const std::vector<DiffRow>& rows, int64_t firstKechenid)
{
    auto ins = db.prepare(
        "insert into kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) "
        "values(?, ?, ?, ?, ?, ?, ?, ?)");
    int64_t n = firstKechenid;
    for (const DiffRow& r : rows) {
        // Resetting before rebinding lets one prepared insert serve every row; kechenid counts up
        // from firstKechenid, one per row.
        ins.reset();
        ins.bindAll(n++, r.theday, r.thejie, r.theban);
        if (r.thetea >= 1)
            ins.bind(5, r.thetea);
        else
            ins.bind(5, store::Null{});
        if (r.theke >= 1)
            ins.bind(6, r.theke);
        else
            ins.bind(6, store::Null{});
        if (r.ishalf == 1 || r.ishalf == 2)
            ins.bind(7, r.ishalf);
        else
            ins.bind(7, store::Null{});
        ins.bind(8, id);
        ins.step();
    }
}

std::vector<TmpTask> readTasks(store::Database& db)
{
    std::vector<TmpTask> out;
    auto st = db.prepare(std::string(kTaskColumns) + " order by tmpkbid");
    while (st.step())
        out.push_back(taskOf(st));
    return out;
}

std::optional<TmpTask> readTask(store::Database& db, int32_t id)
{
    auto st = db.prepare(std::string(kTaskColumns) + " where tmpkbid = ?");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return taskOf(st);
}

std::vector<DiffRow> taskRows(store::Database& db, int32_t id)
{
    std::vector<DiffRow> out;
    auto st = db.prepare(
        "select theday, thejie, theban, thetea, theke, ishalf from kechenbd_tmp where tmpkbid = ? order by kechenid, rowid");
    st.bind(1, id);
    while (st.step())
        out.push_back({asInt(st, 0), asInt(st, 1), asInt(st, 2), asInt(st, 3), asInt(st, 4), asInt(st, 5)});
    return out;
}

int32_t firstFreeTaskId(const std::vector<int32_t>& ids)
{
    // Ids are expected ascending: {1,2,4} moves want 1→2→3, then 4 > 3 stops the loop and 3 is
    // returned; a duplicate such as {1,1,2} is passed over and gives 3.
    int32_t want = 1;
    for (int32_t id : ids) {
        if (id > want)
            break;
        if (id == want)
            ++want;
    }
    return want;
}

int32_t cloneTask(store::Database& db, int32_t id)
{
    store::Transaction tx(db);
    std::vector<int32_t> ids;
    for (const TmpTask& t : readTasks(db))
        ids.push_back(t.tmpkbid);
    const int32_t to = firstFreeTaskId(ids);
    // The insert copies from the source row, so it adds one row only when `id` exists; coalesce
    // gives a null name the suffix too, and the copied parentid makes the clone a sibling of the
    // source.
    if (db.exec("insert into kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid) "
                "select ?, coalesce(tmpkbname, '') || ?, begintime, endtime, chntime, parentid from kechenbd_list where tmpkbid = ?",
                to, kCloneSuffix, id) != 1)
        throw store::DbError("no such task");
    // The rows keep their kechenid numbers, so the clone applies them in the same order.
    db.exec("insert into kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) "
            "select kechenid, theday, thejie, theban, thetea, theke, ishalf, ? from kechenbd_tmp where tmpkbid = ?",
            to, id);
    tx.commit();
    return to;
}

void renameTask(store::Database& db, int32_t id, const std::string& name)
{
    store::Transaction tx(db);
    db.exec("update kechenbd_list set tmpkbname = ? where tmpkbid = ?", name, id);
    tx.commit();
}

void deleteTask(store::Database& db, int32_t id)
{
    store::Transaction tx(db);
    const auto gone = readTask(db, id);
    // An unknown id changes nothing; the empty transaction is committed.
    if (!gone) {
        tx.commit();
        return;
    }
    // The deleted task's rows are read before any child is changed, since every child takes its
    // share from this one list.
    const std::vector<DiffRow> inherited = taskRows(db, id);
    std::vector<int32_t> children;
    {
        // Excluding the task itself keeps a self-parented task out of its own children.
        auto st = db.prepare("select tmpkbid from kechenbd_list where parentid = ? and tmpkbid <> ? order by tmpkbid");
        st.bindAll(id, id);
        while (st.step())
            children.push_back(asInt(st, 0));
    }
    for (int32_t child : children) {
        const std::vector<DiffRow> own = taskRows(db, child);
        std::set<std::tuple<int32_t, int32_t, int32_t>> changed;
        for (const DiffRow& r : own)
            changed.insert(cellOf(r));
        std::vector<DiffRow> takeOver;
        // Only inherited cells the child never touches are taken over, e.g. the deleted task
        // setting class 3 Monday period 2 while the child sets half 1 of that cell keeps the
        // child's row alone.
        for (const DiffRow& r : inherited)
            if (!changed.count(cellOf(r)))
                takeOver.push_back(r);
        // Taken-over rows are numbered after the child's highest kechenid, so they sort after the
        // child's own rows.
        const int64_t next = db.queryInt("select coalesce(max(kechenid), 0) from kechenbd_tmp where tmpkbid = ?", child) + 1;
        writeTaskRows(db, child, takeOver, next);
    }
    // Children move to the deleted task's parent; a deleted task that was its own parent hands
    // them to the main timetable (0).
    db.exec("update kechenbd_list set parentid = ? where parentid = ? and tmpkbid <> ?", gone->parentid == id ? 0 : gone->parentid,
            id, id);
    db.exec("delete from kechenbd_tmp where tmpkbid = ?", id);
    db.exec("delete from kechenbd_list where tmpkbid = ?", id);
    tx.commit();
}

void deleteAllTasks(store::Database& db)
{
    store::Transaction tx(db);
    db.exec("delete from kechenbd_tmp");
    db.exec("delete from kechenbd_list");
    tx.commit();
}

std::vector<int32_t> taskChain(store::Database& db, int32_t id)
{
    std::vector<int32_t> chain;
    std::set<int32_t> seen;
    // The walk stops at 0, at a missing task, or at an id already seen; e.g. 5 with parent 3 and 3
    // with parent 0 gives [3, 5] once reversed.
    for (int32_t at = id; at > 0 && seen.insert(at).second;) {
        const auto t = readTask(db, at);
        if (!t)
            break;
        chain.push_back(at);
        at = t->parentid;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::vector<DiffRow> chainRows(store::Database& db, int32_t id)
{
    std::vector<DiffRow> out;
    for (int32_t t : taskChain(db, id)) {
        const auto rows = taskRows(db, t);
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

std::vector<DiffRow> ancestorRows(store::Database& db, int32_t id)
{
    std::vector<DiffRow> out;
    for (int32_t t : taskChain(db, id)) {
        // The task is the chain's last entry, so stopping there keeps every base's rows and drops
        // only its own.
        if (t == id)
            break;
        const auto rows = taskRows(db, t);
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

std::vector<CoveringTask> tasksCovering(store::Database& db, Date from, Date to)
{
    std::vector<CoveringTask> out;
    // Overlap test: a task of 03-09 to 03-13 covers a query of 03-13 to 03-20; tasks lacking
    // either date are left out.
    for (TmpTask& t : readTasks(db))
        if (t.begin && t.end && *t.begin <= to && *t.end >= from)
            out.push_back({std::move(t), {}});
    // The stable sort by start date, then id, places later starts last, so applying the list in
    // order lets them override.
    std::stable_sort(out.begin(), out.end(), [](const CoveringTask& a, const CoveringTask& b) {
        return std::tie(*a.task.begin, a.task.tmpkbid) < std::tie(*b.task.begin, b.task.tmpkbid);
    });
    // Rows are resolved only for tasks that passed the filter, each through its own chain.
    for (CoveringTask& c : out)
        c.rows = chainRows(db, c.task.tmpkbid);
    return out;
}

std::vector<ChartPlace> chartLayout(const std::vector<TmpTask>& tasks)
{
    std::set<int32_t> known;
    for (const TmpTask& t : tasks)
        known.insert(t.tmpkbid);
    // The main timetable is placed at (10, 10) as id 0 and marked placed, so tasks are only
    // reached through it.
    std::vector<ChartPlace> out{{0, 0, 10, 10}};
    std::set<int32_t> placed{0};
    int lowest = 10;
    // Depth first, children in id order; a task whose base is gone hangs from the main timetable.
    std::function<void(int32_t, int, int)> place = [&](int32_t base, int x, int y) {
        bool first = true;
        for (const TmpTask& t : tasks) {
            // A parent id not in the list, or equal to the task's own id, is treated as the main
            // timetable.
            const int32_t parent = known.count(t.parentid) && t.parentid != t.tmpkbid ? t.parentid : 0;
            if (parent != base || !placed.insert(t.tmpkbid).second)
                continue;
            // lowest holds the lowest row used so far: main at y 10, its first child at (155, 10),
            // that child's first at (297, 10), and main's second child at y 110, below every
            // subtree already drawn.
            const int cy = first ? y : lowest + 100;
            first = false;
            lowest = std::max(lowest, cy);
            out.push_back({t.tmpkbid, parent, x + (base == 0 ? 145 : 142), cy});
            place(t.tmpkbid, out.back().x, cy);
        }
    };
    place(0, 10, 10);
    return out;
}

}  // namespace qv::tmpkb
