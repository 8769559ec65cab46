#pragma once
// The page's list of custom conditions, built from the five condition tables in the order the
// page shows them, with the caption of each item.

#include "scheduling/conditions.h"

#include <string>
#include <vector>

namespace qv::engine {
class TimetableModel;
}

namespace qv::scheduling {

enum class ConditionImage { PeriodLimit = 0, DayLimit = 1, TeacherPair = 2, SubjectPair = 3 };

struct ConditionItem {
    ConditionKey key;
    ConditionImage image = ConditionImage::PeriodLimit;
    std::string caption;
};

// Teacher pairs, same-day pairs, adjacency pairs, time-period limits, per-day limits. The model
// gives the names (base data loaded).
std::vector<ConditionItem> listConditions(store::Database& db, const engine::TimetableModel& m);

// The caption of one condition, as listed.
std::string conditionCaption(const Condition& c, const engine::TimetableModel& m);

// "  对象：" + the objects the dialog shows for a limit (empty objects: the prefix alone).
std::string objectLabel(const LimitCondition& c, const engine::TimetableModel& m);
inline constexpr const char* kObjectPrefix = "  对象：";

// The progress-consistency label of the page for n subjects that need it.
std::string jdyzLabel(int subjectsNeedingIt);

}  // namespace qv::scheduling
