#pragma once
// The teacher save shared by the assignment page, the roster and the teacher list view.

namespace qv::store {
class Database;
}

namespace qv::teachers {

struct TeacherPage;

// In one transaction: assignments and teacher marks rewritten, teachers not listed deleted,
// new ones added, stored lessons trimmed to the demands, teachers renumbered 1..T in roster
// order (conditions keyed by teacher follow them), unpaired pair rows dropped, merged groups
// repaired. Throws store::DbError; nothing is written then. True when the merged-group repair
// changed something.
bool saveTeacherPage(store::Database& db, const TeacherPage& page);

}  // namespace qv::teachers
