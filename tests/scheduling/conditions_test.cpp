/*
 * Saves scheduling conditions and reads them back two ways: through the engine loader into a
 * TimetableModel, and through loadCondition and listConditions. Limit conditions go to PaiOptJie
 * or PaiOptDay, teacher pairs to teaman, and same-day and adjacency subject pairs to KemuXorBd and
 * KemuNearBd. Further tests cover refusals that must write nothing, edits that replace one item in
 * place, id choice for new subject pairs, and the text form of keys.
 */
#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "scheduling/condition_list.h"
#include "scheduling/conditions.h"
#include "sched_fixture.h"
#include "store/database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qv::scheduling;
using qv::engine::CondKind;

// Five days of 4 + 3 + 1 periods, classes 1..3, subjects 1..4, teachers 1..3.
struct Conditions : ::testing::Test {
    // Unlike the verifier's school, this one has one evening period, so periods run 1..8.
    qv::test::SchoolFile f{{1, 2, 3, 4, 5}, 4, 3, 1};
    Conditions() { f.addSchool(3, 4, 3); }
    std::unique_ptr<qv::engine::TimetableModel> model;
    // Each call builds a new model and frees the previous one, so a reference from an earlier call
    // is dead after the next call.
    const qv::engine::TimetableModel& loaded()
    {
        model = std::make_unique<qv::engine::TimetableModel>();
        qv::engine::loadBaseData(f.db(), *model);
        qv::engine::LoadMyPaiOpt(f.db(), *model);
        return *model;
    }
    int rows(const char* table) { return static_cast<int>(f.db().queryInt(std::string("select count(*) from ") + table)); }
};

// The condition names no class, teacher or subject. Callers add them, and a condition left without
// any is refused.
LimitCondition limit(LimitTable t, int32_t place, CondKind kind, int32_t n)
{
    LimitCondition c;
    c.table = t;
    c.place = place;
    c.kind = kind;
    c.count = n;
    return c;
}

TEST_F(Conditions, EveryLimitKindReadsBackAsTheCodeTheSchedulerLoads)
{
    struct Case {
        LimitTable table;
        int32_t place;
        CondKind kind;
        int32_t n;
        bool teacher;
        int32_t expected;  // in the kind's table
        int index;         // period, weekday or part
    };
    using enum LimitTable;
    // Day place 0 is probed at days 4 and 2, since it covers every day; never on Day place 0 is
    // refused further down for the same reason.
    const Case cases[] = {
        {Period, 2, CondKind::Exact, 3, false, 3, 2},         {Period, 2, CondKind::AtMost, 2, false, 2, 2},
        {Period, 5, CondKind::AtLeast, 1, false, 1, 5},       {Period, 7, CondKind::Never, 0, false, -1, 7},
        {Period, kMorningPlace, CondKind::AtMost, 4, false, 4, 1},
        {Period, kEveningPlace, CondKind::Exact, 2, true, 2, 3},
        {Period, kAfternoonPlace, CondKind::AtMost, 3, true, 3, 2},
        {Period, 1, CondKind::Never, 0, true, -1, 1},         {Day, 3, CondKind::Exact, 2, false, 2, 3},
        {Day, 1, CondKind::AtLeast, 2, false, 2, 1},          {Day, 0, CondKind::AtMost, 3, false, 3, 4},
        {Day, 5, CondKind::Never, 0, true, -1, 5},            {Day, 0, CondKind::AtLeast, 1, true, 1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "table " << static_cast<int>(k.table) << " place " << k.place << " kind "
                                          << static_cast<int>(k.kind) << " teacher " << k.teacher);
        // Both tables are emptied so each case loads alone and its saved row takes id 1, the id
        // the read-back key below uses.
        f.db().exec("delete from PaiOptJie");
        f.db().exec("delete from PaiOptDay");
        LimitCondition c = limit(k.table, k.place, k.kind, k.n);
        if (k.teacher) {
            c.teachers = {2};
        } else {
            c.classes = {3};
            c.subjects = {4};
        }
        saveCondition(f.db(), c);
        const auto& m = loaded();
        EXPECT_EQ(m.Dropped.conditions, 0);
        // Part places lie above 100: kMorningPlace, kAfternoonPlace and kEveningPlace land in the
        // part tables at index 1, 2 and 3.
        const bool part = k.table == Period && k.place > 100;
        // Never has no table of its own; it is read from Exact, where the cases expect -1.
        auto pick = [&](const auto& scope) {
            return k.kind == CondKind::AtLeast ? &scope.AtLeast : k.kind == CondKind::AtMost ? &scope.AtMost : &scope.Exact;
        };
        if (k.teacher) {
            const auto& scope = k.table == Day ? m.CondTeacherDay : part ? m.CondTeacherPart : m.CondTeacherPeriod;
            EXPECT_EQ((*pick(scope))(2, k.index), k.expected);
        } else {
            const auto& scope = k.table == Day ? m.CondClassDay : part ? m.CondClassPart : m.CondClassPeriod;
            EXPECT_EQ(pick(scope)->get(3, 4, k.index), k.expected);
            // A value of 0 reads as no condition.
            EXPECT_EQ(pick(scope)->get(2, 4, k.index), 0) << "another class keeps no condition";
        }
        // And the dialog reads back what it wrote.
        const auto back = loadCondition(f.db(), {k.table == Period ? "Jie" : "Day", 1});
        ASSERT_TRUE(back.has_value());
        const auto& l = std::get<LimitCondition>(*back);
        EXPECT_EQ(l.place, k.place);
        EXPECT_EQ(l.kind, k.kind);
        if (k.kind != CondKind::Never) {
            EXPECT_EQ(l.count, k.n);
        }
    }
}

TEST_F(Conditions, AllClassesIsOneEmptyClassRowPerSubjectAndReachesEveryClass)
{
    LimitCondition c = limit(LimitTable::Period, 3, CondKind::AtMost, 2);
    c.allClasses = true;
    c.subjects = {1, 2};
    const ConditionKey key = saveCondition(f.db(), c);
    // One row per subject, with BanId and TeaId null. The loader spreads each over classes 1..3,
    // and the list folds both rows back into one item with the saved key.
    EXPECT_EQ(f.db().queryInt("select count(*) from PaiOptJie where BanId is null and TeaId is null"), 2);
    const auto& m = loaded();
    for (int cls = 1; cls <= 3; ++cls)
        EXPECT_EQ(m.CondClassPeriod.AtMost.get(cls, 2, 3), 2) << cls;
    const auto items = listConditions(f.db(), m);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key, key);
    EXPECT_EQ(items[0].caption, "时段分布限制:各班的" + m.KemuName[1] + "、" + m.KemuName[2] + "整个星期" + m.JieName[3] +
                                    "最多上2次");
}

TEST_F(Conditions, PairsReadBackAsPartnersAndPairLists)
{
    saveCondition(f.db(), PairCondition{PairKind::Teachers, 1, 3});
    saveCondition(f.db(), PairCondition{PairKind::SameDay, 2, 4});
    saveCondition(f.db(), PairCondition{PairKind::Adjacent, 4, 1});
    const auto& m = loaded();
    // One stored teacher pair answers from both sides.
    EXPECT_EQ(m.teacherPartner(1), 3);
    EXPECT_EQ(m.teacherPartner(3), 1);
    // Both lists are flat, two subject ids per pair in saved order. For adjacency the first may
    // not come before the second, as the caption says.
    EXPECT_EQ(m.ExclusivePairs, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(m.AdjacencyPairs, (std::vector<int32_t>{4, 1}));
    const auto items = listConditions(f.db(), m);
    ASSERT_EQ(items.size(), 3u);
    // Here the items come teacher pairs first, then same-day, then adjacency, each numbered from
    // 1.
    EXPECT_EQ(keyText(items[0].key), "Tea1");
    EXPECT_EQ(keyText(items[1].key), "Kmd1");
    EXPECT_EQ(keyText(items[2].key), "Kmn1");
    EXPECT_EQ(items[2].caption, "禁止科目相邻: \"" + m.KemuName[4] + "\"不排于\"" + m.KemuName[1] + "\"前面");
}

TEST_F(Conditions, RefusedConditionsWriteNothing)
{
    LimitCondition nobody = limit(LimitTable::Period, 1, CondKind::Exact, 1);
    LimitCondition everyDayNever = limit(LimitTable::Day, 0, CondKind::Never, 0);
    everyDayNever.classes = {1};
    everyDayNever.subjects = {1};
    LimitCondition mondayNever = everyDayNever;
    mondayNever.place = 1;
    const std::pair<Condition, std::string> cases[] = {
        {nobody, kNoObjectText},
        {everyDayNever, kNeverEveryDayText},
        {PairCondition{PairKind::Teachers, 2, 2}, kSameTeacherText},
        {PairCondition{PairKind::Teachers, 2, 0}, kTwoTeachersText},
        {PairCondition{PairKind::SameDay, 3, 3}, kTwoSubjectsText},
        {PairCondition{PairKind::Adjacent, 0, 3}, kTwoSubjectsText},
        {mondayNever, ""},
    };
    // refusal gives the reason text, or "" when accepted. Only accepted conditions are saved; the
    // others must throw ConditionRefused.
    for (const auto& [c, text] : cases) {
        EXPECT_EQ(refusal(c), text);
        if (text.empty())
            saveCondition(f.db(), c);
        else
            EXPECT_THROW(saveCondition(f.db(), c), ConditionRefused);
    }
    // The six refused saves leave all four tables empty; only the Monday never is written.
    EXPECT_EQ(rows("PaiOptJie") + rows("teaman") + rows("KemuXorBd") + rows("KemuNearBd"), 0);
    EXPECT_EQ(rows("PaiOptDay"), 1) << "never on Monday is accepted";
}

TEST_F(Conditions, ARefusedEditLosesNothingAndAnEditReplacesOnlyItsItem)
{
    std::vector<ConditionKey> keys;
    for (int s = 1; s <= 3; ++s) {
        LimitCondition c = limit(LimitTable::Day, s, CondKind::AtMost, 2);
        c.classes = {1};
        c.subjects = {static_cast<int32_t>(s)};
        keys.push_back(saveCondition(f.db(), c));
    }
    // Snapshot of every table, compared after the refused edit to show that the item at keys[1]
    // was kept.
    const std::string before = qv::test::tablesText(f.db());
    LimitCondition refused = limit(LimitTable::Day, 0, CondKind::Never, 0);
    refused.teachers = {1};
    EXPECT_THROW(saveCondition(f.db(), refused, keys[1]), ConditionRefused);
    EXPECT_EQ(qv::test::tablesText(f.db()), before);

    LimitCondition edited = limit(LimitTable::Day, 4, CondKind::Exact, 1);
    edited.teachers = {3};
    // Saving with keys[1] replaces that item: the new teacher condition reuses its id and the row
    // count stays 3.
    const ConditionKey k = saveCondition(f.db(), edited, keys[1]);
    EXPECT_EQ(k, keys[1]) << "the freed id is taken again";
    EXPECT_EQ(rows("PaiOptDay"), 3);
    EXPECT_TRUE(loadCondition(f.db(), keys[0]).has_value());
    EXPECT_TRUE(loadCondition(f.db(), keys[2]).has_value());
    EXPECT_EQ(std::get<LimitCondition>(*loadCondition(f.db(), k)).teachers, std::vector<int32_t>{3});

    // Deletes two items by key, leaving only the edited one.
    deleteConditions(f.db(), {keys[0], keys[2]});
    EXPECT_EQ(rows("PaiOptDay"), 1);
}

TEST_F(Conditions, ANewSubjectPairStartsAtAnOddIdNeverBesideAnOrphan)
{
    struct Case {
        std::vector<int> ids;
        int expected;
    };
    // Pairs take ids 2k−1 and 2k. The expected id is the lowest odd id that is free together with
    // its even partner, skipping ids left alone by half of a pair.
    const Case cases[] = {
        {{}, 1},
        {{1, 2, 5, 6}, 3},      // the free pair between two stored ones
        {{1, 2, 3}, 5},         // 3 is an orphan: 4 would join it
        {{1, 2, 4}, 5},         // 4 is an orphan whose pair is 3-4
        {{1, 2, 3, 4}, 5},
    };
    for (const Case& k : cases) {
        f.db().exec("delete from KemuXorBd");
        for (int id : k.ids)
            f.db().exec("insert into KemuXorBd(XorId, KemuId) values(?, 1)", id);
        EXPECT_EQ(nextPairId(f.db(), PairKind::SameDay), k.expected) << ::testing::PrintToString(k.ids);
        saveCondition(f.db(), PairCondition{PairKind::SameDay, 2, 3});
        const auto& m = loaded();
        const auto& p = m.ExclusivePairs;
        int newPairs = 0;
        // Walks the loaded list in steps of two, so a match counts only where 2 and 3 sit together
        // as one pair.
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            newPairs += p[i] == 2 && p[i + 1] == 3;
        EXPECT_EQ(newPairs, 1) << ::testing::PrintToString(k.ids);
    }
}

TEST_F(Conditions, AboveTwoHundredTheOrphansGoFirst)
{
    for (int id = 1; id <= 201; ++id)
        if (id != 7)
            f.db().exec("insert into KemuNearBd(NearId, KemuId) values(?, 1)", id);
    // 8 is an orphan (7 missing), 201 too; the new pair takes 7 and 8.
    saveCondition(f.db(), PairCondition{PairKind::Adjacent, 2, 3});
    // Both orphan rows are gone: nothing holds 201 any more, and 8 now holds only the new pair's
    // subject 3.
    EXPECT_EQ(f.db().queryInt("select count(*) from KemuNearBd where NearId=201"), 0);
    EXPECT_EQ(f.db().queryInt("select count(*) from KemuNearBd where NearId=8"), 1);
    EXPECT_EQ(f.db().queryInt("select KemuId from KemuNearBd where NearId=7"), 2);
    EXPECT_EQ(f.db().queryInt("select KemuId from KemuNearBd where NearId=8"), 3);
}

TEST_F(Conditions, KeysRoundTrip)
{
    EXPECT_EQ(parseKey("Jie12"), (ConditionKey{"Jie", 12}));
    // Rejected: empty text, no number, an unknown prefix, a sign, trailing text and id 0.
    for (const char* bad : {"", "Jie", "Foo1", "Jie-1", "Jie1x", "Day0"})
        EXPECT_FALSE(parseKey(bad).has_value()) << bad;
}

}  // namespace
