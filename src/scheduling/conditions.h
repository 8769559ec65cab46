#pragma once
// The rules of the conditions dialog: what one condition is, what refuses it, which ids a new one
// takes, and how it is written, replaced, read back and deleted. Every change is one transaction.

#include "engine/constraints.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::scheduling {

// A condition's list key: kind ("Tea", "Kmd", "Kmn", "Jie", "Day") and the number it is stored by.
struct ConditionKey {
    std::string kind;
    int32_t number = 0;
    bool operator==(const ConditionKey&) const = default;
};
std::string keyText(const ConditionKey& key);
std::optional<ConditionKey> parseKey(std::string_view text);

// Places of a time-period limit beyond the single periods: all morning, afternoon, evening.
inline constexpr int32_t kMorningPlace = 101, kAfternoonPlace = 102, kEveningPlace = 103;

enum class LimitTable { Period, Day };  // PaiOptJie, PaiOptDay

// One limit: who (every class or the classes, with subjects; or teachers), where and how many.
struct LimitCondition {
    LimitTable table = LimitTable::Period;
    int32_t place = 0;  // theJie (1..27, 101..103), or the weekday 1..7 with 0 for every day
    engine::CondKind kind = engine::CondKind::Exact;
    int32_t count = 1;  // ignored for Never
    bool allClasses = false;
    std::vector<int32_t> classes, subjects, teachers;
};

enum class PairKind { Teachers, SameDay, Adjacent };  // teaman/teawife, KemuXorBd, KemuNearBd

struct PairCondition {
    PairKind kind = PairKind::Teachers;
    int32_t first = 0, second = 0;
};

using Condition = std::variant<LimitCondition, PairCondition>;

inline constexpr const char* kNoObjectText = "未选择要限制的对象，请点击“对象”选择";
inline constexpr const char* kNeverEveryDayText = "您设置了“每天都不排”，这明显不合逻辑，请查正。";
inline constexpr const char* kSameTeacherText = "教师互斥必须是不同的教师";
inline constexpr const char* kTwoSubjectsText = "请选择两个不同的科目";
inline constexpr const char* kTwoTeachersText = "请选择两位教师";

// The message that refuses the condition, or empty when it may be stored.
std::string refusal(const Condition& c);

// The stored rows a limit makes: one per class (or the all-classes row) and subject, one per
// teacher. Empty when it names nobody.
struct LimitRow {
    int32_t banid = 0;  // 0 = all classes (stored empty)
    int32_t keid = 0;
    int32_t teaid = 0;
};
std::vector<LimitRow> limitRows(const LimitCondition& c);

// Smallest positive OptId not used in the limit's table; smallest wmid not used in teaman.
int32_t nextOptId(store::Database& db, LimitTable table);
int32_t nextWmid(store::Database& db);
// The first id of a new subject pair: always odd, so that ids 2k-1 and 2k never join an
// orphan row to the new pair. Above 200 the orphans are deleted first (inside the caller's
// transaction).
int32_t nextPairId(store::Database& db, PairKind kind);

// Stores the condition (replacing `replaced` when given) in one transaction and returns its key.
// A refused condition throws ConditionRefused before anything is written.
struct ConditionRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};
ConditionKey saveCondition(store::Database& db, const Condition& c, const std::optional<ConditionKey>& replaced = {});

// Deletes the conditions' rows, all in one transaction.
void deleteConditions(store::Database& db, const std::vector<ConditionKey>& keys);

// The stored condition of a key, as the dialog shows it for editing; nothing when it is gone.
std::optional<Condition> loadCondition(store::Database& db, const ConditionKey& key);

}  // namespace qv::scheduling
