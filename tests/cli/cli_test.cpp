#include "store/datafile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct Run {
    int exitCode;
    std::string out;
};

std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs quorvex-cli with stdout and stderr together.
Run cli(const std::string& args)
{
    std::string cmd = shellQuote(QUORVEX_CLI_PATH) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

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
    EXPECT_EQ(cli("info a b").exitCode, 2);
}

}  // namespace
