#pragma once
// The merged-class editor's rules: the working list of groups, the candidates of a subject, the
// test of the ticked candidates, merging, splitting, and the confirmation that stores the groups.

#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::constraints {

struct HebanMember {
    int banid = 0;
    int units = 0;
};

struct HebanEntry {
    int teaid = 0;  // 0 = split
    int keid = 0;
    std::vector<HebanMember> members;
};

// One stored assignment as the editor lists it.
struct Assignment {
    int teaid = 0, banid = 0, keid = 0, units = 0;
};

struct GroupList {
    std::vector<HebanEntry> groups;
    size_t openedCount = 0;  // groups from this index on were made since the window opened
};

inline constexpr size_t kMaxTicks = 50;

struct HebanEditor {
    GroupList list;
    std::vector<Assignment> assignments;  // every stored assignment, in table order
    std::vector<std::string> teacherNames, classNames, subjectNames;  // by id
};

HebanEditor loadHebanEditor(store::Database& db);

// Subject + "：" + teacher + "（" + classes joined by "、" + "）".
std::string groupCaption(const HebanEditor& e, const HebanEntry& g);
// Assignments of the subject whose class is not yet a member of a group of the same teacher
// and subject; indexes into `assignments`.
std::vector<int> candidatesOf(const HebanEditor& e, int keid);

struct TickStatus {
    std::string text;
    bool red = false;
    bool canMerge = false;
};
TickStatus tickStatus(const HebanEditor& e, const std::vector<int>& ticked);
inline constexpr const char* kTooManyTicks = "一次性合班不能超过50班";

// Appends a group of the ticked assignments; its index in the list.
size_t mergeTicked(HebanEditor& e, const std::vector<int>& ticked);
void splitGroup(HebanEditor& e, size_t group);

struct ConfirmResult {
    bool lessonsDropped = false;  // new groups were made: their members' stored lessons went
    bool repaired = false;        // the repair changed something
};
// Stores the groups (numbered 1..n in list order) in one transaction and repairs them.
ConfirmResult confirmGroups(store::Database& db, const HebanEditor& e);
inline constexpr const char* kLessonsDropped = "合班课调整后，相关课程被下放至暂放区。";

}  // namespace qv::constraints
