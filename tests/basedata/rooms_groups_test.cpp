/*
 * Tests the room list and the teacher groups. Rooms are loaded as editable rows, checked by
 * validateRooms and saved by saveRooms. The save reports which rooms went and which were renamed,
 * renumbers ids by row position, and repoints subject room references. Group names are edited in a
 * GroupNames buffer with addGroupName and removeGroupName, then saved with ids renumbered by
 * position. Membership is changed by group id through addMembers, removeMembers and clearGroup.
 */
#include "basedata/rooms_groups.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using basedata::GroupKind;

TEST(Rooms, DeletingKindTwoOfThreeRenumbersAndSubjectsFollow)
{
    test::SchoolFile f({1}, 4, 0, 0);
    f.db().exec("insert into roombd values(1,'操场',2,2),(2,'机房',1,1),(3,'实验室',1,1)");
    f.addSubject(1, "体育", 0, 0, 1);
    f.addSubject(2, "信息", 0, 0, 2);
    f.addSubject(3, "物理", 0, 0, 3);

    auto rows = basedata::loadRooms(f.db());
    ASSERT_EQ(rows.size(), 3u);
    // Removing the middle row deletes room 2. The rooms after it move down one id, so the renamed
    // room becomes 2 and the appended one 3.
    rows.erase(rows.begin() + 1);
    rows[1].name = "实验'室";
    rows.push_back({"画室", "1", "2", 0});
    // validateRooms returns an empty optional when every row passes. A problem carries a message
    // and the index of the offending row.
    ASSERT_FALSE(basedata::validateRooms(rows));
    const auto result = basedata::saveRooms(f.db(), rows);

    EXPECT_EQ(result.deleted, std::vector<std::string>{"机房"});
    // Renames are keyed by the old name. Checking the stored name with a quote doubled in the SQL
    // literal shows the apostrophe is kept.
    EXPECT_EQ(result.renamed.at("实验室"), "实验'室");
    EXPECT_EQ(f.db().queryInt("select roomid from roombd where roomname='实验''室'"), 2);
    EXPECT_EQ(f.db().queryInt("select roomid from roombd where roomname='画室'"), 3);
    EXPECT_EQ(f.db().queryInt("select roomid from kemubd where kemuid=1"), 1);
    // Subject 2 used the deleted room, so its room becomes 0. Subject 3 follows its room from id 3
    // to id 2.
    EXPECT_EQ(f.db().queryInt("select roomid from kemubd where kemuid=2"), 0);
    EXPECT_EQ(f.db().queryInt("select roomid from kemubd where kemuid=3"), 2);
}

TEST(Rooms, ValidationRefusesEmptyCountsAndRepeatedNames)
{
    std::vector<basedata::RoomRow> rows{{"a", "1", "1", 1}, {"b", "", "1", 0}};
    // A blank count is refused, since each room needs at least one unit of count and capacity.
    EXPECT_EQ(basedata::validateRooms(rows)->message, "场室的个数、容量最少要有1个。");
    rows[1] = {"a", "2", "3", 0};
    const auto problem = basedata::validateRooms(rows);
    EXPECT_EQ(problem->message, "重名，请修改。");
    // A repeated name is reported at the later row, index 1.
    EXPECT_EQ(problem->row, 1);

    // Names: never empty, at most the column's 50 characters.
    std::string fifty;
    // Fifty three-byte UTF-8 characters make 150 bytes yet still pass, so the 50 limit counts
    // characters, not bytes. One more character is refused, at row 1.
    for (int i = 0; i < 50; ++i)
        fifty += "室";
    rows = {{fifty, "1", "1", 1}, {"", "1", "1", 0}};
    EXPECT_EQ(basedata::validateRooms(rows)->message, "场室名称不能为空白");
    rows[1].name = fifty + "x";
    EXPECT_EQ(basedata::validateRooms(rows)->message, "场室名称最多50个字");
    EXPECT_EQ(basedata::validateRooms(rows)->row, 1);

    basedata::GroupNames names;
    names.rows = {{1, fifty}, {2, ""}};
    EXPECT_EQ(basedata::validateGroupNames(names)->message, "组名称不能为空白");
    names.rows[1].name = fifty + "组";
    EXPECT_EQ(basedata::validateGroupNames(names)->message, "组名称最多50个字");
    names.rows[1].name = "组";
    EXPECT_FALSE(basedata::validateGroupNames(names));
}

TEST(Groups, MembershipAndRenumberingOfGroupNames)
{
    test::SchoolFile f({1}, 4, 0, 0);
    for (int t = 1; t <= 4; ++t)
        f.addTeacher(t);
    auto names = basedata::loadGroupNames(f.db(), GroupKind::Teacher);
    // Loading from an empty table gives one blank row, so there is always a row to type into.
    ASSERT_EQ(names.rows.size(), 1u);  // an empty table offers one row
    names.rows[0].name = "语文'组";
    ASSERT_TRUE(basedata::addGroupName(names));
    ASSERT_TRUE(basedata::addGroupName(names));
    names.rows[1].name = "数学组";
    names.rows[2].name = "英语组";
    basedata::saveGroupNames(f.db(), GroupKind::Teacher, names);

    basedata::addMembers(f.db(), GroupKind::Teacher, 2, {1, 2});
    basedata::addMembers(f.db(), GroupKind::Teacher, 3, {3});
    basedata::addMembers(f.db(), GroupKind::Teacher, 1, {4});
    // With false, the candidates for group 2 are the two teachers outside it (3 and 4). With true,
    // only teachers in no group are listed: none while teacher 4 is in group 1, one after removal.
    EXPECT_EQ(basedata::loadCandidates(f.db(), GroupKind::Teacher, 2, false).size(), 2u);
    EXPECT_TRUE(basedata::loadCandidates(f.db(), GroupKind::Teacher, 2, true).empty());
    basedata::removeMembers(f.db(), GroupKind::Teacher, 1, {4});
    EXPECT_EQ(basedata::loadCandidates(f.db(), GroupKind::Teacher, 2, true).size(), 1u);

    names = basedata::loadGroupNames(f.db(), GroupKind::Teacher);
    EXPECT_EQ(names.rows[0].name, "语文'组");
    // Dropping the first name renumbers the rest on save. The math group becomes id 1 and keeps
    // teachers 1 and 2, and the English group becomes id 2 with teacher 3, so memberships follow
    // the renumbering.
    basedata::removeGroupName(names, 0);
    basedata::saveGroupNames(f.db(), GroupKind::Teacher, names);
    const auto groups = basedata::loadGroups(f.db(), GroupKind::Teacher);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, 1);
    EXPECT_EQ(groups[0].name, "数学组");
    EXPECT_EQ(basedata::loadMembers(f.db(), GroupKind::Teacher, 1).size(), 2u);
    EXPECT_EQ(basedata::loadMembers(f.db(), GroupKind::Teacher, 2)[0].name, "师3");

    // clearGroup empties the membership of one group id.
    basedata::clearGroup(f.db(), GroupKind::Teacher, 1);
    EXPECT_TRUE(basedata::loadMembers(f.db(), GroupKind::Teacher, 1).empty());
}
