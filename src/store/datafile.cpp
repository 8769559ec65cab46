/*
 * Manages an SQLite data file on disk: it recognizes the file by its first 16 bytes, swaps a
 * closed-file marker in and out of that header, holds a byte lock so that one process at a time
 * uses the file, and turns failures into user messages. DataFile::open resolves the path, puts
 * right an interrupted compaction, takes the DataFileLock, checks the header and writes SQLite's
 * header back before Database opens the file, then runs a structure check, loads and may compact.
 * Any failure restores the original header and drops the lock, and DataFile::close writes the
 * marker through the lock's descriptor. New files are built under a hidden name in the same folder
 * and renamed into place by PendingFile::commit, while a shared folder flock keeps leftover
 * cleanup away from a running build.
 */
#include "store/datafile.h"

#include "store/backup.h"
#include "store/passwords.h"
#include "store/paths.h"
#include "store/schema.h"
#include "text/dates.h"
#include "text/utf8.h"
#include "store/school_settings.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace qv::store {

// SQLite's own 16-byte header string, ending in its NUL; a file starting with it is handed to
// SQLite as it is.
const Header kOpenHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0x00};
// The 16 bytes written over SQLite's header while a file is closed; checkMDB accepts either
// header, but SQLite itself will not open a file that starts with this one.
const Header ClosedFileMarker = {'Q', 'u', 'o', 'r', 'v', 'e', 'x', 0x1A, 'c', 'l', 'o', 's', 'e', 'd', 0x00, 0x0B};

namespace {

// SQLite locks bytes 0x40000000..0x400001FF of a database file; ours lies well past them.
constexpr off_t kHolderLockByte = 0x40000000 + 0x10000;

// Bytes 18 and 19 of an SQLite file are 1 for the rollback journal, 2 for WAL. Opening a WAL file
// with the rollback journal rewrites them, so such a file (never one of ours) is refused first.
// Any other mix of the two is a damaged header (headerFinding).
bool usesRollbackJournal(int fd)
{
    // Preset to 1 so that a read cut short never looks like WAL; only a full read of 2 and 2 gives
    // false, and a short header is left for headerFinding to report.
    unsigned char version[2] = {1, 1};
    const ssize_t n = ::pread(fd, version, sizeof version, 18);
    return n < static_cast<ssize_t>(sizeof version) || version[0] != 2 || version[1] != 2;
}

// pread leaves the file offset alone; false on an error or a file shorter than a Header.
bool readHeaderFd(int fd, Header& out)
{
    return ::pread(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
}

// True only once fsync has also succeeded, so a true result means the bytes were handed to the
// disk.
bool writeHeaderFd(int fd, const Header& header)
{
    return ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) && ::fsync(fd) == 0;
}

// Opens only regular files, and never waits on a FIFO or a device while doing so.
int openRegular(const std::string& path, int flags)
{
    // stat comes first so that a FIFO or device is refused without being opened, since opening one
    // can block.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        // EINVAL is the value DataFileLock::acquire maps to NotRegular.
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK covers the gap between stat and open, in which the name could be swapped for a
    // FIFO.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The opened object is checked again, because the name may now point somewhere other than what
    // stat saw.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// False when the path is not an openable regular file or is shorter than a header.
bool readHeader(const std::string& path, Header& out)
{
    int fd = openRegular(path, O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = readHeaderFd(fd, out);
    ::close(fd);
    return ok;
}

bool writeHeader(const std::string& path, const Header& header)
{
    int fd = openRegular(path, O_WRONLY);
    if (fd < 0)
        return false;
    bool ok = writeHeaderFd(fd, header);
    // A failed close also counts as failure, so the result holds only when every step succeeded.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// Makes renames and removals in the folder durable; an empty parent means the current folder, and
// a folder that cannot be opened is passed over.
void fsyncDir(const fs::path& dir)
{
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool present(const fs::path& p)
{
    std::error_code ec;
    // symlink_status makes a dangling symlink count as present; any error counts as absent.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// A finished copy of an earlier compaction: SQLite's header and a clean check, read without
// writing anything (a copy with a hot journal does not count).
bool finishedCopy(const std::string& path)
{
    Header h{};
    // A file still under the marker, or one too short for a header, is turned away before SQLite
    // opens it.
    if (!readHeader(path, h) || h != kOpenHeader)
        return false;
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // quick_check returns the single row "ok" on a clean file; a failed prepare, no row or any
        // other first row leaves ok false.
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            ok = t && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

// What SQLite's file header says against writing the file, read before SQLite sees it: a header
// cut short, or a format version other than the rollback journal's (a higher write version makes
// SQLite open the file read-only and then report it as such).
std::string headerFinding(int fd)
{
    // 100 bytes is the size of SQLite's file header; fewer means the file is cut short, and a
    // negative read is reported as 0 bytes.
    unsigned char head[100] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n < static_cast<ssize_t>(sizeof head))
        return "文件只有" + std::to_string(n < 0 ? 0 : n) + "字节，连文件头都不完整";
    // The two version bytes must both be 1 (rollback journal); the message counts them from 1,
    // hence the 19th and 20th bytes.
    if (head[18] != 1 || head[19] != 1)
        return "文件头中的文件格式版本（第19、20字节）是" + std::to_string(head[18]) + "、" + std::to_string(head[19]) +
               "，应当都是1";
    return {};
}

// The file's modification time, to the minute; empty when stat fails.
std::string localTimeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return dates::stampMinutes(dates::localTime(st.st_mtime));
}

// Process-wide; while it is null no progress handler is installed and compaction runs without
// checkpoints.
CompactionFaultHook gCompactionHook = nullptr;

// SQLite calls this every 100 virtual-machine instructions during VACUUM; the counter counts
// calls, and a hook returning false makes this return 1, which interrupts VACUUM so that
// compactDatabase catches the error.
int compactionProgress(void* counter)
{
    int& n = *static_cast<int*>(counter);
    return gCompactionHook && !gCompactionHook(CompactionStep::Copying, ++n) ? 1 : 0;
}

// Decimal megabytes to one place: 2,500,000 bytes give "2.5 MB".
std::string megabytes(std::uintmax_t bytes)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buf;
}

// A bare file name has an empty parent, so "." is used to give access() and statvfs a usable
// folder.
std::string folderOf(const std::string& path)
{
    fs::path dir = fs::path(path).parent_path();
    return dir.empty() ? std::string(".") : dir.string();
}

}  // namespace

// Recognizes a data file from its first bytes alone, in either the open or the closed state,
// without SQLite reading it.
bool checkMDB(const std::string& path)
{
    Header h{};
    if (!readHeader(path, h))
        return false;
    return h == kOpenHeader || h == ClosedFileMarker;
}

// Both this and encrypMDB rewrite only the first 16 bytes, with fsync; the rest of the file is
// untouched.
bool uncrypMDB(const std::string& path) { return writeHeader(path, kOpenHeader); }

bool encrypMDB(const std::string& path) { return writeHeader(path, ClosedFileMarker); }

std::string resolvePath(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec)
        return path;
    // At most 40 link hops. Each pass canonicalizes the parent, so a relative target resolves
    // against the real folder: /data/x.tqx linking to "../y.tqx" becomes /data/../y.tqx, then
    // /y.tqx on the next pass. A final name that is missing or not a link ends the loop.
    for (int hops = 0; hops < 40; ++hops) {
        fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
        if (ec)
            dir = p.parent_path();
        p = dir / p.filename();
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            break;
        fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = target.is_absolute() ? target : dir / target;
    }
    return p.lexically_normal().string();
}

bool hasHotJournal(const std::string& path)
{
    const std::string real = resolvePath(path);
    struct stat db {};
    // An empty or missing database file never counts as having a hot journal.
    if (::stat(real.c_str(), &db) != 0 || db.st_size == 0)
        return false;
    int fd = openRegular(real + "-journal", O_RDONLY);
    if (fd < 0)
        return false;
    unsigned char first = 0;
    // A missing, empty or zeroed journal is not hot; callers write no header while this is true,
    // so SQLite can still play the journal back.
    const bool hot = ::pread(fd, &first, 1, 0) == 1 && first != 0;
    ::close(fd);
    return hot;
}

void setCompactionFaultHook(CompactionFaultHook hook) { gCompactionHook = hook; }

bool compactDatabase(Database& db)
{
    // VACUUM cannot run inside a transaction, so an open transaction refuses compaction rather
    // than raising an error.
    if (!db.isOpen() || db.inTransaction())
        return false;
    // The Start step lets the hook refuse before anything is written.
    if (gCompactionHook && !gCompactionHook(CompactionStep::Start, 0))
        return false;
    int count = 0;
    if (gCompactionHook)
        sqlite3_progress_handler(db.handle(), 100, compactionProgress, &count);
    bool ok = true;
    try {
        db.execScript("VACUUM");
    } catch (const DbError&) {
        ok = false;
    }
    // The handler is removed whether VACUUM succeeded or not, so later statements run without it.
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    if (ok && gCompactionHook)
        gCompactionHook(CompactionStep::Written, count);
    return ok;
}

bool compactTqx(const std::string& path)
{
    try {
        Database db;
        // Opens an existing file only; one still under the closed marker fails to open and yields
        // false.
        db.open(path);
        const bool ok = compactDatabase(db);
        // True only when compaction and a clean close both succeed.
        return db.close() && ok;
    } catch (const DbError&) {
        return false;
    }
}

// Works on the two neighbours of a compaction: the original renamed to ".aside" and the copy built
// at ".compact". Each note is a user message, added only for a step that succeeded, and a shared
// error_code is reset by each filesystem call.
std::vector<std::string> recoverInterruptedCompaction(const std::string& resolvedPath)
{
    std::vector<std::string> notes;
    const fs::path real = resolvedPath;
    const fs::path aside = resolvedPath + ".aside";
    const fs::path scratch = resolvedPath + ".compact";
    std::error_code ec;
    if (present(aside)) {
        // Killed between the two renames: the original waits aside. Killed after them: the
        // finished copy is in place and only the original is left to delete.
        if (present(real) && finishedCopy(resolvedPath)) {
            fs::remove(aside, ec);
            if (!ec)
                notes.push_back("上次压缩数据库文件时被中断，压缩已完成；已删除留下的原文件" + aside.string() + "。");
        } else {
            fs::rename(aside, real, ec);
            if (!ec)
                notes.push_back("上次压缩数据库文件时被中断，已用" + aside.string() + "恢复数据库文件" +
                                resolvedPath + "。");
        }
        fsyncDir(real.parent_path());
    }
    // The scratch copy is removed only while the real file exists, so it is never deleted when it
    // may be the only data left.
    if (present(scratch) && present(real)) {
        fs::remove(scratch, ec);
        if (!ec)
            notes.push_back("已删除上次压缩中断时留下的" + scratch.string() + "。");
    }
    return notes;
}

// ---- DataFileLock ----

DataFileLock::~DataFileLock() { release(); }

LockStatus DataFileLock::acquire(const std::string& dataFilePath)
{
    // Released first, so one object holds at most one lock.
    release();
    // Opened for writing so that a read-only file is found here; the access() test below then
    // tells read-only from unreadable.
    int fd = openRegular(dataFilePath, O_RDWR);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR: return LockStatus::Missing;
        case EINVAL:
        case EISDIR: return LockStatus::NotRegular;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return ::access(dataFilePath.c_str(), R_OK) == 0 ? LockStatus::ReadOnly : LockStatus::Unreadable;
        default: return LockStatus::Failed;
        }
    }
    struct flock fl {};
    // A write lock on one byte past SQLite's lock range, so it never meets SQLite's own locks; the
    // file need not reach that offset.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kHolderLockByte;
    fl.l_len = 1;
    // F_OFD_SETLK does not wait, and an open-file-description lock also conflicts with another
    // descriptor in this same process, unlike a classic POSIX lock.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int e = errno;
        ::close(fd);
        // EAGAIN or EACCES means another description holds the byte.
        return e == EAGAIN || e == EACCES ? LockStatus::InUse : LockStatus::Failed;
    }
    fd_ = fd;
    return LockStatus::Held;
}

void DataFileLock::release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);  // closing the description drops its lock
    fd_ = -1;
}

// ---- messages ----

std::string missingMessage(const std::string& path) { return "找不到数据库文件：" + path; }

std::string notOursMessage(const std::string& path)
{
    return "打开数据库文件" + path + "有误，您的数据库文件不是Quorvex的数据库文件。";
}

std::string damagedMessage() { return "打开数据库文件出错，有可能您的数据库文件损坏了。"; }

std::string backupAdvice(const std::string& path)
{
    // With no automatic backup, the advice names the user's own backup files; otherwise it names
    // the latest one, with its modification time when stat succeeds.
    const std::string backup = latestAutomaticBackup(path);
    if (backup.empty())
        return "\n没有找到自动备份。请用您保存的备份文件（*.tqx）恢复：先把损坏的文件改名留存，再把备份文件复制为" +
               path + "。";
    const std::string when = localTimeOf(backup);
    return "\n最近的自动备份：" + backup + (when.empty() ? "" : "（" + when + "）") +
           "\n恢复方法：先把损坏的文件改名留存，再把这个备份复制为" + path + "，然后重新打开。";
}

std::string damagedFileMessage(const std::string& path, const std::string& finding)
{
    return damagedMessage() + "\n详细信息：" + finding + backupAdvice(path);
}

std::vector<std::string> structureProblems(Database& db)
{
    std::vector<std::string> found;
    // A handful of findings is enough to say why; the full list of a wrecked file is long.
    Statement st = db.prepare("PRAGMA integrity_check(5)");
    while (st.step()) {
        std::string line = st.getText(0);
        if (line != "ok")
            found.push_back(std::move(line));
    }
    // A structurally clean file that SQLite still opened read-only is reported, as that comes from
    // its header.
    if (found.empty() && sqlite3_db_readonly(db.handle(), "main") == 1)
        found.push_back("文件头标明这个文件只能读、不能写入");
    return found;
}

std::string inUseMessage(const std::string& path)
{
    return "数据库文件" + path + "正由另一个Quorvex程序使用，请先在那里关闭它。";
}

std::string unreadableMessage(const std::string& path)
{
    return "没有读取数据库文件" + path + "的权限，无法打开它。";
}

std::string readOnlyMessage(const std::string& path)
{
    return "数据库文件" + path + "是只读的；Quorvex打开数据库文件时要写入它，请先给它写入权限。";
}

std::string folderReadOnlyMessage(const std::string& folder)
{
    return "数据库文件所在的文件夹" + folder + "不能写入；Quorvex保存数据时要在那里建立日志文件，请先给它写入权限。";
}

std::string diskFullMessage(const std::string& path, std::uintmax_t needed, std::uintmax_t available)
{
    return "磁盘空间不足，无法写入数据库文件" + path + "。请在它所在的磁盘上腾出空间：至少需要" + megabytes(needed) +
           "可用空间（现有" + megabytes(available) + "）。";
}

// The low byte of an extended result code is its primary code.
bool isDiskFull(const DbError& error) { return (error.code() & 0xFF) == SQLITE_FULL; }

std::string storeErrorMessage(const DbError& error, const std::string& path)
{
    std::string head;
    // Switches on the primary code, with 0 meaning the error did not come from SQLite; every case
    // but the two early returns gets SQLite's detail appended.
    switch (error.code() & 0xFF) {
    case 0: head = "操作数据库文件" + path + "时出错。"; break;
    case SQLITE_FULL: {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        struct statvfs vfs {};
        const std::uintmax_t available =
            ::statvfs(folderOf(path).c_str(), &vfs) == 0 ? std::uintmax_t{vfs.f_bavail} * vfs.f_frsize : 0;
        // The rollback journal of one save can grow to the size of the file.
        head = diskFullMessage(path, ec ? std::uintmax_t{1'000'000} : size + 1'000'000, available);
        break;
    }
    case SQLITE_READONLY:
        // SQLite keeps a file whose header forbids writing read-only, however writable it is.
        if (error.code() == SQLITE_READONLY && ::access(path.c_str(), W_OK) == 0)
            return damagedFileMessage(path, "文件可以写入，SQLite却只读它（文件头有误）：" + error.detail());
        head = error.code() == SQLITE_READONLY_DIRECTORY ? folderReadOnlyMessage(folderOf(path)) : readOnlyMessage(path);
        break;
    // CANTOPEN is reported as a folder that cannot be written.
    case SQLITE_CANTOPEN: head = folderReadOnlyMessage(folderOf(path)); break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: head = inUseMessage(path); break;
    case SQLITE_IOERR:
        head = "读写数据库文件" + path + "时出错（磁盘或文件系统报告了错误）。请检查磁盘（空间、文件大小限制、是否已拔出）后再试。";
        break;
    default: return damagedFileMessage(path, error.detail());
    }
    return head + "\n详细信息：" + error.detail();
}

std::vector<std::string> danglingLinkRows(Database& db)
{
    constexpr size_t kShown = 20;
    std::vector<std::string> out;
    size_t total = 0;
    Statement st = db.prepare(
        "select c.\"table\", c.rowid, c.parent, (select l.\"from\" from pragma_foreign_key_list(c.\"table\") l "
        "where l.id = c.fkid) from pragma_foreign_key_check c");
    while (st.step()) {
        // Every row is counted but only 20 are described: 25 dangling rows give 20 lines and one
        // total line of 25.
        if (++total <= kShown)
            out.push_back("表" + st.getText(0) + "第" + std::to_string(st.getInt(1)) + "行的" + st.getText(3) +
                          "列指向" + st.getText(2) + "中不存在的记录");
    }
    if (total > kShown)
        out.push_back("……共" + std::to_string(total) + "行");
    return out;
}

// ---- presence flags and short names ----

PresenceFlags readPresenceFlags(Database& db)
{
    PresenceFlags f;
    // hasRow steps once, so each flag is true when the table has at least one row.
    f.HasClasses = db.hasRow("select 1 from banbd");
    f.HasDays = db.hasRow("select 1 from daybd");
    f.HasLessonCounts = db.hasRow("select 1 from kemujieshu");
    f.HasTeachers = db.hasRow("select teaid from teabd");
    f.HasAssignments = db.hasRow("select 1 from renkebd");
    f.HasTimetable = db.hasRow("select 1 from kechenbd");
    f.TimetableLayout = static_cast<int>(timetableLayout(db));
    return f;
}

bool shortNamesAllEmpty(Database& db)
{
    // coalesce makes NULL count as empty; true only when no row in either table has a non-empty
    // short name.
    return db.queryInt("select count(*) from kemubd where coalesce(kemuname2,'')<>''") == 0 &&
           db.queryInt("select count(*) from teabd where coalesce(teaname2,'')<>''") == 0;
}

void fillShortNames(Database& db)
{
    std::vector<std::pair<std::int64_t, std::string>> subjects, teachers;
    {
        Statement st = db.prepare("select kemuid, kemuname from kemubd");
        while (st.step())
            subjects.emplace_back(st.getInt(0), text::utf8Left(st.getText(1), 1));
    }
    {
        Statement st = db.prepare("select teaid, teaname from teabd");
        while (st.step())
            teachers.emplace_back(st.getInt(0), text::utf8Right(st.getText(1), 2));
    }
    // Every update commits together; an exception before commit lets the guard roll all of them
    // back.
    Transaction tx(db);
    for (const auto& [id, name] : subjects)
        db.exec("update kemubd set kemuname2=? where kemuid=?", name, id);
    for (const auto& [id, name] : teachers)
        db.exec("update teabd set teaname2=? where teaid=?", name, id);
    tx.commit();
}

// ---- DataFile ----

DataFile::~DataFile() { close(); }

OpenResult DataFile::open(const std::string& path)
{
    OpenResult result;
    // The resolved path is used for every file operation; the given path only appears in messages.
    const std::string real = resolvePath(path);
    // When the file is missing, a leftover ".aside" may be the only copy, so recovery runs before
    // the stat that would report Missing.
    if (!present(real))
        result.notes = recoverInterruptedCompaction(real);

    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) {
        // Any stat failure other than EACCES reports Missing, without a message.
        if (errno == EACCES)
            return {OpenStatus::Unreadable, unreadableMessage(path), result.notes};
        return {OpenStatus::Missing, {}, result.notes};
    }
    // FIFOs, folders and devices are refused before anything opens them.
    if (!S_ISREG(st.st_mode) || !checkMDB(real)) {
        // Only a regular file that cannot be read is Unreadable; anything else failing the header
        // test is NotOurs.
        if (::access(real.c_str(), R_OK) != 0 && S_ISREG(st.st_mode))
            return {OpenStatus::Unreadable, unreadableMessage(path), result.notes};
        return {OpenStatus::NotOurs, notOursMessage(path), result.notes};
    }

    // The file held now is let go only once the new one is ours.
    if (isOpen() && lock_) {
        struct stat held {};
        if (::fstat(lock_->fd(), &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino)
            close();
    }
    auto lock = std::make_unique<DataFileLock>();
    // Up to three attempts: recovery under the lock can rename ".aside" over the name, leaving the
    // lock on a file the name no longer points to, so acquire runs again and drops the old lock.
    for (int attempt = 0;; ++attempt) {
        switch (lock->acquire(real)) {
        case LockStatus::Held: break;
        case LockStatus::Missing: return {OpenStatus::Missing, {}, result.notes};
        case LockStatus::NotRegular: return {OpenStatus::NotOurs, notOursMessage(path), result.notes};
        case LockStatus::Unreadable: return {OpenStatus::Unreadable, unreadableMessage(path), result.notes};
        case LockStatus::ReadOnly: return {OpenStatus::ReadOnly, readOnlyMessage(path), result.notes};
        case LockStatus::InUse: return {OpenStatus::InUse, inUseMessage(path), result.notes};
        case LockStatus::Failed: return {OpenStatus::Damaged, damagedMessage(), result.notes};
        }
        // Leftovers of an interrupted compaction are put right under the lock; when that puts
        // another file in place, the lock is taken again on it.
        for (auto& note : recoverInterruptedCompaction(real))
            result.notes.push_back(std::move(note));
        struct stat locked {}, named {};
        if (::fstat(lock->fd(), &locked) == 0 && ::stat(real.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino)
            break;
        if (attempt == 2)
            return {OpenStatus::Damaged, damagedMessage(), result.notes};
    }
    // The folder must be writable because SQLite creates the journal beside the file.
    if (::access(folderOf(real).c_str(), W_OK) != 0)
        return {OpenStatus::FolderReadOnly, folderReadOnlyMessage(folderOf(real)), result.notes};

    // The header is read again through the locked descriptor, since the file could have changed
    // after checkMDB; a WAL file is refused as foreign.
    Header original{};
    if (!readHeaderFd(lock->fd(), original) || (original != kOpenHeader && original != ClosedFileMarker) ||
        !usesRollbackJournal(lock->fd()))
        return {OpenStatus::NotOurs, notOursMessage(path), result.notes};
    if (const std::string finding = headerFinding(lock->fd()); !finding.empty())
        return {OpenStatus::Damaged, damagedFileMessage(path, finding), result.notes};
    // The previous file is closed only now, once the new one has passed every check.
    close();
    // A marked file gets SQLite's header before SQLite opens it; when that write fails, the
    // original is written back and the file is reported read-only.
    if (original != kOpenHeader && !writeHeaderFd(lock->fd(), kOpenHeader)) {
        writeHeaderFd(lock->fd(), original);
        return {OpenStatus::ReadOnly, readOnlyMessage(path), result.notes};
    }
    // Lock and resolved path are stored before the open, so both the catch below and close() can
    // write a header through the lock's descriptor.
    lock_ = std::move(lock);
    resolved_ = real;
    try {
        db_.open(real);
        // Nothing is written into a damaged file: it is checked before the upgrade writes.
        if (const auto problems = structureProblems(db_); !problems.empty()) {
            std::string finding = "结构检查发现错误：";
            for (const auto& p : problems)
                finding += "\n" + p;
            // SQLITE_CORRUPT makes the catch treat this as damage and skip listing dangling rows.
            throw DbError("structure check failed", SQLITE_CORRUPT, real, finding);
        }
        path_ = path;
        LoadMain();
        // Compacted only once the file is accepted, so that a refused file stays as it came.
        struct stat now {};
        // The size comes from the locked descriptor; compactDatabase failing leaves the file as it
        // was.
        if (::fstat(lock_->fd(), &now) == 0 && needsCompaction(now.st_size))
            compactDatabase(db_);
        // Rows an older or foreign file carries with a dangling link are left as they are.
        const auto dangling = danglingLinkRows(db_);
        if (!dangling.empty())
            result.notes.push_back("数据库文件中有指向不存在的记录的行，已保留原样：");
        // Inserting an empty list adds nothing, so with no dangling rows no note appears.
        result.notes.insert(result.notes.end(), dangling.begin(), dangling.end());
        return result;
    } catch (const std::exception& e) {
        const DbError* dbError = dynamic_cast<const DbError*>(&e);
        // Primary codes CORRUPT and NOTADB count as damage; on a damaged file the dangling-link
        // query is not run.
        const bool damaged = dbError && ((dbError->code() & 0xFF) == SQLITE_CORRUPT || (dbError->code() & 0xFF) == SQLITE_NOTADB);
        std::vector<std::string> dangling;
        if (db_.isOpen() && !damaged) {
            try {
                // Only for an open, undamaged file; a failure here just leaves the list empty.
                dangling = danglingLinkRows(db_);
            } catch (const DbError&) {
            }
        }
        result.status = dbError && isDiskFull(*dbError) ? OpenStatus::DiskFull : OpenStatus::Damaged;
        // What SQLite itself did not report (a failed upgrade step) is damage as well.
        result.message = dbError && dbError->code() != 0 ? storeErrorMessage(*dbError, path)
                                                         : damagedFileMessage(path, dbError ? dbError->detail() : e.what());
        for (const auto& line : dangling)
            result.message += "\n" + line;
        db_.close();
        // A refused file goes back to the header it came with, unless SQLite still has a
        // journal to play back into it.
        if (original != kOpenHeader && !hasHotJournal(real))
            writeHeaderFd(lock_->fd(), original);
        // Everything is cleared so that a later close() writes nothing into the refused file;
        // resetting the lock releases it.
        path_.clear();
        resolved_.clear();
        lock_.reset();
        schemaUpToDate_ = false;
        return result;
    }
}

void DataFile::LoadMain()
{
    // Schema upgrade and password hashing run once per opened file; later calls only reread the
    // flags.
    const bool firstLoad = !schemaUpToDate_;
    if (firstLoad) {
        upgradeSchema(db_);
        hashPlainPasswords(db_);
    }
    flags_ = readPresenceFlags(db_);
    if (firstLoad)
        shortNameQuestionDue_ = flags_.HasAssignments && shortNamesAllEmpty(db_);
    schemaUpToDate_ = true;
}

void DataFile::close()
{
    // The marker is written only when a file was opened through open(), SQLite closed it cleanly
    // and no hot journal remains.
    if (!path_.empty()) {
        const bool clean = db_.close();
        // The marker goes through the lock's descriptor: the very file that was held.
        if (clean && lock_ && !hasHotJournal(resolved_))
            writeHeaderFd(lock_->fd(), ClosedFileMarker);
        path_.clear();
        resolved_.clear();
    }
    // Closes the connection even when no path is recorded, and always clears the lock and the
    // loaded state.
    db_.close();
    lock_.reset();
    schemaUpToDate_ = false;
    shortNameQuestionDue_ = false;
    flags_ = {};
}

// ---- new files ----

namespace {

// The hidden names of this process's builds; a data file built at one of them needs no hidden
// name of its own.
std::mutex gPendingMutex;
// Hidden build paths of this process, guarded by gPendingMutex; createDataFile builds directly at
// a path that is already one of them.
std::set<std::string> gPending;

bool isPending(const std::string& path)
{
    std::lock_guard<std::mutex> guard(gPendingMutex);
    return gPending.count(path) != 0;
}

// For /d/x.tqx this gives ".x.tqx.part"; the build appends six random characters to it.
std::string partPrefix(const fs::path& target) { return "." + target.filename().string() + ".part"; }

std::string randomSuffix()
{
    // 36 characters; rd() modulo 36 picks each of the six.
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < 6; ++i)
        s += kChars[rd() % (sizeof kChars - 1)];
    return s;
}

// A build holds its folder shared; removing leftovers needs it alone, so a running build's hidden
// file is never taken for a leftover.
int lockFolder(const fs::path& folder, bool alone)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Cleanup asks for an exclusive lock without waiting; a build takes a shared lock and waits
    // while a cleanup holds the folder. flock on two descriptors conflicts even within one
    // process.
    if (::flock(fd, alone ? LOCK_EX | LOCK_NB : LOCK_SH) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeBuild(const std::string& temp)
{
    std::error_code ec;
    // Errors are ignored; the journal SQLite may have left is removed with the file.
    fs::remove(temp, ec);
    fs::remove(temp + "-journal", ec);
}

}  // namespace

int removeLeftoverPartFiles(const std::string& target)
{
    const fs::path t(target);
    const fs::path folder = t.parent_path();
    const int lock = lockFolder(folder, true);
    // While any build holds the folder the exclusive lock fails and nothing is removed.
    if (lock < 0)
        return 0;
    const std::string prefix = partPrefix(t);
    std::vector<fs::path> found;
    std::error_code ec;
    // Names are gathered first and removed afterwards, so removals do not disturb the iteration;
    // an iteration error ends the scan.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix))
            found.push_back(it->path());
    int removed = 0;
    for (const fs::path& p : found)
        if (fs::remove(p, ec))
            ++removed;
    ::close(lock);
    return removed;
}

PendingFile::PendingFile(const std::string& target) : target_(target)
{
    // A dangling symlink also counts as an existing target.
    if (present(target))
        throw DbError("file exists: " + target);
    // Cleanup runs before this object takes its shared lock, because that lock would make the
    // cleanup's exclusive one fail.
    removeLeftoverPartFiles(target);
    const fs::path t(target);
    // A failure leaves -1, and the build goes ahead without the folder lock.
    folderLock_ = lockFolder(t.parent_path(), false);
    do
        temp_ = (t.parent_path() / (partPrefix(t) + randomSuffix())).string();
    while (present(temp_));
    std::lock_guard<std::mutex> guard(gPendingMutex);
    gPending.insert(temp_);
}

PendingFile::~PendingFile()
{
    // An uncommitted build is removed, including its journal.
    if (!committed_)
        removeBuild(temp_);
    {
        std::lock_guard<std::mutex> guard(gPendingMutex);
        gPending.erase(temp_);
    }
    if (folderLock_ >= 0)
        ::close(folderLock_);
}

void PendingFile::commit()
{
    // The build is fsynced before the rename so the renamed file's contents are already on disk.
    const int fd = openRegular(temp_, O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw DbError("cannot write " + temp_, 0, target_, std::strerror(errno));
    // renameNoReplace fails with EEXIST when the target appeared during the build, so an existing
    // file is never overwritten.
    if (!renameNoReplace(temp_, target_)) {
        const int e = errno;
        throw DbError(e == EEXIST ? "file exists: " + target_ : "cannot rename to " + target_, 0, target_,
                      std::strerror(e));
    }
    // Set before the folder fsync; the temporary name no longer exists once the rename is done.
    committed_ = true;
    fsyncDir(fs::path(target_).parent_path());
}

void createDataFile(const std::string& path)
{
    // A new file is left on disk under the closed marker; when the marker cannot be written, the
    // half-made file and its journal are removed.
    auto build = [](const std::string& at) {
        createSchemaFile(at);
        if (!encrypMDB(at)) {
            removeBuild(at);
            throw DbError("cannot mark " + at);
        }
    };
    // A path that is already a pending build is built in place, without a second hidden name.
    if (isPending(path)) {
        build(path);
        return;
    }
    // When build throws, the PendingFile destructor removes the hidden file.
    PendingFile pending(path);
    build(pending.path());
    pending.commit();
}

}  // namespace qv::store
