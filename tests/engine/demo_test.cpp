/*
 * Exercises the generated sample school end to end. Files are made through the command-line tool
 * or createDemoFile, then reopened and loaded into a TimetableModel to check sizes, how full each
 * week is, the spread of constraint kinds, and that a test placer can fill the week. Other tests
 * compare table dumps to show that the seed fixes the content and that an existing file is never
 * overwritten. storeGrids writes a placed timetable back so that the show command can print class
 * and teacher grids.
 */
#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/timetable_text.h"
#include "store/database.h"
#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "trial_placer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <sstream>
#include <cstdio>
#include <sys/wait.h>

namespace qv::engine {
namespace {

using qv::test::CliRun;

CliRun cli(const std::string& args) { return qv::test::runCli(args); }

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// Every row of every table the sample writes, as text.
std::string dumpTables(const std::string& path)
{
    store::DataFile f;
    EXPECT_TRUE(f.open(path).ok());
    std::string out;
    for (const char* table : {"jibd", "banbd", "daybd", "jieshu", "timebd", "publictimebd", "gudinbd", "kemubd",
                              "kemujieshu", "teabd", "renkebd", "teshuke", "teshutea", "roombd", "setting", "PaiOpt",
                              "PaiOptDay", "PaiOptJie", "teaman", "teawife", "KemuXorBd", "KemuNearBd"}) {
        // Rows come in rowid order so that two dumps of equal tables compare equal line by line;
        // each table's rows are headed by #name.
        auto st = f.db().prepare(std::string("select * from ") + table + " order by rowid");
        out += std::string("#") + table + "\n";
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                out += (st.isNull(i) ? "null" : st.getText(i)) + "|";
            out += "\n";
        }
    }
    f.close();
    return out;
}

// Writes the model's grids as the stored timetable, one row per lesson.
void storeGrids(store::Database& db, const TimetableModel& m)
{
    // The delete and all the inserts commit as one transaction.
    store::Transaction tx(db);
    // Any timetable already stored is replaced.
    db.exec("delete from kechenbd");
    int id = 0;
    for (int c = 1; c <= m.MaxBanID; ++c)
        for (int s = 1; s <= m.slotCount(); ++s) {
            // a is the slot's first cell and b its second, and a negative value holds no lesson.
            // When b equals kEmptyCell the lesson is whole (ishalf 0); otherwise a is a first half
            // (1) and b, if set, a second half (2), each with the slot's rank in teshu.
            const int32_t a = m.Renke_B(c, s), b = m.Renke_B2(c, s);
            auto put = [&](int32_t d, int ishalf) {
                db.exec("insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) "
                        "values(?, ?, ?, ?, ?, ?, ?, ?)",
                        ++id, m.weekdayOfSlot(s), m.SlotPeriod[static_cast<size_t>(s)], c,
                        m.RenkeTea[static_cast<size_t>(d)], m.RenkeKe[static_cast<size_t>(d)], m.RankGrid(c, s), ishalf);
            };
            if (a >= 0)
                put(a, b == kEmptyCell ? 0 : 1);
            if (b >= 0)
                put(b, 2);
        }
    tx.commit();
}

struct SizeCase {
    const char* name;
    DemoSize size;
    int classes;
    int days;
    int periods;
};
// Expected class count, taught days and periods per day for each size.
constexpr SizeCase kSizes[] = {
    {"small", DemoSize::Small, 4, 5, 8},
    {"medium", DemoSize::Medium, 24, 5, 8},
    {"large", DemoSize::Large, 60, 6, 11},
};

TEST(DemoSchool, EverySizeOpensLoadsWholeAndCanBeScheduled)
{
    test::TempDir dir;
    for (const auto& sc : kSizes) {
        SCOPED_TRACE(sc.name);
        const std::string path = dir.file(std::string(sc.name) + ".dat");
        // Every size uses seed 5; the path is single-quoted on the command line.
        const CliRun made = cli("demo '" + path + "' --size " + sc.name + " --seed 5");
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const CliRun info = cli("info '" + path + "'");
        ASSERT_EQ(info.exitCode, 0) << info.out;
        EXPECT_TRUE(contains(info.out, "classes: " + std::to_string(sc.classes) + "\n")) << info.out;
        EXPECT_TRUE(contains(info.out, "HasAssignments: 1")) << info.out;

        store::DataFile f;
        ASSERT_TRUE(f.open(path).ok());
        TimetableModel m;
        loadBaseData(f.db(), m);
        LoadMyPaiOpt(f.db(), m);
        LoadKechenMin(f.db(), m);
        // The sample has to fit the model exactly: no row of any kind is dropped.
        EXPECT_EQ(m.Dropped.total(), 0);
        EXPECT_EQ(m.MaxBanID, sc.classes);
        EXPECT_EQ(m.theDay, sc.days);
        EXPECT_EQ(m.periodsPerDay(), sc.periods);

        // About nine tenths of each class's week is taught.
        const int N = m.slotCount();
        // Units are tenths of a lesson, so a full week is N * 10 units, and each class has to fill
        // 85 to 92 percent of it; the small school's 40 slots give 400 units and a range of 340 to
        // 368.
        for (int c = 1; c <= m.MaxBanID; ++c) {
            int units = 0;
            for (int32_t d : m.classDemands(c))
                units += m.RenkeJieshu[static_cast<size_t>(d)];
            EXPECT_GE(units, N * 10 * 85 / 100) << c;
            EXPECT_LE(units, N * 10 * 92 / 100) << c;
        }
        // Each teacher teaches one subject (and a head teacher the class meeting too).
        for (int t = 1; t <= m.TeaOldNum; ++t) {
            // Each teacher serves at least two classes and at most two subjects.
            std::set<int> subjects, classes;
            for (int32_t d : m.teacherDemands(t)) {
                subjects.insert(m.RenkeKe[static_cast<size_t>(d)]);
                classes.insert(m.RenkeBan[static_cast<size_t>(d)]);
            }
            EXPECT_GE(classes.size(), 2u) << t;
            EXPECT_LE(subjects.size(), 2u) << t;
        }
        if (sc.size == DemoSize::Large) {
            EXPECT_GE(m.TeaOldNum, 130);
            EXPECT_LE(m.TeaOldNum, 175);
        }

        // A few of every constraint kind.
        EXPECT_EQ(m.gudinName(1, m.slotOf(1, 1)), "升旗");
        // Marks are counted for class 1 over every subject and slot: exactly one must mark, and
        // some never and try marks.
        int must = 0, never = 0, tryMarks = 0, teacherNever = 0;
        for (int k = 1; k <= m.KemuOldNum; ++k)
            for (int s = 1; s <= N; ++s) {
                must += m.teshuKe(k, 1, s) == kMarkMust;
                never += m.teshuKe(k, 1, s) == kMarkNever;
                tryMarks += m.teshuKe(k, 1, s) == kMarkTry;
            }
        for (int t = 1; t <= m.TeaOldNum; ++t)
            for (int s = 1; s <= N; ++s)
                teacherNever += m.teshuTea(t, s) == kMarkNever;
        EXPECT_EQ(must, 1);
        EXPECT_GT(never, 0);
        EXPECT_GT(tryMarks, 0);
        EXPECT_GT(teacherNever, 0);
        bool half = false, merged = false, doubles = false, limit = false, room = false;
        for (int32_t d = 0; d < m.RenKeNum; ++d) {
            // A unit count ending in 5 is a half lesson, for example 35 for 3.5 a week.
            half |= m.RenkeJieshu[static_cast<size_t>(d)] % 10 == 5;
            merged |= m.merged(d);
        }
        for (int k = 1; k <= m.KemuOldNum; ++k) {
            // The doubles, limit and room flags need a subject with lianpai above 0, with maxjie
            // above 0, and with a room whose capacity is above 0.
            doubles |= m.lianpai[static_cast<size_t>(k)] > 0;
            limit |= m.maxjie[static_cast<size_t>(k)] > 0;
            room |= m.roomid[static_cast<size_t>(k)] > 0 && m.roomCapacity(m.roomid[static_cast<size_t>(k)]) > 0;
        }
        EXPECT_TRUE(half && merged && doubles && limit && room && m.RoomsOn);
        // Each list holds the two subject ids of a pair in a row, so a size of 2 means one
        // exclusive pair and one adjacency pair.
        EXPECT_EQ(m.ExclusivePairs.size(), 2u);
        EXPECT_EQ(m.AdjacencyPairs.size(), 2u);
        int partners = 0;
        for (int t = 1; t <= m.TeaOldNum; ++t)
            partners += m.teacherPartner(t) > 0;
        // Exactly two teachers have a partner.
        EXPECT_EQ(partners, 2);
        EXPECT_FALSE(m.CondClassPart.AtLeast.empty());
        EXPECT_FALSE(m.CondClassPart.AtMost.empty());
        // The sample stores 2 for item 1, which maps to normal effort.
        EXPECT_EQ(loadPaiOpt(f.db()).ItmVar[1], 2);

        // The week has room for all of it: a plain placer that keeps every binding rule finds
        // a complete timetable within a few attempts.
        bool placed = false;
        std::string why;
        // Up to 30 seeds are tried; why keeps the placer's report from the last failed try for the
        // failure message.
        for (uint32_t attempt = 1; attempt <= 30 && !placed; ++attempt) {
            test::TrialPlacer placer(m, attempt);
            placed = placer.placeAll();
            if (!placed)
                why = placer.check();
        }
        EXPECT_TRUE(placed) << why;
        f.close();
    }
}

TEST(DemoSchool, SameSeedSameFileAndNoOverwrite)
{
    test::TempDir dir;
    const auto a = dir.file("a.dat"), b = dir.file("b.dat"), c = dir.file("c.dat");
    // The same size and seed must give identical tables, and seed 8 must differ.
    createDemoFile(a, DemoSize::Medium, 7);
    createDemoFile(b, DemoSize::Medium, 7);
    createDemoFile(c, DemoSize::Medium, 8);
    const std::string dumpA = dumpTables(a);
    EXPECT_EQ(dumpA, dumpTables(b));
    EXPECT_NE(dumpA, dumpTables(c));
    EXPECT_TRUE(contains(dumpA, "高一(1)班"));

    const std::string before = test::readFileBytes(a);
    // createDemoFile throws on an existing path and the command exits non-zero, and the file's
    // bytes stay as they were.
    EXPECT_THROW(createDemoFile(a, DemoSize::Small, 1), std::exception);
    const CliRun again = cli("demo '" + a + "'");
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(contains(again.out, "已存在")) << again.out;
    EXPECT_EQ(test::readFileBytes(a), before);
    // An unknown size is an argument error (exit 2) and leaves no file behind.
    EXPECT_EQ(cli("demo '" + dir.file("x.dat") + "' --size huge").exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.dat")));
}

TEST(ShowCommand, ClassAndTeacherGrids)
{
    test::TempDir dir;
    const auto path = dir.file("s.dat");
    createDemoFile(path, DemoSize::Small, 3);
    int artTeacher = 0, musicTeacher = 0;
    {
        store::DataFile f;
        ASSERT_TRUE(f.open(path).ok());
        TimetableModel m;
        loadBaseData(f.db(), m);
        LoadMyPaiOpt(f.db(), m);
        // Placing is tried with up to 30 seeds; the placed grids are then stored so that show has
        // lessons to print.
        bool placed = false;
        for (uint32_t attempt = 1; attempt <= 30 && !placed; ++attempt)
            placed = test::TrialPlacer(m, attempt).placeAll();
        ASSERT_TRUE(placed);
        storeGrids(f.db(), m);
        // artTeacher takes the teacher of a demand whose subject name matches the one checked in
        // the class grid; musicTeacher takes the teacher of the last merged demand found.
        for (int32_t d = 0; d < m.RenKeNum; ++d) {
            if (m.KemuName[static_cast<size_t>(m.RenkeKe[static_cast<size_t>(d)])] == "美术")
                artTeacher = m.RenkeTea[static_cast<size_t>(d)];
            if (m.merged(d))
                musicTeacher = m.RenkeTea[static_cast<size_t>(d)];
        }
        f.close();
    }
    const CliRun cls = cli("show '" + path + "' --class 3");
    ASSERT_EQ(cls.exitCode, 0) << cls.out;
    EXPECT_TRUE(contains(cls.out, "高一(3)班 课程表")) << cls.out;
    EXPECT_TRUE(contains(cls.out, "星期五")) << cls.out;
    EXPECT_TRUE(contains(cls.out, "升旗")) << cls.out;
    EXPECT_TRUE(contains(cls.out, "班会(")) << cls.out;
    EXPECT_TRUE(contains(cls.out, "美术(")) << cls.out;
    // Two half lessons that share a slot print joined by a slash.
    EXPECT_TRUE(contains(cls.out, ")/")) << cls.out;  // two half lessons share a slot
    // Every line of the grid is equally wide on a terminal.
    std::set<size_t> widths;
    // The first line is skipped; every later line ending in | is a grid row, and all of them must
    // have one display width, counted in terminal columns.
    std::istringstream lines(cls.out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
        if (!line.empty() && line.back() == '|')
            widths.insert(displayWidth(line));
    EXPECT_EQ(widths.size(), 1u) << cls.out;

    const CliRun tea = cli("show '" + path + "' --teacher " + std::to_string(musicTeacher));
    ASSERT_EQ(tea.exitCode, 0) << tea.out;
    // The merged lesson shows its subject once, with both classes listed.
    EXPECT_TRUE(contains(tea.out, "音乐(高一(1)班、高一(2)班)")) << tea.out;
    EXPECT_NE(artTeacher, 0);

    // A missing class, no selector, or both selectors at once are argument errors with exit 2.
    EXPECT_EQ(cli("show '" + path + "' --class 99").exitCode, 2);  // no such class: a wrong argument
    EXPECT_EQ(cli("show '" + path + "'").exitCode, 2);
    EXPECT_EQ(cli("show '" + path + "' --class 1 --teacher 1").exitCode, 2);
}

}  // namespace
}  // namespace qv::engine
