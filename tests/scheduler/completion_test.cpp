#include "engine/completion.h"
#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/random.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_verify.h"
#include "engine/run_progress.h"
#include "sched_fixture.h"
#include "store/datafile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qv::engine {
namespace {

using test::lessonRows;

RunResult schedule(store::Database& db, uint32_t seed, bool complete, int effortButton = 1)
{
    RunRequest r;
    r.complete = complete;
    return test::runOnSteps(db, r, seed, effortButton);
}

// Whatever a generated school holds, a run with the completion stage breaks no rule verify
// knows, moves no lesson the passes put on a must slot, and places at least as much; verify's
// own reading gives the quality figures the scheduler's loads give.
TEST(Completion, NeverBreaksARuleOnGeneratedSchools)
{
    test::SchoolFile f({1}, 1, 0, 0);
    f.db().exec("pragma synchronous=off");  // 600 runs' commits; the file is thrown away
    int helped = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("school " + std::to_string(seed));
        f.withoutLinks([&] {
            store::Transaction tx(f.db());
            test::drawSchool(f, seed);
            tx.commit();
        });
        const RunResult off = schedule(f.db(), seed, false);
        const auto mustRows = lessonRows(f.db(), "teshu>900");
        const RunResult on = schedule(f.db(), seed, true);
        const VerifyReport v = verifyTimetable(f.db());
        ASSERT_EQ(v.violations, 0) << v.findings.front().text;
        ASSERT_GE(on.placedUnits, off.placedUnits);
        TimetableModel stored;  // the run's own figures, as the scheduler loads the file back
        loadBaseData(f.db(), stored);
        LoadKechenMin(f.db(), stored);
        ASSERT_EQ(timetableQuality(f.db()).json(), qualityOf(stored).json());
        helped += on.placedUnits > off.placedUnits;
        const auto after = lessonRows(f.db());
        for (const auto& row : mustRows)
            ASSERT_TRUE(after.count(row) > 0) << "must lesson moved: " << row;
    }
    EXPECT_GT(helped, 0) << "the generated schools never left anything for the stage";
}

TEST(Completion, SameSeedSameTimetableAndTheOptionIsStored)
{
    test::DemoFile demo(DemoSize::Medium, 3);
    demo.db().exec("update jieshu set aft=aft-1");  // lessons left over for the stage
    const RunResult first = schedule(demo.db(), 5, true);
    const auto a = lessonRows(demo.db());
    EXPECT_TRUE(loadCompleteOption(demo.db()));
    const RunResult second = schedule(demo.db(), 5, true);
    EXPECT_EQ(lessonRows(demo.db()), a);
    EXPECT_EQ(first.lines, second.lines);
    schedule(demo.db(), 5, false);
    EXPECT_FALSE(loadCompleteOption(demo.db()));
    EXPECT_EQ(demo.db().queryInt("select count(*) from setting where setName=?", kCompleteSetting), 1);
}

// Tries run side by side on seeds seed, seed + 1, ...; the kept one is the timetable its seed
// gives alone, and the same seed gives the same choice.
TEST(Completion, TriesKeepTheBestAndRepeat)
{
    test::DemoFile demo(DemoSize::Small, 4);
    demo.db().exec("update jieshu set aft=aft-1");  // lessons left over
    TimetableModel m;
    loadBaseData(demo.db(), m);
    RunRequest r;
    r.options = loadPaiOpt(demo.db());
    r.options.ItmVar[1] = 1;  // as schedule() runs
    r.seed = 40;
    r.tries = 3;
    r.completion.seconds = 3600;
    r.completion.searchSeconds = 3600;
    const RunResult best = runScheduling(demo.db(), m, r);
    EXPECT_GE(best.seed, 40u);
    EXPECT_LE(best.seed, 42u);
    const auto kept = lessonRows(demo.db());
    for (uint32_t s = 40; s <= 42; ++s)
        EXPECT_LE(schedule(demo.db(), s, true).placedUnits, best.placedUnits) << "seed " << s;
    EXPECT_EQ(schedule(demo.db(), best.seed, true).lines, best.lines);
    EXPECT_EQ(lessonRows(demo.db()), kept);
    TimetableModel again;
    loadBaseData(demo.db(), again);
    EXPECT_EQ(runScheduling(demo.db(), again, r).seed, best.seed);
    EXPECT_EQ(lessonRows(demo.db()), kept);
}

// A step budget, not the clock, ends the search: the same budget gives the same timetable, and
// the safety stop is said when it fires.
TEST(Completion, BudgetAndSafetyStop)
{
    test::DemoFile demo(DemoSize::Medium, 3);
    demo.db().exec("update jieshu set aft=aft-1");
    TimetableModel m;
    loadBaseData(demo.db(), m);
    RunRequest r;
    r.options = loadPaiOpt(demo.db());
    r.seed = 9;
    r.completion.seconds = 0;
    const RunResult stopped = runScheduling(demo.db(), m, r);
    EXPECT_TRUE(stopped.completionTimedOut);
    EXPECT_EQ(stopped.lines.back(), "补排到达0秒的安全时限，提前结束。");
    EXPECT_EQ(verifyTimetable(demo.db()).violations, 0);

    // The last search's own time limit is said too: the week is overfull, so it runs.
    TimetableModel again;
    loadBaseData(demo.db(), again);
    r.completion.seconds = 3600;
    r.completion.searchSeconds = 0;
    const RunResult searched = runScheduling(demo.db(), again, r);
    EXPECT_TRUE(searched.completionTimedOut);
    EXPECT_EQ(searched.lines.back(), "最后搜索到达0秒的时限，提前结束。");
    EXPECT_EQ(verifyTimetable(demo.db()).violations, 0);
}

void realSchoolFullyPlaced(const std::string& school, uint32_t seed)
{
    const std::filesystem::path sql = std::filesystem::path(QUORVEX_SCHOOLS_DIR) / (school + ".sql");
    if (!std::filesystem::exists(sql))
        GTEST_SKIP() << sql.string() << " is absent";
    test::TempDir dir;
    const std::string path = dir.file(school + ".dat");
    store::createDataFile(path);
    store::DataFile file;
    ASSERT_TRUE(file.open(path).ok());
    std::ifstream in(sql);
    std::stringstream text;
    text << in.rdbuf();
    file.db().execScript(text.str());
    auto run = [&](uint8_t moves) {
        TimetableModel m;
        loadBaseData(file.db(), m);
        RunRequest r;
        r.options = loadPaiOpt(file.db());
        r.options.ItmVar[1] = 1;
        r.seed = seed;
        r.completion.seconds = 3600;
        r.completion.searchSeconds = 3600;
        r.completion.moves = moves;
        return runScheduling(file.db(), m, r);
    };
    const RunResult without = run(kAllMoves & ~kMoveSearch);
    EXPECT_LT(without.placedUnits, without.totalUnits);
    const RunResult with = run(kAllMoves);
    EXPECT_EQ(with.placedUnits, with.totalUnits);
    EXPECT_EQ(verifyTimetable(file.db()).violations, 0);
    const auto first = lessonRows(file.db());
    run(kAllMoves);
    EXPECT_EQ(lessonRows(file.db()), first);
}

// Real schools the other moves leave lessons of: ro-medgidia (full class weeks, 601 never
// marks, merged groups of up to eight classes), and it-base2010 on a seed where the last lesson
// left may stand only in slots it was just barred from. The last search places every one,
// breaking no rule, and a seed repeats the timetable. Skipped where the real schools are absent.
TEST(Completion, RealSchoolFullyPlacedByTheLastSearch)
{
    for (const auto& [school, seed] : {std::pair{"ro-medgidia", 1u}, std::pair{"it-base2010", 20u}}) {
        SCOPED_TRACE(school);
        realSchoolFullyPlaced(school, seed);
    }
}

// ---- The kinds of moves, each on a hand-made week the passes left with a lesson over ----------

// One day of a few periods; the grids are set cell by cell and the stage runs on them.
struct Day : test::Sched {
    explicit Day(int periods) : Sched({1}, periods, 0, 0) {}
    int32_t d(int cls, int teacher, int subject) const { return demand(cls, teacher, subject); }
    int p(int period) const { return slot(1, period); }
    // Classes 1 and 2 of one grade; subject 1 wants one double a week, subjects 2.. none.
    void twoClassesOneDouble(int subjects, int teachers)
    {
        f.addGrade(1, "一年级");
        f.addClass(1, 1);
        f.addClass(2, 1);
        f.addSubject(1, {}, 0, 1);
        for (int k = 2; k <= subjects; ++k)
            f.addSubject(k);
        for (int t = 1; t <= teachers; ++t)
            f.addTeacher(t);
    }
    CompletionResult complete(uint8_t moves)
    {
        RunProgress progress;
        return completeTimetable(*place, progress, {.steps = 20'000, .seconds = 3600, .moves = moves, .searchSeconds = 3600});
    }
    // Every lesson in a class row is one the scorer would place there, the others as they are.
    ::testing::AssertionResult rulesKept()
    {
        for (int c = 1; c <= m.MaxBanID; ++c)
            for (int s = 1; s <= m.slotCount(); ++s)
                if (const int32_t x = m.Renke_B(c, s); x >= 0) {
                    const int32_t r = m.RankGrid(c, s);
                    m.CancelPai(x, s, LessonPart::Whole);
                    const bool ok = ranker->PaiRank(x, s, {.rulesOnly = true}) > 0;
                    m.placeWhole(x, s, r);
                    if (!ok)
                        return ::testing::AssertionFailure() << "demand " << x << " at slot " << s;
                }
        return consistent();
    }
};

// A full class whose one free period its teacher never teaches: the lesson there must cross to
// the free period, and its teacher's lesson in the other class the other way (a Kempe chain).
// A path does it too; the old kind, ejection, is left out to show the chain alone does.
TEST(CompletionMoves, KempeChainThroughASharedTeacher)
{
    Day w(3);
    w.f.addSchool(2, 3, 3);
    w.f.addAssignment(1, 1, 1, 10);  // class 1: subject 1 by teacher 1, left over
    w.f.addAssignment(2, 1, 2, 10);
    w.f.addAssignment(3, 1, 3, 10);
    w.f.addAssignment(2, 2, 2, 10);  // class 2: teacher 2 too
    w.f.db().exec(test::kTeacherMark, 1, 1, 3, 3);  // teacher 1 never in period 3
    w.load();
    w.put(w.d(1, 2, 2), w.p(1));
    w.put(w.d(1, 3, 3), w.p(2));
    w.put(w.d(2, 2, 2), w.p(3));
    const int32_t R = w.d(1, 1, 1);
    ASSERT_EQ(w.m.remainingUnits(R), 10);
    w.complete(kMoveChain);
    EXPECT_EQ(w.m.remainingUnits(R), 0);
    EXPECT_EQ(w.m.Renke_B(1, w.p(1)), R);
    EXPECT_EQ(w.m.Renke_B(1, w.p(3)), w.d(1, 2, 2));
    EXPECT_EQ(w.m.Renke_B(2, w.p(1)), w.d(2, 2, 2));
    EXPECT_TRUE(w.rulesKept());
}

// Every Kempe chain crosses into a period someone never teaches; a path of single moves does it:
// the left lesson takes period 1, whose lesson takes period 3, whose lesson takes the free 4.
TEST(CompletionMoves, PathWhereEveryChainIsRefused)
{
    for (uint8_t moves : {uint8_t{kMoveChain}, uint8_t{kMovePath}}) {
        SCOPED_TRACE(moves);
        Day w(4);
        w.f.addSchool(1, 4, 4);
        for (int k = 1; k <= 4; ++k)
            w.f.addAssignment(k, 1, k, 10);  // teacher k teaches subject k
        for (auto [teacher, period] : {std::pair{1, 3}, {1, 4}, {2, 4}, {3, 4}})
            w.f.db().exec(test::kTeacherMark, teacher, 1, period, 3);
        w.load();
        w.put(w.d(1, 2, 2), w.p(1));
        w.put(w.d(1, 3, 3), w.p(2));
        w.put(w.d(1, 4, 4), w.p(3));
        w.complete(moves);
        EXPECT_EQ(w.m.remainingUnits(w.d(1, 1, 1)), moves == kMovePath ? 0 : 10);
        EXPECT_TRUE(w.rulesKept());
    }
}

// A subject wanting a double, its two lessons apart in a full day: the lesson between them must
// cross over, where its teacher is busy in another class or never teaches. The old step aside
// to a free period finds none; a chain or a path completes the double.
TEST(CompletionMoves, DoubleCompletedInAFullDay)
{
    for (uint8_t moves : {uint8_t{kMoveEject}, uint8_t{kMoveChain}, uint8_t{kMovePath}}) {
        SCOPED_TRACE(moves);
        Day w(3);
        w.twoClassesOneDouble(2, 2);
        w.f.addAssignment(1, 1, 1, 20);
        w.f.addAssignment(2, 1, 2, 10);
        w.f.addAssignment(2, 2, 2, 10);
        w.f.db().exec(test::kTeacherMark, 2, 1, 1, 3);  // teacher 2 never in period 1
        w.load();
        w.put(w.d(1, 1, 1), w.p(1));
        w.put(w.d(1, 2, 2), w.p(2));
        w.put(w.d(1, 1, 1), w.p(3));
        w.put(w.d(2, 2, 2), w.p(3));
        ASSERT_EQ(countDoubles(w.m).placed, 0);
        const CompletionResult r = w.complete(moves);
        EXPECT_EQ(countDoubles(w.m).placed, moves == kMoveEject ? 0 : 1);
        EXPECT_EQ(r.doublesMade, countDoubles(w.m).placed);
        EXPECT_EQ(unplacedUnits(w.m), 0);
        EXPECT_TRUE(w.rulesKept());
    }
}

// D wants a double; the only week with two is D at periods 1-2, E's double one period on, in
// F's slot, and F in the last period, which D leaves: three lessons in a cycle, one of them of a
// double. No chain between two slots does it; a loose pass moves the lesson of E's double along
// a path and keeps the move because the doubles gain in all.
TEST(CompletionMoves, LoosePassMovesADoubleAlong)
{
    for (uint8_t moves : {uint8_t{kMoveChain | kMoveEject}, uint8_t{kMovePath}}) {
        SCOPED_TRACE(moves);
        Day w(5);
        w.f.addGrade(1, "一年级");
        w.f.addClass(1, 1);
        w.f.addSubject(1, {}, 0, 1);
        w.f.addSubject(2, {}, 0, 1);
        w.f.addSubject(3);
        for (int t = 1; t <= 3; ++t)
            w.f.addTeacher(t);
        w.f.addAssignment(1, 1, 1, 20);
        w.f.addAssignment(2, 1, 2, 20);
        w.f.addAssignment(3, 1, 3, 10);
        w.f.db().exec(test::kTeacherMark, 2, 1, 1, 3);  // E never in periods 1 and 5
        w.f.db().exec(test::kTeacherMark, 2, 1, 5, 3);
        w.f.db().exec(test::kTeacherMark, 3, 1, 1, 3);  // F never in period 1
        w.load();
        const int32_t D = w.d(1, 1, 1), E = w.d(1, 2, 2), F = w.d(1, 3, 3);
        for (auto [d, period] : {std::pair{D, 1}, {E, 2}, {E, 3}, {F, 4}, {D, 5}})
            w.put(d, w.p(period));
        ASSERT_EQ(countDoubles(w.m).placed, 1);
        w.complete(moves);
        EXPECT_EQ(countDoubles(w.m).placed, moves == kMovePath ? 2 : 1);
        EXPECT_EQ(unplacedUnits(w.m), 0);
        EXPECT_TRUE(w.rulesKept());
    }
}

// The one period the left lesson's teacher may teach holds a lesson of two merged classes; the
// group has the other period free but no move before the last search shifts a merged lesson.
// The search takes the group's lesson out as one, puts the left lesson in, then the group.
TEST(CompletionMoves, SearchMovesAMergedLessonOutOfTheWay)
{
    for (uint8_t moves : {uint8_t{kMoveEject | kMoveChain | kMovePath}, uint8_t{kAllMoves}}) {
        SCOPED_TRACE(moves);
        Day w(2);
        w.f.addSchool(2, 2, 2);
        w.f.addAssignment(1, 1, 1, 10, 1);  // subject 1 for classes 1 and 2 together
        w.f.addAssignment(1, 2, 1, 10, 1);
        w.f.addAssignment(2, 1, 2, 10);
        w.f.db().exec(test::kTeacherMark, 2, 1, 2, 3);  // teacher 2 never in period 2
        w.load();
        const int32_t lead = w.d(1, 1, 1), member = w.d(2, 1, 1), R = w.d(1, 2, 2);
        w.put(lead, w.p(1));
        w.m.joinGroup(member, w.p(1), 0);
        ASSERT_TRUE(w.consistent());
        const CompletionResult r = w.complete(moves);
        if (moves != kAllMoves) {
            EXPECT_EQ(w.m.remainingUnits(R), 10);
            continue;
        }
        EXPECT_EQ(unplacedUnits(w.m), 0);
        EXPECT_EQ(r.unitsPlaced, 10);
        EXPECT_EQ(r.searchUnits, 10);
        EXPECT_EQ(w.m.Renke_B(1, w.p(1)), R);
        EXPECT_EQ(w.m.Renke_B(1, w.p(2)), lead);
        EXPECT_EQ(w.m.Renke_B(2, w.p(2)), member);
        const int32_t holder = w.m.Renke_T(1, w.p(2));
        EXPECT_TRUE(holder == lead || holder == member);
        EXPECT_TRUE(w.consistent());
    }
}

// D wants a double and stands in periods 1 and 3; between them a lesson of two merged classes,
// which no pass moves, and D's teacher never teaches in period 4. Only a double ejection makes the
// double: D takes period 2, the merged lesson leaves as one and the search places it again.
TEST(CompletionMoves, DoubleEjectionMovesAMergedLessonAside)
{
    for (uint8_t moves : {uint8_t{kAllMoves & ~kMoveDoubleEject}, uint8_t{kAllMoves}}) {
        SCOPED_TRACE(moves);
        Day w(4);
        w.twoClassesOneDouble(2, 2);
        w.f.addAssignment(1, 1, 1, 20);
        w.f.addAssignment(2, 1, 2, 10, 1);  // subject 2 for classes 1 and 2 together
        w.f.addAssignment(2, 2, 2, 10, 1);
        w.f.db().exec(test::kTeacherMark, 1, 1, 4, 3);  // D's teacher never in period 4
        w.load();
        const int32_t D = w.d(1, 1, 1), lead = w.d(1, 2, 2), member = w.d(2, 2, 2);
        w.put(D, w.p(1));
        w.put(lead, w.p(2));
        w.m.joinGroup(member, w.p(2), 0);
        w.put(D, w.p(3));
        ASSERT_TRUE(w.consistent());
        ASSERT_EQ(countDoubles(w.m).placed, 0);
        const CompletionResult r = w.complete(moves);
        EXPECT_EQ(unplacedUnits(w.m), 0);
        EXPECT_EQ(countDoubles(w.m).placed, moves == kAllMoves ? 1 : 0);
        EXPECT_EQ(r.doublesMade, countDoubles(w.m).placed);
        int together = 0;  // the merged lesson still stands as one, in both classes
        for (int period = 1; period <= 4; ++period)
            together += w.m.Renke_B(1, w.p(period)) == lead && w.m.Renke_B(2, w.p(period)) == member ? 1 : 0;
        EXPECT_EQ(together, 1);
        EXPECT_EQ(w.m.Renke_B(1, w.p(2)), moves == kAllMoves ? D : lead);
        EXPECT_TRUE(w.rulesKept());
    }
}

// Two merged classes want their subject's double and have it in periods 1 and 3; period 2 holds
// a lesson of each class's own, and the group's teacher never teaches in period 4. The passes
// never move a merged lesson: the double ejection moves one of the group's lessons beside the
// other as one, and the lessons in its way go elsewhere.
TEST(CompletionMoves, DoubleEjectionMovesAMergedDouble)
{
    for (uint8_t moves : {uint8_t{kAllMoves & ~kMoveDoubleEject}, uint8_t{kAllMoves}}) {
        SCOPED_TRACE(moves);
        Day w(4);
        w.twoClassesOneDouble(3, 3);
        w.f.addAssignment(1, 1, 1, 20, 1);  // subject 1 for classes 1 and 2 together
        w.f.addAssignment(1, 2, 1, 20, 1);
        w.f.addAssignment(2, 1, 2, 10);
        w.f.addAssignment(3, 2, 3, 10);
        w.f.db().exec(test::kTeacherMark, 1, 1, 4, 3);  // the group's teacher never in period 4
        w.load();
        const int32_t lead = w.d(1, 1, 1), member = w.d(2, 1, 1);
        for (int period : {1, 3}) {
            w.put(lead, w.p(period));
            w.m.joinGroup(member, w.p(period), 0);
        }
        w.put(w.d(1, 2, 2), w.p(2));
        w.put(w.d(2, 3, 3), w.p(2));
        ASSERT_TRUE(w.consistent());
        ASSERT_EQ(countDoubles(w.m).placed, 0);
        w.complete(moves);
        EXPECT_EQ(unplacedUnits(w.m), 0);
        EXPECT_EQ(countDoubles(w.m).placed, moves == kAllMoves ? 2 : 0);  // one in each class
        for (int period = 1; period <= 4; ++period)  // the group's lessons stand together
            EXPECT_EQ(w.m.Renke_B(1, w.p(period)) == lead, w.m.Renke_B(2, w.p(period)) == member);
        EXPECT_TRUE(w.rulesKept());
    }
}

// Doubles counted from the class rows: runs of two lessons of one assignment, up to the number
// wanted (min(lianpai, lessons / 2)); a run of three holds one, a run of four two.
TEST(CompletionMoves, DoublesCountedPerRun)
{
    struct Case {
        std::vector<int> periods;
        int lianpai, placed, wanted;
    };
    for (const Case& c : {Case{{1, 2, 3, 5, 6}, 2, 2, 2}, Case{{1, 2, 3, 4}, 2, 2, 2}, Case{{1, 2, 3, 4}, 1, 1, 1},
                          Case{{1, 3, 5}, 1, 0, 1}, Case{{2, 3, 4}, 3, 1, 1}, Case{{4, 5}, 0, 0, 0}}) {
        SCOPED_TRACE(c.periods.size());
        Day w(6);
        w.f.addGrade(1, "一年级");
        w.f.addClass(1, 1);
        w.f.addSubject(1, {}, 0, c.lianpai);
        w.f.addSubject(2);
        w.f.addTeacher(1);
        w.f.addTeacher(2);
        w.f.addAssignment(1, 1, 1, 10 * static_cast<int>(c.periods.size()));
        w.f.addAssignment(2, 1, 2, 10);
        w.load();
        for (int period : c.periods)
            w.put(w.d(1, 1, 1), w.p(period));
        for (int period = 1; period <= 6; ++period)
            if (w.m.Renke_B(1, w.p(period)) < 0) {
                w.put(w.d(1, 2, 2), w.p(period));  // another subject's lesson between runs
                break;
            }
        const DoubleCount n = countDoubles(w.m);
        EXPECT_EQ(n.placed, c.placed);
        EXPECT_EQ(n.wanted, c.wanted);
    }
}

// Two teachers share a class's subject: the class wants min(lianpai, all its lessons / 2)
// doubles, not that many per teacher, and a double of either teacher counts.
TEST(CompletionMoves, DoublesWantedPerClassAndSubject)
{
    struct Case {
        std::vector<int> first, second;  // periods of teacher 1's and teacher 2's lessons
        int placed;
    };
    for (const Case& c : {Case{{1, 2}, {4, 5}, 1}, Case{{1, 3}, {4, 5}, 1}, Case{{1, 3}, {4, 6}, 0}, Case{{1}, {2, 3, 5}, 1}}) {
        SCOPED_TRACE(c.first.front());
        Day w(6);
        w.f.addGrade(1, "一年级");
        w.f.addClass(1, 1);
        w.f.addSubject(1, {}, 0, 1);
        w.f.addTeacher(1);
        w.f.addTeacher(2);
        w.f.addAssignment(1, 1, 1, 10 * static_cast<int>(c.first.size()));
        w.f.addAssignment(2, 1, 1, 10 * static_cast<int>(c.second.size()));
        w.load();
        for (int period : c.first)
            w.put(w.d(1, 1, 1), w.p(period));
        for (int period : c.second)
            w.put(w.d(1, 2, 1), w.p(period));
        const DoubleCount n = countDoubles(w.m);
        EXPECT_EQ(n.wanted, 1);
        EXPECT_EQ(n.placed, c.placed);
    }
}

// Where one lesson alone is in the way, the explanation names it with its slot; a slot the
// lesson's teacher never teaches is not named although one lesson stands there too.
TEST(CompletionMoves, ExplanationNamesTheBlockingLesson)
{
    Day w(2);
    w.f.addSchool(1, 3, 3);
    for (int k = 1; k <= 3; ++k)
        w.f.addAssignment(k, 1, k, 10);
    w.f.db().exec(test::kTeacherMark, 1, 1, 2, 3);  // teacher 1 never in period 2
    w.load();
    w.put(w.d(1, 2, 2), w.p(1));
    w.put(w.d(1, 3, 3), w.p(2));
    const auto before = w.m.snapshot();
    const auto lines = explainUnplaced(w.m, *w.ranker);
    ASSERT_EQ(lines.size(), 1u);
    const std::string first = w.m.WeekName[1] + w.m.JieName[1] + "的" + w.m.BanName[1] + w.m.KemuName[2] + "(" +
                              w.m.TeaName[2] + ")";
    EXPECT_NE(lines[0].find("；只被一节课挡住：" + first + "。"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(w.m.KemuName[3] + "("), std::string::npos) << lines[0];
    EXPECT_TRUE(w.m.grids() == before.grids && w.m.RankGrid() == before.ranks) << "the model is as it was";
}

}  // namespace
}  // namespace qv::engine
