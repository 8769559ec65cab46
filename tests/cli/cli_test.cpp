/*
 * Runs the built program through runCli on files in a TempDir and checks three things: exit codes,
 * the Chinese messages, and that a file the program refuses keeps its exact bytes. init makes an
 * empty data file and demo makes a filled one. The other commands (info, verify, show, schedule)
 * then run on good or unusable files. Exit 0 is success, 2 is a bad command or argument, and 3 is
 * a file that cannot be used or that init finds already there.
 */
#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using qv::test::shellQuote;

qv::test::CliRun cli(const std::string& args) { return qv::test::runCli(args); }

TEST(Cli, InitThenInfo)
{
    qv::test::TempDir dir;
    const auto path = dir.file("x.dat");
    auto init = cli("init " + shellQuote(path));
    ASSERT_EQ(init.exitCode, 0) << init.out;
    auto info = cli("info " + shellQuote(path));
    ASSERT_EQ(info.exitCode, 0) << info.out;
    EXPECT_NE(info.out.find("classes: 0"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("HasTimetable: 0"), std::string::npos) << info.out;
    // A properly closed file starts with the 16 bytes of ClosedFileMarker, so comparing the file's
    // first 16 bytes shows that init left it closed.
    EXPECT_TRUE(qv::store::checkMDB(path));
    EXPECT_EQ(qv::test::readFileBytes(path).substr(0, 16),
              std::string(qv::store::ClosedFileMarker.begin(), qv::store::ClosedFileMarker.end()));

    // A second init on the same path must refuse with "已存在" instead of overwriting the file made
    // above.
    auto again = cli("init " + shellQuote(path));
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.out.find("已存在"), std::string::npos) << again.out;
}

TEST(Cli, InfoErrors)
{
    qv::test::TempDir dir;
    // Only a non-zero code is required here; the fault test below requires exactly 3 for a missing
    // file.
    auto missing = cli("info " + shellQuote(dir.file("none.dat")));
    EXPECT_NE(missing.exitCode, 0);

    const auto foreign = dir.file("foreign.dat");
    const std::string bytes = "not a data file at all, just text\n";
    qv::test::writeFileBytes(foreign, bytes);
    auto notOurs = cli("info " + shellQuote(foreign));
    EXPECT_EQ(notOurs.exitCode, 3);
    EXPECT_NE(notOurs.out.find("不是Quorvex的数据库文件"), std::string::npos) << notOurs.out;
    // Rejecting the text file must not have written to it.
    EXPECT_EQ(qv::test::readFileBytes(foreign), bytes);

    // An unknown command and an extra argument to info are usage errors, both exit 2.
    EXPECT_EQ(cli("frobnicate").exitCode, 2);
    // The one version of the program, as the build states it.
    auto version = cli("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Quorvex 1.0\n");
    EXPECT_EQ(cli("info a b").exitCode, 2);
}

// The "damaged" case puts this marker in front of 9000 filler bytes and expects "损坏", where plain
// text gets "不是Quorvex的数据库文件".
std::string marker() { return std::string(qv::store::ClosedFileMarker.begin(), qv::store::ClosedFileMarker.end()); }

// Every command that opens a file answers a file it cannot use with exit 3 and a message in
// words, and leaves the file as it was.
TEST(Cli, FileFaultsExitThreeWithAMessageAndLeaveTheFile)
{
    qv::test::TempDir dir;
    const auto good = dir.file("good.dat");
    ASSERT_EQ(cli("init " + shellQuote(good)).exitCode, 0);
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;  // written first when not empty
        const char* says;
    };
    ::mkfifo(dir.file("pipe.dat").c_str(), 0600);
    const std::vector<Case> cases = {
        {"missing", dir.file("none.dat"), "", "找不到数据库文件"},
        {"not ours", dir.file("text.dat"), "plain text, not a data file\n", "不是Quorvex的数据库文件"},
        {"damaged", dir.file("bad.dat"), marker() + std::string(9000, '\x5a'), "损坏"},
        {"FIFO", dir.file("pipe.dat"), "", "不是Quorvex的数据库文件"},
        {"folder", dir.path().string(), "", "不是Quorvex的数据库文件"},
    };
    for (const auto& c : cases) {
        // An empty bytes field means the path is missing, a FIFO or the folder, so nothing is
        // written and, further down, nothing is compared.
        if (!c.bytes.empty())
            qv::test::writeFileBytes(c.file, c.bytes);
        // Each of the four commands runs on each of the five cases, 20 runs in all; show takes its
        // --class option before the path.
        for (const char* command : {"info ", "verify ", "show --class 1 ", "schedule "}) {
            SCOPED_TRACE(std::string(c.name) + " / " + command);
            auto r = cli(command + shellQuote(c.file));
            EXPECT_EQ(r.exitCode, 3) << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
            // The words "SQL" must not appear anywhere in the message.
            EXPECT_EQ(r.out.find("SQL"), std::string::npos) << r.out;
            if (!c.bytes.empty()) {
                EXPECT_EQ(qv::test::readFileBytes(c.file), c.bytes);
            }
        }
    }
}

TEST(Cli, ExitCodesOfTheOtherOutcomes)
{
    qv::test::TempDir dir;
    const auto path = dir.file("s.dat");
    ASSERT_EQ(cli("demo " + shellQuote(path) + " --size small").exitCode, 0);
    EXPECT_EQ(cli("verify " + shellQuote(path)).exitCode, 0);
    // Class 999 does not exist in the small demo file, so this is an argument error (2), not a
    // file fault (3).
    EXPECT_EQ(cli("show " + shellQuote(path) + " --class 999").exitCode, 2);
    EXPECT_EQ(cli("schedule " + shellQuote(path) + " --effort 7").exitCode, 2);
    auto exists = cli("init " + shellQuote(path));
    // Here init on an existing file is pinned to exit 3.
    EXPECT_EQ(exists.exitCode, 3);
    EXPECT_NE(exists.out.find("已存在"), std::string::npos);
}

}  // namespace
