/*
 * Tests the sorts the placement code uses and how a Placement chooses a slot for a lesson and
 * moves other lessons aside. Each test builds a small school through the Week fixture, loads it at
 * an effort level, seats lessons with put, then calls Pai or ChangePai. It checks the class rows
 * (Renke_B, Renke_B2), the teacher rows (Renke_T, Renke_T2), the ranks and the placed counts, and
 * ends with consistent(). Merged groups and half lessons are covered too.
 */
#include "sched_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace qv::engine {
namespace {

using test::Sched;

using Place = std::pair<int, int>;  // weekday, period

// Five days of P periods; marks every other place of (subject, class) never.
struct Week : Sched {
    // Periods per day, mor + aft; neverExcept and the tests loop periods 1..P.
    int P;
    // Weekdays 1 to 5 are passed to Sched. Grade 1 is added up front, and each test's addClass
    // calls name grade 1.
    explicit Week(int mor = 4, int aft = 3) : Sched({1, 2, 3, 4, 5}, mor, aft, 0), P(mor + aft) { f.addGrade(1, "一年级"); }
    // Writes one teshuke row with teshu 3 for each weekday and period not in allowed. With the
    // default 4 + 3 periods and one allowed place, that is 34 rows.
    void neverExcept(int subject, int cls, std::set<Place> allowed)
    {
        for (int wd = 1; wd <= 5; ++wd)
            for (int p = 1; p <= P; ++p)
                if (!allowed.count({wd, p}))
                    f.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(?, ?, ?, ?, 3)", subject,
                                cls, wd, p);
    }
    // Turns a (weekday, period) pair into the slot number slot() gives.
    int at(Place p) const { return slot(p.first, p.second); }
    // The slot where class c has d, 0 when none.
    int slotOf(int c, int32_t d) const
    {
        // Both halves are checked, so a half lesson is found too. Slots start at 1, so 0 is free
        // to mean none, and the first slot found wins.
        for (int s = 1; s <= m.slotCount(); ++s)
            if (m.Renke_B(c, s) == d || m.Renke_B2(c, s) == d)
                return s;
        return 0;
    }
};

// AQuickSort sorts descending and QuickSort ascending, both moving the slots array along. The
// slots start as 1..n, so slots[i] - 1 points back into input and proves each score kept its slot.
// The cases cover empty, single, all equal, duplicates and both presorted orders.
TEST(AQuickSort, DescendingWithSlotsCarried)
{
    const std::vector<std::vector<int32_t>> cases = {
        {}, {5}, {1, 2}, {3, 3, 3}, {0, 1001, 16, 16, 0, 75, 2, 1001}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}};
    for (const auto& input : cases) {
        std::vector<int32_t> scores = input, slots(input.size());
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i] = static_cast<int32_t>(i + 1);
        // For the empty case the range is 0..-1.
        AQuickSort(scores.data(), 0, static_cast<int>(scores.size()) - 1, slots.data());
        EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend()));
        for (size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ(scores[i], input[static_cast<size_t>(slots[i] - 1)]) << "slot follows its score";
        QuickSort(scores.data(), 0, static_cast<int>(scores.size()) - 1, slots.data());
        EXPECT_TRUE(std::is_sorted(scores.begin(), scores.end()));
        for (size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ(scores[i], input[static_cast<size_t>(slots[i] - 1)]);
    }
}

TEST(Pai, BestFreeSlotAndRandomTies)
{
    Week w;
    w.f.addClass(1, 1);
    w.f.addSubject(1);
    w.f.addTeacher(1);
    w.f.addAssignment(1, 1, 1, 10);
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);

    // An empty week scores every slot alike: the random start decides, the seed repeats it.
    std::set<int> chosen;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // Two Placements with the same seed must pick the same slot. The CancelPai calls empty the
        // week again, so every seed starts from the same state.
        Placement p(w.m, *w.ranker, seed);
        const int s = p.Pai(R, LessonSize::Whole, 1);
        ASSERT_GT(s, 0);
        chosen.insert(s);
        Placement again(w.m, *w.ranker, seed);
        w.m.CancelPai(R, s, LessonPart::Whole);
        EXPECT_EQ(again.Pai(R, LessonSize::Whole, 1), s);
        w.m.CancelPai(R, s, LessonPart::Whole);
    }
    // Twelve seeds giving at least three distinct slots shows the random start really varies.
    EXPECT_GE(chosen.size(), 3u);

    // A try mark makes one slot the best.
    w.m.TeshuTea(1, w.slot(3, 2)) = kMarkTry;
    const int32_t best = w.rank(R, w.slot(3, 2));
    EXPECT_EQ(best, w.rank(R, w.slot(3, 3)) + 30);
    EXPECT_EQ(w.place->Pai(R, LessonSize::Whole, 1), w.slot(3, 2));
    EXPECT_EQ(w.m.RankGrid(1, w.slot(3, 2)), best);
    EXPECT_TRUE(w.consistent());
}

// R's only slot is Wednesday 2, where its teacher teaches another class.
struct TeacherBusy : Week {
    int32_t R = 0, y = 0;
    int J = 0;
    void build()
    {
        f.addClass(1, 1);
        f.addClass(2, 1);
        f.addSubject(1);
        f.addSubject(2);
        f.addTeacher(1);
        f.addAssignment(1, 1, 1, 10);
        f.addAssignment(1, 2, 2, 10);
        neverExcept(1, 1, {{3, 2}});
        load(1);
        R = demand(1, 1, 1);
        y = demand(2, 1, 2);
        J = slot(3, 2);
    }
};

TEST(Pai, StageBMovesTheTeachersLesson)
{
    TeacherBusy w;
    w.build();
    // Rank 40 is below kMustRank, so y may be moved.
    w.put(w.y, w.J, 40);
    EXPECT_EQ(w.place->Pai(w.R, LessonSize::Whole, 1), w.J);
    EXPECT_EQ(w.m.Renke_B(1, w.J), w.R);
    EXPECT_EQ(w.m.Renke_T(1, w.J), w.R);
    // y must now stand elsewhere in class 2, and teacher 1's row must show it there.
    const int moved = w.slotOf(2, w.y);
    EXPECT_GT(moved, 0);
    EXPECT_NE(moved, w.J);
    EXPECT_EQ(w.m.Renke_T(1, moved), w.y);
    EXPECT_TRUE(w.consistent());
}

TEST(Pai, LessonOnAMustSlotNeverMoves)
{
    TeacherBusy w;
    w.build();
    // At kMustRank y is fixed: Pai returns -1, R stays unplaced and y keeps its slot and rank.
    w.put(w.y, w.J, kMustRank);
    EXPECT_EQ(w.place->Pai(w.R, LessonSize::Whole, 1), -1);
    EXPECT_EQ(w.m.Renke_B(2, w.J), w.y);
    EXPECT_EQ(w.m.RankGrid(2, w.J), kMustRank);
    EXPECT_EQ(w.m.Paied(w.R), 0);
    EXPECT_TRUE(w.consistent());
}

TEST(Pai, RepairNestsThreeDeepOnlyAtHighEffort)
{
    // R needs Monday 1, held by x1 that can only go to Monday 2, held by x2 that can only go to
    // Monday 3, held by x3 that can go to Monday 4: three nested moves, one teacher.
    const Place S[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}};
    for (int effort : {1, 5, 10}) {
        Week w;
        w.f.addTeacher(1);
        for (int c = 1; c <= 4; ++c) {
            w.f.addClass(c, 1);
            w.f.addSubject(c);
            w.f.addAssignment(1, c, c, 10);
        }
        w.neverExcept(1, 1, {S[0]});
        for (int i = 1; i <= 3; ++i)
            w.neverExcept(i + 1, i + 1, {S[i - 1], S[i]});
        w.load(effort);
        int32_t x[4];
        for (int i = 0; i < 4; ++i)
            x[i] = w.demand(i + 1, 1, i + 1);
        for (int i = 1; i <= 3; ++i)
            w.put(x[i], w.at(S[i - 1]));

        const int s = w.place->Pai(x[0], LessonSize::Whole, effort);
        SCOPED_TRACE("effort " + std::to_string(effort));
        EXPECT_TRUE(w.consistent());
        if (effort == 10) {
            EXPECT_EQ(s, w.at(S[0]));
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(w.m.Renke_B(i + 1, w.at(S[i])), x[i]);
        } else {
            // At effort 1 and 5 the attempt fails and every moved lesson must be back where it
            // was.
            EXPECT_EQ(s, -1);
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(w.m.Renke_B(i + 1, w.at(S[i - 1])), x[i]) << "put back";
        }
    }
}

TEST(Pai, NestedRepairNeverOverwritesTheFreedSlot)
{
    // R needs Monday 1, held by its teacher's lesson y. Moving y moves w, moving w moves v, and
    // v, a lesson of R's own class, lands on Monday 1: R must not be written over it.
    const Place S0{1, 1}, S1{2, 1}, S2{3, 1};
    Week w;
    w.f.addTeacher(1);
    w.f.addTeacher(2);
    for (int c = 1; c <= 2; ++c)
        w.f.addClass(c, 1);
    for (int k = 1; k <= 4; ++k)
        w.f.addSubject(k);
    w.f.addAssignment(1, 1, 1, 10);  // R
    w.f.addAssignment(1, 2, 2, 10);  // y
    w.f.addAssignment(2, 2, 3, 10);  // w
    w.f.addAssignment(2, 1, 4, 10);  // v
    w.neverExcept(1, 1, {S0});
    w.neverExcept(2, 2, {S0, S1});
    w.neverExcept(3, 2, {S1, S2});
    w.neverExcept(4, 1, {S2, S0});
    w.load(10);
    const int32_t R = w.demand(1, 1, 1), y = w.demand(2, 1, 2), wl = w.demand(2, 2, 3), v = w.demand(1, 2, 4);
    w.put(y, w.at(S0));
    w.put(wl, w.at(S1));
    w.put(v, w.at(S2));
    w.place->Pai(R, LessonSize::Whole, 10);
    EXPECT_TRUE(w.consistent());
    EXPECT_EQ(w.m.Paied(v), 10);
}

TEST(Pai, MergedGroupPlacedMovedAndRestoredTogether)
{
    Week w;
    w.f.addSubject(1);
    w.f.addTeacher(1);
    for (int c = 1; c <= 3; ++c) {
        w.f.addClass(c, 1);
        // The fifth argument 7 is the same for all three classes, which makes one merged group.
        // Placing R then places the two partners with it.
        w.f.addAssignment(1, c, 1, 10, 7);
    }
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);
    const int32_t members[] = {R, w.demand(2, 1, 1), w.demand(3, 1, 1)};

    const int s = w.place->Pai(R, LessonSize::Whole, 1);
    ASSERT_GT(s, 0);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(w.m.Renke_B(c, s), members[c - 1]);
        EXPECT_GT(w.m.RankGrid(c, s), 0);
    }
    EXPECT_EQ(w.m.Renke_T(1, s), R);
    // 20 is two partners times 10 units.
    EXPECT_EQ(w.m.run().UnitsDone, 20);  // the partners; the caller counts R itself
    EXPECT_TRUE(w.consistent());

    // Nowhere else to go: the group is put back whole, ranks and all.
    const int32_t ranks[] = {w.m.RankGrid(1, s), w.m.RankGrid(2, s), w.m.RankGrid(3, s)};
    // Teacher 1 is blocked in every slot but s, so ChangePai finds nowhere to go and must put all
    // three back with their old ranks.
    for (int j = 1; j <= w.m.slotCount(); ++j)
        if (j != s)
            w.m.run().TeacherBlocked(1, j) = 1;
    EXPECT_EQ(w.place->ChangePai(w.m.Renke_T(1, s), w.m.Renke_T2(1, s), s), -1);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(w.m.Renke_B(c, s), members[c - 1]);
        EXPECT_EQ(w.m.RankGrid(c, s), ranks[c - 1]);
    }
    EXPECT_EQ(w.m.run().UnitsDone, 20);
    // The blocks are cleared before the consistency check and the move that should succeed.
    w.m.run().TeacherBlocked.fill(0);
    EXPECT_TRUE(w.consistent());

    // A successful move takes all three members together: s empties in every class row and in the
    // teacher row.
    const int to = w.place->ChangePai(w.m.Renke_T(1, s), w.m.Renke_T2(1, s), s);
    ASSERT_GT(to, 0);
    EXPECT_NE(to, s);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(w.m.Renke_B(c, s), kEmptyCell);
        EXPECT_EQ(w.m.Renke_B(c, to), members[c - 1]);
    }
    EXPECT_EQ(w.m.Renke_T(1, s), kEmptyCell);
    EXPECT_TRUE(w.consistent());
}

TEST(Pai, DisplacingOneOfTwoHalfLessons)
{
    Week w;
    w.f.addClass(1, 1);
    w.f.addSubject(1);
    w.f.addSubject(2);
    w.f.addTeacher(1);
    w.f.addTeacher(2);
    w.f.addAssignment(1, 1, 1, 5);
    w.f.addAssignment(2, 1, 2, 5);
    w.load(1);
    const int32_t d = w.demand(1, 1, 1), e = w.demand(1, 2, 2);
    const int J = w.slot(2, 2);
    // Lessons d and e of 5 units each share slot J as its first and second halves.
    w.m.PaiHalf(d, J, LessonPart::HalfFirst);
    w.m.PaiHalf(e, J, LessonPart::HalfSecond);

    // Moving the first half leaves kVacantHalf in that half while e keeps the second. Paied(d) is
    // still 5 because d was placed elsewhere, not dropped.
    const int to = w.place->ChangePai(w.m.Renke_T(1, J), w.m.Renke_T2(1, J), J);
    ASSERT_GT(to, 0);
    EXPECT_EQ(w.m.Renke_B(1, J), kVacantHalf);
    EXPECT_EQ(w.m.Renke_B2(1, J), e);
    EXPECT_EQ(w.m.Renke_T(1, J), kEmptyCell);
    EXPECT_EQ(w.m.Renke_T2(1, J), kEmptyCell);
    EXPECT_EQ(w.m.Paied(d), 5);
    EXPECT_TRUE(w.consistent());
}

TEST(Pai, SecondPassWithNothingToDisplacePlacesAtOnce)
{
    // The only slot scores 1 (= the fast effort level): below every free sweep, reached by the
    // teacher-displacement pass with a free teacher row.
    Week w(2, 2);
    w.f.addClass(1, 1);
    w.f.addSubject(1);
    w.f.addTeacher(1);
    w.f.addAssignment(1, 1, 1, 40);
    w.neverExcept(1, 1, {{1, 3}});
    w.load(1);
    // With RunTogether and R already on Monday 1 and Tuesday 3, the only allowed slot, Monday 3,
    // scores 1. Pai must still place R there, through the teacher pass, instead of giving up.
    w.m.ConsecutiveRule = ConsecutiveOption::RunTogether;
    const int32_t R = w.demand(1, 1, 1);
    w.put(R, w.slot(1, 1));
    w.put(R, w.slot(2, 3));
    const int J = w.slot(1, 3);
    ASSERT_EQ(w.rank(R, J), 1);
    EXPECT_EQ(w.place->Pai(R, LessonSize::Whole, 1), J);
    EXPECT_EQ(w.m.RankGrid(1, J), 1);
    EXPECT_TRUE(w.consistent());
}

}  // namespace
}  // namespace qv::engine
