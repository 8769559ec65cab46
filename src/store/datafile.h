#pragma once
// The data file's life: its 16-byte header, compaction, the one-holder lock, opening with the
// schema upgrade and the presence flags, and closing with the marker written back.

#include "store/database.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

// Compacts an open-headed, unheld file in place. A failed step never loses the file: the copy is
// made beside it, synced, swapped in, and checked before the original goes. Never throws.
bool compactTqx(const std::string& path);

// A file has a rollback journal SQLite still has to play back.
bool hasHotJournal(const std::string& path);

// One program at a time holds a data file. The lock lives beside the file, so it survives
// both SQLite's own locks and a compaction that swaps the file.
class DataFileLock {
public:
    DataFileLock() = default;
    ~DataFileLock();
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    bool acquire(const std::string& dataFilePath);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string lockPath_;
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

enum class OpenStatus { Ok, Missing, NotOurs, InUse, Damaged };

struct OpenResult {
    OpenStatus status = OpenStatus::Ok;
    std::string message;  // what to tell the user; empty for Ok and Missing
    bool ok() const { return status == OpenStatus::Ok; }
};

std::string notOursMessage(const std::string& path);
std::string damagedMessage();
std::string inUseMessage(const std::string& path);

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
    PresenceFlags flags_;
    bool schemaUpToDate_ = false;
    bool shortNameQuestionDue_ = false;
};

PresenceFlags readPresenceFlags(Database& db);
bool shortNamesAllEmpty(Database& db);
// Subjects get the first character of their name, teachers the last two of theirs.
void fillShortNames(Database& db);

// A new empty data file, closed and marked. Throws DbError when the path exists or on failure,
// leaving nothing behind.
void createDataFile(const std::string& path);

}  // namespace qv::store
