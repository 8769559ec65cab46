// Damaged files and failed writes as the command line tells them: in words, with what to do,
// SQLite's own text only after "详细信息：".

#include "store/backup.h"
#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/stale_index.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qv::test::runCli;
using qv::test::shellQuote;

// The program folder of the commands run by the test.
struct ProgramFolder {
    qv::test::TempDir dir;
    ProgramFolder() { ::setenv("QUORVEX_HOME", dir.path().c_str(), 1); }
    ~ProgramFolder() { ::unsetenv("QUORVEX_HOME"); }
};

// Runs bash script text; stderr joins stdout.
qv::test::CliRun runShell(const std::string& script)
{
    FILE* p = popen(("bash -c " + shellQuote(script) + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CliFiles, StaleIndexIsRefusedByEveryCommandWithTheNewestBackup)
{
    qv::test::TempDir dir;
    ProgramFolder home;
    const std::string path = dir.file("school.dat");
    qv::test::makeStaleIndexFile(path);
    const std::string bytes = qv::test::readFileBytes(path);
    const std::string backup = home.dir.file(qv::store::kAutoBackupName);
    qv::test::writeFileBytes(backup, "kept before a restore");

    const std::string file = shellQuote(path);
    for (const std::string& command :
         {"info " + file, "verify " + file, "schedule " + file + " --effort 1", "show " + file + " --class 1",
          "export " + file + " --kind classes --out " + shellQuote(dir.file("x.xlsx")),
          "invigilate " + file + " --plan 1", "tasks " + file}) {
        SCOPED_TRACE(command);
        const auto r = runCli(command);
        EXPECT_EQ(r.exitCode, 3) << r.out;
        EXPECT_NE(r.out.find(qv::store::damagedMessage() + "\n详细信息："), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("ix_banbd_jiid"), std::string::npos);
        EXPECT_NE(r.out.find("最近的自动备份：" + backup), std::string::npos) << r.out;
        EXPECT_EQ(qv::test::readFileBytes(path), bytes);
    }
}

// SQLite opens a file whose format version byte is too high read-only; a writable file must not
// be called read-only for that.
TEST(CliFiles, OneDamagedHeaderByteIsToldAsDamageNotAsReadOnly)
{
    qv::test::TempDir dir;
    ProgramFolder home;
    const std::string path = dir.file("s.dat");
    ASSERT_EQ(runCli("demo " + shellQuote(path) + " --size small").exitCode, 0);
    std::string bytes = qv::test::readFileBytes(path);
    bytes[18] = 3;
    qv::test::writeFileBytes(path, bytes);
    const auto r = runCli("schedule " + shellQuote(path) + " --effort 1 --seed 1");
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("损坏"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("只读的"), std::string::npos) << r.out;
    EXPECT_EQ(qv::test::readFileBytes(path), bytes);
}

// A write that fails half way through the plan's save: nothing of the plan is saved, and the
// user reads what happened without the SQL statement.
TEST(CliFiles, InvigilateWriteFailuresAreToldInWords)
{
    qv::test::TempDir dir;
    const std::string data = dir.file("inv.dat");
    ASSERT_EQ(runCli("demo " + shellQuote(data) + " --size large --seed 1").exitCode, 0);
    const auto size = std::filesystem::file_size(data);
    const std::string cli = shellQuote(QUORVEX_CLI_PATH);
    struct Case {
        const char* name;
        std::string shell;  // runs the command on "$F"
        const char* says;
    };
    const std::vector<Case> cases = {
        // The file may not grow: the write fails with EFBIG.
        {"file size limit", "trap '' XFSZ; prlimit --fsize=" + std::to_string(size + 1000) + " " + cli +
                                " invigilate \"$F\" --plan 1 --seed 5",
         "读写数据库文件"},
        // A small private file system, nearly full (needs the right to mount one: else skipped).
        {"disk full",
         "unshare -m sh -c 'mount -t tmpfs -o size=1400k tmpfs \"$D\" || exit 99; cp \"$F\" \"$D/\"; "
         "head -c $(( $(df -B1 --output=avail \"$D\" | tail -1) - 40000 )) /dev/zero > \"$D/fill\"; " +
             cli + " invigilate \"$D/inv.dat\" --plan 1 --seed 5'",
         "磁盘空间不足"},
    };
    std::filesystem::create_directory(dir.file("mnt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [code, out] =
            runShell("export F=" + shellQuote(data) + " D=" + shellQuote(dir.file("mnt")) + "; " + c.shell);
        if (code == 99 || out.find("unshare:") != std::string::npos) {
            std::cout << "skipped: " << c.name << " (cannot mount here)\n";
            continue;
        }
        EXPECT_EQ(code, 3) << out;
        EXPECT_NE(out.find("监考安排没有保存"), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("\n详细信息："), std::string::npos) << out;
        EXPECT_EQ(out.find("delete from"), std::string::npos) << out;
        EXPECT_EQ(out.find("step failed"), std::string::npos) << out;
    }
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// init and demo killed half way (the file may not grow past a limit): nothing at the target, and
// the next run removes the leftover and makes the file.
TEST(CliFiles, KilledInitOrDemoLeavesNoFileAndTheNextRunClearsUp)
{
    struct Case {
        const char* command;
        const char* options;
        int limit;  // bytes the file may grow to
    };
    for (const Case& c : {Case{"init", "", 8192}, Case{"demo", " --size small", 60000}}) {
        SCOPED_TRACE(c.command);
        qv::test::TempDir dir;
        const std::string target = dir.file("new.dat");
        const std::string args = std::string(c.command) + " " + shellQuote(target) + c.options;
        const auto killed =
            runShell("prlimit --fsize=" + std::to_string(c.limit) + " " + shellQuote(QUORVEX_CLI_PATH) + " " + args);
        EXPECT_EQ(killed.exitCode, 128 + SIGXFSZ) << killed.out;
        EXPECT_FALSE(std::filesystem::exists(target));
        const auto left = namesIn(dir.path().string());
        EXPECT_FALSE(left.empty());
        for (const std::string& name : left)
            EXPECT_TRUE(name.starts_with(".new.dat.part")) << name;
        const auto again = runCli(args);
        EXPECT_EQ(again.exitCode, 0) << again.out;
        EXPECT_EQ(namesIn(dir.path().string()), std::vector<std::string>{"new.dat"});
        EXPECT_EQ(runCli("info " + shellQuote(target)).exitCode, 0);
    }
}

}  // namespace
