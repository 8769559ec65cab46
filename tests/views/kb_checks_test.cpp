/*
 * Checks the condition report for one class's timetable and the teacher and subject distribution
 * table. conditionChecks reads the shown grids and turns each breached rule into one line. The
 * rules include teacher exclusions, per-day, per-part and per-period counts, preset marks, subject
 * pairs, doubles and same-grade progress. ShowKbInfo_B appends either the holding-area count or an
 * all-clear line after those lines. The progress flag decides whether the progress check runs and
 * which all-clear wording appears. countDistribution tallies placed lessons per teacher and per
 * subject, by period and by day.
 */
#include "views/distribution.h"
#include "views/kb_checks.h"

#include "view_school.h"

#include <gtest/gtest.h>

namespace qv::views {
namespace {

using test::slot;

// Class 1: 语文 by 张三 (demand 0), 数学 by 李四 (1); class 2: 语文 by 李四 (2).
class Checks : public ::testing::Test {
protected:
    void SetUp() override { test::makeViewSchool(m, {{1, 1, 1, 60}, {1, 2, 2, 40}, {2, 2, 1, 40}}); }
    // run reports on class 1 only, and its progress flag defaults to off, so the same-grade check
    // is skipped unless a test asks for it.
    CheckLines run(bool progress = false) const { return conditionChecks(m, shownGrids(m), 1, progress); }
    CheckLines report(bool progress) const { return ShowKbInfo_B(m, shownGrids(m), 1, progress); }
    engine::TimetableModel m;
};

// The all-clear line only once nothing waits in the holding area; a half lesson left is a tile too.
TEST(CheckReport, LessonsInTheHoldingAreaAreCountedInsteadOfTheAllClear)
{
    engine::TimetableModel m;
    // Class 1 has two lessons of one subject and one and a half of another, so four tiles wait.
    // Class 2 is left out because only class 1 is reported.
    test::makeViewSchool(m, {{1, 1, 1, 20}, {1, 2, 2, 15}, {2, 2, 1, 40}});
    const auto report = [&](bool progress) { return ShowKbInfo_B(m, shownGrids(m), 1, progress); };
    EXPECT_EQ(report(true), CheckLines{"课程暂放区还有4节课未排入课程表。"});
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(1, slot(1, 2));
    // Placing one lesson of each subject leaves one whole tile and one half tile, which is still
    // two.
    EXPECT_EQ(report(false), CheckLines{"课程暂放区还有2节课未排入课程表。"});

    m.lianpai[1] = 1;  // a condition line comes first
    EXPECT_EQ(report(false), (CheckLines{"科目：语文 设置为连堂1次,未有连堂。", "课程暂放区还有2节课未排入课程表。"}));
    m.lianpai[1] = 0;

    // Once the remaining whole and half are placed nothing waits, so the report gives the
    // all-clear line. Its wording depends on whether progress was checked.
    m.placeWhole(0, slot(2, 1));
    m.PaiHalf(1, slot(2, 2), engine::LessonPart::HalfFirst);
    EXPECT_EQ(report(true), CheckLines{"太棒了！课程完全符合设置要求。"});
    EXPECT_EQ(report(false), CheckLines{"不考虑进度一致的情况下，课程完全符合设置要求。"});
}

TEST_F(Checks, ExclusiveTeachersTeachingTogether)
{
    // The exclusion is set in both directions. The two lessons share slot 1 in different classes,
    // and the class-1 check still reports the clash.
    m.TeacherPartner[1] = 2;
    m.TeacherPartner[2] = 1;
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(2, slot(1, 1));
    EXPECT_EQ(run(), CheckLines{"“张三”与“李四”设置了互斥，但于星期一第1节两人同时有课。"});
}

TEST_F(Checks, AnEmptyClassStillMissesItsExactAndAtLeastConditions)
{
    // The expected lines come in a fixed order regardless of the order the conditions are set: the
    // morning condition before the weekday one, and presets last.
    m.CondClassDay.Exact.set(1, 1, 2, 2);
    m.CondClassPart.AtLeast.set(1, 1, 1, 1);
    m.CondClassPart.AtMost.set(1, 1, 1, 3);        // met by 0
    // A value of -1 is reported as a never-rule, as the period test below shows in its expected
    // line.
    m.CondClassPeriod.Exact.set(1, 3, 1, -1);      // 美术 has no units in class 1: skipped
    m.TeshuKe.set(1, 1, slot(1, 1), engine::kMarkMust);
    EXPECT_EQ(run(), (CheckLines{
                         "条件：语文 上午最少排1节,目前排了0节，并不相符。",
                         "条件：语文 星期二固定要排2节,目前排了0节，并不相符。",
                         "预排：语文 一定要排于星期一第1节，但没排。",
                     }));
}

TEST_F(Checks, ConditionsCountLessonsAndTeachersAcrossClasses)
{
    // Class 1 gets two Monday-morning lessons of its first subject and its second subject at
    // Tuesday period 3. That subject's teacher also teaches class 2 at Tuesday period 4.
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(0, slot(1, 2));
    m.placeWhole(1, slot(2, 3));
    m.placeWhole(2, slot(2, 4));  // 李四 in class 2
    m.CondClassPart.AtMost.set(1, 1, 1, 1);
    // A never-rule for period 4 is met, because class 1's second subject sits in period 3.
    m.CondClassPeriod.Exact.set(1, 2, 4, -1);
    m.CondTeacherDay.Exact(2, 2) = 1;  // 李四 has two on Tuesday, counted over all classes
    m.CondTeacherDay.Exact(3, 2) = 1;  // 王五 does not teach class 1: skipped
    EXPECT_EQ(run(), (CheckLines{
                         "条件：语文 上午最多排1节,目前排了2节，并不相符。",
                         "条件：李四 星期二固定要排1节,目前排了2节，并不相符。",
                     }));
    // Moving the never-rule to period 3 breaks it, and the new line lands between the subject's
    // morning line and the teacher's day line.
    m.CondClassPeriod.Exact.set(1, 2, 3, -1);
    EXPECT_EQ(run()[1], "条件：数学 第3节设置为不排,目前排了1节，并不相符。");  // subjects before teachers
}

TEST_F(Checks, PresetMarksOfSubjectsAndTeachers)
{
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(1, slot(1, 3));
    m.placeWhole(2, slot(2, 1));  // 李四 teaches class 2
    // The class subject's mark and the teachers' marks give different kinds of lines. The
    // teacher's must-mark is reported as missed because nothing is placed at Tuesday period 2.
    m.TeshuKe.set(1, 1, slot(1, 1), engine::kMarkNever);
    m.TeshuTea(2, slot(2, 1)) = engine::kMarkNever;
    m.TeshuTea(1, slot(2, 2)) = engine::kMarkMust;
    EXPECT_EQ(run(), (CheckLines{
                         "预排：语文 不排于星期一第1节。",
                         "教师预设：张三 一定要排于星期二第2节，但没排。",
                         "教师预设：李四 不排于星期二第1节。",
                     }));
}

TEST_F(Checks, SubjectPairsOnOneDayAndInOrder)
{
    // A pair kept off one day is reported with the periods where both subjects appear. The same
    // two lessons also give the order line here.
    m.ExclusivePairs = {1, 2};
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(1, slot(1, 2));
    EXPECT_EQ(run(), (CheckLines{
                         "条件：“语文”和“数学”原定义为不排在同一天，但在星期一的1、2节有课。",
                         "条件：星期一第1节发现 语文 排于 数学 前面。",
                     }));

    // Across the noon break the order rule does not apply.
    m.ExclusivePairs.clear();
    m.AdjacencyPairs = {2, 1};
    m.placeWhole(0, slot(1, 3));
    EXPECT_EQ(run(), CheckLines{});
    m.AdjacencyPairs = {1, 2};
    EXPECT_EQ(run(), CheckLines{"条件：星期一第1节发现 语文 排于 数学 前面。"});
}

TEST_F(Checks, DoubleLessons)
{
    m.lianpai[1] = 1;
    m.placeWhole(0, slot(1, 2));
    m.placeWhole(0, slot(1, 3));  // across the noon break: not a double
    EXPECT_EQ(run(), CheckLines{"科目：语文 设置为连堂1次,未有连堂。"});
    m.placeWhole(0, slot(2, 1));
    m.placeWhole(0, slot(2, 2));
    // A double on Tuesday meets the setting of one double, so no line remains.
    EXPECT_EQ(run(false), CheckLines{});
    m.lianpai[1] = 2;
    // Asking for two doubles when only one exists gives the count line instead.
    EXPECT_EQ(run(), CheckLines{"科目：语文 设置为连堂2次,但现有连堂为1次"});
}

TEST_F(Checks, ThreeInARowIsReportedOnceWithoutTheCountLine)
{
    // Four morning periods and no afternoon leave no break inside the day, so periods 1 to 3 form
    // a run of three. JieAtWhere is called once mor and aft are set, before anything is placed.
    m.mor = 4;
    m.aft = 0;
    m.JieAtWhere();
    m.lianpai[1] = 2;
    for (int p = 1; p <= 3; ++p)
        m.placeWhole(0, slot(1, p));
    EXPECT_EQ(run(), CheckLines{"提示：语文 星期一第2节出现连续几节连排，是否准确?"});
}

TEST_F(Checks, SameGradeProgress)
{
    // Class 1 gets two lessons of the subject and class 2 one, an imbalance reported only when
    // progress is checked. Cancelling one lesson of class 1 evens the counts.
    m.SubjectJdyz[1] = 1;
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(0, slot(1, 2));
    m.placeWhole(2, slot(1, 4));
    const std::string line = "提示：语文 可能存在进度不一致的情况(也可能是该科未排完整)。";
    EXPECT_EQ(run(true), CheckLines{line});
    EXPECT_EQ(run(false), CheckLines{});
    m.CancelPai(0, slot(1, 2), engine::LessonPart::Whole);
    EXPECT_EQ(run(true), CheckLines{});
}

TEST(Distribution, CountsTeachersAndSubjectsByPeriodAndDay)
{
    engine::TimetableModel m;
    test::makeViewSchool(m, {{1, 1, 1, 30}, {2, 3, 3, 10, 7}, {3, 3, 3, 10, 7}});
    m.placeWhole(0, slot(1, 1));
    m.placeWhole(0, slot(2, 1));
    m.PaiHalf(0, slot(2, 3), engine::LessonPart::HalfSecond);  // half grid: not counted
    m.placeWhole(1, slot(1, 2));
    m.joinGroup(2, slot(1, 2), 0);
    // Rows list the teachers first and the subjects after, six in all. Counts hold the four
    // periods and then the two days, with the total kept apart.
    const Distribution d = countDistribution(m, shownGrids(m));
    EXPECT_EQ(d.captions, (std::vector<std::string>{"合计", "第1节", "第2节", "第3节", "第4节", "星期一", "星期二"}));
    ASSERT_EQ(d.rows.size(), 6u);
    EXPECT_EQ(d.rows[0].name, "张三");
    EXPECT_EQ(d.rows[0].total, 2);
    // The first teacher's two whole lessons are both in period 1, one on each day; the half at
    // Tuesday period 3 is left out.
    EXPECT_EQ(d.rows[0].counts, (std::vector<int32_t>{2, 0, 0, 0, 1, 1}));
    EXPECT_EQ(d.rows[1].total, 0);  // 李四 teaches nothing
    // A zero total prints as 0, while a zero cell with the flag off prints as empty text.
    EXPECT_EQ(distributionCellText(d.rows[1].total, true), "0");
    EXPECT_EQ(distributionCellText(d.rows[1].counts[0], false), "");
    EXPECT_EQ(d.rows[2].total, 1);  // 王五: the merged lesson once
    EXPECT_EQ(d.rows[5].name, "美术");
    EXPECT_EQ(d.rows[5].total, 2);  // once per class
}

}  // namespace
}  // namespace qv::views
