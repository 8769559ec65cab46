/*
 * Checks that saving the class page or the subject page carries condition rows along. A deleted
 * class or subject takes its conditions with it, and one that moves gets its new id in BanId or
 * KeId. Pages are loaded, edited in memory and saved back, and condition rows are then read in
 * OptId order.
 */
#include "basedata/class_page.h"
#include "basedata/subject_page.h"
#include "school_fixture.h"
#include "scheduling/conditions.h"
#include "store/database.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qv::scheduling;

// Conditions name classes and subjects without a cascading link: a save that renumbers or
// deletes the class or subject must carry them along.
struct Renumbering : ::testing::Test {
    qv::test::SchoolFile f{{1, 2, 3, 4, 5}, 4, 3, 0};
    Renumbering() { f.addSchool(3, 3, 2); }

    void addLimit(LimitTable table, int32_t cls, int32_t subject)
    {
        LimitCondition c;
        c.table = table;
        c.place = 1;
        c.kind = qv::engine::CondKind::AtMost;
        c.count = 2;
        c.classes = {cls};
        c.subjects = {subject};
        saveCondition(f.db(), c);
    }
    std::vector<std::pair<int, int>> rows(const char* table)
    {
        std::vector<std::pair<int, int>> out;
        // Each row becomes a (BanId, KeId) pair in OptId order, so a row keeps its place after its
        // class or subject is renumbered.
        auto st = f.db().prepare(std::string("select BanId, KeId from ") + table + " order by OptId");
        while (st.step())
            out.emplace_back(static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)));
        return out;
    }
};

TEST_F(Renumbering, ConditionsFollowTheirClassWhenTheClassSaveRenumbers)
{
    for (LimitTable t : {LimitTable::Period, LimitTable::Day}) {
        addLimit(t, 1, 1);
        addLimit(t, 2, 2);
        addLimit(t, 3, 3);
    }
    // Class 1 deleted, class 3 moved before class 2: 3 becomes 1 and 2 becomes 2.
    auto page = qv::basedata::loadClassPage(f.db());
    auto& classes = page.grades[0].classes;
    classes.erase(classes.begin());
    std::swap(classes[0], classes[1]);
    qv::basedata::saveClassPage(f.db(), page);
    // Rows for class 1 are gone, (2,2) keeps class 2, and (3,3) becomes (1,3) with its subject
    // unchanged.
    const std::vector<std::pair<int, int>> expected{{2, 2}, {1, 3}};
    EXPECT_EQ(rows("PaiOptJie"), expected);
    EXPECT_EQ(rows("PaiOptDay"), expected);
}

TEST_F(Renumbering, ConditionsFollowTheirSubjectWhenTheSubjectSaveRenumbers)
{
    addLimit(LimitTable::Period, 1, 1);
    addLimit(LimitTable::Day, 2, 3);
    addLimit(LimitTable::Day, 3, 2);
    auto page = qv::basedata::loadSubjectPage(f.db());
    // Subject 1 deleted, subject 3 moved first: 3 becomes 1, 2 stays 2.
    page.rows.erase(page.rows.begin());
    std::swap(page.rows[0], page.rows[1]);
    qv::basedata::saveSubjectPage(f.db(), page);
    EXPECT_TRUE(rows("PaiOptJie").empty());
    // Subject 1's PaiOptJie row went with it, and the Day rows (2,3) and (3,2) become (2,1) and
    // (3,2).
    EXPECT_EQ(rows("PaiOptDay"), (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}}));
}

}  // namespace
