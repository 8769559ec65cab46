// The data file under faults: one holder per file whatever the spelling, refusals that leave the
// file as it was, compaction killed at every step and recovered by the next opening.

#include "store/datafile.h"
#include "store/database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

using namespace qv::store;
namespace fs = std::filesystem;

namespace {

// The first 16 bytes are where the closed-file marker or the SQLite header sits; tests compare
// them with asString of either one.
std::string headerOf(const std::string& path) { return qv::test::readFileBytes(path).substr(0, 16); }
std::string asString(const Header& h) { return std::string(h.begin(), h.end()); }

// Root bypasses file permissions, so the permission cases could not be refused.
bool runningAsRoot() { return ::geteuid() == 0; }

// A file with lessons and plenty of free pages, so that compaction has work to do.
void fillAndThin(const std::string& path, int lessons, int keep)
{
    // The file is opened through DataFile, so it is in its open form while rows go in.
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    auto& db = f.db();
    Transaction tx(db);
    db.execScript("insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);"
                  "insert into daybd values(1,'星期一'); insert into kemubd(kemuid,kemuname) values(1,'语文');"
                  "insert into teabd(teaid,teaname) values(1,'王老师');");
    // Lessons up to keep get teshu equal to their id and the rest get 0. With keep = 100 the kept
    // rows sum to 1 + ... + 100 = 5050, which later tests check.
    for (int i = 1; i <= lessons; ++i)
        db.exec("insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke,teshu) values(?,1,1,1,1,1,?)", i,
                i <= keep ? i : 0);
    // Deleting the rows past keep leaves free pages behind, which compaction can drop.
    db.exec("delete from kechenbd where kechenid > ?", keep);
    tx.commit();
}

// The sum of teshu is a cheap check that every kept lesson survived: 5050 for fillAndThin(...,
// 100), 55 for fillAndThin(..., 10, 10).
std::int64_t teshuSum(DataFile& f) { return f.db().queryInt("select sum(teshu) from kechenbd"); }

struct FaultsTest : ::testing::Test {
    qv::test::TempDir dir;
    std::string path = dir.file("t.dat");
    // Every test starts from a freshly created data file at path.
    void SetUp() override { createDataFile(path); }
};

// ---- refusals ----

struct Refusal {
    const char* name;
    // Each case builds its own target in the temporary folder, or names a system path, and returns
    // it.
    std::function<std::string(FaultsTest&)> make;  // returns the path to open
    OpenStatus status;
    const char* says;  // part of the message
    // False for the FIFO, the folder and the device: their contents cannot be read back and
    // compared like a regular file's.
    bool unchanged;    // the file's bytes are checked
};

TEST_F(FaultsTest, EveryRefusalSaysWhatHappenedAndLeavesTheFileAsItWas)
{
    const std::string marker = asString(ClosedFileMarker);
    const std::string sqliteHeader = asString(kOpenHeader);
    const std::vector<Refusal> cases = {
        {"foreign", [](FaultsTest& t) {
             // Bytes of another format, padded so that size alone does not decide the refusal.
             qv::test::writeFileBytes(t.dir.file("zip.dat"), "PK\x03\x04 not ours" + std::string(3000, 'x'));
             return t.dir.file("zip.dat");
         }, OpenStatus::NotOurs, "不是Quorvex的数据库文件", true},
        {"damaged behind the marker", [&](FaultsTest& t) {
             // A valid marker followed by junk is reported as damage, not as a foreign file.
             qv::test::writeFileBytes(t.dir.file("bad.dat"), marker + std::string(8192, '\x5a'));
             return t.dir.file("bad.dat");
         }, OpenStatus::Damaged, "损坏", true},
        {"damaged behind SQLite's header", [&](FaultsTest& t) {
             // The message for damage behind the SQLite header carries the detail text.
             qv::test::writeFileBytes(t.dir.file("bad2.dat"), sqliteHeader + std::string(8192, '\x01'));
             return t.dir.file("bad2.dat");
         }, OpenStatus::Damaged, "详细信息：", true},
        {"truncated data file", [&](FaultsTest& t) {
             std::string bytes = qv::test::readFileBytes(t.path);
             // The first 1500 bytes of a real data file: the right header, but the rest of the
             // database is missing.
             qv::test::writeFileBytes(t.dir.file("cut.dat"), bytes.substr(0, 1500));
             return t.dir.file("cut.dat");
         }, OpenStatus::Damaged, "损坏", true},
        {"SQLite file in WAL mode", [](FaultsTest& t) {
             const std::string p = t.dir.file("wal.dat");
             {
                 Database db;
                 db.open(p, true);
                 // WAL mode is set on a plain SQLite file; DataFile refuses it as foreign, not as
                 // damaged.
                 db.execScript("PRAGMA journal_mode=WAL; create table jibd(jiid integer primary key, jiname text);");
             }
             return p;
         }, OpenStatus::NotOurs, "不是Quorvex的数据库文件", true},
        {"FIFO", [](FaultsTest& t) {
             ::mkfifo(t.dir.file("pipe.dat").c_str(), 0600);
             return t.dir.file("pipe.dat");
         }, OpenStatus::NotOurs, "不是Quorvex的数据库文件", false},
        {"folder", [](FaultsTest& t) {
             fs::create_directory(t.dir.file("folder.dat"));
             return t.dir.file("folder.dat");
         }, OpenStatus::NotOurs, "不是Quorvex的数据库文件", false},
        {"device", [](FaultsTest&) { return std::string("/dev/zero"); }, OpenStatus::NotOurs,
         "不是Quorvex的数据库文件", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.make(*this);
        // The snapshot is taken before open, so any write that open made would show up in the
        // comparison.
        const std::string before = c.unchanged ? qv::test::readFileBytes(target) : std::string();
        DataFile f;
        const OpenResult r = f.open(target);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        // Every refusal leaves the DataFile closed.
        EXPECT_FALSE(f.isOpen());
        if (c.unchanged) {
            EXPECT_EQ(qv::test::readFileBytes(target), before);
        }
        // No refusal may leave a rollback journal next to the target.
        EXPECT_FALSE(fs::exists(target + "-journal"));
    }
}

// Rows an older or foreign file carries with a link that points nowhere do not make it
// unopenable: the opening names them and leaves them as they are.
TEST_F(FaultsTest, DanglingLinkRowsAreNamedAndKept)
{
    const std::string p = dir.file("dangling.dat");
    createDataFile(p);
    // uncrypMDB lets a plain Database open the file; encrypMDB below turns it back into the form
    // DataFile opens.
    uncrypMDB(p);
    {
        Database db;
        db.open(p);
        // With foreign keys off, SQLite accepts the row whose man value, -1, matches no teacher.
        db.setForeignKeys(false);
        db.execScript("insert into teaman values(1, -1)");
    }
    encrypMDB(p);
    DataFile f;
    const OpenResult r = f.open(p);
    ASSERT_TRUE(r.ok()) << r.message;
    std::string notes;
    for (const auto& n : r.notes)
        notes += n + "\n";
    // The note names the table, the row, the column and the table the link should point into.
    EXPECT_NE(notes.find("表teaman第1行的man列指向teabd中不存在的记录"), std::string::npos) << notes;
    // The dangling row is still there after opening.
    EXPECT_EQ(f.db().queryInt("select count(*) from teaman where man = -1"), 1);
}

TEST_F(FaultsTest, PermissionRefusalsNameTheirCause)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root reads and writes every file";
    const std::string bytes = qv::test::readFileBytes(path);
    struct Case {
        fs::perms file, folder;
        OpenStatus status;
        const char* says;
    };
    const fs::perms all = fs::perms::owner_all;
    // No rights give Unreadable. Read only gives ReadOnly. A writable file in a folder without
    // write rights gives FolderReadOnly.
    for (const Case& c : {Case{fs::perms::none, all, OpenStatus::Unreadable, "没有读取"},
                          Case{fs::perms::owner_read, all, OpenStatus::ReadOnly, "只读"},
                          Case{fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_read | fs::perms::owner_exec, OpenStatus::FolderReadOnly,
                               "文件夹"}}) {
        // Both permission sets are applied before open and undone straight after, ahead of any
        // check. The temporary folder can then still be cleaned up and the next case starts from
        // owner read/write.
        fs::permissions(path, c.file);
        fs::permissions(dir.path(), c.folder);
        DataFile f;
        const OpenResult r = f.open(path);
        fs::permissions(dir.path(), all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        // No refusal changes a byte of the file.
        EXPECT_EQ(qv::test::readFileBytes(path), bytes);
    }
}

// ---- one holder per file ----

TEST_F(FaultsTest, EverySpellingOfTheFileMeetsTheSameHolder)
{
    fs::create_symlink(path, dir.file("link.dat"));
    fs::create_hard_link(path, dir.file("hard.dat"));
    fs::create_directory(dir.file("sub"));
    // The path goes through sub and back up, so it spells t.dat differently.
    const std::string dotted = dir.file("sub/../t.dat");
    // The file is held once through its plain path and once through the symlink; every other
    // spelling must then be refused as in use.
    for (const std::string& first : {path, dir.file("link.dat")}) {
        DataFile holder;
        ASSERT_TRUE(holder.open(first).ok());
        for (const std::string& other : {path, dir.file("link.dat"), dir.file("hard.dat"), dotted}) {
            DataFile second;
            const OpenResult r = second.open(other);
            EXPECT_EQ(r.status, OpenStatus::InUse) << first << " / " << other;
            EXPECT_NE(r.message.find("正由另一个Quorvex程序使用"), std::string::npos);
        }
        // While the file is held it carries the SQLite header; closing puts the marker back.
        EXPECT_EQ(headerOf(path), asString(kOpenHeader));
        holder.close();
        EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
    }
    // Opening through the link must not replace the link with a regular file.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.dat")));
    // The hold is not kept in a lock file beside the data file.
    EXPECT_FALSE(fs::exists(path + ".lock"));
}

TEST_F(FaultsTest, TheHoldGoesWithTheProcess)
{
    // The child opens the file and dies by SIGKILL, so no close or destructor runs.
    pid_t pid = fork();
    if (pid == 0) {
        DataFile f;
        // _exit(1) makes a failed open show up as a normal exit, which the assertion below tells
        // apart from the kill.
        if (!f.open(path).ok())
            _exit(1);
        ::raise(SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    DataFile f;
    // The parent can open the file after the killed child's hold ended with the process.
    EXPECT_TRUE(f.open(path).ok());
}

// ---- journals ----

TEST_F(FaultsTest, AJournalSqliteIgnoresKeepsNothingFromTheMarker)
{
    // What a kill leaves when the journal's header was zeroed: SQLite does not play it back.
    qv::test::writeFileBytes(path + "-journal", std::string(512, '\0') + std::string(4096, '\x33'));
    // A journal with a zeroed header is not hot, so opening must not treat it as something to
    // recover.
    EXPECT_FALSE(hasHotJournal(path));
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    f.close();
    EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));

    // An empty journal is not hot either.
    qv::test::writeFileBytes(path + "-journal", "");
    EXPECT_FALSE(hasHotJournal(path));
    // These eight leading bytes followed by zeros are enough for hasHotJournal to report true.
    qv::test::writeFileBytes(path + "-journal", std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + std::string(504, '\0'));
    EXPECT_TRUE(hasHotJournal(path));
    fs::create_symlink(path, dir.file("link.dat"));
    EXPECT_TRUE(hasHotJournal(dir.file("link.dat")));  // SQLite keeps the journal beside the real file
}

// ---- compaction ----

struct PaddedFile : FaultsTest {
    std::string unpadded;
    void SetUp() override
    {
        FaultsTest::SetUp();
        // 3000 lessons thinned to 100 leave thousands of free pages; the bytes are saved so that
        // restore can reset the file between cases.
        fillAndThin(path, 3000, 100);
        unpadded = qv::test::readFileBytes(path);
        // Calling restore here as well means each test starts from the padded file.
        restore();
    }
    // SQLite ignores the bytes past its last page; the padding stays sparse.
    void restore()
    {
        // A journal left by an earlier killed case is removed before the bytes are put back.
        fs::remove(path + "-journal");
        qv::test::writeFileBytes(path, unpadded);
        // One byte over the compaction limit, so every open of this file compacts it.
        fs::resize_file(path, 9'000'001);
    }
};

TEST_F(PaddedFile, CompactionKeepsTheFileItselfThroughALink)
{
    ::chmod(path.c_str(), 0600);
    fs::create_symlink(path, dir.file("link.dat"));
    struct stat before {};
    ::stat(path.c_str(), &before);
    DataFile f;
    // Opening through the link must compact the target file, not the link.
    ASSERT_TRUE(f.open(dir.file("link.dat")).ok());
    // The sum 5050 shows the 100 kept lessons came through.
    EXPECT_EQ(teshuSum(f), 5050);
    f.close();
    struct stat after {};
    ::stat(path.c_str(), &after);
    // After compaction the file is far smaller than the padded 9,000,001 bytes.
    EXPECT_LT(after.st_size, 1'000'000);
    // The same inode shows the file was rewritten in place, not replaced by another file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.dat")));
    EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

// The kill settings are set in a forked child just before the hook is installed, so they only
// affect that child.
int gKillAt = -1;
CompactionStep gKillStep = CompactionStep::Start;
// Written by countHook in the parent's dry run; it ends up holding the last Copying count
// reported.
int gCopyingCalls = 0;

bool killHook(CompactionStep step, int count)
{
    // Start and Written kill on their first call. Copying kills only on the call whose count
    // equals gKillAt.
    if (step == gKillStep && (step != CompactionStep::Copying || count == gKillAt))
        ::raise(SIGKILL);
    return true;
}

bool countHook(CompactionStep step, int count)
{
    if (step == CompactionStep::Copying)
        gCopyingCalls = count;
    return true;
}

// The same choice as killHook, but the chosen step returns false so that compaction fails instead
// of the process dying.
bool failHook(CompactionStep step, int count) { return !(step == gKillStep && (step != CompactionStep::Copying || count == gKillAt)); }

TEST_F(PaddedFile, CompactionKilledAtEveryStepIsRecoveredByTheNextOpening)
{
    const std::string spare = dir.file("spare.dat");
    fs::copy_file(path, spare);
    setCompactionFaultHook(countHook);
    // The dry run works on a spare copy, so path stays padded for the kills.
    ASSERT_TRUE(uncrypMDB(spare));
    ASSERT_TRUE(compactTqx(spare));
    setCompactionFaultHook(nullptr);
    // More than two copying calls are needed for the spread below to pick distinct points.
    ASSERT_GT(gCopyingCalls, 2);

    struct Kill {
        CompactionStep step;
        int at;
    };
    std::vector<Kill> kills = {{CompactionStep::Start, 0}, {CompactionStep::Written, 0}};
    // With 9 copying calls, for example, the kills fall on calls 1, 3, 4, 8 and 9.
    for (int at : {1, gCopyingCalls / 3, gCopyingCalls / 2, gCopyingCalls - 1, gCopyingCalls})
        kills.push_back({CompactionStep::Copying, at});
    for (const Kill& k : kills) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(k.step) << " call " << k.at);
        // Each kill starts again from the padded bytes without a journal.
        restore();
        pid_t pid = fork();
        if (pid == 0) {
            gKillStep = k.step;
            gKillAt = k.at;
            setCompactionFaultHook(killHook);
            DataFile f;
            // If open returns, the hook never fired; _exit(3) then ends the child normally, so the
            // assertion below fails. _exit also skips the child's destructors.
            f.open(path);
            _exit(3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the compaction never reached the step";

        DataFile f;
        // The next opening must recover whatever the kill left and still hold all rows.
        const OpenResult r = f.open(path);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(teshuSum(f), 5050);
        EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd"), 100);
        f.close();
        EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
        EXPECT_FALSE(hasHotJournal(path));
        // The file is under 1,000,000 bytes again, so that opening ran a complete compaction.
        EXPECT_LT(fs::file_size(path), 1'000'000u);  // the next opening compacted it
    }
}

TEST_F(PaddedFile, ARefusedLargeFileIsNotCompacted)
{
    ASSERT_TRUE(uncrypMDB(path));
    {
        // A table in the way of an index the upgrade makes: the upgrade fails.
        Database db;
        db.open(path);
        // A table now has the name of the index the upgrade creates, so the upgrade fails.
        db.execScript("drop index ix_teaman_man; create table ix_teaman_man(x integer);");
    }
    ASSERT_TRUE(encrypMDB(path));
    const std::string before = qv::test::readFileBytes(path);
    DataFile f;
    ASSERT_EQ(f.open(path).status, OpenStatus::Damaged);
    // The identical bytes include the padding, so a refused file was neither compacted nor
    // upgraded.
    EXPECT_EQ(qv::test::readFileBytes(path), before);
}

TEST_F(PaddedFile, AFailedCompactionLeavesTheFileWhole)
{
    // A failure at the start and one at the second copying call must both leave the padded file in
    // use.
    for (CompactionStep step : {CompactionStep::Start, CompactionStep::Copying}) {
        gKillStep = step;
        gKillAt = 2;
        setCompactionFaultHook(failHook);
        DataFile f;
        ASSERT_TRUE(f.open(path).ok());
        // The hook is cleared straight after open, so later opens in this test run without faults.
        setCompactionFaultHook(nullptr);
        EXPECT_EQ(teshuSum(f), 5050);
        f.close();
        // The size is still 9,000,001, so the failed compaction did not touch the file.
        EXPECT_EQ(fs::file_size(path), 9'000'001u);
        EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
    }
}

// Every write, sync, truncation and deletion SQLite makes is a step here; the shim below ends the
// process at a chosen one, so a compaction can be killed anywhere in its write-back too.
namespace killvfs {

sqlite3_vfs* gReal = nullptr;
int gSteps = 0;
// The counter's starting value; step() increments it on every write, truncation, sync and delete.
int gKillAtStep = 0;  // 0: only count

void step()
{
    if (++gSteps == gKillAtStep)
        ::raise(SIGKILL);
}

// SQLite allocates szOsFile bytes per file; install sizes them so that the real VFS's file struct
// sits right after this header, which real() reaches as this + 1.
struct File {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int xClose(sqlite3_file* f) { return self(f)->real()->pMethods->xClose(self(f)->real()); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return self(f)->real()->pMethods->xRead(self(f)->real(), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    // Only writes, truncations, syncs and deletions count as steps; reads, locks and queries pass
    // straight through.
    step();
    return self(f)->real()->pMethods->xWrite(self(f)->real(), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    step();
    return self(f)->real()->pMethods->xTruncate(self(f)->real(), size);
}
int xSync(sqlite3_file* f, int flags)
{
    step();
    return self(f)->real()->pMethods->xSync(self(f)->real(), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return self(f)->real()->pMethods->xFileSize(self(f)->real(), size); }
int xLock(sqlite3_file* f, int l) { return self(f)->real()->pMethods->xLock(self(f)->real(), l); }
int xUnlock(sqlite3_file* f, int l) { return self(f)->real()->pMethods->xUnlock(self(f)->real(), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg); }
int xSectorSize(sqlite3_file* f) { return self(f)->real()->pMethods->xSectorSize(self(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) { return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real()); }

// Version 1 methods: the later entries stay null.
const sqlite3_io_methods kMethods = {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
                                     xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = self(f);
    // If the real open fails, pMethods stays null, so SQLite will not call xClose on this wrapper.
    file->base.pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, file->real(), flags, outFlags);
    // The wrapper methods are installed only when the real file got its own methods to forward to.
    if (rc == SQLITE_OK && file->real()->pMethods)
        file->base.pMethods = &kMethods;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    step();
    return gReal->xDelete(gReal, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return gReal->xAccess(gReal, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return gReal->xFullPathname(gReal, name, n, out); }

// Becomes the default VFS of this process.
void install()
{
    static sqlite3_vfs vfs{};
    gReal = sqlite3_vfs_find(nullptr);
    // Copying the real VFS keeps its other entry points and settings; the fields set below replace
    // only what the shim changes.
    vfs = *gReal;
    // At version 1, SQLite ignores the later entry points copied from the real VFS.
    vfs.iVersion = 1;
    // The real file struct is placed right after File, which real() relies on.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + gReal->szOsFile;
    vfs.zName = "killvfs";
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    // The 1 makes this the default VFS, so every Database opened in the process goes through the
    // shim.
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace killvfs

// The steps of the opening before the compaction do not count: the count starts with it.
bool countFromCompaction(CompactionStep step, int)
{
    if (step == CompactionStep::Start)
        killvfs::gSteps = 0;
    return true;
}

int compactionSteps = 0;

bool recordStepsOfCompaction(CompactionStep step, int count)
{
    // The counter is reset at Start, and compactionSteps stores its value at Written. The count
    // thus covers the file steps between those two hook calls.
    countFromCompaction(step, count);
    if (step == CompactionStep::Written)
        compactionSteps = killvfs::gSteps;
    return true;
}

TEST_F(PaddedFile, CompactionKilledAtAnyWriteOfSqliteIsRecoveredByTheNextOpening)
{
    // A dry run in a child counts the file steps of the compaction alone.
    int pipeFd[2];
    // Globals do not cross fork, so the dry-run child sends its count back through a pipe.
    ASSERT_EQ(::pipe(pipeFd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        killvfs::install();
        setCompactionFaultHook(recordStepsOfCompaction);
        DataFile f;
        f.open(path);
        const int n = compactionSteps;
        // The exit code reports whether the whole count was written.
        _exit(::write(pipeFd[1], &n, sizeof n) == sizeof n ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    int steps = 0;
    ASSERT_EQ(::read(pipeFd[0], &steps, sizeof steps), static_cast<ssize_t>(sizeof steps));
    ::close(pipeFd[0]);
    ::close(pipeFd[1]);
    ASSERT_GT(steps, 5);
    // The count is recorded in the test's output properties.
    RecordProperty("compaction_file_steps", steps);

    // Every step when there are few, else an even spread that includes the first and last.
    const int kills = std::min(steps, 20);
    for (int k = 0; k < kills; ++k) {
        // The 64-bit product avoids overflow, and max(1, ...) avoids a zero divisor. With steps =
        // 50 and 20 kills, k = 0 gives step 1 and k = 19 gives 1 + 19 * 49 / 19 = 50. With steps =
        // 7, every step from 1 to 7 is used.
        const int at = 1 + static_cast<int>(static_cast<long long>(k) * (steps - 1) / std::max(1, kills - 1));
        SCOPED_TRACE(testing::Message() << "file step " << at << " of " << steps);
        restore();
        pid = fork();
        if (pid == 0) {
            killvfs::install();
            // The kill step is numbered like the dry run's because countFromCompaction resets the
            // counter at Start.
            killvfs::gKillAtStep = at;
            setCompactionFaultHook(countFromCompaction);
            DataFile f;
            f.open(path);
            _exit(3);
        }
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the step was never reached";

        DataFile f;
        const OpenResult r = f.open(path);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(teshuSum(f), 5050);
        EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd"), 100);
        // The reference tables must survive too, not just the lessons.
        EXPECT_EQ(f.db().queryInt("select count(*) from kemubd"), 1);
        f.close();
        EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
        EXPECT_FALSE(hasHotJournal(path));
    }
}

// What an earlier build's compaction left behind: the original beside the file ("aside") and
// the copy it was making ("compact").
TEST_F(FaultsTest, LeftoversOfAnInterruptedSwapAreRecoveredAndReported)
{
    // Ten lessons, all kept, sum to 55.
    fillAndThin(path, 10, 10);
    const std::string data = qv::test::readFileBytes(path);
    const std::string aside = path + ".aside", scratch = path + ".compact";
    struct Case {
        const char* name;
        // file: whether a data file is in place. fileGood: whether it is the real data with an
        // open header or junk. hasAside and hasScratch: which leftovers exist.
        bool file, fileGood, hasAside, hasScratch;
        const char* says;
    };
    for (const Case& c : {Case{"killed between the renames", false, false, true, true, "恢复"},
                          Case{"killed after the renames", true, true, true, false, "压缩已完成"},
                          Case{"the copy in place is broken", true, false, true, false, "恢复"},
                          Case{"killed while copying", true, true, false, true, "已删除"}}) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (c.file) {
            std::string inPlace = data;
            if (c.fileGood) {
                // The real data carrying the open header, as a file left open would.
                std::copy(kOpenHeader.begin(), kOpenHeader.end(), inPlace.begin());
            } else {
                inPlace = asString(kOpenHeader) + std::string(4096, '\x07');
            }
            qv::test::writeFileBytes(path, inPlace);
        }
        if (c.hasAside)
            qv::test::writeFileBytes(aside, data);
        // The scratch copy is cut short, like a copy interrupted partway.
        if (c.hasScratch)
            qv::test::writeFileBytes(scratch, data.substr(0, 2000));
        DataFile f;
        const OpenResult r = f.open(path);
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_FALSE(r.notes.empty());
        // The first note says how the leftovers were handled: restored, the compaction completed,
        // or the copy deleted.
        EXPECT_NE(r.notes.front().find(c.says), std::string::npos) << r.notes.front();
        EXPECT_EQ(teshuSum(f), 55);
        f.close();
        // Whatever the case, both leftovers are gone after the opening.
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_FALSE(fs::exists(scratch));
    }
}

// ---- messages ----

TEST(StoreMessages, ErrorsAreToldInWordsWithSqliteTextAsADetail)
{
    const DbError full("step failed in \"insert into x\": database or disk is full", 13, "/tmp/x.dat",
                       "database or disk is full");
    EXPECT_TRUE(isDiskFull(full));
    // The message uses the path passed here, not the one stored in the error.
    const std::string m = storeErrorMessage(full, "/nonexistent/x.dat");
    EXPECT_TRUE(m.starts_with("磁盘空间不足，无法写入数据库文件/nonexistent/x.dat")) << m;
    EXPECT_NE(m.find("至少需要"), std::string::npos);
    EXPECT_NE(m.find("\n详细信息：database or disk is full"), std::string::npos);
    // The SQL statement from the error text is kept out of the user's message.
    EXPECT_EQ(m.find("insert into"), std::string::npos);  // no SQL statement for the user

    // 12,300,000 bytes needed shows as 12.3 MB, and 0 available as 0.0 MB: decimal megabytes with
    // one decimal place.
    EXPECT_EQ(diskFullMessage("/a/b.dat", 12'300'000, 0),
              "磁盘空间不足，无法写入数据库文件/a/b.dat。请在它所在的磁盘上腾出空间：至少需要12.3 MB可用空间（现有0.0 MB）。");
    const DbError corrupt("x", 11, "", "database disk image is malformed");
    const std::string damaged = storeErrorMessage(corrupt, "/a/b.dat");
    EXPECT_TRUE(damaged.starts_with(damagedMessage() + "\n详细信息：database disk image is malformed\n")) << damaged;
    // The damaged message suggests copying the file, naming the given path.
    EXPECT_NE(damaged.find("复制为/a/b.dat"), std::string::npos) << damaged;
}

}  // namespace
