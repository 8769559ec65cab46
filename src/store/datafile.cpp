#include "store/datafile.h"

#include "store/passwords.h"
#include "store/schema.h"
#include "text/utf8.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace qv::store {

const Header kOpenHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0x00};
const Header ClosedFileMarker = {'Q', 'u', 'o', 'r', 'v', 'e', 'x', 0x1A, 'c', 'l', 'o', 's', 'e', 'd', 0x00, 0x0B};

namespace {

bool readHeader(const std::string& path, Header& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = ::pread(fd, out.data(), out.size(), 0);
    ::close(fd);
    return n == static_cast<ssize_t>(out.size());
}

bool writeHeader(const std::string& path, const Header& header)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool fsyncPath(const std::string& path, bool directory)
{
    int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string parentDir(const std::string& path)
{
    fs::path p = fs::absolute(path).parent_path();
    return p.empty() ? std::string(".") : p.string();
}

// The file opens and SQLite finds nothing wrong in it.
bool opensCleanly(const std::string& path)
{
    try {
        Database db;
        db.open(path);
        bool ok = false;
        {
            Statement st = db.prepare("PRAGMA quick_check");
            ok = st.step() && st.getText(0) == "ok";
        }
        return db.close() && ok;
    } catch (const DbError&) {
        return false;
    }
}

}  // namespace

bool checkMDB(const std::string& path)
{
    Header h{};
    if (!readHeader(path, h))
        return false;
    return h == kOpenHeader || h == ClosedFileMarker;
}

bool uncrypMDB(const std::string& path) { return fs::exists(path) && writeHeader(path, kOpenHeader); }

bool encrypMDB(const std::string& path) { return fs::exists(path) && writeHeader(path, ClosedFileMarker); }

bool hasHotJournal(const std::string& path)
{
    std::error_code ec;
    auto size = fs::file_size(path + "-journal", ec);
    return !ec && size > 0;
}

bool compactTqx(const std::string& path)
{
    const std::string scratch = path + ".compact";
    const std::string aside = path + ".aside";
    std::error_code ec;
    try {
        fs::remove(scratch, ec);
        {
            Database db;
            db.open(path);
            db.exec("VACUUM INTO ?", scratch);
            if (!db.close())
                throw DbError("close failed");
        }
        if (!fs::exists(scratch) || !fsyncPath(scratch, false))
            throw DbError("no compacted copy");
        // A leftover from an interrupted compaction: the file at `path` is the one in use.
        fs::remove(aside, ec);
        fs::rename(path, aside);
        try {
            fs::rename(scratch, path);
        } catch (...) {
            fs::rename(aside, path);
            throw;
        }
        fsyncPath(parentDir(path), true);
        if (!opensCleanly(path)) {
            fs::rename(aside, path);
            fsyncPath(parentDir(path), true);
            return false;
        }
        fs::remove(aside, ec);
        return true;
    } catch (...) {
        fs::remove(scratch, ec);
        if (!fs::exists(path) && fs::exists(aside))
            fs::rename(aside, path, ec);
        return false;
    }
}

// ---- DataFileLock ----

DataFileLock::~DataFileLock() { release(); }

bool DataFileLock::acquire(const std::string& dataFilePath)
{
    release();
    const std::string lockPath = dataFilePath + ".lock";
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The holder before us may have removed the file between our open and our lock.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            fd_ = fd;
            lockPath_ = lockPath;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void DataFileLock::release()
{
    if (fd_ < 0)
        return;
    ::unlink(lockPath_.c_str());
    ::close(fd_);
    fd_ = -1;
    lockPath_.clear();
}

// ---- messages ----

std::string notOursMessage(const std::string& path)
{
    return "打开数据库文件" + path + "有误，您的数据库文件不是Quorvex的数据库文件。";
}

std::string damagedMessage() { return "打开数据库文件出错，有可能您的数据库文件损坏了。"; }

std::string inUseMessage(const std::string& path)
{
    return "数据库文件" + path + "正由另一个Quorvex程序使用，请先在那里关闭它。";
}

// ---- presence flags and short names ----

PresenceFlags readPresenceFlags(Database& db)
{
    PresenceFlags f;
    f.HasClasses = db.hasRow("select 1 from banbd");
    f.HasDays = db.hasRow("select 1 from daybd");
    f.HasLessonCounts = db.hasRow("select 1 from kemujieshu");
    f.HasTeachers = db.hasRow("select teaid from teabd");
    f.HasAssignments = db.hasRow("select 1 from renkebd");
    f.HasTimetable = db.hasRow("select 1 from kechenbd");
    f.TimetableLayout = db.hasRow("select 1 from setting where setName=? and setVar=?", "课表显示", "日行") ? 2 : 1;
    return f;
}

bool shortNamesAllEmpty(Database& db)
{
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
    if (!fs::exists(path))
        return {OpenStatus::Missing, {}};
    if (!checkMDB(path))
        return {OpenStatus::NotOurs, notOursMessage(path)};

    // The file held now is let go only once the new one is ours.
    std::error_code ec;
    if (isOpen() && fs::equivalent(path, path_, ec))
        close();
    auto lock = std::make_unique<DataFileLock>();
    if (!lock->acquire(path))
        return {OpenStatus::InUse, inUseMessage(path)};
    close();
    lock_ = std::move(lock);
    try {
        if (!uncrypMDB(path))
            throw DbError("cannot write the header");
        auto size = fs::file_size(path, ec);
        // A hot journal is played back by the first connection, never copied past.
        if (!ec && needsCompaction(static_cast<std::int64_t>(size)) && !hasHotJournal(path))
            compactTqx(path);
        db_.open(path);
        path_ = path;
        LoadMain();
        return {};
    } catch (const std::exception&) {
        db_.close();
        path_.clear();
        lock_.reset();
        return {OpenStatus::Damaged, damagedMessage()};
    }
}

void DataFile::LoadMain()
{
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
    if (!path_.empty()) {
        const bool clean = db_.close();
        if (clean && !hasHotJournal(path_))
            encrypMDB(path_);
        path_.clear();
    }
    db_.close();
    lock_.reset();
    schemaUpToDate_ = false;
    shortNameQuestionDue_ = false;
    flags_ = {};
}

void createDataFile(const std::string& path)
{
    createSchemaFile(path);
    if (!encrypMDB(path)) {
        std::error_code ec;
        fs::remove(path, ec);
        throw DbError("cannot mark " + path);
    }
}

}  // namespace qv::store
