#pragma once
// A sample school with a realistic week, subjects, teachers and a few of every constraint kind,
// so that a new user and every benchmark have something real to run on. The school can be
// scheduled completely: the constraints leave room in the week.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::store {
class Database;
}

namespace qv::engine {

enum class DemoSize { Small, Medium, Large };
std::optional<DemoSize> parseDemoSize(std::string_view text);

struct DemoSummary {
    int grades = 0;
    int classes = 0;
    int subjects = 0;
    int teachers = 0;
    int assignments = 0;
    int days = 0;
    int periodsPerDay = 0;
    int maxClassUnits = 0;  // the largest weekly load of a class, fixed activities included
};

// Writes the school into the empty tables of an open data file, in one transaction.
DemoSummary writeDemoSchool(store::Database& db, DemoSize size, uint32_t seed);

// Makes FILE as a new data file holding the school, closed and marked. Throws when FILE exists
// or on any failure, leaving no file behind.
DemoSummary createDemoFile(const std::string& path, DemoSize size, uint32_t seed);

}  // namespace qv::engine
