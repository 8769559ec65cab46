#pragma once
// What an import is about to change, told before anything is written: rows added, changed and
// removed among the stored rows of one kind, so that the window can ask with the figures in
// front of the user and the command line can refuse an import that would wipe a table.

#include "basedata/class_page.h"
#include "basedata/rooms_groups.h"
#include "basedata/subject_page.h"
#include "sheets/workbook.h"
#include "teachers/teacher_page.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
class DataFile;
}  // namespace qv::store

namespace qv::importing {

// Rows of one kind by a key a user recognises ("高一(1)班<语文>王老师"), each with its value
// ("5节"); two rows with the same key and another value are a change.
using RowSet = std::map<std::string, std::string>;

struct ImportChanges {
    std::string what;  // "任课", "科目节数" ...
    int stored = 0;    // rows of that kind before the import
    std::vector<std::string> added, changed, removed;
    // The sheet's header was where it belongs but nothing in it met the school's names.
    bool matchedNothing = false;
    bool none() const { return added.empty() && changed.empty() && removed.empty(); }
};

ImportChanges compareRows(std::string what, const RowSet& before, const RowSet& after);

// What an import read: rows or items added, and whether the sheet's header fitted while none of
// its names met the school's (the command line then refuses unless forced).
struct ImportCount {
    int added = 0;
    bool matchedNothing = false;
};

// A sheet read into a copy of an editor's state, with what it changes there. The window and the
// command line both read this way, so that they tell the same changes before anything is kept.
template <typename State>
struct ReadSheet {
    State work;
    ImportCount count;
    ImportChanges changes;
};
// `read` fills the copy (ImportCount(const Sheet&, State&)); `rows` gives a state's rows of the
// kind `what` (RowSet(const State&)). A refusal (text::SheetRefusal) leaves `stored` as it is.
template <typename State, typename Read, typename Rows>
ReadSheet<State> readSheet(const sheets::Sheet& sheet, const State& stored, std::string what, Read read, Rows rows)
{
    ReadSheet<State> r{stored, {}, {}};
    r.count = read(sheet, r.work);
    r.changes = compareRows(std::move(what), rows(stored), rows(r.work));
    r.changes.matchedNothing = r.count.matchedNothing;
    return r;
}

// The summary shown before an import and printed by the command line: the counts, then the
// first `firstRows` rows of each list.
std::string changesText(const ImportChanges& changes, size_t firstRows = 5);

// Why the command line will not apply the import unless forced: a sheet that matched nothing,
// or one that would remove more than half of the stored rows.
std::optional<std::string> forceNeeded(const ImportChanges& changes);

RowSet classRows(const basedata::ClassPage& page);
RowSet lessonCountRows(const basedata::SubjectPage& page);
RowSet roomRows(const std::vector<basedata::RoomRow>& rooms);
RowSet assignmentRows(const teachers::TeacherPage& page);
RowSet teacherRows(const teachers::TeacherPage& page);

// The automatic backup an import makes before it writes: a copy of the data file as it was,
// in the program folder's "备份" folder as "导入前备份_<stem>_YYYYMMDD_HHMMSS.tqx", where the
// damaged-file message finds it.
// Returns its path; throws std::runtime_error with the user's message when it cannot be made,
// and the import must then not go on.
std::string backupBeforeImport(store::DataFile& file);
inline constexpr const char* kBackupMadeLead = "导入前已备份到：";

}  // namespace qv::importing
