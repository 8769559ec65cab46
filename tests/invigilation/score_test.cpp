/*
 * Checks teacherScore, which rates one teacher for one Place of (grade, subject, room) against a
 * Trial taken from the plan. A score of 0 shuts the teacher out, and each rule that is switched on
 * adds a fixed bonus to a base of 2. The ScoreFixture starts with every rule off, so each test
 * turns on only what it checks. Tests call rebuild after every change because the score reads the
 * trial, not the plan. The later tests run runAssignment from start to end, check summarise, and
 * cover the manual cell commands, candidates and roomCheck.
 */
#include "jiankao_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::invigilation {
namespace {

using test::setExam;
using test::smallSchool;

// Two grades, three subjects, six teachers; rooms 1 and 2 for grade 1, room 3 for grade 2.
struct ScoreFixture : ::testing::Test {
    School school = smallSchool(2, 3, 6);
    Plan plan;
    Trial trial;
    void SetUp() override
    {
        plan.rules = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // every rule off unless a test turns it on
        addRoom(plan, 1, "一室");
        addRoom(plan, 1, "二室");
        addRoom(plan, 2, "三室");
        setExam(plan, 1, 1, 1, "09:00", "11:00");
        setExam(plan, 1, 2, 1, "14:30", "16:30");
        setExam(plan, 2, 1, 2, "09:00", "11:00");
        school.teaches[1] = {{1, 1}};  // grade 1, subject 1
        school.teaches[2] = {{2, 1}};  // grade 2, subject 1
        school.teaches[3] = {{1, 3}};  // grade 1, subject 3 (not examined)
        rebuild();
    }
    // The trial is a snapshot taken at this moment, so any change to the plan must be followed by
    // this call. Balance overwrites the trial's average directly after it.
    void rebuild() { trial = trialOf(plan, school.teacherCount()); }
    // The teacher goes into the first place only, and duties are recounted before the rebuild so
    // that the trial sees them.
    void give(int t, int grade, int subject, int room)
    {
        plan.slotsAt(grade, subject, room)[0] = t;
        recountDuties(plan, school.teacherCount());
        rebuild();
    }
    int score(int t, Place p) { return teacherScore(plan, school, trial, t, p); }
};

TEST_F(ScoreFixture, BaseIsTwoAndNeverIsZero)
{
    // Teacher 4 teaches nothing, so only the base of 2 applies.
    EXPECT_EQ(score(4, {1, 1, 1}), 2);
    plan.teacherFlags[4] = kFlagNever;
    EXPECT_EQ(score(4, {1, 1, 1}), 0);
}

TEST_F(ScoreFixture, MustCountsUntilTheFirstDuty)
{
    plan.teacherFlags[4] = kFlagMust;
    // Before any duty, must adds 40 to the base of 2. After the first duty, the score is the plain
    // base again, even for an exam of another grade.
    EXPECT_EQ(score(4, {1, 1, 1}), 42);
    give(4, 1, 2, 1);
    EXPECT_EQ(score(4, {2, 1, 3}), 2);
}

TEST_F(ScoreFixture, TimeClashExcludes)
{
    give(4, 1, 1, 1);
    EXPECT_EQ(score(4, {1, 1, 2}), 0) << "the same exam in another room";
    EXPECT_GT(score(4, {1, 2, 1}), 0) << "the afternoon exam";
    EXPECT_GT(score(4, {2, 1, 3}), 0) << "another day";
    // 09:00–11:00 against 10:30–12:00 of the same grade.
    setExam(plan, 1, 3, 1, "10:30", "12:00");
    rebuild();
    // The later exam overlaps 10:30 to 11:00 on the same day.
    EXPECT_EQ(score(4, {1, 3, 2}), 0);
    // Touching bounds meet.
    setExam(plan, 1, 3, 1, "11:00", "12:00");
    rebuild();
    // Intervals that meet at 11:00 still clash; one minute apart, at 11:01, they do not.
    EXPECT_EQ(score(4, {1, 3, 2}), 0);
    setExam(plan, 1, 3, 1, "11:01", "12:00");
    rebuild();
    EXPECT_GT(score(4, {1, 3, 2}), 0);
}

TEST_F(ScoreFixture, AClashInAnUnwatchedRoomDoesNotCount)
{
    give(4, 1, 1, 1);
    // With the first place marked unwatched, the room counts as not watched. Teacher 4 in the
    // second place then does not block the same exam in room 2.
    plan.slotsAt(1, 1, 1)[0] = kNoInvigilation;
    plan.slotsAt(1, 1, 1)[1] = 4;
    recountDuties(plan, school.teacherCount());
    rebuild();
    EXPECT_GT(score(4, {1, 1, 2}), 0);
}

TEST_F(ScoreFixture, AvoidanceModes)
{
    plan.avoidSubjects = {3};
    struct Case {
        int mode, teacher;
        Place p;
        bool excluded;
    };
    const Case cases[] = {
        {0, 1, {1, 1, 1}, false},
        {1, 1, {1, 2, 1}, true},   // teaches in grade 1
        {1, 2, {1, 2, 1}, false},
        {2, 2, {1, 1, 1}, true},   // teaches subject 1 in grade 2
        {2, 1, {1, 2, 1}, false},
        {3, 1, {1, 2, 1}, true},   // grade 1 sits subject 1, which teacher 1 teaches there
        {3, 3, {1, 1, 1}, false},  // subject 3 is not examined
        {4, 3, {1, 1, 1}, true},   // subject 3 marked for avoidance
        {4, 1, {1, 1, 1}, false},
        {5, 1, {1, 1, 1}, true},
        {5, 1, {1, 2, 1}, false},
        {5, 2, {1, 1, 1}, false},  // subject 1 but in grade 2
    };
    // From the cases: mode 1 shuts out any exam of a grade the teacher teaches in. Mode 2 shuts
    // out the teacher's subject in any grade. Mode 3 shuts out a grade that sits an exam the
    // teacher teaches there. Mode 4 shuts out teachers of the avoided subjects. Mode 5 shuts out
    // only the same grade and subject.
    for (const Case& c : cases) {
        plan.rules[kAvoidMode] = c.mode;
        EXPECT_EQ(score(c.teacher, c.p) == 0, c.excluded) << "mode " << c.mode << " teacher " << c.teacher;
    }
}

TEST_F(ScoreFixture, Balance)
{
    plan.rules[kBalance] = 1;
    // With no duty yet, balance gives 2 + 10.
    EXPECT_EQ(score(4, {1, 1, 1}), 12);
    give(4, 1, 1, 1);
    // The average is set by hand. One duty below an average of 2.0 gives 7; at an average of 1.0
    // the bonus is gone.
    trial.average = 2.0f;
    EXPECT_EQ(score(4, {2, 1, 3}), 7) << "below the average";
    trial.average = 1.0f;
    EXPECT_EQ(score(4, {2, 1, 3}), 2) << "at the average";
}

TEST_F(ScoreFixture, TeachingPreferencesAddFifteenEach)
{
    struct Case {
        int rule, teacher;
        Place p;
        int expected;
    };
    // Each preference adds 15 to the base: 17 when it matches and a plain 2 when it does not.
    const Case cases[] = {
        {kSameSubject, 2, {1, 1, 1}, 17},
        {kSameSubject, 3, {1, 1, 1}, 2},
        {kSameGrade, 3, {1, 1, 1}, 17},
        {kSameGrade, 2, {1, 1, 1}, 2},
        {kSameGradeSubject, 1, {1, 1, 1}, 17},
        {kSameGradeSubject, 2, {1, 1, 1}, 2},
    };
    for (const Case& c : cases) {
        plan.rules = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        plan.rules[static_cast<size_t>(c.rule)] = 1;
        EXPECT_EQ(score(c.teacher, c.p), c.expected) << "rule " << c.rule << " teacher " << c.teacher;
    }
    // Entries 2, 6 and 8 are the three preferences. All three match for teacher 1 at (1,1,1): 2 +
    // 3 * 15 = 47.
    plan.rules = {0, 0, 1, 0, 0, 0, 1, 0, 1};
    EXPECT_EQ(score(1, {1, 1, 1}), 47) << "all three once each";
}

TEST_F(ScoreFixture, SameDayAndSameRoomAddOne)
{
    give(4, 1, 1, 1);
    plan.rules[kOneDay] = 1;
    // Same day adds 1: 3 on day 1 and 2 on day 2. Same room adds 1 only for room 1, where the
    // first duty is.
    EXPECT_EQ(score(4, {1, 2, 2}), 3);
    EXPECT_EQ(score(4, {2, 1, 3}), 2) << "another day";
    plan.rules[kOneDay] = 0;
    plan.rules[kSameRoom] = 1;
    EXPECT_EQ(score(4, {1, 2, 1}), 3);
    EXPECT_EQ(score(4, {1, 2, 2}), 2);
}

TEST_F(ScoreFixture, OneHalfDayPerDay)
{
    setExam(plan, 1, 1, 1, "09:00", "11:30");
    setExam(plan, 1, 2, 1, "14:00", "16:00");
    setExam(plan, 2, 1, 2, "14:00", "16:00");
    give(4, 1, 1, 1);
    EXPECT_GT(score(4, {1, 2, 1}), 0) << "rule off";
    plan.rules[kOneHalfDayPerDay] = 1;
    // With the morning duty on day 1, the rule shuts out that day's afternoon but not the
    // afternoon of day 2.
    EXPECT_EQ(score(4, {1, 2, 1}), 0);
    EXPECT_GT(score(4, {2, 1, 3}), 0) << "afternoon of another day";
}

TEST_F(ScoreFixture, WholeHalfDayInTheSameRoom)
{
    plan.rules[kWholeHalfDay] = 1;
    setExam(plan, 1, 3, 2, "10:00", "11:00");  // morning of another day: dates are not compared
    give(4, 1, 1, 1);
    // The same half-day in the same room adds 30, giving 32. Room 2 or the afternoon gets only the
    // base.
    EXPECT_EQ(score(4, {1, 3, 1}), 32);
    EXPECT_EQ(score(4, {1, 3, 2}), 2) << "another room";
    EXPECT_EQ(score(4, {1, 2, 1}), 2) << "afternoon";
}

TEST(QuickSort, SortsKeysWithTheirValuesHighestFirst)
{
    std::vector<int> keys{3, 9, 0, 9, 5, 1, 7};
    std::vector<int> values{1, 2, 3, 4, 5, 6, 7};
    // Both bounds are inclusive indexes, so the whole vector is sorted. Each value moves with its
    // key. The two 9s may come in either order, which is why their values are compared as a set.
    quickSortDescending(keys, values, 0, 6);
    EXPECT_EQ(keys, (std::vector<int>{9, 9, 7, 5, 3, 1, 0}));
    EXPECT_EQ(std::set<int>(values.begin(), values.begin() + 2), (std::set<int>{2, 4}));
    EXPECT_EQ(std::vector<int>(values.begin() + 2, values.end()), (std::vector<int>{7, 5, 1, 6, 3}));
}

// Teacher 1 teaches maths in grade 1, teacher 2 maths in grade 2, teacher 3 never watches,
// teacher 4 must watch and teaches maths in grade 1. Avoiding the exam subjects of one's own
// grade leaves exactly one full plan.
TEST(Run, FindsTheOnePlanThatCoversEveryRoom)
{
    School school = smallSchool(2, 2, 4);
    school.teaches[1] = {{1, 1}};
    school.teaches[2] = {{2, 1}};
    school.teaches[4] = {{1, 1}};
    // Each seed must give the same plan, because only one full plan exists.
    for (uint32_t seed : {1u, 2u, 3u, 77u, 12345u}) {
        Plan plan;
        addRoom(plan, 1, "甲");
        addRoom(plan, 2, "乙", 2);
        setExam(plan, 1, 1, 1, "09:00", "11:00");
        setExam(plan, 1, 2, 1, "14:00", "16:00");
        setExam(plan, 2, 1, 1, "09:00", "11:00");
        plan.teacherFlags = {{3, kFlagNever}, {4, kFlagMust}};
        runAssignment(plan, school, seed);
        // Teacher 2 is the only teacher open for grade 1, and both grade 1 exams take room 甲. Room
        // 乙's two places need teacher 4, who must watch, and teacher 1. Teacher 3 is left out.
        EXPECT_EQ(plan.slotsOf(1, 1, 1), (Slots{2, 0, 0})) << seed;
        EXPECT_EQ(plan.slotsOf(1, 2, 1), (Slots{2, 0, 0})) << seed;
        EXPECT_EQ(plan.slotsOf(2, 1, 2), (Slots{4, 1, 0})) << seed;
        // Index 0 is unused; teacher 2 has two duties and teachers 1 and 4 have one each.
        EXPECT_EQ(plan.duties, (std::vector<int>{0, 1, 2, 0, 1}));
        const RunSummary sum = summarise(plan, 4);
        EXPECT_EQ(sum.rooms, 3);
        EXPECT_EQ(sum.covered, 3);
        EXPECT_EQ(sum.clashes, 0);
    }
}

TEST(Run, KeepsUnwatchedRoomsAndLeavesPlacesNobodyCanTake)
{
    School school = smallSchool(1, 1, 2);
    Plan plan;
    addRoom(plan, 1, "甲", 3);
    addRoom(plan, 1, "乙");
    setExam(plan, 1, 1, 1, "09:00", "11:00");
    plan.slotsAt(1, 1, 2)[0] = kNoInvigilation;
    runAssignment(plan, school, 5);
    // A room marked unwatched keeps its mark through the run.
    EXPECT_EQ(plan.slotsOf(1, 1, 2)[0], kNoInvigilation);
    const Slots s = plan.slotsOf(1, 1, 1);
    EXPECT_EQ(std::set<int>(s.begin(), s.begin() + 2), (std::set<int>{1, 2}));
    EXPECT_EQ(s[2], 0) << "only two teachers for three places";
    const RunSummary sum = summarise(plan, 2);
    // Only room 甲 counts as a room. It is not covered, because one of its three places stays
    // empty, and two places are filled.
    EXPECT_EQ(sum.rooms, 1);
    EXPECT_EQ(sum.covered, 0);
    EXPECT_EQ(sum.filled, 2);
}

TEST(Run, TheSameSeedGivesTheSamePlan)
{
    School school = smallSchool(3, 4, 30);
    for (int t = 1; t <= 30; ++t)
        school.teaches[static_cast<size_t>(t)] = {{(t - 1) % 3 + 1, (t - 1) % 4 + 1}};
    auto make = [&] {
        Plan plan;
        for (int r = 1; r <= 6; ++r)
            addRoom(plan, (r - 1) / 2 + 1, "室" + std::to_string(r), 2);
        for (int g = 1; g <= 3; ++g)
            for (int k = 1; k <= 4; ++k)
                setExam(plan, g, k, k, "09:00", "11:00");
        plan.rules[kOneDay] = plan.rules[kSameRoom] = 1;
        return plan;
    };
    Plan a = make(), b = make(), c = make();
    runAssignment(a, school, 99);
    runAssignment(b, school, 99);
    runAssignment(c, school, 100);
    EXPECT_EQ(a.tea, b.tea);
    // 24 = 3 grades * 4 exams * 2 rooms, so every room is covered.
    EXPECT_EQ(summarise(a, 30).covered, 24);
    EXPECT_EQ(summarise(c, 30).clashes, 0);
}

TEST(Manual, CandidatesAndCellCommands)
{
    School school = smallSchool(1, 1, 3);
    school.teaches[1] = {{1, 1}};  // avoided by the default mode
    Plan plan;
    addRoom(plan, 1, "甲", 2);
    setExam(plan, 1, 1, 1, "09:00", "11:00");
    plan.teacherFlags[3] = kFlagNever;
    // Teacher 1 is avoided and teacher 3 is flagged never, so only teacher 2 is left.
    auto list = candidates(plan, school, {1, 1, 1});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].teacher, 2);
    setCellTeachers(plan, {1, 1, 1}, {2}, 3);
    EXPECT_EQ(plan.duties[2], 1);
    // The room has two places, so the empty second place shows as an empty line after the name.
    EXPECT_EQ(cellText(plan, school, {1, 1, 1}), "师2\n");
    // The cell itself is left out of the trial, so its teacher stays a candidate.
    EXPECT_EQ(candidates(plan, school, {1, 1, 1}).size(), 1u);
    markNoInvigilation(plan, {1, 1, 1}, 3);
    // The unwatched mark shows as "xx" and takes back teacher 2's duty.
    EXPECT_EQ(cellText(plan, school, {1, 1, 1}), "xx");
    EXPECT_EQ(plan.duties[2], 0);
    restoreInvigilation(plan, {1, 1, 1}, 3);
    // Restoring leaves the cell empty; it does not bring teacher 2 back.
    EXPECT_EQ(plan.slotsOf(1, 1, 1), Slots{});
    plan.teacherFlags[2] = kFlagNever;
    EXPECT_TRUE(candidates(plan, school, {1, 1, 1}).empty());
}

TEST(RoomCheck, OneLinePerOverlappingPair)
{
    School school = smallSchool(3, 1, 1);
    Plan plan;
    addRoom(plan, 1, "甲");
    plan.setUse(2, 1, true);
    plan.setUse(3, 1, true);
    setExam(plan, 1, 1, 1, "09:00", "11:00");
    setExam(plan, 2, 1, 1, "10:00", "12:00");
    setExam(plan, 3, 1, 1, "14:00", "16:00");
    // Grades 1 and 2 overlap from 10:00 to 11:00 in room 甲, which gives one line. Grade 3's
    // afternoon exam meets neither.
    EXPECT_EQ(roomCheck(plan, school),
              "试室分配出现冲突：甲因同一时间段安排多个班考试。【初1 科1（09:00～11:00）与 初2 科1（10:00～12:00）】\n\n");
    plan.slotsAt(2, 1, 1)[0] = kNoInvigilation;
    // Once grade 2's room is marked unwatched, it no longer counts as taking the room.
    EXPECT_EQ(roomCheck(plan, school), "");
}

}  // namespace
}  // namespace qv::invigilation
