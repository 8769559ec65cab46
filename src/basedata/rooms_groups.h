#pragma once
// Shared room kinds and teacher/subject groups: small editors that write at once.

#include "store/school_lists.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::basedata {

// ---- shared rooms ----
struct RoomRow {
    std::string name;
    std::string num = "1", size = "1";  // as typed
    int roomid = 0;                     // stored id; 0 for a new row
};
std::vector<RoomRow> loadRooms(store::Database& db);

// A refused row of the rooms window or of the group names dialog.
struct RoomProblem {
    std::string message;
    int row = -1;
};
std::optional<RoomProblem> validateRooms(const std::vector<RoomRow>& rows);

struct RoomSaveResult {
    std::map<std::string, std::string> renamed;  // old name -> new name
    std::vector<std::string> deleted;            // names of deleted kinds
};
// One transaction: kinds renumbered 1..k in stored order, new ones appended, subjects follow.
RoomSaveResult saveRooms(store::Database& db, const std::vector<RoomRow>& rows);

// ---- groups ----
enum class GroupKind { Teacher, Subject };

using Named = store::Named;
std::vector<Named> loadGroups(store::Database& db, GroupKind kind);
std::vector<Named> loadMembers(store::Database& db, GroupKind kind, int zid);
// Candidates of a group: everyone not in it, or with `neverGrouped` everyone in no group.
std::vector<Named> loadCandidates(store::Database& db, GroupKind kind, int zid, bool neverGrouped);
void addMembers(store::Database& db, GroupKind kind, int zid, const std::vector<int>& ids);
void removeMembers(store::Database& db, GroupKind kind, int zid, const std::vector<int>& ids);
void clearGroup(store::Database& db, GroupKind kind, int zid);

// The group names dialog: rows in order with their ids; ids above the largest stored one are new.
struct GroupNameRow {
    int id = 0;
    std::string name;
};
struct GroupNames {
    int maxStored = 0;
    std::vector<GroupNameRow> rows;
    std::vector<int> deleted;  // stored ids removed in the dialog
};
GroupNames loadGroupNames(store::Database& db, GroupKind kind);
// Appends a row with the smallest free id above the largest stored one (up to 999); false when none.
bool addGroupName(GroupNames& names);
void removeGroupName(GroupNames& names, int row);
// Every group needs a name of at most 50 characters.
std::optional<RoomProblem> validateGroupNames(const GroupNames& names);
// One transaction: deletions, names, new groups, then ids renumbered 1..G.
void saveGroupNames(store::Database& db, GroupKind kind, const GroupNames& names);

}  // namespace qv::basedata
