// The file's users on the command line, and names that would drive the terminal.

#include "cli/terminal_text.h"
#include "store/database.h"
#include "store/datafile.h"
#include "store/passwords.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qv::test::shellQuote;

struct User {
    std::string name;
    std::string password;
    int type;  // 1 operator, 2 viewer
};

// Deletes every userbd row and inserts the given users with ids 1, 2, … in list order, storing
// hashPassword of each password. Because the function is void, a failed ASSERT_TRUE returns only
// from this helper, not from the test.
void setUsers(const std::string& path, const std::vector<User>& users)
{
    qv::store::DataFile f;
    ASSERT_TRUE(f.open(path).ok());
    auto& db = f.db();
    db.exec("delete from userbd");
    // Ids count up from 1, so two users with the same name still get separate rows; the "同名" pair
    // depends on this.
    int id = 0;
    for (const User& u : users)
        db.exec("insert into userbd(userid, username, password, usertype) values(?,?,?,?)", ++id, u.name,
                qv::store::hashPassword(u.password), u.type);
}

// Gives every kechenbd row as five comma-joined integers, sorted on all five columns, so equal
// strings mean the same rows in any stored order; for example the row (2,3,1,4,5) becomes
// "2,3,1,4,5\n". It uses EXPECT_TRUE because ASSERT_* cannot be used in a function that returns a
// value.
std::string timetableOf(const std::string& path)
{
    qv::store::DataFile f;
    EXPECT_TRUE(f.open(path).ok());
    std::string rows;
    auto st = f.db().prepare("select theday, thejie, theban, thetea, theke from kechenbd order by 1,2,3,4,5");
    while (st.step())
        for (int c = 0; c < 5; ++c)
            rows += std::to_string(st.getInt(c)) + (c == 4 ? "\n" : ",");
    return rows;
}

// Each test gets its own temp folder and a fresh small demo file. If demo fails, SetUp's ASSERT
// stops the test before its body runs.
struct CliUsers : ::testing::Test {
    qv::test::TempDir dir;
    // dir is declared before path, so it already exists when dir.file is called here.
    std::string path = dir.file("s.dat");
    void SetUp() override
    {
        ASSERT_EQ(qv::test::runCli("demo " + shellQuote(path) + " --size small").exitCode, 0);
    }
};

// runCli runs through sh; the process substitution above needs bash.
qv::test::CliRun runBash(const std::string& input, const std::string& args)
{
    // setsid runs the program in a new session without a controlling terminal. -w waits for it and
    // passes on its exit status.
    const std::string script = "setsid -w " + shellQuote(QUORVEX_CLI_PATH) + " " + args;
    // printf %s writes the input unchanged into the pipe, so it arrives on descriptor 0 for
    // --password-fd 0. A program killed by a signal is reported as -1.
    FILE* p = popen(("printf %s " + shellQuote(input) + " | bash -c " + shellQuote(script) + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(CliUsers, WritingCommandsNeedAUserWithTheRightToWrite)
{
    // Ids 1–4: an operator with "abc", a viewer with "v", and two users named "同名", one a viewer
    // with an empty password and one an operator with "p2".
    setUsers(path, {{"教务", "abc", 1}, {"查看", "v", 2}, {"同名", "", 2}, {"同名", "p2", 1}});
    // This snapshot is compared after the refused runs to show that none of them changed the
    // timetable.
    const std::string before = timetableOf(path);
    const std::string schedule = "schedule " + shellQuote(path) + " --seed 3 --effort 1";
    struct Case {
        const char* name;
        std::string input;  // piped to the command
        std::string options;
        int exitCode;
        std::string says;
    };
    // Exit 4 is a refused login and exit 2 a refused command line; the "校长" case also checks the
    // --opt=value form of both options.
    const std::vector<Case> cases = {
        {"no user", "", "", 4, "--user"},
        {"viewer", "v\n", "--user 查看 --password-fd 0", 4, "以“浏览者”身份登陆时不能修改数据。"},
        {"wrong password", "abd\n", "--user 教务 --password-fd 0", 4, "密码错误。"},
        {"unknown user", "abc\n", "--user=校长 --password-fd=0", 4, "没有用户“校长”"},
        {"nothing on the fd", "", "--user 教务 --password-fd 0", 4, "读不到密码"},
        // No terminal (setsid) and no descriptor: nothing to ask with.
        {"no terminal", "abc\n", "--user 教务", 4, "--password-fd"},
        {"password on the command line", "", "--user 教务 --password abc", 2, "密码不能写在命令行上"},
        // The empty password of one "同名" logs in as that viewer; the other's password picks the operator.
        {"same name, empty password", "", "--user 同名", 4, "浏览者"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runBash(c.input, schedule + " " + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    EXPECT_EQ(timetableOf(path), before);

    // Reading commands with no user named must succeed without asking anything.
    for (const char* command : {"info ", "verify ", "show --whole ", "tasks "}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(runBash("", command + shellQuote(path)).exitCode, 0);
    }
    // A user named on a reading command still gives the right password.
    EXPECT_EQ(runBash("x\n", "info " + shellQuote(path) + " --user 查看 --password-fd 0").exitCode, 4);
    EXPECT_EQ(runBash("v\n", "info " + shellQuote(path) + " --user 查看 --password-fd 0").exitCode, 0);

    // The password line may end in "\r\n"; "abc" still matches, so the carriage return is not
    // taken as part of the password.
    const auto ok = runBash("abc\r\n", schedule + " --user 教务 --password-fd 0");
    EXPECT_EQ(ok.exitCode, 0) << ok.out;
    const auto second = runBash("p2\n", schedule + " --user 同名 --password-fd 0 --seed 4");
    EXPECT_EQ(second.exitCode, 0) << second.out;
}

// The login's own rules: only viewers cannot write; a sole user is an operator whatever its stored
// role; the sole default user without a password is never asked.
TEST_F(CliUsers, TheLoginRulesOfTheWindowApply)
{
    const std::string schedule = "schedule " + shellQuote(path) + " --seed 3 --effort 1";
    // Two viewers and no passwords: without a user the write is refused, and naming one of them
    // still leaves a viewer.
    setUsers(path, {{"甲", "", 2}, {"乙", "", 2}});
    EXPECT_EQ(runBash("", schedule).exitCode, 4);
    EXPECT_EQ(runBash("", schedule + " --user 甲").exitCode, 4);

    // The only user is stored as a viewer, yet the right password lets it write, because a sole
    // user counts as an operator. Without --user it is still refused with 4.
    setUsers(path, {{"甲", "k", 2}});
    EXPECT_EQ(runBash("", schedule).exitCode, 4);
    EXPECT_EQ(runBash("k\n", schedule + " --user 甲 --password-fd 0").exitCode, 0);

    // A sole "默认用户" operator with an empty password: schedule succeeds with no user and no
    // password given.
    setUsers(path, {{"默认用户", "", 1}});
    EXPECT_EQ(runBash("", schedule).exitCode, 0);
}

TEST(CliText, ControlCharactersArePrintedAsVisibleSymbols)
{
    using qv::cli::printableText;
    // Control bytes become Unicode control pictures (U+2400 plus the code, U+2421 for DEL). Tab
    // and newline stay, a C1 CSI becomes U+FFFD, a no-break space stays, and an incomplete UTF-8
    // lead byte at the end is passed through.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"王老师", "王老师"},
        {"a\tb\nc", "a\tb\nc"},
        {"\x1b[31m红", "\xE2\x90\x9B[31m红"},  // ␛
        {std::string("a\0b", 3), "a\xE2\x90\x80" "b"},
        {"x\ry", "x\xE2\x90\x8Dy"},
        {"\x7f", "\xE2\x90\xA1"},
        {"\xC2\x9B" "2J", "\xEF\xBF\xBD" "2J"},  // C1 CSI
        {"\xC2\xA0", "\xC2\xA0"},               // a no-break blank stays
        {"end\xC2", "end\xC2"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(printableText(in), out);
        // The stream filter gives the same, also with a C1 control split over two writes.
        std::ostringstream sink;
        {
            // The stream is fed one char at a time, so the two bytes of the C1 control reach the
            // buffer in separate writes. The inner scope ends os and buf before sink.str() is
            // read, and the "end\xC2" case expects the held trailing byte to have come out by
            // then.
            qv::cli::PrintableBuf buf(sink.rdbuf());
            std::ostream os(&buf);
            for (char c : in)
                os << c;
        }
        EXPECT_EQ(sink.str(), out);
    }
}

TEST_F(CliUsers, NamesWithControlCharactersDoNotReachTheTerminalRaw)
{
    {
        qv::store::DataFile f;
        ASSERT_TRUE(f.open(path).ok());
        // The name carries an OSC window-title sequence ended by BEL and an ESC [2J screen clear,
        // written to both name columns.
        const std::string name = "王\x1b]0;title\x07\x1b[2J老师";
        f.db().exec("update teabd set teaname=?, teaname2=? where teaid=1", name, name);
    }
    for (const std::string& args : {"show " + shellQuote(path) + " --teacher 1", "show " + shellQuote(path) + " --whole"}) {
        const auto r = qv::test::runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // Neither the teacher view nor the whole view may contain a raw ESC or BEL byte.
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    }
    // In the teacher view ESC appears as U+241B and BEL as U+2407, with the text around them kept.
    EXPECT_NE(qv::test::runCli("show " + shellQuote(path) + " --teacher 1").out.find("王\xE2\x90\x9B]0;title\xE2\x90\x87"),
              std::string::npos);
}

}  // namespace
