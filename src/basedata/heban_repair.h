#pragma once
// Keeps merged groups and the stored timetable consistent after base data changed.

namespace qv::store {
class Database;
}

namespace qv::basedata {

// Members whose units no longer agree with their group (or end in a half lesson) leave it, and
// two lessons of one teacher in one slot stay only when both belong to a merged group. Runs
// inside the caller's transaction; true when anything was changed.
bool ClearErrHeban(store::Database& db);

inline constexpr const char* kHebanBrokenMessage = "因课程节数改变，一些相关的合班课被拆散放回暂放区。";

}  // namespace qv::basedata
