/*
 * Runs the scheduler through runOnce on demo files in a temporary directory. It checks the run
 * against the command-line run, against cancellation, and for the stored completion choice. Each
 * ClosedDemo creates its own file, which each test opens with DataFile and closes before
 * comparing. The last two tests cover the class checkbox rules and the parsing of a fixed seed.
 */
#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "sched_fixture.h"
#include "scheduling/run_driver.h"
#include "store/datafile.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace qv::scheduling;

struct ClosedDemo {
    qv::test::TempDir dir;
    std::string path;
    ClosedDemo(qv::engine::DemoSize size, const char* name) : path(dir.file(name))
    {
        qv::engine::createDemoFile(path, size, 2);
    }
};

std::string digestOf(const std::string& path)
{
    qv::store::DataFile f;
    EXPECT_TRUE(f.open(path).ok());
    // Digests kechenbd, the table of placed lessons, so two files compare by their timetables
    // alone.
    std::string d = kechenbdDigest(f.db());
    f.close();
    return d;
}

TEST(RunDriver, APageRunEqualsTheCommandLineRunWithTheSameSeed)
{
    ClosedDemo page(qv::engine::DemoSize::Small, "page.dat"), cli(qv::engine::DemoSize::Small, "cli.dat");
    {
        qv::store::DataFile f;
        ASSERT_TRUE(f.open(page.path).ok());
        RunSettings s;
        s.options = qv::engine::loadPaiOpt(f.db());
        s.seed = 8;
        int last = -1;
        // The progress callback keeps the last percentage, and a finished run reports 100.
        const auto r = runOnce(f.db(), s, [&](int p) { last = p; }, nullptr);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.seed, 8u);
        EXPECT_EQ(last, 100);
        f.close();
    }
    // Same seed 8, run through the command line on the second file; equal digests show both paths
    // place the same lessons.
    const auto run = qv::test::runCli("schedule " + qv::test::shellQuote(cli.path) + " --seed 8", false);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string d = digestOf(page.path);
    EXPECT_EQ(d, digestOf(cli.path));
    qv::store::DataFile f;
    ASSERT_TRUE(f.open(page.path).ok());
    EXPECT_GT(f.db().queryInt("select count(*) from kechenbd"), 100) << "a whole timetable, not an empty one";
    f.close();
}

TEST(RunDriver, ACancelledRunChangesNoTable)
{
    ClosedDemo demo(qv::engine::DemoSize::Small, "demo.dat");
    qv::store::DataFile f;
    ASSERT_TRUE(f.open(demo.path).ok());
    const std::string before = qv::test::tablesText(f.db());
    std::atomic<bool> cancel{false};
    RunSettings s;
    s.seed = 3;
    // Cancelled from inside the run, at the first progress it reports after a few percent.
    const auto r = runOnce(f.db(), s, [&](int p) { if (p >= 5) cancel = true; }, &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.lines, std::vector<std::string>{qv::engine::kRunCancelledText});
    EXPECT_EQ(qv::test::tablesText(f.db()), before);
    f.close();
}

TEST(RunDriver, TheCompletionChoiceIsRunAndStored)
{
    ClosedDemo demo(qv::engine::DemoSize::Small, "demo.dat");
    qv::store::DataFile f;
    ASSERT_TRUE(f.open(demo.path).ok());
    ASSERT_TRUE(qv::engine::loadCompleteOption(f.db()));  // a file without the row: on
    RunSettings s;
    s.seed = 3;
    // Each run stores s.complete, which loadCompleteOption reads back after it.
    s.complete = false;
    EXPECT_FALSE(runOnce(f.db(), s, {}, nullptr).cancelled);
    EXPECT_FALSE(qv::engine::loadCompleteOption(f.db()));
    s.complete = true;
    EXPECT_FALSE(runOnce(f.db(), s, {}, nullptr).cancelled);
    EXPECT_TRUE(qv::engine::loadCompleteOption(f.db()));
    f.close();
}

TEST(ClassChecksRules, AllFollowsTheClassesAndTheClassesFollowAll)
{
    // Index 0 is the all box and 1..3 are the classes; chosen maps the checked classes to the ids
    // passed in.
    ClassChecks c(3);
    EXPECT_TRUE(c.checked(0));
    c.setClass(2, false);
    EXPECT_FALSE(c.checked(0));
    EXPECT_EQ(c.chosen({11, 12, 13}), (std::vector<int32_t>{11, 13}));
    c.setClass(2, true);
    EXPECT_TRUE(c.checked(0));
    c.setAll(false);
    EXPECT_TRUE(c.chosen({11, 12, 13}).empty()) << "none chosen: the run takes every class";
    c.setClass(1, true);
    EXPECT_FALSE(c.checked(0));
}

TEST(FixedSeedSetting, OnlyAWholeNumberFixesTheSeed)
{
    EXPECT_EQ(fixedSeed("42"), 42u);
    // The largest 32-bit value is accepted, and one more is not.
    EXPECT_EQ(fixedSeed("4294967295"), 4294967295u);
    for (const char* bad : {static_cast<const char*>(nullptr), "", "-1", "4294967296", "12a", " 3"})
        EXPECT_FALSE(fixedSeed(bad).has_value()) << (bad ? bad : "null");
}

}  // namespace
