/*
 * Checks how preset slot marks, placement conditions, exclusive and adjacency subject pairs,
 * teacher partners and run options are read from a school file into a TimetableModel. Each test
 * builds a SchoolFile, inserts raw rows by SQL, calls loadBaseData (and, for conditions,
 * LoadMyPaiOpt after it), then reads back the model's lookup tables. A row naming a class,
 * subject, teacher, weekday, period or part outside the model must leave the tables alone and be
 * counted in the Dropped counters.
 */
#include "engine/constraints.h"
#include "engine/inputs.h"
#include "school_fixture.h"
#include "store/database.h"

#include <gtest/gtest.h>

namespace qv::engine {
namespace {

using test::SchoolFile;

TEST(PresetMarks, AllClassesOverrideAndRowsOutsideAreDropped)
{
    // Weekdays 1 to 5 with parts of 4, 3 and 0 periods give P = 7 periods a day, which is why
    // period 8 below lies outside the week.
    SchoolFile f({1, 2, 3, 4, 5}, 4, 3, 0);
    f.addSchool(5, 2, 3);
    auto& db = f.db();
    const char* sql = "insert into teshuke(kemuid, banid, theday, thejie, teshu) values(?, ?, ?, ?, ?)";
    db.exec(sql, 1, 5, 2, 3, 1);
    // A null banid applies to every class: this row, added after the class 5 row for the same
    // Tuesday slot, leaves all classes 0 to 5 at never (teshu 3), as the loop below expects.
    db.exec(sql, 1, store::Null{}, 2, 3, 3);
    db.exec(sql, 1, 5, 4, 1, 2);
    db.exec(sql, 2, 3, 1, 1, 1);
    db.exec(sql, 2, 99, 1, 1, 1);  // no such class
    db.exec(sql, 2, 1, 6, 1, 1);   // Saturday not taught
    db.exec(sql, 2, 1, 1, 8, 1);   // beyond P = 7
    const char* teaSql = "insert into teshutea(teaid, theday, thejie, teshu) values(?, ?, ?, ?)";
    db.exec(teaSql, 2, 2, 3, 2);
    db.exec(teaSql, 3, 1, 0, 3);  // period 0
    // Inside withoutLinks the fixture accepts rows whose subject or teacher id does not exist, so
    // the loader itself has to reject them.
    f.withoutLinks([&] {
        db.exec(sql, 9, 1, 1, 1, 3);  // no such subject
        db.exec(teaSql, 9, 1, 1, 3);  // no such teacher
    });
    TimetableModel m;
    loadBaseData(db, m);

    const int tue3 = m.slotOf(2, 3);
    for (int c = 0; c <= 5; ++c)
        EXPECT_EQ(m.teshuKe(1, c, tue3), kMarkNever) << "class " << c;
    EXPECT_EQ(m.teshuKe(1, 5, m.slotOf(4, 1)), kMarkMust);
    EXPECT_EQ(m.teshuKe(1, 4, m.slotOf(4, 1)), kMarkNone);
    // Slot 1 is Monday period 1; as traced here, teshu 1 reads back as a try mark, 2 as must and 3
    // as never.
    EXPECT_EQ(m.teshuKe(2, 3, 1), kMarkTry);
    // Without the period check, period 8 with P = 7 would become slot 8, which is Tuesday period
    // 1.
    EXPECT_EQ(m.teshuKe(2, 1, m.slotOf(2, 1)), kMarkNone);  // period 8 did not spill into Tuesday
    EXPECT_EQ(m.teshuTea(2, tue3), kMarkMust);
    // Six rows are rejected: class 99, Saturday, period 8, the teacher's period 0, subject 9 and
    // teacher 9.
    EXPECT_EQ(m.Dropped.marks, 6);
}

TEST(Conditions, TheNumCodes)
{
    struct Case {
        int32_t theNum;
        CondKind kind;
        int32_t value;
    };
    // Traced from the cases: 1 to 999 mean exactly that many, a negative code means at most its
    // size, 1000 plus n means at least n, 1000 alone means never (value -1) and 0 means no
    // condition.
    const Case cases[] = {{3, CondKind::Exact, 3},     {25, CondKind::Exact, 25},     {-3, CondKind::AtMost, 3},
                          {1002, CondKind::AtLeast, 2}, {1000, CondKind::Never, -1}, {0, CondKind::None, 0}};
    for (const auto& c : cases) {
        const CondValue v = decodeTheNum(c.theNum);
        EXPECT_EQ(v.kind, c.kind) << c.theNum;
        EXPECT_EQ(v.value, c.value) << c.theNum;
        if (c.kind != CondKind::None) {
            // Never is re-encoded from value 0, not from its decoded -1; the None case is not
            // re-encoded at all.
            EXPECT_EQ(encodeTheNum(c.kind, c.kind == CondKind::Never ? 0 : c.value), c.theNum);
        }
    }
}

struct ConditionFixture : ::testing::Test {
    // One night period makes P = 8 and gives the day three parts.
    SchoolFile f{{1, 2, 3, 4, 5}, 4, 3, 1};
    TimetableModel m;
    void SetUp() override { f.addSchool(4, 7, 3); }
    // theJie holds either a period number or 100 plus a part number (101 for the morning and 102
    // for the afternoon, per the tests' own comments).
    void jie(store::Database& db, auto ke, auto ban, auto tea, int theJie, int theNum)
    {
        db.exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, ?, ?, ?, ?, ?)", ke, ban,
                tea, theJie, theNum);
    }
    void day(store::Database& db, auto ke, auto ban, auto tea, auto theDay, int theNum)
    {
        db.exec("insert into PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) values(1, ?, ?, ?, ?, ?)", ke, ban,
                tea, theDay, theNum);
    }
    void load()
    {
        // Conditions are checked against the base data, so loadBaseData runs first.
        loadBaseData(f.db(), m);
        LoadMyPaiOpt(f.db(), m);
    }
};

TEST_F(ConditionFixture, ScopesKindsAndAllClasses)
{
    auto& db = f.db();
    const store::Null none;
    jie(db, none, none, 2, 102, -3);     // teacher 2: at most 3 afternoon lessons a week
    jie(db, none, none, 3, 2, 1001);     // teacher 3: at least one day with period 2
    jie(db, 4, none, none, 101, 1002);   // subject 4, all classes: at least 2 in the mornings
    jie(db, 4, 3, none, 101, -1);        // ... its own entry for class 3 gives way
    jie(db, 5, 1, none, 3, 2);           // class 1, subject 5: exactly 2 days at period 3
    day(db, 7, 2, none, none, 1000);     // class 2, subject 7: never, on every day
    day(db, none, none, 1, 3, -4);       // teacher 1: at most 4 on Wednesday
    load();

    // Teacher 2's -3 on part 2 reads as at most 3; a part with no row reads 0.
    EXPECT_EQ(m.CondTeacherPart.AtMost(2, 2), 3);
    EXPECT_EQ(m.CondTeacherPart.AtMost(2, 1), 0);
    EXPECT_EQ(m.CondTeacherPeriod.AtLeast(3, 2), 1);
    // The all-classes row for subject 4 fills class 0 as well as classes 1 to 4, and class 3's own
    // -1 lands in the AtMost table, so its AtLeast value of 2 stays.
    for (int c = 0; c <= 4; ++c)
        EXPECT_EQ(m.CondClassPart.AtLeast.get(c, 4, 1), 2) << c;
    EXPECT_EQ(m.CondClassPart.AtMost.get(3, 4, 1), 1);  // another kind's table is not overridden
    EXPECT_EQ(m.CondClassPeriod.Exact.get(1, 5, 3), 2);
    EXPECT_EQ(m.CondClassPeriod.Exact.get(2, 5, 3), 0);
    // A null theDay spreads the never code over weekdays 1 to 7, stored as -1; class 1 gets
    // nothing.
    for (int w = 1; w <= 7; ++w) {
        EXPECT_EQ(m.CondClassDay.Exact.get(2, 7, w), -1) << w;
        EXPECT_EQ(m.CondClassDay.Exact.get(1, 7, w), 0) << w;
    }
    EXPECT_EQ(m.CondTeacherDay.AtMost(1, 3), 4);
    EXPECT_EQ(m.CondTeacherDay.AtMost(1, 4), 0);
    EXPECT_EQ(m.Dropped.conditions, 0);
}

TEST_F(ConditionFixture, RowsOutsideTheModelAreDropped)
{
    auto& db = f.db();
    const store::Null none;
    jie(db, none, none, 2, 9, -1);    // period 9 beyond P = 8
    jie(db, none, none, 2, 104, -1);  // no fourth part of the day
    jie(db, none, none, 99, 1, -1);   // no such teacher
    jie(db, 99, 1, none, 1, -1);      // no such subject
    jie(db, 1, 99, none, 1, -1);      // no such class
    day(db, 1, 1, none, 8, -1);       // no weekday 8
    // A row naming no teacher, subject or class is not counted, so these eight rows give six
    // drops.
    jie(db, none, none, none, 1, -1); // names nobody: nothing to hold, nothing broken
    jie(db, none, none, 2, 8, -2);    // the last period is inside
    load();
    EXPECT_EQ(m.Dropped.conditions, 6);
    // Period 8 equals P, so that row is kept, with at most 2.
    EXPECT_EQ(m.CondTeacherPeriod.AtMost(2, 8), 2);
}

TEST_F(ConditionFixture, PairsNeedBothRowsAndTheLastPartnerWins)
{
    auto& db = f.db();
    const char* xorSql = "insert into KemuXorBd(KemuId, XorId) values(?, ?)";
    // Rows pair up by id: rows 1 and 2 form pair 1, rows 3 and 4 form pair 2, and so on; a pair
    // missing either row is left out of the flat list.
    db.exec(xorSql, 1, 1);
    db.exec(xorSql, 2, 2);
    db.exec(xorSql, 3, 3);  // its partner row 4 is missing
    db.exec(xorSql, 5, 6);  // and 5 is missing
    const char* nearSql = "insert into KemuNearBd(KemuId, NearId) values(?, ?)";
    db.exec(nearSql, 4, 2);
    db.exec(nearSql, 6, 1);
    db.exec(nearSql, 7, 401);  // beyond the 200 pairs
    db.exec("insert into teaman(wmid, man) values(1, 1)");
    db.exec("insert into teawife(wmid, wife) values(1, 2)");
    db.exec("insert into teaman(wmid, man) values(2, 1)");
    db.exec("insert into teawife(wmid, wife) values(2, 3)");
    db.exec("insert into teaman(wmid, man) values(3, 2)");  // no teawife row 3
    load();
    EXPECT_EQ(m.ExclusivePairs, (std::vector<int32_t>{1, 2}));
    // Near row 1 names subject 6 and row 2 names subject 4, so the pair lists 6 before 4.
    EXPECT_EQ(m.AdjacencyPairs, (std::vector<int32_t>{6, 4}));
    // Teacher 1 is paired first with 2 and then with 3, and the later row wins, yet teacher 2
    // still points back to 1; teacher 2's own row 3 has no teawife row and changes nothing.
    EXPECT_EQ(m.teacherPartner(1), 3);
    EXPECT_EQ(m.teacherPartner(3), 1);
    EXPECT_EQ(m.teacherPartner(2), 1);
    // Only one drop is counted among the half-filled pairs, the id 401 row and the lone teaman
    // row.
    EXPECT_EQ(m.Dropped.conditions, 1);
}

TEST(RunOptions, DefaultsStoredRowsAndValues)
{
    SchoolFile f({1}, 1, 0, 0);
    auto& db = f.db();
    PaiOptions o = loadPaiOpt(db);
    // With no PaiOpt rows, every item takes its default.
    EXPECT_EQ(o, PaiOptions{});
    TimetableModel m;
    m.applyRunOptions(o);
    EXPECT_EQ(m.EffortLevel, kEffortPrecise);
    EXPECT_EQ(m.JdyzStrength, ProgressOption::Preferred);
    EXPECT_EQ(m.TeacherDaySpread, TeacherDayOption::BothHalves);
    EXPECT_EQ(m.ConsecutiveRule, ConsecutiveOption::Avoid);
    EXPECT_EQ(m.NoonBreakRule, NoonBreakOption::Free);

    o.ItmVar = {0, 2, 2, 3, 3, 2};
    // Saving twice still leaves five rows, one for each of items 1 to 5.
    actSavePaiOpt(db, o);
    actSavePaiOpt(db, o);
    EXPECT_EQ(db.queryInt("select count(*) from PaiOpt"), 5);
    EXPECT_EQ(db.queryInt("select ItmVar from PaiOpt where PaiItm=4"), 3);
    EXPECT_EQ(loadPaiOpt(db), o);
    m.applyRunOptions(loadPaiOpt(db));
    // Item 1 = 2 maps to normal effort, item 2 = 2 to strict, item 3 = 3 to either, item 4 = 3 to
    // run together and item 5 = 2 to kept.
    EXPECT_EQ(m.EffortLevel, kEffortNormal);
    EXPECT_EQ(m.JdyzStrength, ProgressOption::Strict);
    EXPECT_EQ(m.TeacherDaySpread, TeacherDayOption::Either);
    EXPECT_EQ(m.ConsecutiveRule, ConsecutiveOption::RunTogether);
    EXPECT_EQ(m.NoonBreakRule, NoonBreakOption::Kept);

    // A value no button has keeps the item's default.
    db.exec("update PaiOpt set ItmVar=7 where PaiItm=1");
    db.exec("update PaiOpt set ItmVar=3 where PaiItm=5");
    const PaiOptions odd = loadPaiOpt(db);
    // Item 1's 7 falls back to 3 and item 5's 3 falls back to 1, so those are the defaults of
    // those items.
    EXPECT_EQ(odd.ItmVar[1], 3);
    EXPECT_EQ(odd.ItmVar[5], 1);
}

}  // namespace
}  // namespace qv::engine
