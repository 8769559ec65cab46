/*
 * Checks how loadBaseData turns assignment rows into demands, and how stored lessons are read back
 * by the full load (LoadKeChenData), the light load (LoadKechenMin) and the selective load
 * (loadKeptLessons), which needs the run arrays allocated first. It also checks the merged-group
 * table built by loadHebanArr. Rows that fall outside the model are counted in Dropped, and huge
 * or negative ids from the file must not size any array.
 */
#include "engine/inputs.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

namespace qv::engine {
namespace {

using test::SchoolFile;

TEST(DemandBuilder, MergesEqualNeighboursOnly)
{
    SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addSchool(2, 2, 2);
    // addAssignment takes teacher, class, subject, units in tenths and an optional group; these
    // two rows for teacher 1, class 1, subject 1 join into one demand of 30 + 20 = 50 units.
    f.addAssignment(1, 1, 1, 30);
    f.addAssignment(1, 1, 1, 20);
    // The same triple in groups 4 and 5 stays two demands, and the 15 units of class 1 join group
    // 4, so there are four demands in all.
    f.addAssignment(2, 2, 2, 30, 4);
    f.addAssignment(2, 2, 2, 20, 5);
    f.addAssignment(2, 1, 2, 15, 4);
    TimetableModel m;
    loadBaseData(f.db(), m);

    ASSERT_EQ(m.RenKeNum, 4);
    const int32_t merged = m.BTKtoRenkeid(1, 1, 1);
    ASSERT_GE(merged, 0);
    EXPECT_EQ(m.RenkeJieshu[static_cast<size_t>(merged)], 50);
    EXPECT_EQ(m.RenkeMaxJieshu, 50);

    // Different groups stay two demands; the lookup finds the one read last.
    std::vector<int32_t> apart;
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (m.RenkeBan[static_cast<size_t>(d)] == 2)
            apart.push_back(d);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_EQ(m.RenkeJieshu[static_cast<size_t>(apart[0])] + m.RenkeJieshu[static_cast<size_t>(apart[1])], 50);
    EXPECT_EQ(m.BTKtoRenkeid(2, 2, 2), apart[1]);
    EXPECT_NE(m.RenkeHeban[static_cast<size_t>(apart[0])], m.RenkeHeban[static_cast<size_t>(apart[1])]);

    // Demands come in subject, teacher, class order; the run order skips the shadowed one.
    for (int32_t d = 1; d < m.RenKeNum; ++d)
        EXPECT_LE(m.RenkeKe[static_cast<size_t>(d - 1)], m.RenkeKe[static_cast<size_t>(d)]);
    // Three of the four demands run; the one the lookup no longer reaches is left out.
    EXPECT_EQ(m.demandsInRunOrder().size(), 3u);
    // 1.5 a week cannot be taught merged: that member stands alone, its partner stays in group 4.
    EXPECT_EQ(m.groupDemands(4).size(), 1u);
    // Ungrouped lists the 15-unit demand of class 1, teacher 2, subject 2.
    EXPECT_EQ(m.Ungrouped, (std::vector<int32_t>{m.BTKtoRenkeid(1, 2, 2)}));
    EXPECT_EQ(m.classDemands(1).size(), 2u);
    // Teacher 2 carries 30 + 20 + 15 = 65 units.
    EXPECT_EQ(m.teacherUnits(2), 65);
    // Both classes belong to grade 1, and grade 2 has none.
    EXPECT_EQ(m.classesOfGrade(1), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(m.classesOfGrade(2).empty());
    EXPECT_EQ(m.Dropped.total(), 0);
}

// With no assignments there are no demands, so the one stored lesson has nothing to attach to and
// is dropped, leaving every cell at -1.
TEST(DemandBuilder, NoAssignmentsPlaceNothing)
{
    SchoolFile f({1, 2}, 2, 0, 0);
    f.addSchool(1, 1, 1);
    f.addLesson(1, 1, 1, 1, 1);
    TimetableModel m;
    loadBaseData(f.db(), m);
    EXPECT_EQ(m.RenKeNum, 0);
    EXPECT_TRUE(m.RenkeJieshu.empty());
    LoadKeChenData(f.db(), m);
    EXPECT_TRUE(m.grids().Paied().empty());
    EXPECT_EQ(m.Renke_B(1, 1), -1);
    EXPECT_EQ(m.Dropped.lessons, 1);
}

// Class 1: demand of teacher 1 in subject 1, with a fixed activity on Monday period 1 where a
// lesson is stored as well. Class 2: a half lesson of teacher 2 in subject 2.
struct LoadFixture : ::testing::Test {
    // Weekdays 1 to 5 with parts of 4, 4 and 0 give P = 8.
    SchoolFile f{{1, 2, 3, 4, 5}, 4, 4, 0};
    TimetableModel m;
    int32_t d1 = -1, d2 = -1;
    void SetUp() override
    {
        f.addSchool(2, 2, 2);
        f.addAssignment(1, 1, 1, 40);
        f.addAssignment(2, 2, 2, 35);
        f.addFixed(1, 1, 1, "升旗");
        // addLesson takes weekday, period, class, teacher, subject, then a half flag and a rank;
        // this lesson lies on the fixed Monday period 1 slot with rank 50.
        f.addLesson(1, 1, 1, 1, 1, 0, 50);
        f.addLesson(2, 2, 1, 1, 1, 0, 60);
        // Half flag 1 stores a first-half lesson.
        f.addLesson(3, 3, 2, 2, 2, 1, 0);
        loadBaseData(f.db(), m);
        d1 = m.BTKtoRenkeid(1, 1, 1);
        d2 = m.BTKtoRenkeid(2, 2, 2);
    }
};

TEST_F(LoadFixture, FullLoadSkipsFixedSlotsAndFillsHistory)
{
    // The full load skips the lesson on the fixed slot, so its cells stay -1 and its rank stays 0.
    LoadKeChenData(f.db(), m);
    const int mon1 = m.slotOf(1, 1), tue2 = m.slotOf(2, 2), wed3 = m.slotOf(3, 3);
    EXPECT_TRUE(m.fixedActivity(1, mon1));
    EXPECT_EQ(m.gudinName(1, mon1), "升旗");
    EXPECT_EQ(m.Renke_B(1, mon1), -1);
    EXPECT_EQ(m.Renke_T(1, mon1), -1);
    EXPECT_EQ(m.RankGrid(1, mon1), 0);
    EXPECT_EQ(m.Renke_B(1, tue2), d1);
    EXPECT_EQ(m.Renke_T(1, tue2), d1);
    EXPECT_EQ(m.RankGrid(1, tue2), 60);
    // One whole lesson counts 10 units towards Paied, and a half lesson counts 5.
    EXPECT_EQ(m.Paied(d1), 10);
    EXPECT_EQ(m.Renke_B(2, wed3), d2);
    // -2 in the second cell marks a first half whose second half is free; the teacher grid mirrors
    // it.
    EXPECT_EQ(m.Renke_B2(2, wed3), -2);
    EXPECT_TRUE(m.classHas(2, d2, wed3));
    EXPECT_TRUE(m.classHasSubject(2, 2, wed3));
    EXPECT_FALSE(m.classHasSubject(2, 1, wed3));
    EXPECT_TRUE(m.teacherTeaches(2, wed3));
    EXPECT_FALSE(m.teacherTeaches(1, wed3));
    EXPECT_EQ(m.Renke_T(2, wed3), d2);
    EXPECT_EQ(m.Renke_T2(2, wed3), -2);
    EXPECT_EQ(m.Paied(d2), 5);
    EXPECT_EQ(m.Dropped.total(), 0);

    // The full load also makes history level 0 as a copy of the grids and saves copies of both
    // class grids.
    EXPECT_EQ(m.History.AtdoNum, 0);
    ASSERT_NE(m.historyLevelIfMade(0), nullptr);
    EXPECT_EQ(*m.historyLevelIfMade(0), m.grids());
    EXPECT_EQ(m.historyLevelIfMade(1), nullptr);
    EXPECT_EQ(m.Renke_B_Saved, m.Renke_B());
    EXPECT_EQ(m.Renke_B2_Saved, m.Renke_B2());
    // Sentinels never hold a lesson.
    EXPECT_EQ(m.Renke_B(1, 0), -1);
    // Slot 0 and slotCount()+1 are sentinels on either side of the week.
    EXPECT_EQ(m.Renke_B(1, m.slotCount() + 1), -1);
}

TEST_F(LoadFixture, LightLoadHasNoRanksNorHistory)
{
    // The light load gives the same cells and counters, but ranks stay 0 and no history level is
    // made.
    LoadKechenMin(f.db(), m);
    EXPECT_EQ(m.Renke_B(1, m.slotOf(1, 1)), -1);
    EXPECT_EQ(m.Renke_B(1, m.slotOf(2, 2)), d1);
    EXPECT_EQ(m.Paied(d1), 10);
    EXPECT_EQ(m.Paied(d2), 5);
    EXPECT_EQ(m.RankGrid(1, m.slotOf(2, 2)), 0);  // ranks are not read
    EXPECT_EQ(m.historyLevelIfMade(0), nullptr);
}

TEST_F(LoadFixture, SelectiveLoadKeepsExcludedClassesWithFixedSlots)
{
    // The run arrays are allocated before loadKeptLessons, since ClassExcluded and Pinned are
    // reached through run().
    m.allocateRunArrays();
    // Marking class 1 keeps its stored lessons with their ranks, including the one on the fixed
    // slot; class 2's lesson is not loaded.
    m.run().ClassExcluded[1] = 1;
    loadKeptLessons(f.db(), m);
    const int mon1 = m.slotOf(1, 1);
    EXPECT_EQ(m.Renke_B(1, mon1), d1);
    EXPECT_EQ(m.RankGrid(1, mon1), 50);
    EXPECT_EQ(m.RankGrid(1, m.slotOf(2, 2)), 60);
    // Two whole lessons of d1 give 20.
    EXPECT_EQ(m.Paied(d1), 20);
    EXPECT_EQ(m.Paied(d2), 0);
    EXPECT_EQ(m.Renke_B(2, m.slotOf(3, 3)), -1);
    // Pinned has one entry per demand, plus one.
    EXPECT_EQ(m.run().Pinned.size(), static_cast<size_t>(m.RenKeNum + 1));
    // Releasing the run arrays also empties the grids.
    m.releaseRunArrays();
    EXPECT_TRUE(m.Renke_B().empty());
}

TEST(StoredLessons, RowsOutsideTheModelChangeNothing)
{
    SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addSchool(2, 2, 2);
    f.addAssignment(1, 1, 1, 40);
    f.addLesson(1, 1, 1, 1, 1);  // the one good row
    f.addLesson(1, 2, 1, 2, 1);  // teacher 2 does not teach subject 1 to class 1
    f.withoutLinks([&] {
        f.addLesson(1, 9, 1, 1, 1);  // period beyond P = 8: must not land on Tuesday period 1
        f.addLesson(1, 3, 7, 1, 1);  // class beyond MaxBanID
        f.addLesson(1, 3, 1, 9, 1);  // teacher beyond TeaOldNum
        f.addLesson(1, 3, 1, 1, 9);  // subject beyond KemuOldNum
        f.addLesson(6, 3, 1, 1, 1);  // Saturday is not taught
        f.addAssignment(9, 1, 1, 20);  // teacher beyond TeaOldNum: no demand
        f.addFixed(6, 1, 1, "劳动");   // not taught: no fixed slot
    });
    TimetableModel m;
    loadBaseData(f.db(), m);
    // The teacher 9 assignment and the Saturday fixed activity are the two drops.
    EXPECT_EQ(m.Dropped.assignments, 1);
    EXPECT_EQ(m.Dropped.fixed, 1);
    ASSERT_EQ(m.RenKeNum, 1);
    EXPECT_EQ(m.RenkeJieshu[0], 40);

    for (int load = 0; load < 2; ++load) {
        // Each loader adds to Dropped.lessons, so the counter is reset before each pass.
        m.Dropped.lessons = 0;
        if (load == 0)
            LoadKeChenData(f.db(), m);
        else
            LoadKechenMin(f.db(), m);
        // Both loaders drop all six bad lesson rows.
        EXPECT_EQ(m.Dropped.lessons, 6);
        EXPECT_EQ(m.Paied(0), 10);
        int filled = 0;
        // The sentinel slots are scanned too; only class 1's Monday period 1 may be filled.
        for (int s = 0; s <= m.slotCount() + 1; ++s) {
            filled += m.Renke_B(1, s) != -1;
            filled += m.Renke_B(2, s) != -1;
            filled += m.Renke_T(2, s) != -1;
        }
        EXPECT_EQ(filled, 0 + 1) << "only Monday period 1 of class 1";
        // Period 9 with P = 8 would fall on slot 9, Tuesday period 1, if it were not rejected.
        EXPECT_EQ(m.Renke_B(1, m.slotOf(2, 1)), -1);
    }
}

TEST(StoredLessons, IdsFromAHostileFileSizeNothing)
{
    SchoolFile f({1, 2, 3, 4, 5}, 4, 4, 0);
    f.addSchool(2, 2, 2);
    f.addAssignment(1, 1, 1, 40);
    f.withoutLinks([&] {
        // Class 2 points at grade 2147483647, and a class, grade, weekday and period with that id
        // are added; loading must not size any array from these ids.
        f.db().exec("update banbd set jiid=? where banid=2", 2147483647);
        f.db().exec("insert into banbd values(?, 'far', 1, 0)", 2147483647);
        f.db().exec("insert into jibd values(?, 'far')", 2147483647);
        f.addAssignment(2, 2, 2, 2147483647);  // units no week holds
        f.addAssignment(2, 1, 2, -5);
        f.db().exec("insert into daybd values(?, 'far')", 2147483647);
        f.db().exec("insert into timebd(jieid, jietime) values(?, 'x')", 2147483647);
        f.db().exec("insert into teshutea values(1, ?, ?, 1)", 2147483647, -2147483647 - 1);
    });
    TimetableModel m;
    loadBaseData(f.db(), m);
    // The far class is ignored, class 2 stays without a grade, and the grade names stay within
    // 20001 entries.
    EXPECT_EQ(m.MaxBanID, 2);
    EXPECT_EQ(m.BanInJi[2], 0);  // kept, without a grade
    EXPECT_EQ(m.classesOfGrade(1), (std::vector<int32_t>{1}));
    EXPECT_LE(m.JiName.size(), 20001u);
    EXPECT_EQ(m.RenKeNum, 1);
    // Units of 2147483647 and -5 are both dropped, and the teshutea row at the extreme day and
    // period is one dropped mark.
    EXPECT_EQ(m.Dropped.assignments, 2);
    EXPECT_EQ(m.Dropped.marks, 1);
    EXPECT_EQ(m.theDay, 5);
    // Loading lessons into this model only has to finish.
    LoadKeChenData(f.db(), m);
}

TEST(MergedGroups, TableByGroup)
{
    SchoolFile f({1}, 4, 0, 0);
    f.addSchool(3, 2, 2);
    // loadHebanArr keys groups by number and leaves out rows with no group; group 3 keeps its
    // rows' teacher and subject, lists each member as class and units in row order, and maxHeban
    // is the highest group number.
    f.addAssignment(2, 1, 2, 10, 3);
    f.addAssignment(2, 3, 2, 20, 3);
    f.addAssignment(1, 2, 1, 10, 1);
    f.addAssignment(1, 1, 1, 10);
    const HebanTable t = loadHebanArr(f.db());
    EXPECT_EQ(t.maxHeban, 3);
    ASSERT_EQ(t.groups.size(), 2u);
    const HebanGroup& g3 = t.groups.at(3);
    EXPECT_EQ(g3.teaid, 2);
    EXPECT_EQ(g3.keid, 2);
    const std::vector<std::pair<int32_t, int32_t>> members{{1, 10}, {3, 20}};
    EXPECT_EQ(g3.members, members);
    EXPECT_EQ(t.groups.at(1).members.size(), 1u);
    EXPECT_EQ(t.groups.count(2), 0u);
}

}  // namespace
}  // namespace qv::engine
