#pragma once
// A school loaded the way a run loads it, with the scorer and the placement ready, for tests
// that set up one situation cell by cell.

#include "engine/demo_school.h"
#include "engine/placement.h"
#include "engine/scheduling_run.h"
#include "engine/slot_rank.h"
#include "engine/timetable_model.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace qv::test {

inline constexpr const char* kSubjectMark =
    "insert into teshuke(kemuid, banid, theday, thejie, teshu) values(?, ?, ?, ?, ?)";
inline constexpr const char* kTeacherMark = "insert into teshutea(teaid, theday, thejie, teshu) values(?, ?, ?, ?)";

struct Sched {
    SchoolFile f;
    engine::TimetableModel m;
    std::unique_ptr<engine::SlotRanker> ranker;
    std::unique_ptr<engine::Placement> place;

    Sched(std::vector<int> weekdays, int mor, int aft, int nig) : f(std::move(weekdays), mor, aft, nig) {}

    // Base data, empty run grids, conditions and the given effort (other options at their
    // defaults); the scorer and the placement follow.
    void load(int effort = 1, uint32_t seed = 1);

    int32_t demand(int cls, int teacher, int subject) const { return m.BTKtoRenkeid(cls, teacher, subject); }
    int slot(int weekday, int period) const { return m.slotOf(weekday, period); }
    // A whole lesson of d at s, placed with the given rank.
    void put(int32_t d, int s, int32_t rank = 0);
    int32_t rank(int32_t d, int s, engine::LessonSize size = engine::LessonSize::Whole) const { return ranker->PaiRank(d, s, {.size = size}); }

    // The model's grids obey the cell protocol and Paied matches the class grid.
    ::testing::AssertionResult consistent() const;
};

// A sample school in a data file of its own, open.
struct DemoFile {
    TempDir dir;
    std::string path;
    store::DataFile file;
    DemoFile(engine::DemoSize size, uint32_t seed);
    store::Database& db() { return file.db(); }
};

// A tiny school drawn from a seed, often too full, with every kind of rule the scorer enforces:
// the file's tables replaced.
void drawSchool(SchoolFile& f, uint32_t seed);

// Every row of every table as text, for "the file did not change".
std::string tablesText(store::Database& db);

// The stored lessons as "class,day,period,teacher,subject,half," rows, for "the same timetable"
// and "these lessons stayed".
std::multiset<std::string> lessonRows(store::Database& db, const std::string& where = "1=1");

// A run on the stored options at an effort button, its stages bounded by their step budgets
// alone: the time limits are far off, even on a slow sanitizer build.
engine::RunResult runOnSteps(store::Database& db, engine::RunRequest r, uint32_t seed, int effortButton = 1);

}  // namespace qv::test
