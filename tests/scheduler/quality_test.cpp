#include "engine/completion.h"
#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/quality.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_verify.h"
#include "sched_fixture.h"
#include "store/datafile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

namespace qv::engine {
namespace {

using test::lessonRows;

RunResult schedule(store::Database& db, uint32_t seed, OptimiseLevel level)
{
    RunRequest r;
    r.optimise = level;
    return test::runOnSteps(db, r, seed);
}

// The same seed runs the same placement and completion with the stage off and on: the stage
// must then keep every rule verify knows, every lesson, every double, every must lesson and the
// scorer's total, whatever the generated school holds.
TEST(Quality, KeepsRulesLessonsDoublesAndTheScorerTotalOnGeneratedSchools)
{
    test::SchoolFile f({1}, 1, 0, 0);
    f.db().exec("pragma synchronous=off");
    int improved = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("school " + std::to_string(seed));
        f.withoutLinks([&] {
            store::Transaction tx(f.db());
            test::drawSchool(f, seed);
            tx.commit();
        });
        const RunResult off = schedule(f.db(), seed, OptimiseLevel::Off);
        const QualityReport before = timetableQuality(f.db());
        const int64_t totalBefore = storedScorerTotal(f.db());
        const auto mustRows = lessonRows(f.db(), "teshu>900");
        const RunResult on = schedule(f.db(), seed, OptimiseLevel::Thorough);
        ASSERT_TRUE(on.quality);
        const VerifyReport v = verifyTimetable(f.db());
        ASSERT_EQ(v.violations, 0) << v.findings.front().text;
        const QualityReport after = timetableQuality(f.db());
        ASSERT_EQ(on.placedUnits, off.placedUnits);
        ASSERT_EQ(after.placedUnits, before.placedUnits);
        ASSERT_GE(after.doublesPlaced, before.doublesPlaced);
        ASSERT_GE(storedScorerTotal(f.db()), totalBefore);
        ASSERT_EQ(storedScorerTotal(f.db()), on.quality->after.scorerTotal) << "the stage's own figure is the stored one";
        ASSERT_EQ(after.classHoles, on.quality->after.classHoles);
        const auto now = lessonRows(f.db());
        for (const auto& row : mustRows)
            ASSERT_TRUE(now.count(row) > 0) << "must lesson moved: " << row;
        improved += on.quality->after.cost < on.quality->before.cost;
    }
    EXPECT_GT(improved, 0) << "the generated schools never gave the stage anything to do";
}

TEST(Quality, SameSeedSameTimetable)
{
    test::DemoFile demo(DemoSize::Medium, 3);
    const RunResult first = schedule(demo.db(), 5, OptimiseLevel::Normal);
    const auto a = lessonRows(demo.db());
    EXPECT_EQ(loadOptimiseLevel(demo.db()), OptimiseLevel::Normal);
    const RunResult second = schedule(demo.db(), 5, OptimiseLevel::Normal);
    EXPECT_EQ(lessonRows(demo.db()), a);
    EXPECT_EQ(first.lines, second.lines);
    ASSERT_TRUE(first.quality);
    EXPECT_GT(first.quality->movesMade, 0);
    schedule(demo.db(), 5, OptimiseLevel::Off);
    EXPECT_EQ(loadOptimiseLevel(demo.db()), OptimiseLevel::Off);
}

// One morning of four periods. Class 1 has lessons in periods 1, 2 and 4, the first two on must
// slots; its teacher of period 4 teaches class 2 (another grade) in period 3. The hole closes
// only when the two lessons of that teacher cross between periods 3 and 4 (a Kempe chain); class
// 2's lesson may then move on to its first period.
TEST(QualityMoves, OnlyHoleClosedByAChain)
{
    test::Sched w({1}, 4, 0, 0);
    w.f.addGrade(1, "一年级");
    w.f.addGrade(2, "二年级");
    w.f.addClass(1, 1);
    w.f.addClass(2, 2);
    for (int k = 1; k <= 3; ++k)
        w.f.addSubject(k);
    for (int t = 1; t <= 3; ++t)
        w.f.addTeacher(t);
    w.f.addAssignment(1, 1, 1, 10);
    w.f.addAssignment(2, 1, 2, 10);
    w.f.addAssignment(3, 1, 3, 10);
    w.f.addAssignment(3, 2, 3, 10);
    w.load();
    w.put(w.demand(1, 1, 1), w.slot(1, 1), kMustRank);
    w.put(w.demand(1, 2, 2), w.slot(1, 2), kMustRank);
    w.put(w.demand(1, 3, 3), w.slot(1, 4));
    w.put(w.demand(2, 3, 3), w.slot(1, 3));
    RunProgress progress;
    QualityLimits limits;
    limits.steps = 5000;
    limits.seconds = 3600;
    const QualityResult r = improveTimetable(*w.place, progress, limits);
    EXPECT_EQ(r.before.classHoles, 1);
    EXPECT_EQ(r.after.classHoles, 0);
    EXPECT_EQ(w.m.Renke_B(1, w.slot(1, 3)), w.demand(1, 3, 3));
    EXPECT_EQ(w.m.Renke_T(3, w.slot(1, 3)), w.demand(1, 3, 3));
    EXPECT_EQ(w.m.Paied(w.demand(2, 3, 3)), 10);
    EXPECT_TRUE(r.holes.empty());
    EXPECT_GE(r.after.scorerTotal, r.before.scorerTotal);
    EXPECT_TRUE(w.consistent());
}

// Two full classes of six periods (three in the morning, three in the afternoon); teacher 1
// teaches subject 1 in both, in periods 1 and 3: one idle period. Each spread option gets the
// shape it asks for, by swaps inside the classes.
TEST(QualityMoves, TeacherDayAsTheSpreadOptionAsks)
{
    struct Case {
        TeacherDayOption option;
        int64_t cost;  // only the teacher's day costs anything here
        int idle, halves;  // of every teacher; -1 = any
    };
    const Case cases[] = {
        {TeacherDayOption::Either, 0, 0, -1},
        {TeacherDayOption::OneHalf, QualityWeights{}.teacherHalfDay * 11, 0, 11},  // one half each of 11 teachers
        {TeacherDayOption::BothHalves, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        test::Sched w({1}, 3, 3, 0);
        w.f.addGrade(1, "一年级");
        w.f.addClass(1, 1);
        w.f.addClass(2, 1);
        for (int k = 1; k <= 6; ++k)
            w.f.addSubject(k);
        for (int t = 1; t <= 11; ++t)
            w.f.addTeacher(t);
        // Teacher 1: subject 1 in both classes; teachers 2..6 class 1's others, 7..11 class 2's.
        for (int cls = 1; cls <= 2; ++cls)
            for (int k = 1; k <= 6; ++k)
                w.f.addAssignment(k == 1 ? 1 : k + (cls - 1) * 5, cls, k, 10);
        w.load();
        w.m.TeacherDaySpread = c.option;
        w.put(w.demand(1, 1, 1), w.slot(1, 1));
        w.put(w.demand(2, 1, 1), w.slot(1, 3));
        for (int cls = 1; cls <= 2; ++cls) {
            int period = 1;
            for (int k = 2; k <= 6; ++k) {
                while (w.m.Renke_B(cls, w.slot(1, period)) >= 0)
                    ++period;
                w.put(w.demand(cls, k + (cls - 1) * 5, k), w.slot(1, period));
            }
        }
        RunProgress progress;
        QualityLimits limits;
        limits.steps = 20'000;
        limits.seconds = 3600;
        const QualityResult r = improveTimetable(*w.place, progress, limits);
        EXPECT_EQ(r.after.cost, c.cost);
        if (c.idle >= 0) {
            EXPECT_EQ(r.after.teacherIdle, c.idle);
        }
        if (c.halves >= 0) {
            EXPECT_EQ(r.after.teacherHalfDays, c.halves);
        }
        EXPECT_GE(r.after.scorerTotal, r.before.scorerTotal);
        EXPECT_TRUE(w.consistent());
    }
}

// optimise on a stored timetable: locked classes and teachers keep every lesson, the locks stay,
// the rules hold; a cancelled one leaves the file as it was.
TEST(Quality, OptimiseStoredKeepsLockedLessons)
{
    test::DemoFile demo(DemoSize::Medium, 3);
    schedule(demo.db(), 2, OptimiseLevel::Off);
    demo.db().exec("update banbd set islock=1 where banid=(select min(banid) from banbd)");
    demo.db().exec("update teabd set islock=1 where teaid=(select max(thetea) from kechenbd)");
    const std::string lockedWhere =
        "theban in (select banid from banbd where islock=1) or thetea in (select teaid from teabd where islock=1)";
    const auto locked = lessonRows(demo.db(), lockedWhere);
    ASSERT_FALSE(locked.empty());
    const auto all = lessonRows(demo.db());

    std::atomic<bool> cancel{true};
    {
        TimetableModel m;
        loadBaseData(demo.db(), m);
        const std::string before = test::tablesText(demo.db());
        OptimiseRequest request;
        request.seed = 1;
        request.cancel = &cancel;
        const OptimiseResult r = optimiseStored(demo.db(), m, request);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(test::tablesText(demo.db()), before);
    }
    TimetableModel m;
    loadBaseData(demo.db(), m);
    OptimiseRequest request;
    request.seed = 1;
    const OptimiseResult r = optimiseStored(demo.db(), m, request);
    ASSERT_FALSE(r.cancelled);
    EXPECT_GT(r.quality.movesMade, 0);
    EXPECT_NE(lessonRows(demo.db()), all);
    EXPECT_EQ(lessonRows(demo.db(), lockedWhere), locked);
    EXPECT_EQ(lessonRows(demo.db()).size(), all.size());
    EXPECT_EQ(demo.db().queryInt("select count(*) from banbd where islock=1"), 1);
    EXPECT_EQ(verifyTimetable(demo.db()).violations, 0);
    EXPECT_GE(storedScorerTotal(demo.db()), r.quality.before.scorerTotal);
}

// The stage on the timetable the views hold: the grids change in place, locked classes' rows
// stay, and a cancelled run leaves the grids as they were.
TEST(Quality, OptimiseLoadedChangesTheViewsGridsOnly)
{
    test::DemoFile demo(DemoSize::Medium, 3);
    schedule(demo.db(), 2, OptimiseLevel::Off);
    demo.db().exec("update banbd set islock=1 where banid=(select min(banid) from banbd)");
    TimetableModel m;
    loadBaseData(demo.db(), m);
    LoadKeChenData(demo.db(), m);
    const LessonGrids loaded = m.grids();
    const int locked = static_cast<int>(demo.db().queryInt("select min(banid) from banbd"));
    std::atomic<bool> cancel{true};
    OptimiseRequest request;
    request.seed = 1;
    request.cancel = &cancel;
    EXPECT_TRUE(optimiseLoaded(m, loadPaiOpt(demo.db()), {}, request).cancelled);
    EXPECT_TRUE(m.grids() == loaded);
    cancel = false;
    const QualityResult r = optimiseLoaded(m, loadPaiOpt(demo.db()), {}, request);
    EXPECT_LT(r.after.cost, r.before.cost);
    EXPECT_GE(r.after.scorerTotal, r.before.scorerTotal);
    EXPECT_FALSE(m.grids() == loaded);
    for (int s = 1; s <= m.slotCount(); ++s)
        EXPECT_EQ(m.Renke_B(locked, s), loaded.Renke_B(locked, s));
}

}  // namespace
}  // namespace qv::engine
