#pragma once
// The data file's life: its 16-byte header, compaction, the one-holder lock, opening with the
// schema upgrade and the presence flags, and closing with the marker written back.

#include "store/database.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::store {

using Header = std::array<unsigned char, 16>;

// SQLite's own header: the state of a file in use.
extern const Header kOpenHeader;
// Our fixed value: the state of a file no program holds; SQLite cannot open it like this.
extern const Header ClosedFileMarker;

// True when the first 16 bytes are either header (false for a missing or short file).
bool checkMDB(const std::string& path);
// Write the open header / the marker at offset 0 of an existing file; false on any failure.
bool uncrypMDB(const std::string& path);
bool encrypMDB(const std::string& path);

inline constexpr std::int64_t kCompactThreshold = 9'000'000;
inline bool needsCompaction(std::int64_t fileSize) { return fileSize > kCompactThreshold; }

// Points in a compaction where a test may make it fail or end the process.
enum class CompactionStep {
    Start,    // the connection is ready, nothing written yet
    Copying,  // called again and again while SQLite builds the compacted copy
    Written,  // the compacted file is committed
};
// Test-only: `hook` runs at each step (nullptr removes it); returning false fails the compaction there.
using CompactionFaultHook = bool (*)(CompactionStep step, int count);
void setCompactionFaultHook(CompactionFaultHook hook);

// Compacts the file in place, inside one SQLite transaction: the rollback journal makes every
// moment of it recoverable, and the file keeps its inode, so its links, mode, owner and group.
// Never throws; false when the file was left as it was.
bool compactTqx(const std::string& path);
bool compactDatabase(Database& db);

// What an earlier build's compaction (a swap through "<file>.aside" and "<file>.compact") left when
// it was interrupted is put right: the whole original restored or the finished copy kept.
// Returns one line per repair, for the user.
std::vector<std::string> recoverInterruptedCompaction(const std::string& resolvedPath);

// A rollback journal SQLite would play back: present, not empty, its first byte non-zero, and
// the database not empty. A journal with a zeroed header is ignored by SQLite and so here.
bool hasHotJournal(const std::string& path);

// The path with every symbolic link followed, also when the final target is missing.
std::string resolvePath(const std::string& path);

enum class LockStatus { Held, Missing, NotRegular, Unreadable, ReadOnly, InUse, Failed };

// One program at a time holds a data file: an open-file-description lock on a byte of the file
// itself that SQLite never locks. It follows the file (every link and spelling meets it),
// leaves SQLite's own locks alone and vanishes with the process, so it cannot go stale.
class DataFileLock {
public:
    DataFileLock() = default;
    ~DataFileLock();
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    LockStatus acquire(const std::string& dataFilePath);
    void release();
    bool held() const { return fd_ >= 0; }
    // The locked file, open for reading and writing.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

struct PresenceFlags {
    bool HasClasses = false;
    bool HasDays = false;
    bool HasLessonCounts = false;
    bool HasTeachers = false;
    bool HasAssignments = false;
    bool HasTimetable = false;
    int TimetableLayout = 1;  // 1 days as columns, 2 days as rows
};

enum class OpenStatus { Ok, Missing, NotOurs, InUse, Damaged, Unreadable, ReadOnly, FolderReadOnly, DiskFull };

struct OpenResult {
    OpenStatus status = OpenStatus::Ok;
    std::string message;             // what to tell the user; empty for Ok and Missing
    std::vector<std::string> notes;  // repairs and findings of the opening, shown even when it succeeds
    bool ok() const { return status == OpenStatus::Ok; }
};

std::string missingMessage(const std::string& path);
std::string notOursMessage(const std::string& path);
std::string damagedMessage();
std::string inUseMessage(const std::string& path);
std::string unreadableMessage(const std::string& path);
std::string readOnlyMessage(const std::string& path);
std::string folderReadOnlyMessage(const std::string& folder);
// `needed` is the free space a write of this file may take (its size, for the journal).
std::string diskFullMessage(const std::string& path, std::uintmax_t needed, std::uintmax_t available);

// A damaged file: the head line, what SQLite or the structure check found after "详细信息：",
// then the newest automatic backup and how to put it in place.
std::string damagedFileMessage(const std::string& path, const std::string& finding);
// Its last lines: the newest automatic backup and how to put it in place of `path`.
std::string backupAdvice(const std::string& path);

// What SQLite's structure check finds (the first few findings); empty for a whole file. A file
// SQLite would only read, never write, counts as damaged too.
std::vector<std::string> structureProblems(Database& db);

// The user's message for a store error met while `path` was open or being written: what
// happened in words, SQLite's own text only as a detail line.
std::string storeErrorMessage(const DbError& error, const std::string& path);
bool isDiskFull(const DbError& error);

// Rows whose cascading link points at no parent, as "table, row, column" lines (the first 20,
// then a count).
std::vector<std::string> danglingLinkRows(Database& db);

// The open data file with its connection. Closing writes the marker back, but only after the
// connection closed cleanly and no journal is left to play back.
class DataFile {
public:
    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Opens and loads `path`; any file held before is closed first, but only once `path` has
    // passed the header check.
    OpenResult open(const std::string& path);
    void close();
    bool isOpen() const { return db_.isOpen(); }

    Database& db() { return db_; }
    const std::string& path() const { return path_; }
    const PresenceFlags& flags() const { return flags_; }
    bool schemaUpToDate() const { return schemaUpToDate_; }

    // Reloads the program-wide state: upgrade (once per opening) and presence flags.
    void LoadMain();

    // The short-name question applies once per opening, when assignments exist and neither a
    // subject nor a teacher has a short name.
    bool shortNameQuestionDue() const { return shortNameQuestionDue_; }
    void shortNameQuestionAnswered() { shortNameQuestionDue_ = false; }

private:
    Database db_;
    std::unique_ptr<DataFileLock> lock_;
    std::string path_;
    std::string resolved_;
    PresenceFlags flags_;
    bool schemaUpToDate_ = false;
    bool shortNameQuestionDue_ = false;
};

PresenceFlags readPresenceFlags(Database& db);
bool shortNamesAllEmpty(Database& db);
// Subjects get the first character of their name, teachers the last two of theirs.
void fillShortNames(Database& db);

// A new file is built under a hidden name beside its target, ".NAME.partXXXXXX", and moved to the
// target only when whole, never over a file that appeared meanwhile: a build that is killed
// leaves no file at the target. What killed builds left under that pattern is removed when the
// next build of the same target starts, unless a build is running in that folder right now.
class PendingFile {
public:
    // Throws DbError when the target exists.
    explicit PendingFile(const std::string& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Where to build; nothing is there yet.
    const std::string& path() const { return temp_; }
    // Moves the finished file to the target; throws DbError (the hidden file then goes).
    void commit();

private:
    std::string target_;
    std::string temp_;
    int folderLock_ = -1;
    bool committed_ = false;
};

// The hidden names of builds of `target` that are not running: removes them; returns how many.
int removeLeftoverPartFiles(const std::string& target);

// A new empty data file, closed and marked, built through a PendingFile. Throws DbError when the
// path exists or on failure, leaving nothing behind.
void createDataFile(const std::string& path);

}  // namespace qv::store
