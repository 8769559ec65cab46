/*
 * Runs the command-line tool as a child process on a sample school written to a closed data file,
 * and checks its exit codes, its stdout and the file's contents afterwards. ScheduleThenVerify
 * chains schedule, verify, the quality report and optimise on one file, then adds a duplicate
 * lesson row so that verify must fail. Arguments checks that bad options give exit code 2 and a
 * missing file gives 3, all without touching the tables. The interrupt test starts the scheduler
 * itself so it can send SIGINT once progress has begun.
 */
#include "sched_fixture.h"
#include "store/datafile.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qv::engine::DemoSize;

using qv::test::CliRun;

std::string quote(const std::string& s) { return qv::test::shellQuote(s); }

// stdout only: the progress on stderr would get in the way of the summary lines.
CliRun cli(const std::string& args) { return qv::test::runCli(args, false); }

// A sample school written to a closed data file.
struct ClosedDemo {
    qv::test::TempDir dir;
    std::string path = dir.file("demo.dat");
    explicit ClosedDemo(DemoSize size) { qv::engine::createDemoFile(path, size, 2); }
    // Opens the file, dumps every table as text, then closes it again so the next command-line run
    // finds the file closed.
    std::string tables()
    {
        qv::store::DataFile f;
        EXPECT_TRUE(f.open(path).ok());
        std::string t = qv::test::tablesText(f.db());
        f.close();
        return t;
    }
};

TEST(ScheduleCli, ScheduleThenVerify)
{
    ClosedDemo demo(DemoSize::Small);
    const CliRun run = cli("schedule " + quote(demo.path) + " --effort 5 --seed 8");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("全部排完。"), std::string::npos) << run.out;
    const CliRun check = cli("verify " + quote(demo.path));
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find("violations: 0"), std::string::npos) << check.out;
    const CliRun quality = cli("verify --quality --json " + quote(demo.path));
    EXPECT_EQ(quality.exitCode, 0) << quality.out;
    // The small sample school holds 144 lessons, so this checks that every one was placed and that
    // the JSON starts with these two counts.
    EXPECT_NE(quality.out.find("{\"lessonsPlaced\": 144, \"lessonsTotal\": 144,"), std::string::npos) << quality.out;
    EXPECT_NE(quality.out.find(", \"classHoles\": "), std::string::npos) << quality.out;
    EXPECT_NE(quality.out.find(", \"scorerTotal\": "), std::string::npos) << quality.out;
    // Everything before the first '}' must contain no newline, so the JSON object is printed on
    // one line.
    EXPECT_EQ(quality.out.substr(0, quality.out.find('}')).find('\n'), std::string::npos) << "one line";
    // The stage alone on the stored timetable: its figures, the rules still kept.
    const CliRun optimised = cli("optimise " + quote(demo.path) + " --seed 2");
    ASSERT_EQ(optimised.exitCode, 0) << optimised.out;
    EXPECT_NE(optimised.out.find("优化后："), std::string::npos) << optimised.out;
    EXPECT_EQ(cli("verify " + quote(demo.path)).exitCode, 0);
    {
        qv::store::DataFile f;
        ASSERT_TRUE(f.open(demo.path).ok());
        // The run was started with --effort 5, and item 1 of PaiOpt holds 2 after it; optimise,
        // run with no effort option, left that value unchanged.
        EXPECT_EQ(f.db().queryInt("select ItmVar from PaiOpt where PaiItm=1"), 2) << "the effort it ran with";
        // Two lessons of one class in one slot: verify says so and fails.
        f.db().exec("insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) "
                    "select kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf from kechenbd limit 1");
        f.close();
    }
    const CliRun broken = cli("verify " + quote(demo.path));
    EXPECT_EQ(broken.exitCode, 1) << broken.out;
    EXPECT_NE(broken.out.find("violation: class"), std::string::npos) << broken.out;
    // The class, the teacher and the assignment above its weekly count.
    EXPECT_NE(broken.out.find("violations: 3"), std::string::npos) << broken.out;
}

TEST(ScheduleCli, Arguments)
{
    ClosedDemo demo(DemoSize::Small);
    const std::string before = demo.tables();
    for (const char* bad : {"--effort 3", "--seed x", "--seed -1", "--classes 99", "--classes 1,x", "--frobnicate 1",
                            "--complete maybe", "--complete", "--tries 0", "--tries 65", "--tries x", "--optimise fast", "--optimise"})
        EXPECT_EQ(cli("schedule " + quote(demo.path) + " " + bad).exitCode, 2) << bad;
    EXPECT_EQ(cli("schedule").exitCode, 2);
    EXPECT_EQ(cli("schedule " + quote(demo.dir.file("none.dat"))).exitCode, 3);  // the file cannot be opened
    EXPECT_EQ(cli("verify " + quote(demo.dir.file("none.dat"))).exitCode, 3);
    EXPECT_EQ(cli("verify " + quote(demo.path) + " --json").exitCode, 2) << "--json goes with --quality";
    for (const char* bad : {"--level off", "--seed x", "--frobnicate 1"})
        EXPECT_EQ(cli("optimise " + quote(demo.path) + " " + bad).exitCode, 2) << bad;
    // Every call above was rejected or failed to open the file, so the stored tables must be
    // identical to before.
    EXPECT_EQ(demo.tables(), before);
}

TEST(ScheduleCli, InterruptCancelsAndChangesNothing)
{
    ClosedDemo demo(DemoSize::Large);
    const std::string before = demo.tables();
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        execl(QUORVEX_CLI_PATH, "quorvex-cli", "schedule", demo.path.c_str(), "--effort", "10", "--seed", "3",
              static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    // The parent closes its write ends so that read returns end of file once the child exits.
    close(out[1]);
    close(err[1]);
    // The first percentage shows the run has started (and the handler is in place).
    char c;
    // Reads stderr one byte at a time until the first '%'; if the child dies first, read returns 0
    // and the loop ends anyway.
    while (read(err[0], &c, 1) == 1 && c != '%') {
    }
    kill(pid, SIGINT);
    std::string stdoutText;
    while (read(out[0], &c, 1) == 1)
        stdoutText += c;
    // Drains the remaining progress output on stderr before waitpid.
    while (read(err[0], &c, 1) == 1) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    close(err[0]);
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus SIGINT's number 2, the usual shell code for a process ended by an interrupt.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(stdoutText, "中途取消排课\n");
    EXPECT_EQ(demo.tables(), before);
}

}  // namespace
