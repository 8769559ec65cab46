#pragma once
// Whole-file commands on the data file: backup copies, restore with its automatic backup, and the
// clear commands that empty a family of tables.

#include "text/dates.h"

#include <string>
#include <vector>

namespace qv::store {

class Database;
class DataFile;

inline constexpr const char* kAutoBackupName = "db_恢复前自动备份.tqx";
// An import's own backup: "<program folder>/备份/导入前备份_<data file stem>_YYYYMMDD_HHMMSS.tqx".
inline constexpr const char* kImportBackupFolder = "备份";
inline constexpr const char* kImportBackupPrefix = "导入前备份_";

// The newest automatic backup in the program folder (the restore's or an import's), or empty.
// Given a data file, import backups made of other data files are passed over.
std::string latestAutomaticBackup(const std::string& dataFilePath = {});
std::string latestAutomaticBackupIn(const std::string& programFolder, const std::string& dataFilePath = {});

// "排课备份2017.4.16  9.5": numbers without leading zeros, two blanks before the time.
std::string proposedBackupName(const dates::LocalTime& t);
// Appends ".tqx" unless the name ends in exactly that (case matters).
std::string withTqxSuffix(const std::string& name);
// The same file under any spelling (relative, "..", links); a missing file compares by its
// normalised absolute path.
bool samePath(const std::string& a, const std::string& b);

enum class BackupStatus { Ok, SameFile, CopyFailed };
// A compacted, marked copy of the open file at `target`. The open file is not touched; the copy
// is made beside the target and renamed over it only when whole.
BackupStatus backupDataFile(DataFile& file, const std::string& target);
std::string backupMessage(BackupStatus status);

enum class RestoreCheck { Ok, SameFile, NotOurs };
RestoreCheck checkRestoreSource(const std::string& source, const std::string& dataFilePath);
std::string restoreCheckMessage(RestoreCheck check);

enum class RestoreStatus {
    Ok,           // the backup is the data file now and open
    CopyFailed,   // nothing replaced; the previous file is open again
    OpenFailed,   // the backup did not open; the previous file is back and open
    Lost,         // neither could be opened again; the data file is closed
};
struct RestoreResult {
    RestoreStatus status = RestoreStatus::Ok;
    std::string openMessage;  // why the restored file did not open
};
// Closes the open file (marking it), keeps it as the automatic backup in `programFolder`, puts
// the backup in its place and opens it. Every failure ends with the previous data open again.
RestoreResult restoreDataFile(DataFile& file, const std::string& source, const std::string& programFolder,
                              const dates::LocalTime& now);
std::string restoreDoneMessage();
inline constexpr const char* kRestoreCopyFailed = "读取数据时出错，可能是数据库正打开着。";

// Steps of the welcome page that have a clear command: 1 classes, 2 periods, 3 subjects,
// 4 teachers, 6 timetable.
struct ClearCommand {
    int step = 0;
    std::string question;
    std::string secondTitle;
    std::string secondQuestion;
    bool secondAlways = false;  // else only when days exist
    std::vector<std::string> statements;
};
const ClearCommand* clearCommand(int step);
// Runs the statements in one transaction; dependants go by the cascading links.
void runClear(Database& db, const ClearCommand& cmd);

}  // namespace qv::store
