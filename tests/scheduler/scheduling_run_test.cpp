#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_verify.h"
#include "sched_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::engine {
namespace {

using test::DemoFile;
using test::tablesText;

RunRequest request(int effortButton, uint32_t seed)
{
    RunRequest r;
    r.options.ItmVar[1] = effortButton;
    r.seed = seed;
    return r;
}

RunResult schedule(store::Database& db, RunRequest r)
{
    TimetableModel m;
    loadBaseData(db, m);
    return runScheduling(db, m, r);
}

std::string lessonRows(store::Database& db, const std::string& where = "1=1")
{
    std::string out;
    auto st = db.prepare("select theban, theday, thejie, thetea, theke, teshu, ishalf from kechenbd where " + where +
                         " order by theban, theday, thejie, ishalf");
    while (st.step()) {
        for (int i = 0; i < 7; ++i)
            out += std::to_string(st.getInt(i)) + ",";
        out += "\n";
    }
    return out;
}

TEST(SchedulingRun, CancelLeavesTheFileAsItWas)
{
    DemoFile demo(DemoSize::Small, 3);
    ASSERT_FALSE(schedule(demo.db(), request(2, 1)).cancelled);
    demo.db().exec("update banbd set islock=1 where banid=2");
    demo.db().exec("update teabd set islock=1 where teaid=3");
    const std::string before = tablesText(demo.db());

    enum When { BeforeStart, PrePlacement, MainLoop };
    for (When when : {BeforeStart, PrePlacement, MainLoop}) {
        SCOPED_TRACE(when);
        std::atomic<bool> cancel{when == BeforeStart};
        TimetableModel m;
        loadBaseData(demo.db(), m);
        RunRequest r = request(3, 5);
        r.cancel = &cancel;
        bool sawPrePlacement = false;
        r.progress = [&](int percent) {
            sawPrePlacement = sawPrePlacement || m.run().PrePlacementMode;
            if ((when == PrePlacement && m.run().PrePlacementMode) || (when == MainLoop && !m.run().PrePlacementMode && percent >= 50))
                cancel = true;
        };
        const RunResult result = runScheduling(demo.db(), m, r);
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.lines, std::vector<std::string>{"中途取消排课"});
        EXPECT_EQ(tablesText(demo.db()), before);
        EXPECT_TRUE(m.Renke_B().empty()) << "run arrays released";
        if (when == PrePlacement) {
            EXPECT_TRUE(sawPrePlacement);
        }
    }
}

TEST(SchedulingRun, KeptClassesStayToTheRank)
{
    DemoFile demo(DemoSize::Small, 4);
    auto& db = demo.db();
    ASSERT_FALSE(schedule(db, request(2, 11)).cancelled);
    db.exec("update banbd set islock=1");
    db.exec("update teabd set islock=1");
    db.exec("update kechenbd set teshu=teshu+7 where theban<>3");  // ranks a run would not give
    const std::string kept = lessonRows(db, "theban<>3");

    RunRequest r = request(1, 12);
    r.classes = {3};
    const RunResult result = schedule(db, r);
    EXPECT_EQ(lessonRows(db, "theban<>3"), kept);
    EXPECT_EQ(result.placedUnits, result.totalUnits) << result.lines[0];
    EXPECT_EQ(result.totalUnits, db.queryInt("select sum(jieshu) from renkebd where banid=3"));
    EXPECT_EQ(verifyTimetable(db).violations, 0) << "teachers of kept classes were not doubled";
    EXPECT_EQ(db.queryInt("select count(*) from banbd where islock<>0"), 0);
    EXPECT_EQ(db.queryInt("select count(*) from teabd where islock<>0"), 0);
    EXPECT_EQ(loadPaiOpt(db), r.options);

    // No class selected, or none that exists: every class is scheduled.
    r.classes = {999};
    EXPECT_EQ(schedule(db, r).totalUnits, db.queryInt("select sum(jieshu) from renkebd"));
}

TEST(SchedulingRun, SummaryLines)
{
    // One day of three periods, all three must slots for class 1's 3.5 lessons: the half lesson
    // finds no room. Class 3 is taught with class 2 but wants one lesson less.
    test::SchoolFile f({1}, 3, 0, 0);
    f.addSchool(3, 2, 2);
    f.addAssignment(1, 1, 1, 35);
    f.addAssignment(2, 2, 2, 20, 1);
    f.addAssignment(2, 3, 2, 10, 1);
    for (int p = 1; p <= 3; ++p)
        f.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1, null, 1, ?, 2)", p);
    const RunResult result = schedule(f.db(), request(2, 1));
    const std::vector<std::string> expected = {
        "进行排课总节数：6.5节；已排总节数：7节。", "", "一些课节软件不知如何取舍，强制排进可能会影响排课质量。",
        "暂放于暂放区。请打开课程表人工定夺后再手工拖上去。", "", "班1科1(师1)有0.5节未排。", "班3科2(师2)有-1节排出。"};
    EXPECT_EQ(result.lines, expected);
    EXPECT_EQ(f.db().queryInt("select count(*) from kechenbd where theban=1 and teshu>900"), 3);
}

// A merged group whose weekly count has a half lesson: PE for classes 1 and 2 at 1.5 a week each,
// once free and once with a must slot. Placed as a group, a member's half lesson came in as a
// whole one beside its partner's, over-placing it and double-booking the teacher; the load now
// takes such members as lessons of their own and the summary and verify say so.
TEST(SchedulingRun, MergedHalfLessonsAreTakenApart)
{
    for (bool must : {false, true})
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(must ? "must slot" : "free") + " seed " + std::to_string(seed));
            test::SchoolFile f({1, 2, 3}, 3, 2, 0);
            f.addSchool(2, 2, 2);
            f.addAssignment(1, 1, 1, 15, 1);
            f.addAssignment(1, 2, 1, 15, 1);
            f.addAssignment(2, 1, 2, 30);
            f.addAssignment(2, 2, 2, 30);
            if (must)
                f.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1, null, 1, 2, 2)");
            const RunResult result = schedule(f.db(), request(1, seed));
            ASSERT_FALSE(result.lines.empty());
            EXPECT_EQ(result.lines[0], "进行排课总节数：9，全部排完。");
            EXPECT_EQ(result.lines.back(), "班2科1(师1)的合班课含半节课，不能合班，按单独的课排。");
            EXPECT_EQ(f.db().queryInt("select sum(case when ishalf>0 then 5 else 10 end) from kechenbd where theke=1"), 30);
            const VerifyReport v = verifyTimetable(f.db());
            EXPECT_EQ(v.violations, 0) << (v.findings.empty() ? "" : v.findings[0].text);
            EXPECT_EQ(v.warnings, 2) << "one line per member taken apart";
            EXPECT_EQ(v.unplaced, 0);
        }
}

// Equal totals are not "all placed" when one assignment is over and another short: class 3 is
// taught with class 2 but wants one lesson less, class 1 wants four lessons in three periods.
TEST(SchedulingRun, AllPlacedOnlyWhenEveryAssignmentIsExact)
{
    test::SchoolFile f({1}, 3, 0, 0);
    f.addSchool(3, 2, 2);
    f.addAssignment(1, 1, 1, 40);
    f.addAssignment(2, 2, 2, 20, 1);
    f.addAssignment(2, 3, 2, 10, 1);
    const RunResult result = schedule(f.db(), request(1, 1));
    ASSERT_EQ(result.placedUnits, result.totalUnits);
    const std::vector<std::string> expected = {
        "进行排课总节数：7节；已排总节数：7节。", "", "一些课节软件不知如何取舍，强制排进可能会影响排课质量。",
        "暂放于暂放区。请打开课程表人工定夺后再手工拖上去。", "", "班1科1(师1)有1节未排。", "班3科2(师2)有-1节排出。"};
    EXPECT_EQ(result.lines, expected);
    const VerifyReport v = verifyTimetable(f.db());
    EXPECT_EQ(v.unplaced, 10);
    ASSERT_EQ(v.violations, 1);
    EXPECT_NE(v.findings[0].text.find("class 班3, 科2 (师2): 2 lessons placed of 1 a week"), std::string::npos)
        << v.findings[0].text;
}

// Why a lesson is left: per slot the first thing in its way, counted.
TEST(SchedulingRun, ExplainsEveryUnplacedLesson)
{
    test::SchoolFile f({1}, 4, 0, 0);
    f.addSchool(1, 2, 2);
    f.addAssignment(1, 1, 1, 30);
    f.addAssignment(2, 1, 2, 20);
    f.addFixed(1, 4, 1, "班会");
    f.db().exec(test::kTeacherMark, 2, 1, 3, 3);  // teacher 2 never in period 3
    const RunResult r = schedule(f.db(), request(1, 1));
    ASSERT_EQ(r.placedUnits, 30);
    std::vector<std::string> lines = r.explanations;
    std::sort(lines.begin(), lines.end());
    // Subject 1 holds one of periods 1..3 or subject 2 holds two of them, period 3 is never
    // teacher 2's: which lessons were left depends on the order, the reasons do not.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_NE(line.find("节未排："), std::string::npos) << line;
        EXPECT_NE(line.find("固定活动1个课节"), std::string::npos) << line;
        EXPECT_NE(line.find("班级已有课"), std::string::npos) << line;
    }
}

TEST(SchedulingRun, SameSeedSameTimetable)
{
    DemoFile demo(DemoSize::Medium, 5);
    schedule(demo.db(), request(3, 77));
    const std::string first = lessonRows(demo.db());
    schedule(demo.db(), request(3, 77));
    EXPECT_EQ(lessonRows(demo.db()), first);
    EXPECT_FALSE(first.empty());
}

// The sample schools scheduled at every effort with several seeds keep every hard rule; the
// medium school is placed completely at efforts 5 and 10.
TEST(SchedulingRun, DemoSchoolsScheduleAndVerify)
{
    struct Case {
        DemoSize size;
        std::vector<uint32_t> seeds;
    };
    for (const Case& c : {Case{DemoSize::Medium, {1, 2, 3}}, Case{DemoSize::Large, {1, 2}}}) {
        DemoFile demo(c.size, 9);
        for (int button : {1, 2, 3})
            for (uint32_t seed : c.seeds) {
                SCOPED_TRACE("size " + std::to_string(static_cast<int>(c.size)) + " effort button " +
                             std::to_string(button) + " seed " + std::to_string(seed));
                RunRequest r = request(button, seed);
                int last = -1;
                r.progress = [&](int percent) {
                    EXPECT_GE(percent, 0);
                    EXPECT_LE(percent, 100);
                    last = percent;
                };
                const RunResult result = schedule(demo.db(), r);
                ASSERT_FALSE(result.cancelled);
                if (c.size == DemoSize::Medium && button >= 2) {
                    EXPECT_EQ(result.placedUnits, result.totalUnits);
                    EXPECT_EQ(result.lines.size(), 1u);
                    EXPECT_EQ(last, 100);
                }
                const VerifyReport report = verifyTimetable(demo.db());
                EXPECT_EQ(report.violations, 0);
                for (const auto& finding : report.findings)
                    if (finding.violation)
                        ADD_FAILURE() << finding.text;
            }
    }
}

// Digests of whole runs recorded with the scheduler as it was before its speed-ups: for the same
// data and seed a run must store the same rows, ranks included, and print the same summary.
// Schools with lessons left over are the ones whose repair searches matter; "schedule_digest"
// in bench/schedule prints these digests and more.
TEST(SchedulingRun, FixedSeedsKeepTheirTimetables)
{
    struct Case {
        DemoSize size;
        const char* change;
        int button;
        uint32_t seed;
        uint64_t digest;
    };
    const Case cases[] = {
        {DemoSize::Small, nullptr, 2, 1000, 0xd3927e57ffee70c2ull},
        {DemoSize::Small, "update jieshu set aft=aft-1", 1, 1000, 0xdecc7c187608a189ull},
        {DemoSize::Small, "update jieshu set aft=aft-1", 2, 1001, 0x18d187a027b40ff2ull},
        {DemoSize::Small, "update jieshu set aft=aft-1", 3, 1000, 0xdacc4de786bf6513ull},
        {DemoSize::Medium, nullptr, 3, 1000, 0x86597dc2d74d8e78ull},
        {DemoSize::Medium, "update jieshu set aft=aft-1", 2, 1000, 0x0bfdcacc3ddc1341ull},
        {DemoSize::Large, "update jieshu set nig=nig-1", 1, 1000, 0x8c62ebafef21e066ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(static_cast<int>(c.size)) + (c.change ? " changed" : "") + " effort button " +
                     std::to_string(c.button) + " seed " + std::to_string(c.seed));
        DemoFile demo(c.size, 1);
        if (c.change)
            demo.db().exec(c.change);
        RunRequest r = request(c.button, c.seed);
        r.complete = false;  // the digests hold the run without the completion and quality stages
        r.optimise = OptimiseLevel::Off;
        r.options = loadPaiOpt(demo.db());
        r.options.ItmVar[1] = c.button;
        const RunResult result = schedule(demo.db(), r);
        std::string text;
        auto st = demo.db().prepare(
            "select kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf from kechenbd order by kechenid");
        while (st.step())
            for (int i = 0; i < 8; ++i)
                text += std::to_string(st.getInt(i)) + (i < 7 ? "," : "\n");
        for (const auto& line : result.lines)
            text += line + "\n";
        uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (unsigned char ch : text)
            h = (h ^ ch) * 1099511628211ull;
        EXPECT_EQ(h, c.digest) << std::hex << h;
    }
}

}  // namespace
}  // namespace qv::engine
