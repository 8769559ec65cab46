#pragma once
// Days, periods, times, public time bands and fixed class activities as the periods page holds
// them, and the period save.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::basedata {

inline constexpr int kMaxPartPeriods = 9;
inline constexpr int kPeriodSlots = 28;  // periods 0..27
inline constexpr const char* kClassesDiffer = "各班不一样";

struct ScopeClass {
    int banid = 0;
    int jiid = 0;
    std::string name;
    std::string gradeName;
};

// Fixed-activity text of one class by weekday 1..7 and period 1..27; empty = lessons allowed.
using FixedGrid = std::array<std::array<std::string, kPeriodSlots>, 8>;

struct PeriodPage {
    std::array<bool, 8> DaySel{};  // by weekday 1..7
    int mor = 0, aft = 0, nig = 0;
    std::array<std::string, kPeriodSlots> JieName, TimeStr, PublicTime, PublicTimeStr;
    std::vector<ScopeClass> classes;  // grade, then class order
    std::vector<FixedGrid> fixed;     // one per class
    int layout = 1;                   // 1 days as columns, 2 days as rows

    int theDay() const;
    int periods() const { return mor + aft + nig; }
    // 1 morning, 2 afternoon, 3 evening.
    int partOf(int period) const { return period <= mor ? 1 : period <= mor + aft ? 2 : 3; }
    // Grades that have classes, in order: (jiid, name).
    std::vector<std::pair<int, std::string>> grades() const;
};

std::string defaultJieName(int n);

PeriodPage loadPeriodPage(store::Database& db);
// One transaction; throws store::DbError and writes nothing then.
void savePeriodPage(store::Database& db, const PeriodPage& page);

// The scope of fixed-slot editing: the whole school, a grade (by jiid) or a class (by index).
struct Scope {
    enum Kind { School, Grade, Class } kind = School;
    int id = 0;
};
std::vector<int> scopeClasses(const PeriodPage& page, Scope scope);
// What a cell shows for a scope: the shared text, or kClassesDiffer with `differs` set.
struct ScopeCell {
    std::string text;
    bool differs = false;
};
ScopeCell scopeCell(const PeriodPage& page, Scope scope, int weekday, int period);
void setScopeCell(PeriodPage& page, Scope scope, int weekday, int period, const std::string& text);

// Heading of a period: name and time on two lines as set.
std::string periodHeading(const PeriodPage& page, int n);

// Rows of the period time dialog: band 0, then each period followed by its band when set.
struct TimeRow {
    bool band = false;
    int index = 0;
    std::string name, time;
};
std::vector<TimeRow> timeRows(const PeriodPage& page);
// Takes the rows over; returns the refusal message (a repeated name) and changes nothing then.
std::optional<std::string> applyTimeRows(PeriodPage& page, const std::vector<TimeRow>& rows);

}  // namespace qv::basedata
