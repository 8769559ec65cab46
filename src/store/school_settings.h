#pragma once
// The `setting` table of a data file: a school's named choices, one value each. Every read and
// write of it goes through here.

#include <optional>
#include <string>
#include <string_view>

namespace qv::store {

class Database;

std::optional<std::string> settingValue(Database& db, std::string_view name);
bool settingIs(Database& db, std::string_view name, std::string_view value);
// Replaces the value; the caller's transaction, if any, holds it.
void setSetting(Database& db, std::string_view name, std::string_view value);

// The timetables' layout: "日列" (a column a day, the default) or "日行" (a row a day).
enum class TimetableLayout { DaysAsColumns = 1, DaysAsRows = 2 };
TimetableLayout timetableLayout(Database& db);
void setTimetableLayout(Database& db, TimetableLayout layout);

// Whether rooms are kept with the subjects ("场室": "显示" / "不显示").
bool roomsShown(Database& db);
void setRoomsShown(Database& db, bool shown);

}  // namespace qv::store
