#pragma once
// The stated constraints into the model: custom conditions, teacher partners, subject exclusion
// pairs and forbidden adjacencies; the run options and their stored rows. Preset marks and the
// per-subject settings come with the base-data load (inputs.h).

#include "engine/timetable_model.h"

namespace qv::store {
class Database;
}

namespace qv::engine {

// Kind and number of a custom condition as packed into theNum.
enum class CondKind { None, Exact, AtMost, AtLeast, Never };
struct CondValue {
    CondKind kind = CondKind::None;
    int32_t value = 0;  // as stored in the kind's table (-1 for never)
};
CondValue decodeTheNum(int32_t theNum);
int32_t encodeTheNum(CondKind kind, int32_t n);  // n ignored for Never

// Index of a PaiOptJie place in its scope: a period 1..P or a part 1..3 (theJie 101..103).
struct JiePlace {
    bool part = false;
    int32_t index = 0;  // 0 = outside the model
};
JiePlace decodeTheJie(int32_t theJie, int32_t periodsPerDay);

// Custom conditions, partners, exclusion and adjacency pairs.
void LoadMyPaiOpt(store::Database& db, TimetableModel& m);

// The stored run options (rows of PaiOpt); values outside an item's buttons keep its default.
PaiOptions loadPaiOpt(store::Database& db);
// "delete from PaiOpt" and the five rows, in one transaction.
void actSavePaiOpt(store::Database& db, const PaiOptions& options);
// The same without a transaction of its own, for callers inside a larger save.
void writePaiOptRows(store::Database& db, const PaiOptions& options);

}  // namespace qv::engine
