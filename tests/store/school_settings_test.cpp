// The `setting` table's values and the pick lists, on a new data file.

#include "store/database.h"
#include "store/datafile.h"
#include "store/school_lists.h"
#include "store/school_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace qv::store;

namespace {

// Each test starts from a freshly created data file; db() reaches the open file's database.
struct SchoolSettings : ::testing::Test {
    qv::test::TempDir dir;
    DataFile file;
    void SetUp() override
    {
        createDataFile(dir.file("db.dat"));
        ASSERT_TRUE(file.open(dir.file("db.dat")).ok());
    }
    Database& db() { return file.db(); }
};

TEST_F(SchoolSettings, AValueIsReplacedNotRepeatedAndTheChoicesReadBack)
{
    // A name with no row reads as nullopt; writing it twice leaves a single row holding the latest
    // value.
    EXPECT_EQ(settingValue(db(), "排完后优化课程表"), std::nullopt);
    setSetting(db(), "排完后优化课程表", "一般");
    setSetting(db(), "排完后优化课程表", "精细");
    EXPECT_EQ(settingValue(db(), "排完后优化课程表"), "精细");
    EXPECT_EQ(db().queryInt("select count(*) from setting where setName='排完后优化课程表'"), 1);

    // The typed setters store the Chinese texts checked below, and the readers turn them back into
    // enum or bool values.
    setTimetableLayout(db(), TimetableLayout::DaysAsRows);
    EXPECT_EQ(timetableLayout(db()), TimetableLayout::DaysAsRows);
    EXPECT_EQ(settingValue(db(), "课表显示"), "日行");
    setRoomsShown(db(), false);
    EXPECT_FALSE(roomsShown(db()));
    EXPECT_EQ(settingValue(db(), "场室"), "不显示");
    // A value another version wrote reads as the default.
    setSetting(db(), "课表显示", "其他");
    EXPECT_EQ(timetableLayout(db()), TimetableLayout::DaysAsColumns);
}

TEST_F(SchoolSettings, ListsComeInTheOrderTheWindowsShow)
{
    // Rows are inserted out of order: classes come back grouped by grade, so 初二1班 comes last
    // although its id is 1.
    db().execScript("insert into jibd values(2,'初二'); insert into jibd values(1,'初一');"
                    "insert into banbd values(3,'初一3班',1,0); insert into banbd values(1,'初二1班',2,0);"
                    "insert into banbd values(2,'初一2班',1,0);");
    const auto names = [](const std::vector<Named>& rows) {
        std::vector<std::string> out;
        for (const Named& r : rows)
            out.push_back(r.name);
        return out;
    };
    EXPECT_EQ(names(gradeList(db())), (std::vector<std::string>{"初一", "初二"}));
    EXPECT_EQ(names(classList(db())), (std::vector<std::string>{"初一2班", "初一3班", "初二1班"}));
    // Only the classes whose grade id is 2 are listed.
    EXPECT_EQ(names(classesOfGrade(db(), 2)), (std::vector<std::string>{"初二1班"}));
}

}  // namespace
