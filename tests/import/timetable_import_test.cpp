/*
 * Checks the whole-school timetable import in two steps. checkTimetableSheet reads a sheet against
 * the school from loadImportSchool and lists errors, unmatched classes, new subjects and new
 * teachers. importTimetable then writes that result. The fixture school stores lessons for 1班 and
 * 3班 and locks every class, and layout builds sheets whose class rows start at row 4.
 */
#include "import/timetable_import.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Two days of two periods; classes 1班, 2班, 3班; 语文 and 王 exist.
struct School : test::SchoolFile {
    School() : SchoolFile({1, 2}, 2, 0, 0)
    {
        addGrade(1, "初一");
        addClass(1, 1, "1班");
        addClass(2, 1, "2班");
        addClass(3, 1, "3班");
        addSubject(1, "语文");
        addTeacher(1, "王");
        // 3班 holds 语文 at 20 units with 王 and two lessons, which the import must leave untouched.
        db().exec("insert into kemujieshu values(1,3,20)");
        addAssignment(1, 3, 1, 20);
        addLesson(1, 1, 3, 1, 1);
        addLesson(2, 2, 3, 1, 1);
        db().exec("insert into kemujieshu values(1,1,30)");
        addAssignment(1, 1, 1, 30);
        addLesson(1, 2, 1, 1, 1);
        db().exec("update banbd set islock = 1");
    }
};

// The whole-school layout: days in row 1, periods in row 3, classes from row 4.
sheets::Sheet layout(const std::vector<std::vector<std::string>>& classRows,
                     std::vector<std::string> periods = {"第1节", "第2节", "第1节", "第2节"})
{
    // Each day heads its first period column, so 星期一 spans columns 2 and 3 and 星期二 spans 4 and 5,
    // matching the four period names in row 3.
    sheets::Sheet s("总课程表");
    s.setText(1, 2, "星期一");
    s.setText(1, 4, "星期二");
    for (size_t i = 0; i < periods.size(); ++i)
        s.setText(3, static_cast<int>(i) + 2, periods[i]);
    for (size_t r = 0; r < classRows.size(); ++r)
        for (size_t c = 0; c < classRows[r].size(); ++c)
            s.setText(static_cast<int>(r) + 4, static_cast<int>(c) + 1, classRows[r][c]);
    return s;
}

}  // namespace

TEST(TimetableImport, CheckFindsEachFaultWithItsMessage)
{
    School f;
    const importing::ImportSchool school = importing::loadImportSchool(f.db());
    ASSERT_EQ(school.slotCount(), 4);
    struct Case {
        const char* name;
        sheets::Sheet sheet;
        const char* says;  // empty: the check passes
    };
    sheets::Sheet noDays("s");
    // 周一 is not taken as a day name, so this sheet has no day row.
    noDays.setText(1, 2, "周一");
    // A whole lesson is subject, line break, teacher. A pair for alternate weeks puts subject and
    // teacher on each line, separated by a blank. 王 may stand in two classes in one period when he
    // holds the first line of one pair and the second line of the other; a whole lesson against
    // either line clashes.
    const Case cases[] = {
        {"no day row", noDays, "找不到星期几的表头"},
        {"periods as numbers", layout({{"1班", "语文\n王"}}, {"1", "2", "1", "2"}), "节次名如果是数字"},
        {"no class matches", layout({{"九班", "语文\n王"}}), "没有在EXCEL表中找到班级"},
        {"second line without a blank", layout({{"1班", "语文 王\n数学"}}), "检查至Excel表的第4行第2列时发现填写格式错误。"},
        {"one part empty", layout({{"1班", "语文\n"}}), "第4行第2列时发现填写格式错误"},
        {"a teacher in two classes at once", layout({{"1班", "语文\n王"}, {"2班", "数学\n王"}}),
         "第5行第2列 王 出现同时上多个班的情况"},
        {"a pair clashing with a whole lesson", layout({{"1班", "语文\n王"}, {"2班", "数学 李\n英语 王"}}),
         "第5行第2列出现同时上多个班的情况"},
        {"one teacher, a class each week", layout({{"1班", "语文 王\n数学 李"}, {"2班", "英语 赵\n语文 王"}}), ""},
    };
    for (const Case& c : cases) {
        const auto check = importing::checkTimetableSheet(c.sheet, school);
        // An empty expectation means the check must pass.
        if (*c.says == '\0') {
            EXPECT_TRUE(check.ok()) << c.name << ": " << (check.errors.empty() ? "" : check.errors[0]);
            continue;
        }
        ASSERT_EQ(check.errors.size(), 1u) << c.name;
        // Each error must be the only one and start with two full-width blanks; rfind from
        // position 0 tests that prefix.
        EXPECT_EQ(check.errors[0].rfind("　　", 0), 0u) << c.name;
        EXPECT_NE(check.errors[0].find(c.says), std::string::npos) << c.name << ": " << check.errors[0];
    }
}

TEST(TimetableImport, ReplacesTheMatchedClassesAndAddsWhatIsNew)
{
    School f;
    const importing::ImportSchool school = importing::loadImportSchool(f.db());
    // 1班's later row replaces its first one, and 2班's pair fills period 1 of 星期一. The one-line 升旗
    // adds neither a subject nor a lesson, as the counts below show.
    const auto sheet = layout({
        {"1班", "班会", "语文\n王", "", ""},              // replaced by the later 1班 row
        {"外班", "语文\n王"},                             // matches no class
        {"2班", "语文 王\n数学 李", "", "数学\n李", "升旗"},  // an alternate-week pair, a one-line cell
        {"1班", "", "数学\n李", "语文\n王", "语文\n王"},
    });
    const auto check = importing::checkTimetableSheet(sheet, school);
    ASSERT_TRUE(check.ok()) << (check.errors.empty() ? "" : check.errors[0]);
    EXPECT_EQ(check.unmatchedClasses, std::vector<std::string>{"外班"});
    EXPECT_EQ(check.newSubjects, std::vector<std::string>{"数学"});
    EXPECT_EQ(check.newTeachers, std::vector<std::string>{"李"});
    std::vector<std::string> stages;
    importing::importTimetable(f.db(), school, check, [&](const std::string& s) { stages.push_back(s); });
    // importTimetable reports its progress through the callback, eight stages here.
    EXPECT_EQ(stages.size(), 8u);

    auto& db = f.db();
    // The new subject and the new teacher each take id 2, the next after the stored ones.
    EXPECT_EQ(db.queryInt("select kemuid from kemubd where kemuname='数学'"), 2);
    EXPECT_EQ(db.queryInt("select teaid from teabd where teaname='李'"), 2);
    // Counts follow the lessons at ten units each and five for one line of a pair. 1班 has 语文 twice
    // (20) and 数学 once (10). 2班 has 语文 in one half (5) and 数学 in a half plus a whole lesson (15),
    // which also becomes 李's assignment.
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=1 and kemuid=1"), 20);
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=1 and kemuid=2"), 10);
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=2 and kemuid=1"), 5);
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=2 and kemuid=2"), 15);
    EXPECT_EQ(db.queryInt("select jieshu from renkebd where banid=2 and teaid=2 and keid=2"), 15);
    // Class 3 keeps its counts, assignment and lessons.
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=3"), 20);
    EXPECT_EQ(db.queryInt("select count(*) from kechenbd where theban=3"), 2);
    EXPECT_EQ(db.queryInt("select count(*) from renkebd where banid=3"), 1);
    // Lessons: 1班 three whole ones; 2班 a pair stored as halves 1 and 2, and one whole.
    EXPECT_EQ(db.queryInt("select count(*) from kechenbd where theban=1 and ishalf=0"), 3);
    EXPECT_EQ(db.queryInt("select thetea from kechenbd where theban=2 and theday=1 and thejie=1 and ishalf=2"), 2);
    EXPECT_EQ(db.queryInt("select theke from kechenbd where theban=2 and theday=1 and thejie=1 and ishalf=1"), 1);
    EXPECT_EQ(db.queryInt("select count(*) from kechenbd where theban=2"), 3);
    // No kechenid and no difid is written twice.
    EXPECT_EQ(db.queryInt("select count(*) from (select kechenid from kechenbd group by kechenid having count(*) > 1)"), 0);
    EXPECT_EQ(db.queryInt("select count(*) from (select difid from renkebd group by difid having count(*) > 1)"), 0);
    // The locks School set on every class are all cleared by the import.
    EXPECT_EQ(db.queryInt("select count(*) from banbd where islock <> 0"), 0);
}
