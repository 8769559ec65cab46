/*
 * Runs the command-line invigilate subcommand on demo data files. The first test makes two
 * identical large schools, runs plan 1 with the same seed on each, and checks the coverage line
 * and that both files end up with the same invigilator rows. The second test checks the exit codes
 * for bad arguments, for a plan that does not exist and for a missing file.
 */
#include "engine/demo_school.h"
#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using qv::test::runCli;
using qv::test::shellQuote;

// Reads plan 1's invigilator rows as "sel,room,teacher;" in order of all three columns, so two
// files with the same assignments give equal strings whatever order the rows were written in.
std::string teaRows(const std::string& path)
{
    qv::store::DataFile f;
    EXPECT_TRUE(f.open(path).ok());
    std::string rows;
    auto st = f.db().prepare("select SelJiKeId, RoomId, TeaID from JianKao_Tea where JianKaoID = 1 order by 1, 2, 3");
    while (st.step())
        rows += st.getText(0) + "," + st.getText(1) + "," + st.getText(2) + ";";
    f.close();
    return rows;
}

TEST(InvigilateCli, TheSamplePlanIsCoveredAndRepeatsWithItsSeed)
{
    qv::test::TempDir dir;
    const std::string a = dir.file("a.dat"), b = dir.file("b.dat");
    qv::engine::createDemoFile(a, qv::engine::DemoSize::Large, 1);
    qv::engine::createDemoFile(b, qv::engine::DemoSize::Large, 1);
    const auto ra = runCli("invigilate " + shellQuote(a) + " --plan 1 --seed 5");
    EXPECT_EQ(ra.exitCode, 0) << ra.out;
    EXPECT_NE(ra.out.find("rooms: 360, covered: 360, clashes: 0\n"), std::string::npos) << ra.out;
    EXPECT_EQ(runCli("invigilate " + shellQuote(b) + " --plan 1 --seed 5").exitCode, 0);
    // Same seed and same starting file must give the same rows; the non-empty check below keeps
    // two empty results from passing as equal.
    EXPECT_EQ(teaRows(a), teaRows(b));
    EXPECT_FALSE(teaRows(a).empty());
}

TEST(InvigilateCli, ExitCodes)
{
    qv::test::TempDir dir;
    const std::string a = dir.file("a.dat");
    qv::engine::createDemoFile(a, qv::engine::DemoSize::Small, 1);
    // Code 2 covers a missing --plan, a plan that is not a number and an unknown plan; code 3 is
    // for a file that does not exist.
    EXPECT_EQ(runCli("invigilate " + shellQuote(a)).exitCode, 2);
    EXPECT_EQ(runCli("invigilate " + shellQuote(a) + " --plan x").exitCode, 2);
    EXPECT_EQ(runCli("invigilate " + shellQuote(a) + " --plan 1").exitCode, 2) << "the small school has no plan";
    EXPECT_EQ(runCli("invigilate " + shellQuote(dir.file("none.dat")) + " --plan 1").exitCode, 3);
}

}  // namespace
