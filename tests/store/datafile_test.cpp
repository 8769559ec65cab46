/*
 * Tests the normal life of a data file through DataFile and the free functions beside it. These
 * are the closed marker and the open header, playback of a hot journal, refusal of foreign,
 * damaged, missing and already held files, and compaction past the size limit. The tests also
 * cover how short names are filled. Each test gets a freshly created file, db.dat, in a temporary
 * folder. addLessons fills it through a DataFile and commits in one transaction.
 */
#include "store/datafile.h"
#include "store/database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using namespace qv::store;
namespace fs = std::filesystem;

namespace {

std::string headerOf(const std::string& path) { return qv::test::readFileBytes(path).substr(0, 16); }
std::string asString(const Header& h) { return std::string(h.begin(), h.end()); }

void addLessons(const std::string& path, int count)
{
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    auto& db = f.db();
    Transaction tx(db);
    db.execScript("insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);"
                  "insert into daybd values(1,'星期一'); insert into kemubd(kemuid,kemuname) values(1,'语文');"
                  "insert into teabd(teaid,teaname) values(1,'王老师');");
    for (int i = 1; i <= count; ++i)
        db.exec("insert into kechenbd(kechenid,theday,thejie,theban,thetea,theke,teshu) values(?,1,1,1,1,1,?)", i,
                i % 1000);
    tx.commit();
}

struct DataFileTest : ::testing::Test {
    qv::test::TempDir dir;
    std::string path = dir.file("db.dat");
    void SetUp() override { createDataFile(path); }
};

TEST_F(DataFileTest, MarkedFileOpensWithSqliteHeaderAndIsMarkedAgainAfterClose)
{
    EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
    EXPECT_TRUE(checkMDB(path));
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    EXPECT_EQ(headerOf(path), asString(kOpenHeader));
    EXPECT_FALSE(f.flags().HasClasses);
    // A new file starts with these flag values.
    EXPECT_EQ(f.flags().TimetableLayout, 1);
    f.close();
    EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
    EXPECT_FALSE(fs::exists(path + ".lock"));
}

TEST_F(DataFileTest, FileLeftOpenByACrashOpensNormally)
{
    // uncrypMDB leaves the file with the open header, as a crash before close would.
    ASSERT_TRUE(uncrypMDB(path));
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    f.close();
    EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
}

TEST_F(DataFileTest, HotJournalIsPlayedBackBeforeTheMarkerIsWritten)
{
    addLessons(path, 2000);
    // The plain SQLite header lets the child below open the file with a plain Database.
    ASSERT_TRUE(uncrypMDB(path));
    // A child changes every lesson and dies before committing, leaving a hot journal and
    // spilled pages in the file.
    pid_t pid = fork();
    if (pid == 0) {
        Database db;
        db.open(path);
        // A cache of one page forces changed pages into the file before commit. _exit then ends
        // the child without committing or closing, leaving a hot journal.
        db.execScript("PRAGMA cache_size=1; BEGIN; update kechenbd set teshu=-1;");
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(hasHotJournal(path));

    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    // No lesson keeps the uncommitted -1, so the journal was played back before the file was used.
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd where teshu=-1"), 0);
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd"), 2000);
    f.close();
    EXPECT_FALSE(hasHotJournal(path));
    EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
}

TEST_F(DataFileTest, ForeignFilesAreRefusedAndLeftByteIdentical)
{
    const std::string foreign = dir.file("notes.dat");
    const std::string bytes = std::string("PK\x03\x04 this is a zip archive, not ours") + std::string(4000, 'x');
    qv::test::writeFileBytes(foreign, bytes);
    DataFile f;
    auto r = f.open(foreign);
    EXPECT_EQ(r.status, OpenStatus::NotOurs);
    EXPECT_EQ(r.message, "打开数据库文件" + foreign + "有误，您的数据库文件不是Quorvex的数据库文件。");
    EXPECT_EQ(qv::test::readFileBytes(foreign), bytes);
    EXPECT_FALSE(fs::exists(foreign + ".lock"));

    // Six bytes are fewer than any full header, so checkMDB rejects the file.
    qv::test::writeFileBytes(dir.file("short.dat"), "SQLite");
    EXPECT_FALSE(checkMDB(dir.file("short.dat")));
    EXPECT_FALSE(checkMDB(dir.file("absent.dat")));
    // A path that does not exist gets its own status, not NotOurs.
    EXPECT_EQ(f.open(dir.file("absent.dat")).status, OpenStatus::Missing);
}

TEST_F(DataFileTest, DamagedFileIsReported)
{
    std::string bytes = asString(ClosedFileMarker) + std::string(8192, '\x5a');
    qv::test::writeFileBytes(path, bytes);
    DataFile f;
    auto r = f.open(path);
    EXPECT_EQ(r.status, OpenStatus::Damaged);
    EXPECT_TRUE(r.message.starts_with("打开数据库文件出错，有可能您的数据库文件损坏了。\n详细信息：")) << r.message;
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(qv::test::readFileBytes(path), bytes);
    EXPECT_FALSE(fs::exists(path + ".lock"));
}

TEST_F(DataFileTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    DataFile first, second;
    ASSERT_TRUE(first.open(path).ok());
    auto r = second.open(path);
    EXPECT_EQ(r.status, OpenStatus::InUse);
    EXPECT_NE(r.message.find(path), std::string::npos);
    // The refused second opening does not change the holder's open header.
    EXPECT_EQ(headerOf(path), asString(kOpenHeader));
    first.close();
    EXPECT_TRUE(second.open(path).ok());
}

TEST_F(DataFileTest, OpeningAnotherFileKeepsTheCurrentOneWhenTheNewOneIsRefused)
{
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    qv::test::writeFileBytes(dir.file("junk.dat"), std::string(64, 'j'));
    // A refused open keeps the current file open at its old path.
    EXPECT_EQ(f.open(dir.file("junk.dat")).status, OpenStatus::NotOurs);
    EXPECT_TRUE(f.isOpen());
    EXPECT_EQ(f.path(), path);

    const std::string other = dir.file("other.dat");
    createDataFile(other);
    // A successful open of another file closes the first, which gets its marker back.
    ASSERT_TRUE(f.open(other).ok());
    EXPECT_EQ(headerOf(path), asString(ClosedFileMarker));
    EXPECT_EQ(headerOf(other), asString(kOpenHeader));
}

TEST(CompactionRule, OnlyFilesOverNineMillionBytes)
{
    struct Case {
        std::int64_t size;
        bool compact;
    };
    // The limit is strict: 9,000,000 bytes is not compacted, one byte more is.
    for (auto c : {Case{0, false}, Case{8'999'999, false}, Case{9'000'000, false}, Case{9'000'001, true},
                   Case{50'000'000, true}})
        EXPECT_EQ(needsCompaction(c.size), c.compact) << c.size;
}

TEST_F(DataFileTest, PaddedFilesAreCompactedOnlyPastTheLimit)
{
    addLessons(path, 500);
    for (std::uintmax_t size : {std::uintmax_t{9'000'000}, std::uintmax_t{9'000'001}}) {
        const std::string copy = dir.file("padded" + std::to_string(size) + ".dat");
        fs::copy_file(path, copy);
        fs::resize_file(copy, size);  // SQLite ignores the bytes past its last page
        DataFile f;
        ASSERT_TRUE(f.open(copy).ok());
        EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd"), 500);
        f.close();
        // At exactly the limit the size stays the same; one byte over, the file shrinks below
        // 1,000,000.
        if (size == 9'000'000)
            EXPECT_EQ(fs::file_size(copy), size);
        else
            EXPECT_LT(fs::file_size(copy), 1'000'000u);
        EXPECT_FALSE(fs::exists(copy + ".compact"));
        EXPECT_FALSE(fs::exists(copy + ".aside"));
    }
}

TEST_F(DataFileTest, CompactionKeepsEveryRow)
{
    addLessons(path, 3000);
    {
        DataFile f;
        ASSERT_TRUE(f.open(path).ok());
        // The DataFile closes when this scope ends, with 2900 deleted lessons leaving free pages.
        f.db().exec("delete from kechenbd where kechenid > 100");
    }
    ASSERT_TRUE(uncrypMDB(path));
    auto before = fs::file_size(path);
    ASSERT_TRUE(compactTqx(path));
    EXPECT_LT(fs::file_size(path), before);
    Database db;
    db.open(path);
    EXPECT_EQ(db.queryInt("select count(*) from kechenbd"), 100);
    // The 100 kept lessons have teshu 1 to 100, summing to 5050.
    EXPECT_EQ(db.queryInt("select sum(teshu) from kechenbd"), 5050);
}

TEST_F(DataFileTest, FailedCompactionLeavesTheFileAsItWas)
{
    const std::string junk = dir.file("junk.dat");
    // The open header followed by junk: compactTqx fails and must leave no copy or aside file.
    const std::string bytes = asString(kOpenHeader) + std::string(10000, '\x01');
    qv::test::writeFileBytes(junk, bytes);
    EXPECT_FALSE(compactTqx(junk));
    EXPECT_EQ(qv::test::readFileBytes(junk), bytes);
    EXPECT_FALSE(fs::exists(junk + ".compact"));
    EXPECT_FALSE(fs::exists(junk + ".aside"));
}

TEST_F(DataFileTest, ShortNamesAreFilledByCharacters)
{
    DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    auto& db = f.db();
    db.execScript("insert into kemubd(kemuid,kemuname,kemuname2) values(1,'信息技术',''), (2,'PE','');"
                  "insert into teabd(teaid,teaname,teaname2) values(1,'欧阳修文',''), (2,'李',''), (3,'Li Lei','');");
    // True here because every short name was inserted as an empty string.
    EXPECT_TRUE(shortNamesAllEmpty(db));
    fillShortNames(db);
    EXPECT_FALSE(shortNamesAllEmpty(db));
    Statement s = db.prepare("select kemuname2 from kemubd order by kemuid");
    ASSERT_TRUE(s.step());
    // Subject short names take the first character, whether Chinese or Latin.
    EXPECT_EQ(s.getText(0), "信");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.getText(0), "P");
    Statement t = db.prepare("select teaname2 from teabd order by teaid");
    // Teacher short names take the last two characters, or the whole name when it has one: 欧阳修文
    // gives 修文, 李 stays 李, and Li Lei gives ei.
    for (const char* want : {"修文", "李", "ei"}) {
        ASSERT_TRUE(t.step());
        EXPECT_EQ(t.getText(0), want);
    }
}

}  // namespace
