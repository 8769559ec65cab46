#include "engine/constraints.h"
#include "engine/inputs.h"
#include "sched_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace qv::engine {
namespace {

using test::Sched;

using test::kSubjectMark;
using test::kTeacherMark;

// Five days of 4 + 3 periods; classes 1..4 in grade 1, subjects 1..3, teachers 1..4.
struct Week : Sched {
    Week() : Sched({1, 2, 3, 4, 5}, 4, 3, 0) { f.addGrade(1, "一年级"); }
    void school(int lianpai = 0, int maxjie = 0)
    {
        for (int c = 1; c <= 4; ++c)
            f.addClass(c, 1);
        f.addSubject(1, "", maxjie, lianpai);
        f.addSubject(2);
        f.addSubject(3);
        for (int t = 1; t <= 4; ++t)
            f.addTeacher(t);
    }
};

TEST(PaiRank, NeverWinsEvenOverMust)
{
    Week w;
    w.school();
    w.f.addAssignment(1, 1, 1, 30);
    auto& db = w.f.db();
    db.exec(kTeacherMark, 1, 1, 2, kMarkMust);  // Monday 2: teacher must, subject never
    db.exec(kSubjectMark, 1, 1, 1, 2, kMarkNever);
    db.exec(kSubjectMark, 1, 1, 1, 3, kMarkMust);  // Monday 3: subject must
    db.exec(kSubjectMark, 1, 1, 1, 4, kMarkMust);  // Monday 4: subject must, teacher never
    db.exec(kTeacherMark, 1, 1, 4, kMarkNever);
    db.exec(kSubjectMark, 1, 1, 2, 1, kMarkTry);  // Tuesday 1: try for both
    db.exec(kTeacherMark, 1, 2, 1, kMarkTry);
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);
    EXPECT_EQ(w.rank(R, w.slot(1, 2)), 0);
    EXPECT_GE(w.rank(R, w.slot(1, 3)), kMustRank);
    EXPECT_EQ(w.rank(R, w.slot(1, 4)), 0);
    EXPECT_EQ(w.rank(R, w.slot(2, 1)) - w.rank(R, w.slot(3, 1)), 2 * rank_weight::kTryMark);  // once per table
}

TEST(PaiRank, EffortGateWantsARealBonus)
{
    Week w;
    w.school();
    w.f.addAssignment(1, 1, 1, 20);
    w.f.addAssignment(1, 2, 2, 10);
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);
    w.put(R, w.slot(1, 1));                  // R already on Monday: no first-of-day or first-at-all bonus
    w.put(w.demand(2, 1, 2), w.slot(2, 3));  // the teacher has period 3 on another day
    const int J = w.slot(1, 3);
    // No same-subject neighbour, and the subject not at period 3 on other days: no real bonus.
    const int32_t unbonused = 1 + rank_weight::kApartFromSameSubject + rank_weight::kSubjectPeriodVariety;
    EXPECT_EQ(w.rank(R, J), unbonused);
    w.m.EffortLevel = kEffortNormal;
    EXPECT_EQ(w.rank(R, J), 0);
    w.m.EffortLevel = kEffortPrecise;
    EXPECT_EQ(w.rank(R, J), 0);
    w.m.run().PrePlacementMode = true;  // pre-placement lets every slot that is not vetoed pass
    EXPECT_EQ(w.rank(R, J), unbonused);
}

TEST(PaiRank, DoublePeriods)
{
    Week w;
    w.school(/*lianpai=*/1);
    w.f.addAssignment(1, 1, 1, 40);
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);
    w.put(R, w.slot(1, 2));

    // One unpaired lesson on Monday 2: its morning neighbours join it; in pre-placement nothing
    // else may start a lonely lesson.
    w.m.run().PrePlacementMode = true;
    EXPECT_GT(w.rank(R, w.slot(1, 3)), 0);
    EXPECT_GT(w.rank(R, w.slot(1, 1)), 0);
    EXPECT_EQ(w.rank(R, w.slot(1, 5)), 0);  // afternoon: no neighbour
    EXPECT_EQ(w.rank(R, w.slot(2, 3)), 0);
    w.m.run().PrePlacementMode = false;
    EXPECT_GT(w.rank(R, w.slot(1, 5)), 0);
    EXPECT_GE(w.rank(R, w.slot(1, 3)), w.m.EffortLevel);

    // The wanted double exists: no lesson may grow it, elsewhere is fine.
    w.put(R, w.slot(1, 3));
    EXPECT_EQ(w.rank(R, w.slot(1, 4)), 0);
    EXPECT_EQ(w.rank(R, w.slot(1, 1)), 0);
    EXPECT_GT(w.rank(R, w.slot(2, 1)), 0);

    // Two doubles wanted, every lesson paired: a new lesson needs a partner slot beside it.
    w.m.lianpai[1] = 2;
    EXPECT_GT(w.rank(R, w.slot(2, 1)), 0);
    w.m.run().TeacherBlocked(1, w.slot(2, 2)) = 1;
    EXPECT_EQ(w.rank(R, w.slot(2, 1)), 0);  // Tuesday 2 cannot partner, and period 1 has no left side
    EXPECT_GT(w.rank(R, w.slot(2, 3)), 0);  // Tuesday 4 can
}

TEST(PaiRank, NeverConsecutiveAndTheNoonBreak)
{
    Week w;
    w.school();
    w.f.addAssignment(1, 1, 1, 50);
    w.f.db().exec(kTeacherMark, 1, 2, 3, kMarkMust);  // Tuesday 3 is a must slot
    w.load(1);
    w.m.ConsecutiveRule = ConsecutiveOption::Never;
    const int32_t R = w.demand(1, 1, 1);
    w.put(R, w.slot(1, 4));  // last morning period
    w.put(R, w.slot(2, 2));
    EXPECT_EQ(w.rank(R, w.slot(1, 3)), 0);
    EXPECT_GT(w.rank(R, w.slot(1, 5)), 0);  // the first afternoon period is no neighbour
    EXPECT_EQ(w.rank(R, w.slot(2, 1)), 0);
    EXPECT_GE(w.rank(R, w.slot(2, 3)), kMustRank);
    w.m.ConsecutiveRule = ConsecutiveOption::Avoid;
    EXPECT_GT(w.rank(R, w.slot(1, 3)), 0);

    // No teacher across the noon break when the option says so.
    w.m.NoonBreakRule = NoonBreakOption::Kept;
    EXPECT_EQ(w.rank(R, w.slot(1, 5)), 0);
    EXPECT_GT(w.rank(R, w.slot(3, 5)), 0);
}

TEST(PaiRank, RunTogetherNeedsRoomForTheDay)
{
    Week w;
    w.school();
    w.f.addAssignment(1, 1, 1, 70);  // 1.4 lessons a day
    w.f.addAssignment(2, 1, 2, 10);
    w.load(1);
    w.m.ConsecutiveRule = ConsecutiveOption::RunTogether;
    const int32_t R = w.demand(1, 1, 1);
    w.put(R, w.slot(5, 1));
    const int32_t free = w.rank(R, w.slot(2, 1));
    w.put(w.demand(1, 2, 2), w.slot(2, 2));  // Tuesday's morning run ends at period 1
    EXPECT_GE(free - w.rank(R, w.slot(2, 1)), rank_weight::kFirstOfDay);
}

TEST(PaiRank, SameGradeProgress)
{
    Week w;
    w.school();
    w.f.db().exec("update kemubd set jdyz=1 where kemuid=1");
    w.f.addAssignment(1, 1, 1, 30);
    w.f.addAssignment(2, 2, 1, 30);
    w.load(1);
    const int32_t R = w.demand(1, 1, 1), mate = w.demand(2, 2, 1);
    w.put(R, w.slot(1, 1));
    for (auto [day, period] : {std::pair{1, 1}, {1, 2}, {2, 1}})
        w.put(mate, w.slot(day, period));
    // Class 2 is done with three lessons by Tuesday; class 1 with its second on Friday would lag.
    w.m.JdyzStrength = ProgressOption::Strict;
    EXPECT_EQ(w.rank(R, w.slot(5, 1)), 0);
    EXPECT_GT(w.rank(R, w.slot(1, 3)), 0);
    w.m.JdyzStrength = ProgressOption::Preferred;
    EXPECT_GT(w.rank(R, w.slot(5, 1)), 0);
}

TEST(PaiRank, ParallelLimitAndRooms)
{
    Week w;
    w.school(0, /*maxjie=*/2);
    for (int c = 1; c <= 4; ++c)
        w.f.addAssignment(c, c, 1, 20);
    w.load(1);
    w.m.RoomsOn = false;  // new files start with rooms on
    const int J = w.slot(3, 2);
    w.put(w.demand(2, 2, 1), J);
    w.put(w.demand(3, 3, 1), J);
    const int32_t R = w.demand(1, 1, 1);
    EXPECT_EQ(w.rank(R, J), 0);
    EXPECT_GT(w.rank(R, w.slot(3, 3)), 0);

    // With rooms on the subject's room decides and maxjie is ignored.
    w.m.RoomsOn = true;
    EXPECT_GT(w.rank(R, J), 0);  // no room needed
    w.m.Rooms.assign(2, Room{});
    w.m.Rooms[1] = Room{1, "机房", 1, 2};
    w.m.roomid[1] = 1;
    EXPECT_EQ(w.rank(R, J), 0);  // two classes fill the room's capacity of 2
    w.m.Rooms[1].roomnum = 2;
    EXPECT_GT(w.rank(R, J), 0);
}

TEST(PaiRank, AtLeastReservesTheMornings)
{
    Week w;
    w.school();
    w.f.addAssignment(1, 1, 1, 50);
    w.f.db().exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, 1, null, null, 101, 1002)");
    w.f.db().exec(kTeacherMark, 1, 4, 6, kMarkMust);
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);
    for (int s = 1; s <= w.m.slotCount(); ++s) {
        const bool afternoon = w.m.SlotPart[static_cast<size_t>(s)] == 2;
        if (s == w.slot(4, 6))
            EXPECT_GE(w.rank(R, s), kMustRank) << "a must slot is not held back";
        else if (afternoon)
            EXPECT_EQ(w.rank(R, s), 0) << s;
        else
            EXPECT_GT(w.rank(R, s), 0) << s;
    }
    w.put(R, w.slot(1, 1));
    EXPECT_EQ(w.rank(R, w.slot(2, 5)), 0);
    w.put(R, w.slot(2, 1));
    EXPECT_GT(w.rank(R, w.slot(3, 5)), 0);  // the requirement is met
}

TEST(PaiRank, Vetoes)
{
    Week w;
    w.school();
    w.f.addAssignment(1, 1, 1, 50);
    w.f.addAssignment(2, 1, 2, 20);
    w.f.addAssignment(3, 2, 1, 20);
    w.f.addAssignment(4, 1, 3, 10);
    w.f.addFixed(3, 1, 1, "升旗");
    auto& db = w.f.db();
    db.exec("insert into teaman(wmid, man) values(1, 1)");
    db.exec("insert into teawife(wmid, wife) values(1, 3)");
    db.exec("insert into KemuXorBd(KemuId, XorId) values(1, 1)");
    db.exec("insert into KemuXorBd(KemuId, XorId) values(2, 2)");
    db.exec("insert into KemuNearBd(KemuId, NearId) values(1, 1)");
    db.exec("insert into KemuNearBd(KemuId, NearId) values(3, 2)");
    db.exec("insert into PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) values(1, null, null, 1, 2, 1000)");
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);
    const int32_t other = w.demand(1, 2, 2);

    EXPECT_EQ(w.rank(R, w.slot(3, 1)), 0) << "fixed activity";
    EXPECT_GT(w.rank(R, w.slot(3, 2)), 0);
    for (int p = 1; p <= 7; ++p)
        EXPECT_EQ(w.rank(R, w.slot(2, p)), 0) << "custom never on Tuesday, period " << p;

    w.put(w.demand(2, 3, 1), w.slot(1, 5));
    EXPECT_EQ(w.rank(R, w.slot(1, 5)), 0) << "teacher partner teaches";

    // The exclusion pair looks at the first half of the class's slots only.
    w.m.PaiHalf(other, w.slot(4, 3), LessonPart::HalfSecond);
    EXPECT_GT(w.rank(R, w.slot(4, 1)), 0);
    w.m.CancelPai(other, w.slot(4, 3), LessonPart::HalfSecond);
    w.put(other, w.slot(4, 3));
    EXPECT_EQ(w.rank(R, w.slot(4, 1)), 0) << "subject 2 on Thursday";

    // Subject 1 never directly before subject 3.
    w.put(w.demand(1, 4, 3), w.slot(5, 3));
    EXPECT_EQ(w.rank(R, w.slot(5, 2)), 0) << "directly before subject 3";
    EXPECT_GT(w.rank(R, w.slot(5, 4)), 0) << "after it is allowed";

    w.m.run().Pinned[static_cast<size_t>(R)] = 1;
    EXPECT_EQ(w.rank(R, w.slot(5, 4)), 0) << "pinned";
    w.m.run().Pinned[static_cast<size_t>(R)] = 0;
    w.m.run().ClassBlocked(1, w.slot(5, 4)) = 1;
    EXPECT_EQ(w.rank(R, w.slot(5, 4)), 0) << "class barred";
    w.m.run().ClassBlocked(1, w.slot(5, 4)) = 0;
    w.m.run().TeacherBlocked(1, w.slot(5, 4)) = 1;
    EXPECT_EQ(w.rank(R, w.slot(5, 4)), 0) << "teacher barred";
}

TEST(PaiRank, MergedGroupAsksEveryMember)
{
    Week w;
    w.school();
    w.f.addAssignment(1, 1, 1, 20, 1);
    w.f.addAssignment(1, 2, 1, 20, 1);
    w.f.db().exec(kSubjectMark, 1, 2, 1, 3, kMarkNever);  // class 2 never on Monday 3
    w.load(1);
    const int32_t R = w.demand(1, 1, 1);
    EXPECT_EQ(w.rank(R, w.slot(1, 3)), 0);
    EXPECT_GT(w.rank(R, w.slot(1, 2)), 0);
    EXPECT_GT(w.ranker->PaiRank(R, w.slot(1, 3), {.partner = true}), 0);  // as a partner probe
}

// rankAll finds what does not depend on the slot once for all slots: on a half-scheduled sample
// school with every kind of condition, under several option sets, it must give what PaiRank
// gives slot by slot, for every demand, whole and half, and follow the grids after each change.
TEST(PaiRank, RankAllMatchesSlotBySlot)
{
    test::DemoFile demo(DemoSize::Medium, 2);
    demo.db().exec("update jieshu set aft=aft-1");  // lessons are left over: repair moves lessons
    const std::array<PaiOptions, 3> optionSets = {PaiOptions{{0, 1, 1, 1, 1, 1}}, PaiOptions{{0, 2, 2, 2, 2, 2}},
                                                  PaiOptions{{0, 3, 1, 3, 3, 1}}};
    for (const PaiOptions& o : optionSets) {
        SCOPED_TRACE("effort " + std::to_string(o.EffortLevel()) + " consecutive " + std::to_string(o.ItmVar[4]));
        TimetableModel m;
        loadBaseData(demo.db(), m);
        m.allocateRunArrays();
        LoadMyPaiOpt(demo.db(), m);
        m.applyRunOptions(o);
        const SlotRanker ranker(m);
        Placement place(m, ranker, 7);
        const int N = m.slotCount();
        std::vector<int32_t> score(static_cast<size_t>(N)), slot(static_cast<size_t>(N));
        auto compareAll = [&] {
            for (int32_t d = 0; d < m.RenKeNum; ++d)
                for (LessonSize size : {LessonSize::Whole, LessonSize::Half}) {
                    const int first = 1 + d % N;
                    ranker.rankAll(d, size, first, score.data(), slot.data());
                    for (int i = 0; i < N; ++i)
                        ASSERT_EQ(score[static_cast<size_t>(i)], ranker.PaiRank(d, slot[static_cast<size_t>(i)], {.size = size}))
                            << "demand " << d << " slot " << slot[static_cast<size_t>(i)];
                }
        };
        const auto& order = m.demandsInRunOrder();
        for (size_t i = 0; i < order.size(); ++i) {
            const int32_t r = order[i];
            while (m.remainingUnits(r) > 0 && place.Pai(r, m.remainingUnits(r) % 2 != 0 ? LessonSize::Half : LessonSize::Whole, m.EffortLevel) >= 0)
                ;
            if (i % 40 == 39)
                compareAll();
        }
        compareAll();
    }
}

}  // namespace
}  // namespace qv::engine
