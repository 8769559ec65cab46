#pragma once
// A small school in memory for the view tests: Monday and Tuesday, two morning and two afternoon
// periods (slots 1..8), three classes of grade 1, three teachers, three subjects.

#include "engine/timetable_model.h"

#include <vector>

namespace qv::test {

struct DemandRow {
    int cls, teacher, subject, units, heban = 0;
};

// Demands in the order given; every grid empty. Conditions, marks and locks are allocated empty.
void makeViewSchool(engine::TimetableModel& m, const std::vector<DemandRow>& demands);

// Slot of (day ordinal, period).
inline int slot(int day, int period) { return (day - 1) * 4 + period; }

}  // namespace qv::test
