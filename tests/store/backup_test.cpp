/*
 * Tests the store's backup, restore and clear functions on real data files made in a temporary
 * folder. BackupTest creates a data file holding one grade row and keeps it open in a DataFile, so
 * each test can check afterwards that the open file survived and still reads the same grade. Files
 * are told apart by their first 16 bytes: a backup copy should start with the closed-file marker,
 * while the live data file keeps the open header. Backups must go to a path other than the open
 * file, and a restore first keeps an automatic backup of the previous data, then puts that data
 * back when the restored file cannot be opened.
 */
#include "store/backup.h"
#include "store/datafile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv::store;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// A file shorter than 16 bytes gives back all of its bytes, because substr clamps the count.
std::string headerOf(const std::string& path) { return qv::test::readFileBytes(path).substr(0, 16); }
std::string marker() { return std::string(ClosedFileMarker.begin(), ClosedFileMarker.end()); }
std::string openHeader() { return std::string(kOpenHeader.begin(), kOpenHeader.end()); }

std::string gradeName(DataFile& f)
{
    auto st = f.db().prepare("select jiname from jibd");
    // An empty jibd gives an empty string, so a missing grade fails the comparison instead of
    // throwing.
    return st.step() ? st.getText(0) : "";
}

// ASSERT_TRUE inside a void helper only returns from the helper, so a failed open here does not
// stop the calling test by itself.
void makeFile(const std::string& path, const std::string& grade)
{
    createDataFile(path);
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    f.db().exec("insert into jibd values(1, ?)", grade);
}

struct BackupTest : ::testing::Test {
    qv::test::TempDir dir;
    // This member uses dir, which is declared above it; members are initialised in declaration
    // order, so the two must stay in this order.
    std::string data = dir.file("db.dat");
    DataFile file;
    void SetUp() override
    {
        makeFile(data, "初一");
        ASSERT_TRUE(file.open(data).ok());
    }
};

}  // namespace

TEST(BackupNames, ProposedNameAndSuffix)
{
    // The name is year.month.day, two spaces, then hour.minute, with no zero padding, as both
    // cases show.
    EXPECT_EQ(proposedBackupName({2017y / April / 16, 9, 5}), "排课备份2017.4.16  9.5");
    EXPECT_EQ(proposedBackupName({2026y / December / 31, 23, 59}), "排课备份2026.12.31  23.59");
    EXPECT_EQ(withTqxSuffix("/b/备份"), "/b/备份.tqx");
    EXPECT_EQ(withTqxSuffix("/b/备份.tqx"), "/b/备份.tqx");
    // The suffix check is case-sensitive: ".TQX" does not count and gets ".tqx" appended.
    EXPECT_EQ(withTqxSuffix("/b/备份.TQX"), "/b/备份.TQX.tqx");
}

TEST_F(BackupTest, SamePathSeesThroughSpellings)
{
    fs::create_directory(dir.file("sub"));
    fs::create_symlink(data, dir.file("link.dat"));
    // Paths are compared after resolving ".." and symlinks, while a file that does not exist yet
    // (new.tqx) still matches by spelling; an empty path never matches.
    EXPECT_TRUE(samePath(data, dir.file("sub/../db.dat")));
    EXPECT_TRUE(samePath(data, dir.file("link.dat")));
    EXPECT_TRUE(samePath(dir.file("sub/../new.tqx"), dir.file("new.tqx")));
    EXPECT_FALSE(samePath(data, dir.file("other.dat")));
    EXPECT_FALSE(samePath(data, ""));
}

TEST_F(BackupTest, BackupIsACompactedMarkedCopyAndTheOpenFileStaysOpen)
{
    const std::string target = dir.file("排课备份.tqx");
    // The target is filled beforehand so the test proves that an existing file is overwritten.
    qv::test::writeFileBytes(target, "an older backup");
    ASSERT_EQ(backupDataFile(file, target), BackupStatus::Ok);
    EXPECT_EQ(headerOf(target), marker());
    EXPECT_EQ(headerOf(data), openHeader());
    // No ".part" file is left behind once backupDataFile returns.
    EXPECT_FALSE(fs::exists(target + ".part"));
    EXPECT_TRUE(file.isOpen());
    // The write after the backup shows the original is still open and writable, and the copy read
    // below keeps the old name, so the backup is a separate snapshot.
    file.db().exec("update jibd set jiname='改过'");

    DataFile copy;
    ASSERT_TRUE(copy.open(target).ok());
    EXPECT_EQ(gradeName(copy), "初一");
}

TEST_F(BackupTest, BackupOntoTheOpenFileUnderAnotherSpellingIsRefused)
{
    const std::string before = qv::test::readFileBytes(data);
    fs::create_symlink(data, dir.file("link.tqx"));
    // A symlink and a path through a folder that does not exist both resolve to the open file and
    // are refused, and the data bytes stay as they were.
    EXPECT_EQ(backupDataFile(file, dir.file("./link.tqx")), BackupStatus::SameFile);
    EXPECT_EQ(backupDataFile(file, dir.file("x/../db.dat")), BackupStatus::SameFile);
    EXPECT_EQ(qv::test::readFileBytes(data), before);
    EXPECT_EQ(backupMessage(BackupStatus::SameFile), "你要覆盖的文件就是Quorvex正打开着的数据库文件，不需备份。");
}

TEST_F(BackupTest, BackupIntoAMissingFolderFailsAndLeavesTheFileOpen)
{
    EXPECT_EQ(backupDataFile(file, dir.file("no/such/folder/b.tqx")), BackupStatus::CopyFailed);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(gradeName(file), "初一");
}

TEST_F(BackupTest, RestoreKeepsTheAutomaticBackupAndOpensTheRestoredData)
{
    const std::string source = dir.file("b.tqx");
    makeFile(source, "高三");
    EXPECT_EQ(checkRestoreSource(source, data), RestoreCheck::Ok);
    // The timestamp does not go into the automatic backup's name: the next checks find the fixed
    // kAutoBackupName and no stamped name.
    RestoreResult r = restoreDataFile(file, source, dir.path().string(), {2026y / March / 7, 8, 0});
    ASSERT_EQ(r.status, RestoreStatus::Ok);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.path(), data);
    EXPECT_EQ(gradeName(file), "高三");
    const std::string autoBackup = dir.file(kAutoBackupName);
    EXPECT_EQ(headerOf(autoBackup), marker());
    EXPECT_FALSE(fs::exists(dir.file("db_恢复前自动备份_202637.tqx")));
    EXPECT_EQ(headerOf(source), marker());  // the backup itself is left as it was
    file.close();
    DataFile previous;
    ASSERT_TRUE(previous.open(autoBackup).ok());
    EXPECT_EQ(gradeName(previous), "初一");
    EXPECT_EQ(restoreDoneMessage(), "读取并覆盖数据完成。\n（原数据暂备份为“db_恢复前自动备份.tqx”）");
}

TEST_F(BackupTest, RestoreChecksItsSource)
{
    qv::test::writeFileBytes(dir.file("foreign.tqx"), "this is not a data file of ours");
    EXPECT_EQ(checkRestoreSource(dir.file("foreign.tqx"), data), RestoreCheck::NotOurs);
    EXPECT_EQ(checkRestoreSource(dir.file("sub/../db.dat"), data), RestoreCheck::SameFile);
}

TEST_F(BackupTest, RestoreOfAFileThatDoesNotOpenPutsThePreviousDataBack)
{
    const std::string source = dir.file("broken.tqx");
    // The marker followed by filler passes checkRestoreSource but cannot be opened.
    std::string bytes = marker() + std::string(4096, '\x5a');
    qv::test::writeFileBytes(source, bytes);
    ASSERT_EQ(checkRestoreSource(source, data), RestoreCheck::Ok);
    RestoreResult r = restoreDataFile(file, source, dir.path().string(), {2026y / March / 7, 8, 0});
    EXPECT_EQ(r.status, RestoreStatus::OpenFailed);
    EXPECT_TRUE(r.openMessage.starts_with(damagedMessage())) << r.openMessage;
    // The previous data is back by itself: no advice to restore by hand.
    EXPECT_EQ(r.openMessage.find("自动备份"), std::string::npos) << r.openMessage;
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(gradeName(file), "初一");
}

TEST_F(BackupTest, FailedRestoreCopyReopensTheCurrentFile)
{
    // A directory given as the source makes the copy fail, and the data file keeps its open
    // header.
    fs::create_directory(dir.file("folder.tqx"));
    RestoreResult r = restoreDataFile(file, dir.file("folder.tqx"), dir.path().string(), {2026y / March / 7, 8, 0});
    EXPECT_EQ(r.status, RestoreStatus::CopyFailed);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(gradeName(file), "初一");
    EXPECT_EQ(headerOf(data), openHeader());
}

TEST_F(BackupTest, ClearCommandsCascade)
{
    auto& db = file.db();
    // One row goes into each table so that each clear command's reach can be seen.
    db.execScript(
        "insert into banbd values(1,'1班',1,1); insert into daybd values(1,'星期一');"
        "insert into jieshu values(4,3,0); insert into timebd(jieid,jietime) values(1,'8:00');"
        "insert into publictimebd(beforjie,timestr) values(0,'早读');"
        "insert into gudinbd values(1,'班会',1,1,1); insert into kemubd(kemuid,kemuname) values(1,'语文');"
        "insert into kemujieshu values(1,1,50); insert into teabd(teaid,teaname,islock) values(1,'王',1);"
        "insert into renkebd(difid,teaid,banid,keid,jieshu,heban) values(0,1,1,1,50,0);"
        "insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke,teshu) values(1,1,1,1,1,1,0);");
    // Command 6 empties kechenbd and unlocks teachers and classes, but keeps the renkebd
    // assignments.
    runClear(db, *clearCommand(6));
    EXPECT_EQ(db.queryInt("select count(*) from kechenbd"), 0);
    EXPECT_EQ(db.queryInt("select islock from teabd"), 0);
    EXPECT_EQ(db.queryInt("select islock from banbd"), 0);
    EXPECT_EQ(db.queryInt("select count(*) from renkebd"), 1);

    // Command 2 empties fixed lessons and both time tables, but keeps days and period counts.
    runClear(db, *clearCommand(2));
    EXPECT_EQ(db.queryInt("select count(*) from gudinbd") + db.queryInt("select count(*) from timebd") +
                  db.queryInt("select count(*) from publictimebd"),
              0);
    EXPECT_EQ(db.queryInt("select count(*) from daybd"), 1);
    EXPECT_EQ(db.queryInt("select count(*) from jieshu"), 1);

    db.exec("insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke,teshu) values(1,1,1,1,1,1,0)");
    db.exec("insert into gudinbd values(1,'班会',1,1,1)");
    // Command 1 clears the grade and everything hanging on it, while subjects and teachers remain.
    runClear(db, *clearCommand(1));
    for (const char* t : {"jibd", "banbd", "kemujieshu", "renkebd", "kechenbd", "gudinbd"})
        EXPECT_EQ(db.queryInt(std::string("select count(*) from ") + t), 0) << t;
    EXPECT_EQ(db.queryInt("select count(*) from kemubd"), 1);
    EXPECT_EQ(db.queryInt("select count(*) from teabd"), 1);
    // No command is numbered 5; secondAlways is set on command 6 and not on command 3.
    EXPECT_EQ(clearCommand(5), nullptr);
    EXPECT_TRUE(clearCommand(6)->secondAlways);
    EXPECT_FALSE(clearCommand(3)->secondAlways);
}
