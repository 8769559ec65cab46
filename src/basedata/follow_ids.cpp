/*
 * Moves one id column to new numbers in place. Positive ids are first negated, then each mapped
 * old id is set to its new one, and rows still negative are deleted. followConditionIds applies
 * this to PaiOptJie and PaiOptDay. Ids of zero or below are left untouched.
 */
#include "basedata/follow_ids.h"

#include "store/database.h"

namespace qv::basedata {

void followIds(store::Database& db, const std::string& table, const std::string& column,
               const std::map<int, int>& newNumberOf)
{
    const std::string t = store::quoteIdent(table), c = store::quoteIdent(column);
    // Negated first, so that an old id and a new id never meet.
    db.exec("update " + t + " set " + c + "=-" + c + " where " + c + ">0");
    auto st = db.prepare("update " + t + " set " + c + "=? where " + c + "=?");
    for (const auto& [old, now] : newNumberOf) {
        st.reset();
        st.bindAll(now, -old);
        while (st.step()) {
        }
    }
    // Ids missing from the map stay negative and go here; with the map {1→1, 3→2}, a row with old
    // id 4 is still at -4 and is deleted.
    db.exec("delete from " + t + " where " + c + "<0");
}

void followConditionIds(store::Database& db, const std::string& column, const std::map<int, int>& newNumberOf)
{
    followIds(db, "PaiOptJie", column, newNumberOf);
    followIds(db, "PaiOptDay", column, newNumberOf);
}

}  // namespace qv::basedata
