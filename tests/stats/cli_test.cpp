// quorvex-cli workload and import on a sample school.

#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qv::stats {
namespace {

using test::shellQuote;

// Each test gets its own temporary folder holding a small demo school at s.dat, scheduled with
// seed 7, so every test starts from the same timetable.
class CliSchool : public ::testing::Test {
protected:
    // dir is declared before path, so it is constructed first and dir.file can be used in this
    // initializer.
    CliSchool() : path(dir.file("s.dat"))
    {
        // The import backups go into the program folder: keep them in the test's own.
        setenv("QUORVEX_HOME", dir.path().c_str(), 1);
        // demo creates the school and schedule fills kechenbd; the tests below read kechenbd, so
        // they need both runs.
        EXPECT_EQ(test::runCli("demo " + shellQuote(path) + " --size small").exitCode, 0);
        EXPECT_EQ(test::runCli("schedule " + shellQuote(path) + " --seed 7").exitCode, 0);
    }

    // Opens the data file, hands its database to f, then closes it again, so no handle is left
    // open when the next CLI run starts.
    template <typename F>
    void withFile(F f)
    {
        store::DataFile file;
        // An ASSERT failure here only returns from withFile: f is skipped and the caller carries
        // on.
        ASSERT_TRUE(file.open(path).ok());
        f(file.db());
        file.close();
    }

    // Returns the output line that begins with the teacher number followed by a tab, without its
    // newline, or an empty string. For example, teacher 3 searches for "\n3\t", so teacher 30
    // cannot match. Because a newline must come first, the header line is never matched.
    std::string rowOf(const std::string& out, int teacher)
    {
        const std::string start = "\n" + std::to_string(teacher) + "\t";
        const size_t at = out.find(start);
        // If the row is the last line with no newline, find gives npos and substr takes the rest
        // of the output.
        return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    }

    // Cleared so a later test does not inherit this test's home folder.
    ~CliSchool() override { unsetenv("QUORVEX_HOME"); }

    test::TempDir dir;
    std::string path;
};

TEST_F(CliSchool, workloadCountsADatedSubstitutionAndWritesTheSheet)
{
    // from is the teacher of the chosen lesson; to is teacher 2, or teacher 1 when from is already
    // 1.
    int from = 0, to = 0;
    withFile([&](store::Database& db) {
        // This picks the earliest whole lesson on day 1, taking the lowest class at the lowest
        // period.
        auto st = db.prepare("select thetea, theke, theban, thejie from kechenbd where theday = 1 and ishalf = 0 "
                             "order by thejie, theban limit 1");
        ASSERT_TRUE(st.step());
        from = static_cast<int>(st.getInt(0));
        to = from == 1 ? 2 : 1;
        // List 1 is valid for all of June. The row below, tagged tmpkbid 1, gives the chosen slot
        // to teacher to, with the same subject.
        db.exec("insert into kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid) "
                "values(1, '代课', '2026-06-01', '2026-06-30', '2026-05-30', 0)");
        // The placeholders take thejie, theban, thetea and theke in that order, so columns 3 and 2
        // of the query come first and column 1 comes last.
        db.exec("insert into kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) "
                "values(0, 1, ?, ?, ?, ?, 0, 1)",
                st.getInt(3), st.getInt(2), to, st.getInt(1));
    });
    const std::string book = dir.file("w.xlsx");
    // 2026-06-01 is a Monday, so this range holds the Mondays 1 and 8. That moves two lessons: -2
    // for from and +2 for to.
    const auto run = test::runCli("workload " + shellQuote(path) + " --from 2026-06-01 --to 2026-06-14 --out " +
                                  shellQuote(book));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // rfind with position 0 matches only at the start, so the output must begin with this header.
    EXPECT_EQ(run.out.rfind("序号\t姓名\t应上节数\t实上节数\t调代节数", 0), 0u) << run.out;
    // Two Mondays move from one teacher to the other.
    EXPECT_NE(rowOf(run.out, from).find("\t-2\t"), std::string::npos) << run.out;
    EXPECT_NE(rowOf(run.out, to).find("\t2\t"), std::string::npos) << run.out;
    const sheets::Workbook read = sheets::readWorkbook(book);
    EXPECT_EQ(read.sheet(0).value(1, 1), "2026-6-1——2026-6-14教师工作量统计");

    // An end date before the start exits with 2, and so does 2026-02-30, which is not a real date.
    const auto bad = test::runCli("workload " + shellQuote(path) + " --from 2026-06-14 --to 2026-06-01");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(test::runCli("workload " + shellQuote(path) + " --from 2026-02-30 --to 2026-03-01").exitCode, 2);
}

TEST_F(CliSchool, importedCountsSavedAsThePageSavesThem)
{
    // The whole kemujieshu table is flattened to one string in a fixed order, so equality means
    // every row came back with the same text.
    auto counts = [&] {
        std::string all;
        withFile([&](store::Database& db) {
            auto st = db.prepare("select kemuid, banid, jieshu from kemujieshu order by kemuid, banid");
            while (st.step())
                all += st.getText(0) + "," + st.getText(1) + "," + st.getText(2) + ";";
        });
        return all;
    };
    const std::string before = counts();
    const std::string book = dir.file("c.xlsx");
    ASSERT_EQ(test::runCli("export " + shellQuote(path) + " --kind counts --out " + shellQuote(book)).exitCode, 0);
    // Every count is zeroed, so only the import can bring the values back.
    withFile([&](store::Database& db) { db.exec("update kemujieshu set jieshu = 0"); });
    const auto run = test::runCli("import " + shellQuote(path) + " --kind counts " + shellQuote(book));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(counts(), before);
}

// The reverse import reads merged and lone half lessons as errors: the school here has neither.
TEST_F(CliSchool, theWholeSchoolTemplateImportsBackToTheSameTimetable)
{
    // Each lesson's six columns are joined in class, day and period order, so a single string
    // comparison covers the whole timetable.
    auto lessons = [&] {
        std::string all;
        withFile([&](store::Database& db) {
            auto st = db.prepare("select theday, thejie, theban, thetea, theke, ishalf from kechenbd "
                                 "order by theban, theday, thejie, ishalf");
            while (st.step())
                for (int c = 0; c < 6; ++c)
                    all += st.getText(c) + (c == 5 ? ";" : ",");
        });
        return all;
    };
    withFile([&](store::Database& db) {
        // heban = 0 removes merged classes. Rounding jieshu down to a multiple of ten drops half
        // lessons, for example 35 becomes 30, so the school meets the condition in the comment
        // above.
        db.exec("update renkebd set heban = 0, jieshu = jieshu / 10 * 10");
        db.exec("update kemujieshu set jieshu = jieshu / 10 * 10");
    });
    // The school is rescheduled so the timetable matches the changed demands before it is
    // captured.
    ASSERT_EQ(test::runCli("schedule " + shellQuote(path) + " --seed 7").exitCode, 0);
    const std::string before = lessons();
    const std::string book = dir.file("whole.xlsx");
    ASSERT_EQ(test::runCli("export " + shellQuote(path) + " --kind template --out " + shellQuote(book)).exitCode, 0);
    // The timetable is emptied, so only the import can restore it.
    withFile([&](store::Database& db) { db.exec("delete from kechenbd"); });

    const auto run = test::runCli("import " + shellQuote(path) + " --kind whole " + shellQuote(book));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(lessons(), before);
}

// A sheet that matches nothing, or that would take away most of a table, is refused unless
// forced; what goes through names the backup made before it.
TEST_F(CliSchool, importsThatWouldWipeATableNeedForceAndBackUpFirst)
{
    const std::string counts = dir.file("counts.xlsx"), assignments = dir.file("a.xlsx");
    ASSERT_EQ(test::runCli("export " + shellQuote(path) + " --kind counts --out " + shellQuote(counts)).exitCode, 0);
    ASSERT_EQ(test::runCli("export " + shellQuote(path) + " --kind assignments --out " + shellQuote(assignments)).exitCode,
              0);
    // The file's bytes are kept so the refused run can be shown to have written nothing.
    const std::string before = test::readFileBytes(path);

    // The counts sheet handed to the assignments import: its header fits, its names do not.
    const auto wrong = test::runCli("import " + shellQuote(path) + " --kind assignments " + shellQuote(counts));
    // Exit code 1 is a refused import; both messages must appear and the file must be unchanged.
    EXPECT_EQ(wrong.exitCode, 1) << wrong.out;
    EXPECT_NE(wrong.out.find("表中没有与现有数据对应的名称"), std::string::npos) << wrong.out;
    EXPECT_NE(wrong.out.find("没有导入，数据未作修改"), std::string::npos) << wrong.out;
    EXPECT_EQ(test::readFileBytes(path), before);

    // Its own sheet reads back: nothing to change, no backup needed.
    const auto same = test::runCli("import " + shellQuote(path) + " --kind assignments " + shellQuote(assignments));
    EXPECT_EQ(same.exitCode, 0) << same.out;
    EXPECT_NE(same.out.find("新增0条，修改0条，删除0条"), std::string::npos) << same.out;

    // The same mismatched sheet is accepted with --force.
    const auto forced =
        test::runCli("import " + shellQuote(path) + " --kind assignments " + shellQuote(counts) + " --force");
    ASSERT_EQ(forced.exitCode, 0) << forced.out;
    const size_t at = forced.out.find("导入前已备份到：");
    ASSERT_NE(at, std::string::npos) << forced.out;
    // The backup path is the text between the marker and the end of its line.
    const std::string backup = forced.out.substr(at + std::string("导入前已备份到：").size(),
                                                 forced.out.find('\n', at) - at - std::string("导入前已备份到：").size());
    EXPECT_TRUE(std::filesystem::exists(backup)) << backup;
    // The one a damaged file's message would point to.
    EXPECT_EQ(store::latestAutomaticBackupIn(dir.path(), path), backup);
    // No names in the counts sheet match an assignment, so the forced import leaves renkebd empty.
    withFile([](store::Database& db) { EXPECT_EQ(db.queryInt("select count(*) from renkebd"), 0); });

    // The backup is the school before the import: restored, its assignments are back.
    store::DataFile restored;
    ASSERT_TRUE(restored.open(backup).ok());
    EXPECT_GT(restored.db().queryInt("select count(*) from renkebd"), 0);
    restored.close();
}

TEST_F(CliSchool, aWholeTimetableSheetsFaultIsSaidAlone)
{
    sheets::Workbook book;
    // This is a readable workbook, but its lone cell does not make a weekday header. The output
    // must start with that layout message and must not also give the generic format error.
    book.addSheet().setText(1, 2, "周一");
    const std::string bad = dir.file("bad.xlsx");
    sheets::writeXlsx(book, bad);
    const auto run = test::runCli("import " + shellQuote(path) + " --kind whole " + shellQuote(bad));
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.out.rfind("EXCEL表中找不到星期几的表头，请检查。", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("文件格式有误"), std::string::npos) << run.out;
}

TEST_F(CliSchool, importRefusalsSayWhyAndChangeNothing)
{
    const std::string bad = dir.file("bad.xlsx");
    // The file begins with a zip header signature but holds no workbook.
    test::writeFileBytes(bad, "PK\x03\x04 not really a workbook");
    struct Case {
        std::string args;
        int exitCode;
        const char* says;
    };
    // Exit code 3 means the spreadsheet could not be read. Exit code 2 means bad arguments:
    // examrooms without --plan, an unknown --kind, or an unknown --group.
    const Case cases[] = {
        {"--kind rooms " + shellQuote(bad), 3, "无法读取电子表格文件"},
        {"--kind examrooms " + shellQuote(bad), 2, "--plan"},
        {"--kind nothing " + shellQuote(bad), 2, "--kind is"},
        {"--kind groups --group room " + shellQuote(bad), 2, "--group is"},
    };
    const std::string before = test::readFileBytes(path);
    for (const Case& c : cases) {
        const auto run = test::runCli("import " + shellQuote(path) + " " + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    }
    // No refusal changed the data file.
    EXPECT_EQ(test::readFileBytes(path), before);
}

}  // namespace
}  // namespace qv::stats
