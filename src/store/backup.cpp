/*
 * Implements backup, restore and clear commands on the data file. Backup copies and restore copies
 * are written to a ".part" scratch file beside the target and renamed over it only when complete,
 * and the scratch file is removed on every failure path. Restore closes the DataFile, saves the
 * current data as a dated copy that is then moved to the fixed automatic backup name, copies the
 * source in and reopens; its failure paths reopen whatever data is then in place.
 * latestAutomaticBackupIn picks the newest, by modification time, of the restore backup and the
 * stamped import backups. Clear commands are fixed SQL lists run in one transaction.
 */
#include "store/backup.h"

#include "store/database.h"
#include "store/datafile.h"
#include "store/paths.h"

#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace qv::store {

namespace {

// Copies `from` into `to` + ".part" and renames that over `to`, so `to` is either left as it was
// or fully replaced. A scratch file left from an earlier attempt is removed first.
bool copyWhole(const std::string& from, const std::string& to)
{
    const std::string scratch = to + ".part";
    std::error_code ec;
    fs::remove(scratch, ec);
    if (!fs::copy_file(from, scratch, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(scratch, ec);
        return false;
    }
    fs::rename(scratch, to, ec);
    if (ec) {
        fs::remove(scratch, ec);
        return false;
    }
    return true;
}

}  // namespace

std::string proposedBackupName(const dates::LocalTime& t) { return "排课备份" + dates::stampLoose(t); }

std::string withTqxSuffix(const std::string& name) { return name.ends_with(".tqx") ? name : name + ".tqx"; }

bool samePath(const std::string& a, const std::string& b)
{
    // Empty paths never match, not even each other, so an unset data file path never counts as the
    // same file.
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // When both files exist, equivalent compares the actual files, so links and different
    // spellings of one file match; on an error it falls through to comparing paths.
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        bool eq = fs::equivalent(a, b, ec);
        if (!ec)
            return eq;
    }
    // For a missing file, weakly_canonical resolves the part that exists and normalises the rest,
    // so "dir/../a.tqx" and "a.tqx" compare equal from the same current folder.
    fs::path ca = fs::weakly_canonical(fs::absolute(a), ec);
    fs::path cb = fs::weakly_canonical(fs::absolute(b), ec);
    return ca == cb;
}

BackupStatus backupDataFile(DataFile& file, const std::string& target)
{
    // Backing up onto the open file is refused before anything is written.
    if (samePath(target, file.path()))
        return BackupStatus::SameFile;
    const std::string scratch = target + ".part";
    std::error_code ec;
    fs::remove(scratch, ec);
    try {
        // A consistent, compacted copy straight from the open connection.
        file.db().exec("VACUUM INTO ?", scratch);
    } catch (const DbError&) {
        fs::remove(scratch, ec);
        return BackupStatus::CopyFailed;
    }
    // The scratch copy is passed to encrypMDB before it takes the target's name; a false result
    // discards it and leaves the target untouched.
    if (!encrypMDB(scratch)) {
        fs::remove(scratch, ec);
        return BackupStatus::CopyFailed;
    }
    fs::rename(scratch, target, ec);
    if (ec) {
        fs::remove(scratch, ec);
        return BackupStatus::CopyFailed;
    }
    return BackupStatus::Ok;
}

std::string backupMessage(BackupStatus status)
{
    switch (status) {
    case BackupStatus::Ok: return "备份成功。";
    case BackupStatus::SameFile: return "你要覆盖的文件就是Quorvex正打开着的数据库文件，不需备份。";
    case BackupStatus::CopyFailed: return "备份数据时出错，可能是数据库正打开着。";
    }
    // A status value outside the listed ones yields an empty message.
    return {};
}

RestoreCheck checkRestoreSource(const std::string& source, const std::string& dataFilePath)
{
    if (samePath(source, dataFilePath))
        return RestoreCheck::SameFile;
    if (!checkMDB(source))
        return RestoreCheck::NotOurs;
    return RestoreCheck::Ok;
}

std::string restoreCheckMessage(RestoreCheck check)
{
    switch (check) {
    case RestoreCheck::SameFile: return "你要载入的恢复数据就是你正打开着的数据文件，请选择正确文件，以免弄错。";
    case RestoreCheck::NotOurs: return "你要载入的恢复数据不是Quorvex数据库文件，请慎重选择！";
    case RestoreCheck::Ok: break;
    }
    // Ok has no message, so the result is empty.
    return {};
}

std::string restoreDoneMessage()
{
    return std::string("读取并覆盖数据完成。\n（原数据暂备份为“") + kAutoBackupName + "”）";
}

RestoreResult restoreDataFile(DataFile& file, const std::string& source, const std::string& programFolder,
                              const dates::LocalTime& now)
{
    const std::string dataPath = file.path();
    const std::string autoBackup = (fs::path(programFolder) / kAutoBackupName).string();
    // The date parts are joined without padding, so 2026-5-4 gives "db_恢复前自动备份_202654.tqx".
    const std::string dated = (fs::path(programFolder) / ("db_恢复前自动备份_" + std::to_string(static_cast<int>(now.date.year())) +
                                                          std::to_string(static_cast<unsigned>(now.date.month())) +
                                                          std::to_string(static_cast<unsigned>(now.date.day())) + ".tqx"))
                                  .string();
    // Reopens dataPath with whatever it holds at that moment and downgrades the status to Lost if
    // that fails, so the result always tells whether a file is open.
    auto reopen = [&](RestoreStatus status, std::string message = {}) {
        RestoreResult r{status, std::move(message)};
        if (!file.open(dataPath).ok())
            r.status = RestoreStatus::Lost;
        return r;
    };

    // The data file must be closed before it is copied and replaced.
    file.close();
    // The dated copy is the safety copy; if it cannot be made, nothing has been replaced yet.
    if (!copyWhole(dataPath, dated))
        return reopen(RestoreStatus::CopyFailed);
    // The data file is replaced by a rename, so a failed copy leaves it whole.
    if (!copyWhole(source, dataPath))
        return reopen(RestoreStatus::CopyFailed);
    std::error_code ec;
    std::string kept = dated;
    // The dated copy is renamed to the fixed automatic backup name, replacing an older one. kept
    // records which path holds the previous data and stays at the dated name if the rename fails.
    // The step is skipped when that name is the data file itself.
    if (!samePath(autoBackup, dataPath)) {
        fs::remove(autoBackup, ec);
        fs::rename(dated, autoBackup, ec);
        if (!ec)
            kept = autoBackup;
    }

    OpenResult opened = file.open(dataPath);
    // Success returns a default RestoreResult: status Ok and no message.
    if (opened.ok())
        return {};
    // The previous data goes back by itself: how to restore by hand is no use here.
    if (const std::string advice = backupAdvice(dataPath); opened.message.ends_with(advice))
        opened.message.resize(opened.message.size() - advice.size());
    // The backup does not open: the previous data goes back in its place.
    if (!copyWhole(kept, dataPath))
        return {RestoreStatus::Lost, opened.message};
    // With the previous data copied back, reopen reports OpenFailed along with the restored file's
    // reason, or Lost if the reopen fails too.
    return reopen(RestoreStatus::OpenFailed, opened.message);
}

namespace {

// "YYYYMMDD_HHMMSS.tqx"
bool isStampedTail(std::string_view tail)
{
    // 19 characters are 8 digits, "_", 6 digits and ".tqx"; the loop checks the first 15 and skips
    // the underscore at index 8.
    if (tail.size() != 19 || !tail.ends_with(".tqx") || tail[8] != '_')
        return false;
    for (size_t i = 0; i < 15; ++i)
        if (i != 8 && (tail[i] < '0' || tail[i] > '9'))
            return false;
    return true;
}

}  // namespace

std::string latestAutomaticBackupIn(const std::string& programFolder, const std::string& dataFilePath)
{
    std::vector<fs::path> candidates{fs::path(programFolder) / kAutoBackupName};
    // Given a data file, the prefix ends in its stem and "_", for example "导入前备份_school_", so the
    // name must be that prefix plus exactly the stamped tail. Without a data file, a stem of at
    // least one character and a "_" must stand before the stamp.
    const std::string prefix =
        std::string(kImportBackupPrefix) + (dataFilePath.empty() ? std::string() : fs::path(dataFilePath).stem().string() + "_");
    std::error_code ec;
    // The error-code overloads mean a missing backup folder ends the loop at once, leaving the
    // restore backup as the only candidate.
    for (fs::directory_iterator it(fs::path(programFolder) / kImportBackupFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || name.size() < prefix.size() + 19 ||
            !isStampedTail(std::string_view(name).substr(name.size() - 19)))
            continue;
        // Without a data file to match, the stem is whatever stands before "_" and the time stamp.
        if (dataFilePath.empty() ? name.size() > prefix.size() + 20 && name[name.size() - 20] == '_'
                                 : name.size() == prefix.size() + 19)
            candidates.push_back(it->path());
    }
    std::string newest;
    fs::file_time_type newestTime{};
    // Candidates that are not regular files or whose time cannot be read are skipped; on equal
    // times the earlier candidate wins, and the restore backup comes first.
    for (const fs::path& p : candidates) {
        std::error_code e;
        if (!fs::is_regular_file(p, e))
            continue;
        const auto t = fs::last_write_time(p, e);
        if (!e && (newest.empty() || t > newestTime)) {
            newest = p.string();
            newestTime = t;
        }
    }
    return newest;
}

std::string latestAutomaticBackup(const std::string& dataFilePath)
{
    return latestAutomaticBackupIn(programFolder(), dataFilePath);
}

const ClearCommand* clearCommand(int step)
{
    // Looked up by step number: 5 has no entry, so clearCommand returns null for it and for any
    // other unlisted step.
    static const std::vector<ClearCommand> commands = {
        {1, "确认要清除班级数据吗？", "请慎重",
         "清除班级数据会一并删除与班级有关的课时、科目节数、任课情况、课程表等数据，请慎重，真的要清除吗？", false,
         {"delete from jibd"}},
        {2, "确认要清除课时数据吗？", "请慎重",
         "清除课时数据，会清除所有免任课设置、公共时段、课表时间显示等数据，请慎重，真的要清除吗？", false,
         {"delete from gudinbd", "delete from publictimebd", "delete from timebd"}},
        {3, "确认要清除科目数据吗？", "请慎重",
         "清除科目数据会一并清除任课情况、清空课程表等数据，请慎重，真的要清除吗？", false, {"delete from kemubd"}},
        {4, "确认要清除教师数据吗？", "请慎重", "清除教师数据会一并清空课程表，请慎重，真的要清除吗？", false,
         {"delete from teabd"}},
        {6, "确认要清空课程表吗？", "清空课程表",
         "清空是无法撤消的，若未备份，请慎重！真的要清除吗？\n（清空后所有课程都移至课程暂放区）", true,
         {"update teabd set islock=0", "update banbd set islock=0", "delete from kechenbd"}},
    };
    for (const auto& c : commands)
        if (c.step == step)
            return &c;
    return nullptr;
}

void runClear(Database& db, const ClearCommand& cmd)
{
    // If a statement throws, the Transaction destructor rolls back, so a command's statements take
    // effect together or not at all.
    Transaction tx(db);
    for (const auto& sql : cmd.statements)
        db.exec(sql);
    tx.commit();
}

}  // namespace qv::store
