/*
 * Repairs merged groups in two passes. The first pass clears heban in renkebd for each member
 * whose unit count disagrees with at least as many other members of its group as agree with it, or
 * whose count ends in the digit 5. The second pass reloads the groups and looks at kechenbd. Where
 * one teacher has two or more rows in the same day, period and half flag, it deletes each row
 * whose teacher, subject and class is not a member of any remaining group. The result is whether
 * any update or delete touched a row.
 */
#include "basedata/heban_repair.h"

#include "engine/inputs.h"
#include "store/database.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace qv::basedata {

bool ClearErrHeban(store::Database& db)
{
    bool changed = false;

    const engine::HebanTable before = engine::loadHebanArr(db);
    for (const auto& [heban, group] : before.groups) {
        const auto& members = group.members;
        for (size_t i = 0; i < members.size(); ++i) {
            // A member counts with those that agree with it, so that in a group of three only the
            // one that changed leaves; two that disagree both leave.
            int same = 1, different = 0;
            for (size_t j = 0; j < members.size(); ++j)
                if (j != i)
                    (members[j].second == members[i].second ? same : different) += 1;
            // The last-digit test removes a member even when every other member agrees with it,
            // such as a count of 15 beside two other 15s.
            if (different >= same || members[i].second % 10 == 5)
                changed |= db.exec("update renkebd set heban=0 where heban=? and teaid=? and banid=?", heban,
                                   group.teaid, members[i].first) > 0;
        }
    }

    // Reloaded so that the slot check sees only the memberships that survived the first pass.
    const engine::HebanTable after = engine::loadHebanArr(db);
    std::set<std::tuple<int, int, int>> members;  // teacher, subject, class
    for (const auto& [heban, group] : after.groups)
        for (const auto& [cls, units] : group.members)
            members.emplace(group.teaid, group.keid, cls);

    struct Row {
        std::int64_t difid;
        int theke, theban;
    };
    // Rows are read in full before any is deleted.
    std::map<std::tuple<int, int, int, int>, std::vector<Row>> bySlotAndTeacher;
    {
        auto st = db.prepare("select theday, thejie, ifnull(ishalf,0), thetea, theke, theban, difid from kechenbd");
        while (st.step())
            bySlotAndTeacher[{static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)),
                              static_cast<int>(st.getInt(2)), static_cast<int>(st.getInt(3))}]
                .push_back({st.getInt(6), static_cast<int>(st.getInt(4)), static_cast<int>(st.getInt(5))});
    }
    // A teacher's lone row in a slot is never deleted, whatever its subject and class.
    for (const auto& [key, rows] : bySlotAndTeacher) {
        if (rows.size() < 2)
            continue;
        const int teacher = std::get<3>(key);
        for (const Row& r : rows)
            if (!members.contains({teacher, r.theke, r.theban}))
                changed |= db.exec("delete from kechenbd where difid=?", r.difid) > 0;
    }
    return changed;
}

}  // namespace qv::basedata
