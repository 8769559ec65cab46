/*
 * Keeps named values in the setting table. The layout and rooms accessors map their enum or flag
 * to fixed stored words and back, through the generic read, compare and replace helpers.
 */
#include "store/school_settings.h"

#include "store/database.h"

namespace qv::store {

namespace {

constexpr const char* kLayout = "课表显示";
constexpr const char* kRooms = "场室";

}  // namespace

std::optional<std::string> settingValue(Database& db, std::string_view name)
{
    Statement st = db.prepare("select setVar from setting where setName=?");
    st.bind(1, name);
    // No row and a NULL value both read as no value.
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.getText(0);
}

bool settingIs(Database& db, std::string_view name, std::string_view value)
{
    return db.hasRow("select 1 from setting where setName=? and setVar=?", name, value);
}

void setSetting(Database& db, std::string_view name, std::string_view value)
{
    // Deleting first leaves exactly one row for the name after the insert, even if earlier writes
    // left several.
    db.exec("delete from setting where setName=?", name);
    db.exec("insert into setting(setName, setVar) values(?, ?)", name, value);
}

TimetableLayout timetableLayout(Database& db)
{
    // Any other stored word, or none, reads as a column per day.
    return settingIs(db, kLayout, "日行") ? TimetableLayout::DaysAsRows : TimetableLayout::DaysAsColumns;
}

void setTimetableLayout(Database& db, TimetableLayout layout)
{
    setSetting(db, kLayout, layout == TimetableLayout::DaysAsRows ? "日行" : "日列");
}

// Only the exact word for shown counts; a missing setting reads as not shown.
bool roomsShown(Database& db) { return settingIs(db, kRooms, "显示"); }

void setRoomsShown(Database& db, bool shown) { setSetting(db, kRooms, shown ? "显示" : "不显示"); }

}  // namespace qv::store
