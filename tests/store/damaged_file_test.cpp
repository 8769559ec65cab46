// A damaged data file is refused at opening, left as it came, and the refusal names the newest
// automatic backup and how to put it back.

#include "store/backup.h"
#include "store/database.h"
#include "store/datafile.h"
#include "support/stale_index.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace qv::store;
namespace fs = std::filesystem;

namespace {

// QUORVEX_HOME points at a folder of the test's own while it lives.
struct ProgramFolder {
    qv::test::TempDir dir;
    // The variable points at this object's folder for its lifetime; the destructor unsets it so
    // later tests do not look in a deleted folder.
    ProgramFolder() { ::setenv("QUORVEX_HOME", dir.path().c_str(), 1); }
    ~ProgramFolder() { ::unsetenv("QUORVEX_HOME"); }
    std::string put(const std::string& name, int ageSeconds)
    {
        const fs::path p = dir.path() / name;
        fs::create_directories(p.parent_path());
        qv::test::writeFileBytes(p.string(), "backup");
        // Backdating the modification time lets a test choose which file is newest without
        // depending on the order of the writes.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
        return p.string();
    }
};

TEST(DamagedFile, StaleIndexPageIsRefusedAndTheFileLeftAsItCame)
{
    qv::test::TempDir dir;
    ProgramFolder home;
    const std::string path = dir.file("school.dat");
    qv::test::makeStaleIndexFile(path);
    const std::string bytes = qv::test::readFileBytes(path);
    home.put(kAutoBackupName, 3600);
    // The import backup is younger (60 s) than the restore backup (3600 s), so it is the one the
    // message must name.
    const std::string newest = home.put(std::string(kImportBackupFolder) + "/导入前备份_school_20261213_101500.tqx", 60);

    // The open runs twice: a refused open must leave the file byte-for-byte unchanged, so the
    // second attempt meets the same damage.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DataFile f;
        const OpenResult r = f.open(path);
        EXPECT_EQ(r.status, OpenStatus::Damaged);
        EXPECT_FALSE(f.isOpen());
        EXPECT_TRUE(r.message.starts_with(damagedMessage() + "\n详细信息：")) << r.message;
        EXPECT_NE(r.message.find("ix_banbd_jiid"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("最近的自动备份：" + newest), std::string::npos) << r.message;
        // The message tells the user to copy the backup over the damaged file's own path.
        EXPECT_NE(r.message.find("复制为" + path), std::string::npos) << r.message;
        EXPECT_EQ(qv::test::readFileBytes(path), bytes);
    }
}

// One byte of the header, or a file cut short, and nothing SQLite would report at opening.
TEST(DamagedFile, DamagedHeadersAreRefusedAsDamaged)
{
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        OpenStatus status;
        const char* says;
    };
    // Offsets are from SQLite's file header: 16 holds the page size, 18 and 19 the write and read
    // versions, and 20 the reserved bytes per page. Both versions set to 2 marks a WAL-mode file,
    // which is reported as not this program's file rather than as damage.
    const std::vector<Case> cases = {
        // SQLite would open it read-only and call every later write a read-only file.
        {"write version 3", [](std::string& b) { b[18] = 3; }, OpenStatus::Damaged, "第19、20字节"},
        {"write version 0", [](std::string& b) { b[18] = 0; }, OpenStatus::Damaged, "第19、20字节"},
        {"half of WAL", [](std::string& b) { b[19] = 2; }, OpenStatus::Damaged, "第19、20字节"},
        {"reserved bytes", [](std::string& b) { b[20] = 8; }, OpenStatus::Damaged, "结构检查"},
        {"page size", [](std::string& b) { b[16] = 3; }, OpenStatus::Damaged, "详细信息："},
        {"cut short", [](std::string& b) { b.resize(60); }, OpenStatus::Damaged, "60字节"},
        {"WAL file", [](std::string& b) { b[18] = b[19] = 2; }, OpenStatus::NotOurs, "不是Quorvex的数据库文件"},
    };
    qv::test::TempDir dir;
    ProgramFolder home;
    const std::string good = dir.file("good.dat");
    createDataFile(good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".dat");
        std::string bytes = qv::test::readFileBytes(good);
        c.damage(bytes);
        qv::test::writeFileBytes(path, bytes);
        DataFile f;
        const OpenResult r = f.open(path);
        EXPECT_EQ(r.status, c.status) << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_EQ(qv::test::readFileBytes(path), bytes);
    }
}

TEST(DamagedFile, ReadOnlyErrorOnAWritableFileIsToldAsDamage)
{
    qv::test::TempDir dir;
    ProgramFolder home;
    const std::string path = dir.file("w.dat");
    qv::test::writeFileBytes(path, "x");
    // A read-only error of the kind a failed write step would report, built by hand.
    const DbError readOnly("step failed", SQLITE_READONLY, path, "attempt to write a readonly database");
    const std::string m = storeErrorMessage(readOnly, path);
    EXPECT_TRUE(m.starts_with(damagedMessage())) << m;
    // The fresh program folder holds no backups, so the message says none was found.
    EXPECT_NE(m.find("没有找到自动备份"), std::string::npos) << m;
    // Root ignores permission bits, so the read-only branch runs only for other users; once the
    // file really is read-only, the read-only message is given instead of damage.
    if (::geteuid() != 0) {
        fs::permissions(path, fs::perms::owner_read);
        EXPECT_TRUE(storeErrorMessage(readOnly, path).starts_with(readOnlyMessage(path)));
    }
}

TEST(DamagedFile, LatestAutomaticBackupIsTheNewestOfTheRestoreAndImportBackups)
{
    const std::string imp = std::string(kImportBackupFolder) + "/" + kImportBackupPrefix;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> files;  // name, age in seconds
        std::string dataFile;
        std::string expected;  // a name from `files`, or empty
    };
    // An import backup counts only when its name is the data file's stem (underscores allowed)
    // followed by a well-formed stamp; with an empty data file path any stem counts, and between
    // candidates the newest modification time wins.
    const std::vector<Case> cases = {
        {"none", {}, "/x/db.dat", ""},
        {"restore only", {{kAutoBackupName, 50}}, "/x/db.dat", kAutoBackupName},
        {"import newer", {{kAutoBackupName, 50}, {imp + "db_20260101_120000.tqx", 10}}, "/x/db.dat",
         imp + "db_20260101_120000.tqx"},
        {"restore newer", {{kAutoBackupName, 5}, {imp + "db_20260101_120000.tqx", 10}}, "/x/db.dat", kAutoBackupName},
        {"other file's import", {{kAutoBackupName, 50}, {imp + "other_20260101_120000.tqx", 10}}, "/x/db.dat",
         kAutoBackupName},
        {"stem with underscores", {{imp + "my_school_20260101_120000.tqx", 10}}, "/x/my_school.dat",
         imp + "my_school_20260101_120000.tqx"},
        {"any file's import", {{imp + "other_20260101_120000.tqx", 10}}, "", imp + "other_20260101_120000.tqx"},
        {"not a stamp", {{imp + "db_2026010x_120000.tqx", 10}, {imp + "db_20260101_1200.tqx", 10}}, "/x/db.dat", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so files from one case cannot win in another.
        ProgramFolder home;
        for (const auto& [name, age] : c.files)
            home.put(name, age);
        const std::string found = latestAutomaticBackupIn(home.dir.path().string(), c.dataFile);
        // The result is the full path inside the folder, or empty when nothing qualifies.
        EXPECT_EQ(found, c.expected.empty() ? std::string() : (home.dir.path() / c.expected).string());
    }
}

}  // namespace
