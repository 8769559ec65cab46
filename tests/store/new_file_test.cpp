// New data files are built under a hidden name and moved into place only when whole.

#include "store/datafile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

using namespace qv::store;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(NewFile, LeftoversOfKilledBuildsGoAndOnlyTheirs)
{
    qv::test::TempDir dir;
    const std::string target = dir.file("t.dat");
    for (const char* name : {".t.dat.partab12cd", ".t.dat.partab12cd-journal", ".other.dat.partzz99zz", "t.dat.part"})
        qv::test::writeFileBytes(dir.file(name), "left");
    createDataFile(target);
    EXPECT_TRUE(checkMDB(target));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"t.dat", ".other.dat.partzz99zz", "t.dat.part"}));
    DataFile f;
    EXPECT_TRUE(f.open(target).ok());
}

// A build that is running holds its hidden file: another build of the same target leaves it.
TEST(NewFile, ARunningBuildIsNotTakenForALeftover)
{
    qv::test::TempDir dir;
    const std::string target = dir.file("t.dat");
    const std::string leftover = dir.file(".t.dat.partold000");
    qv::test::writeFileBytes(leftover, "left");
    {
        PendingFile running(target);
        EXPECT_FALSE(fs::exists(leftover)) << "no build was running when this one started";
        qv::test::writeFileBytes(running.path(), "half");
        EXPECT_EQ(removeLeftoverPartFiles(target), 0);
        EXPECT_TRUE(fs::exists(running.path()));
    }
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{}) << "an abandoned build removes its own file";
}

TEST(NewFile, ATargetThatAppearedMeanwhileIsNeverReplaced)
{
    qv::test::TempDir dir;
    const std::string target = dir.file("t.dat");
    {
        PendingFile p(target);
        qv::test::writeFileBytes(p.path(), "new");
        qv::test::writeFileBytes(target, "someone else's");
        EXPECT_THROW(p.commit(), DbError);
    }
    EXPECT_EQ(qv::test::readFileBytes(target), "someone else's");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"t.dat"});
    EXPECT_THROW(createDataFile(target), DbError);
    EXPECT_EQ(qv::test::readFileBytes(target), "someone else's");
}

// A build killed half way (by the signal of a file that may not grow past 8 KB) leaves nothing at
// the target, and the next build clears its leftover and succeeds.
TEST(NewFile, AKilledBuildLeavesNoFileAtTheTarget)
{
    qv::test::TempDir dir;
    const std::string target = dir.file("t.dat");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit small{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &small);
        try {
            createDataFile(target);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(namesIn(dir.path()).empty()) << "the killed build's hidden file";
    createDataFile(target);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"t.dat"});
    DataFile f;
    EXPECT_TRUE(f.open(target).ok());
}

}  // namespace
