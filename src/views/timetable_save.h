#pragma once
// Saving the edited timetable: only the slots whose lessons differ from what was last written
// go back into kechenbd, and the locks that changed into banbd and teabd, in one transaction.

#include "views/cell_text.h"

#include <string>

namespace qv::store {
class Database;
}

namespace qv::views {

struct SaveOutcome {
    bool ok = false;
    int deleted = 0, inserted = 0, locks = 0;
    std::string error;  // the store's reason when the save was refused
};

// Writes the current history level. On success the saved copies follow the current level; on a
// refusal the transaction rolls back and memory stays as it was (edits and history kept).
SaveOutcome saveEditedTimetable(store::Database& db, TimetableModel& m);

inline constexpr const char* kSaveDone = "保存完成。";
std::string saveFailedMessage(const SaveOutcome& r);

}  // namespace qv::views
