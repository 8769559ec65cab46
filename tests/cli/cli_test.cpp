#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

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
    EXPECT_TRUE(qv::store::checkMDB(path));
    EXPECT_EQ(qv::test::readFileBytes(path).substr(0, 16),
              std::string(qv::store::ClosedFileMarker.begin(), qv::store::ClosedFileMarker.end()));

    auto again = cli("init " + shellQuote(path));
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.out.find("已存在"), std::string::npos) << again.out;
}

TEST(Cli, InfoErrors)
{
    qv::test::TempDir dir;
    auto missing = cli("info " + shellQuote(dir.file("none.dat")));
    EXPECT_NE(missing.exitCode, 0);

    const auto foreign = dir.file("foreign.dat");
    const std::string bytes = "not a data file at all, just text\n";
    qv::test::writeFileBytes(foreign, bytes);
    auto notOurs = cli("info " + shellQuote(foreign));
    EXPECT_EQ(notOurs.exitCode, 1);
    EXPECT_NE(notOurs.out.find("不是Quorvex的数据库文件"), std::string::npos) << notOurs.out;
    EXPECT_EQ(qv::test::readFileBytes(foreign), bytes);

    EXPECT_EQ(cli("frobnicate").exitCode, 2);
    // The one version of the program, as the build states it.
    auto version = cli("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Quorvex 1.0\n");
    EXPECT_EQ(cli("info a b").exitCode, 2);
}

}  // namespace
