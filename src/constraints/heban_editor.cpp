/*
 * Holds the merged-class editing state in memory. loadHebanEditor reads the stored groups, each
 * renkebd assignment and the id-to-name tables. The other functions test, merge and split on that
 * state, and confirmGroups writes it back. Split groups stay in the list as empty entries, so
 * indexes into the list stay valid.
 */
#include "constraints/heban_editor.h"

#include "basedata/heban_repair.h"
#include "engine/inputs.h"
#include "store/database.h"

#include <set>
#include <utility>

namespace qv::constraints {

namespace {

// Builds a vector indexed by id. Ids outside 0..100000 are skipped, and unused ids below the
// largest leave empty strings.
std::vector<std::string> namesById(store::Database& db, const char* sql)
{
    std::vector<std::string> names;
    auto st = db.prepare(sql);
    while (st.step()) {
        const auto id = st.getInt(0);
        if (id < 0 || id > 100000)
            continue;
        if (names.size() <= static_cast<size_t>(id))
            names.resize(static_cast<size_t>(id) + 1);
        names[static_cast<size_t>(id)] = st.getText(1);
    }
    return names;
}

const std::string& nameOf(const std::vector<std::string>& names, int id)
{
    // A static empty string, so the returned reference stays valid for unknown ids.
    static const std::string none;
    return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : none;
}

}  // namespace

HebanEditor loadHebanEditor(store::Database& db)
{
    HebanEditor e;
    for (const auto& [id, g] : engine::loadHebanArr(db).groups) {
        HebanEntry entry{g.teaid, g.keid, {}};
        for (const auto& [banid, units] : g.members)
            entry.members.push_back({banid, units});
        e.list.groups.push_back(std::move(entry));
    }
    // Every group read here counts as opened; groups appended later by mergeTicked lie at or past
    // this index.
    e.list.openedCount = e.list.groups.size();
    // Ordering by rowid fixes each assignment's index for the session, since candidate rows store
    // that index.
    auto st = db.prepare("select teaid, banid, keid, jieshu from renkebd order by rowid");
    while (st.step())
        e.assignments.push_back({static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)),
                                 static_cast<int>(st.getInt(2)), static_cast<int>(st.getInt(3))});
    e.teacherNames = namesById(db, "select teaid, teaname from teabd");
    e.classNames = namesById(db, "select banid, banname from banbd");
    e.subjectNames = namesById(db, "select kemuid, kemuname from kemubd");
    return e;
}

std::string groupCaption(const HebanEditor& e, const HebanEntry& g)
{
    std::string classes;
    for (const HebanMember& m : g.members)
        classes += (classes.empty() ? "" : "、") + nameOf(e.classNames, m.banid);
    return nameOf(e.subjectNames, g.keid) + "：" + nameOf(e.teacherNames, g.teaid) + "（" + classes + "）";
}

std::vector<int> candidatesOf(const HebanEditor& e, int keid)
{
    // Split entries have teaid 0 and are skipped, so the classes of a split group come back as
    // candidates.
    std::set<std::pair<int, int>> grouped;  // teacher, class
    for (const HebanEntry& g : e.list.groups)
        if (g.teaid != 0 && g.keid == keid)
            for (const HebanMember& m : g.members)
                grouped.emplace(g.teaid, m.banid);
    std::vector<int> out;
    for (size_t i = 0; i < e.assignments.size(); ++i) {
        const Assignment& a = e.assignments[i];
        if (a.keid == keid && !grouped.contains({a.teaid, a.banid}))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

TickStatus tickStatus(const HebanEditor& e, const std::vector<int>& ticked)
{
    if (ticked.empty())
        return {"←勾选合班班级", false, false};
    const auto at = [&](int i) -> const Assignment& { return e.assignments[static_cast<size_t>(i)]; };
    if (ticked.size() == 1) {
        // Units whose last decimal digit is 5 count as a half lesson, as the message says. A
        // single tick is never mergeable.
        if (at(ticked[0]).units % 10 == 5)
            return {"至少选择两个班\n半节课不能合班", true, false};
        return {"←至少选两个班", false, false};
    }
    bool teachers = false, units = false, sameClass = false, half = false;
    // Every pair is compared, and all failing rules are listed one per line. For example, (teacher
    // 4, class 1, 2 units) with (teacher 5, class 1, 2 units) gives "非同一教师\n同班不需合班" in red.
    for (size_t i = 0; i < ticked.size(); ++i) {
        half = half || at(ticked[i]).units % 10 == 5;
        for (size_t j = i + 1; j < ticked.size(); ++j) {
            const Assignment &a = at(ticked[i]), &b = at(ticked[j]);
            teachers = teachers || a.teaid != b.teaid;
            units = units || a.units != b.units;
            sameClass = sameClass || a.banid == b.banid;
        }
    }
    std::string text;
    const auto add = [&](bool on, const char* t) {
        if (on)
            text += (text.empty() ? "" : "\n") + std::string(t);
    };
    add(teachers, "非同一教师");
    add(units, "节数不一致");
    add(sameClass, "同班不需合班");
    add(half, "半节课不能合班");
    if (text.empty())
        return {"符合条件\n可以合班", false, true};
    return {text, true, false};
}

size_t mergeTicked(HebanEditor& e, const std::vector<int>& ticked)
{
    HebanEntry g;
    // Teacher and subject are taken from the last tick; the caller checks tickStatus before
    // merging.
    for (int i : ticked) {
        const Assignment& a = e.assignments[static_cast<size_t>(i)];
        g.teaid = a.teaid;
        g.keid = a.keid;
        g.members.push_back({a.banid, a.units});
    }
    e.list.groups.push_back(std::move(g));
    return e.list.groups.size() - 1;
}

void splitGroup(HebanEditor& e, size_t group)
{
    // The entry is blanked, not erased, so the indexes held by list rows and openedCount keep
    // pointing at the same groups.
    if (group < e.list.groups.size())
        e.list.groups[group] = HebanEntry{};
}

ConfirmResult confirmGroups(store::Database& db, const HebanEditor& e)
{
    ConfirmResult result;
    store::Transaction tx(db);
    // All flags are cleared first, so groups split in the editor lose their number.
    db.exec("update renkebd set heban=0");
    int number = 0;
    for (size_t i = 0; i < e.list.groups.size(); ++i) {
        const HebanEntry& g = e.list.groups[i];
        if (g.teaid == 0)
            continue;
        // Numbers count only kept groups, so later groups move down after a split: entries A,
        // split, B get 1 and 2.
        ++number;
        for (const HebanMember& m : g.members)
            db.exec("update renkebd set heban=? where teaid=? and banid=? and keid=? and jieshu=?", number, g.teaid,
                    m.banid, g.keid, m.units);
        // Members of groups made since opening have their lessons deleted from kechenbd, and
        // lessonsDropped reports this.
        if (i < e.list.openedCount)
            continue;
        result.lessonsDropped = true;
        for (const HebanMember& m : g.members)
            db.exec("delete from kechenbd where thetea=? and theban=? and theke=?", g.teaid, m.banid, g.keid);
    }
    result.repaired = basedata::ClearErrHeban(db);
    tx.commit();
    return result;
}

}  // namespace qv::constraints
