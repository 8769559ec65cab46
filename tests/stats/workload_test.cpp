// The workload over a crafted month: a school small enough to compute by hand, dated
// substitution tasks stored as the temporary timetables store them, and the table a person
// would write down.

#include "engine/inputs.h"
#include "school_fixture.h"
#include "stats/workload.h"
#include "stats/workload_report.h"

#include <gtest/gtest.h>

namespace qv::stats {
namespace {

Date day(const char* iso) { return *parseDate(iso); }

// Weekdays 1..5 with two morning periods. Subjects: 1 语文 (no stored weight: 1), 2 音乐 (1.5),
// 3 美术 (2). Teachers A, B, C, D (D has no lessons).
//   Monday p1, class 1: A 语文            Tuesday p1, class 1: A 语文
//   Monday p2, class 1: B 音乐 in the first half, C 美术 in the second
//   Wednesday p1, class 2: C 美术
class CraftedSchool : public ::testing::Test {
protected:
    CraftedSchool() : f({1, 2, 3, 4, 5}, 2, 0, 0)
    {
        f.addGrade(1, "一年级");
        f.addClass(1, 1, "一班");
        f.addClass(2, 1, "二班");
        f.addSubject(1, "语文");
        f.addSubject(2, "音乐");
        f.addSubject(3, "美术");
        f.db().exec("update kemubd set kemuqz = null where kemuid = 1");
        f.db().exec("update kemubd set kemuqz = 15 where kemuid = 2");
        f.db().exec("update kemubd set kemuqz = 20 where kemuid = 3");
        f.addTeacher(1, "A");
        f.addTeacher(2, "B");
        f.addTeacher(3, "C");
        f.addTeacher(4, "D");
        f.addAssignment(1, 1, 1, 20);
        f.addAssignment(2, 1, 2, 5);
        f.addAssignment(3, 1, 3, 5);
        f.addAssignment(3, 2, 3, 10);
        f.addLesson(1, 1, 1, 1, 1);
        f.addLesson(2, 1, 1, 1, 1);
        f.addLesson(1, 2, 1, 2, 2, 1);
        f.addLesson(1, 2, 1, 3, 3, 2);
        f.addLesson(3, 1, 2, 3, 3);
    }

    void load()
    {
        engine::loadBaseData(f.db(), m);
        engine::LoadKechenMin(f.db(), m);
        weights = loadSubjectWeights(f.db());
    }

    // A stored task with its own rows (weekday, period, class, teacher, subject, ishalf).
    void addTask(int id, const char* begin, const char* end, int parent,
                 const std::vector<std::array<int, 6>>& rows)
    {
        f.db().exec("insert into kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid) "
                    "values(?, ?, ?, ?, '2026-05-30', ?)",
                    id, "任务" + std::to_string(id), begin, end, parent);
        f.withoutLinks([&] {
            for (const auto& r : rows) {
                // A removed lesson is stored without teacher and subject.
                auto st = f.db().prepare(
                    "insert into kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) "
                    "values(0, ?, ?, ?, ?, ?, ?, ?)");
                st.bindAll(r[0], r[1], r[2]);
                if (r[3] == 0)
                    st.bind(4, store::Null{}).bind(5, store::Null{});
                else
                    st.bind(4, r[3]).bind(5, r[4]);
                st.bind(6, r[5]).bind(7, id);
                st.step();
            }
        });
    }

    Workload month()
    {
        load();
        return computeWorkload(m, weights, day("2026-06-01"), day("2026-06-30"),
                               substitutionRows(f.db(), day("2026-06-01"), day("2026-06-30")));
    }

    test::SchoolFile f;
    engine::TimetableModel m;
    std::vector<int32_t> weights;
};

enum : int { A = 1, B = 2, C = 3, D = 4 };

TeacherWorkload counts(int due, int dueWeight, int actual, int actualWeight)
{
    return {due, dueWeight, actual, actualWeight};
}

// June 2026 begins on a Monday: five Mondays and Tuesdays, four Wednesdays.
//   T1 06-01..06-14  Monday p1, class 1: D 语文 in place of A
//   T2 06-01..06-30  Monday p2, class 1, first half: D 音乐 in place of B; also rows beyond the
//                    school (period 3, a Saturday, class 9) that must change nothing
//   T3 06-08..06-30  Monday p1, class 1: C 音乐; on 06-08 it overrides T1
//   T5 06-16..06-16  Tuesday p1, class 1: the lesson removed
//   T4 06-20..07-10  Monday p2, class 1, second half: B 美术 in place of C
//   T6 05-01..05-31  Monday p1: ends before the month, changes nothing
//   T7 (no range)    Monday p1: never counts
TEST_F(CraftedSchool, aMonthOfSubstitutionsAndHalfLessonsMatchesTheHandComputedTable)
{
    addTask(1, "2026-06-01", "2026-06-14", 0, {{1, 1, 1, D, 1, 0}});
    addTask(2, "2026-06-01", "2026-06-30", 0, {{1, 2, 1, D, 2, 1}, {1, 3, 1, D, 1, 0}, {6, 1, 1, D, 1, 0}, {1, 1, 9, D, 1, 0}});
    addTask(3, "2026-06-08 00:00:00", "2026-06-30", 0, {{1, 1, 1, C, 2, 0}});
    addTask(4, "2026-06-20", "2026-07-10", 0, {{1, 2, 1, B, 3, 2}});
    addTask(5, "2026-06-16", "2026-06-16", 0, {{2, 1, 1, 0, 0, 0}});
    addTask(6, "2026-05-01", "2026-05-31", 0, {{1, 1, 1, B, 1, 0}});
    f.db().exec("insert into kechenbd_list(tmpkbid, tmpkbname, parentid) values(7, '无期限', 0)");
    f.withoutLinks([&] {
        f.db().exec("insert into kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) "
                    "values(0, 1, 1, 1, 2, 1, 0, 7)");
    });

    const Workload w = month();
    // Due: A 10 Mondays and Tuesdays; B 5 first halves of 音乐 (0.7 each); C 5 second halves of
    // 美术 (1 each) and 4 Wednesdays (2 each).
    // A loses T1 (2), T3 (3 Mondays) and T5 (1); B loses T2 (5 halves) and gains T4 (2 halves of
    // 美术); C gains T3 (4 of 音乐 at 1.5) and loses T4 (2 halves); D gains T1 (2), T2 (5 halves)
    // and loses the lesson T3 took from him on 06-08.
    EXPECT_EQ(w.teachers[A], counts(100, 100, 40, 40));
    EXPECT_EQ(w.teachers[B], counts(25, 35, 10, 20));
    EXPECT_EQ(w.teachers[C], counts(65, 130, 95, 170));
    EXPECT_EQ(w.teachers[D], counts(0, 0, 35, 45));

    const auto rows = workloadRows(m, w);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (WorkloadRow{"1", "A", "10", "4", "-6", "10", "4", "-6"}));
    EXPECT_EQ(rows[1], (WorkloadRow{"2", "B", "2.5", "1", "-1.5", "3.5", "2", "-1.5"}));
    EXPECT_EQ(rows[2], (WorkloadRow{"3", "C", "6.5", "9.5", "3", "13", "17", "4"}));
    EXPECT_EQ(rows[3], (WorkloadRow{"4", "D", "0", "3.5", "3.5", "0", "4.5", "4.5"}));
    EXPECT_EQ(workloadStatus(w), "共4人;应上课节数共19节;实际上课节数共18节。");
}

TEST_F(CraftedSchool, oneMondayCountsTheMondayLessonsAndTwoWeeksDoubleOne)
{
    load();
    const Workload monday = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-01"), {});
    EXPECT_EQ(monday.teachers[A], counts(10, 10, 10, 10));
    EXPECT_EQ(monday.teachers[B], counts(5, 7, 5, 7));  // a half lesson of weight 1.5 weighs 0.7
    EXPECT_EQ(monday.teachers[C], counts(5, 10, 5, 10));
    EXPECT_EQ(monday.teachers[D], counts(0, 0, 0, 0));

    const Workload week = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-07"), {});
    const Workload fortnight = computeWorkload(m, weights, day("2026-06-08"), day("2026-06-21"), {});
    for (int t = A; t <= D; ++t) {
        const TeacherWorkload& one = week.teachers[static_cast<size_t>(t)];
        EXPECT_EQ(fortnight.teachers[static_cast<size_t>(t)],
                  counts(2 * one.due, 2 * one.dueWeight, 2 * one.actual, 2 * one.actualWeight))
            << "teacher " << t;
    }
}

TEST_F(CraftedSchool, twoHalvesOfDifferentSubjectsInOneSlotMakeOneLessonWithBothHalvedWeights)
{
    // B takes the second half of Monday p2 as well: 音乐 and 美术 halves in one slot.
    f.addAssignment(2, 1, 3, 5);
    f.db().exec("update kechenbd set thetea = 2 where theday = 1 and thejie = 2 and ishalf = 2");
    load();
    const Workload w = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-01"), {});
    EXPECT_EQ(w.teachers[B], counts(10, 7 + 10, 10, 17));
}

SubstitutionRow row(int weekday, int period, int cls, int teacher, int subject, int half, const char* begin,
                    const char* end)
{
    return {weekday, period, cls, teacher, subject, half, day(begin), day(end)};
}

TEST_F(CraftedSchool, aSwapToAnotherTeacherOnEveryMondayOfTwoWeeksMovesTwoLessons)
{
    load();
    const Workload w = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-14"),
                                       {row(1, 1, 1, D, 1, 0, "2026-06-01", "2026-06-30")});
    const auto rows = workloadRows(m, w);
    EXPECT_EQ(rows[0][4], "-2");
    EXPECT_EQ(rows[3][4], "2");
}

TEST_F(CraftedSchool, twoTasksOnOneCellCreditOnlyTheLaterStartingTeacherAndTakeTheLessonOnce)
{
    load();
    const Workload w = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-01"),
                                       {row(1, 1, 1, B, 1, 0, "2026-05-01", "2026-06-30"),
                                        row(1, 1, 1, D, 1, 0, "2026-06-01", "2026-06-30")});
    EXPECT_EQ(w.teachers[A].actual, 0);
    EXPECT_EQ(w.teachers[B].actual, 5);  // only his own Monday half
    EXPECT_EQ(w.teachers[D].actual, 10);
}

TEST_F(CraftedSchool, aSwapToASubjectOfAnotherWeightLeavesTheDifferencesEmpty)
{
    load();
    const Workload w = computeWorkload(m, weights, day("2026-06-02"), day("2026-06-02"),
                                       {row(2, 1, 1, A, 2, 0, "2026-06-01", "2026-06-30")});
    EXPECT_EQ(w.teachers[A], counts(10, 10, 10, 15));
    const auto rows = workloadRows(m, w);
    EXPECT_EQ(rows[0][4], "");
    EXPECT_EQ(rows[0][6], "1.5");
    EXPECT_EQ(rows[0][7], "");
}

// Each half of a mixed slot replaced in turn: the change record keeps who holds which half.
TEST_F(CraftedSchool, halvesReplacedOneAfterAnotherGiveBackWhatWasCredited)
{
    load();
    struct Case {
        const char* name;
        std::vector<SubstitutionRow> rows;
        TeacherWorkload a, b, c, d;
    };
    const Case cases[] = {
        // A whole lesson goes whole even when a half replaces it; the other half stays empty.
        {"half over a whole lesson", {row(1, 1, 1, D, 2, 1, "2026-06-01", "2026-06-01")},
         counts(10, 10, 0, 0), counts(5, 7, 5, 7), counts(5, 10, 5, 10), counts(0, 0, 5, 7)},
        // The second half of B's slot: C loses his half, B keeps his.
        {"second half of a mixed slot", {row(1, 2, 1, D, 3, 2, "2026-06-01", "2026-06-01")},
         counts(10, 10, 10, 10), counts(5, 7, 5, 7), counts(5, 10, 0, 0), counts(0, 0, 5, 10)},
        // A whole lesson over the mixed slot takes both halves; then a later first half takes
        // D's whole lesson back and leaves the second half empty.
        {"whole, then a first half over it",
         {row(1, 2, 1, D, 1, 0, "2026-06-01", "2026-06-01"), row(1, 2, 1, A, 3, 1, "2026-06-01", "2026-06-01")},
         counts(10, 10, 15, 20), counts(5, 7, 0, 0), counts(5, 10, 0, 0), counts(0, 0, 0, 0)},
        // First D's half over B's, then a second half over C's: each later row gives back only
        // its own half.
        {"both halves in turn",
         {row(1, 2, 1, D, 2, 1, "2026-06-01", "2026-06-01"), row(1, 2, 1, A, 2, 2, "2026-06-01", "2026-06-01"),
          row(1, 2, 1, B, 3, 2, "2026-06-01", "2026-06-01")},
         counts(10, 10, 10, 10), counts(5, 7, 5, 10), counts(5, 10, 0, 0), counts(0, 0, 5, 7)},
        // A lesson removed by a later task: nobody is credited, the earlier substitute loses it.
        {"removed after a substitution",
         {row(1, 1, 1, D, 1, 0, "2026-06-01", "2026-06-01"), row(1, 1, 1, 0, 0, 0, "2026-06-01", "2026-06-01")},
         counts(10, 10, 0, 0), counts(5, 7, 5, 7), counts(5, 10, 5, 10), counts(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const Workload w = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-01"), c.rows);
        EXPECT_EQ(w.teachers[A], c.a) << c.name;
        EXPECT_EQ(w.teachers[B], c.b) << c.name;
        EXPECT_EQ(w.teachers[C], c.c) << c.name;
        EXPECT_EQ(w.teachers[D], c.d) << c.name;
    }
}

TEST_F(CraftedSchool, rowsOutsideTheSchoolOrTheRangeChangeNothing)
{
    load();
    const Workload plain = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-30"), {});
    const Workload w = computeWorkload(m, weights, day("2026-06-01"), day("2026-06-30"),
                                       {row(1, 3, 1, D, 1, 0, "2026-06-01", "2026-06-30"),    // period 3 of 2
                                        row(6, 1, 1, D, 1, 0, "2026-06-01", "2026-06-30"),    // Saturday
                                        row(8, 1, 1, D, 1, 0, "2026-06-01", "2026-06-30"),    // no weekday
                                        row(1, 1, 3, D, 1, 0, "2026-06-01", "2026-06-30"),    // no class 3
                                        row(1, 1, 1, D, 1, 0, "2026-05-01", "2026-05-31"),    // before
                                        row(1, 1, 1, D, 1, 0, "2026-07-01", "2026-07-31")});  // after
    for (int t = A; t <= D; ++t)
        EXPECT_EQ(w.teachers[static_cast<size_t>(t)], plain.teachers[static_cast<size_t>(t)]) << "teacher " << t;
}

// A task based on another is counted with its base's rows, oldest first, under its own dates.
TEST_F(CraftedSchool, aDerivedTaskBringsItsBaseChainUnderItsOwnDates)
{
    addTask(1, "2026-06-01", "2026-06-07", 0, {{1, 1, 1, B, 1, 0}, {2, 1, 1, B, 1, 0}});
    addTask(2, "2026-06-08", "2026-06-14", 1, {{1, 1, 1, D, 1, 0}});
    addTask(3, "2026-06-15", "2026-06-21", 2, {{3, 1, 2, D, 3, 0}});
    addTask(4, "2026-04-01", "2026-04-02", 0, {});
    f.db().exec("insert into kechenbd_list(tmpkbid, tmpkbname, parentid) values(5, '无期限', 0)");
    // A damaged file's loop of bases ends.
    addTask(8, "2026-06-20", "2026-06-20", 9, {});
    addTask(9, "2026-06-20", "2026-06-20", 8, {{6, 1, 1, C, 1, 0}});

    const auto rows = substitutionRows(f.db(), day("2026-06-08"), day("2026-06-30"));
    struct Expected {
        int weekday, teacher;
        const char* begin;
    };
    const Expected expected[] = {
        {1, B, "2026-06-08"}, {2, B, "2026-06-08"}, {1, D, "2026-06-08"},                       // task 2
        {1, B, "2026-06-15"}, {2, B, "2026-06-15"}, {1, D, "2026-06-15"}, {3, D, "2026-06-15"},  // task 3
        {6, C, "2026-06-20"},                                                                   // task 8
        {6, C, "2026-06-20"},                                                                   // task 9
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].theday, expected[i].weekday) << i;
        EXPECT_EQ(rows[i].thetea, expected[i].teacher) << i;
        EXPECT_EQ(rows[i].begin, day(expected[i].begin)) << i;
    }

    // Task 3 on Monday 06-15 with its chain: B then D over A's lesson; on Tuesday 06-16 B over A's.
    load();
    const Workload w = computeWorkload(m, weights, day("2026-06-15"), day("2026-06-21"),
                                       substitutionRows(f.db(), day("2026-06-15"), day("2026-06-21")));
    EXPECT_EQ(w.teachers[A].actual, 0);
    EXPECT_EQ(w.teachers[B].actual, 5 + 10);
    EXPECT_EQ(w.teachers[D].actual, 10 + 10);
}

TEST(Dates, areReadWrittenAndNamedAsStored)
{
    EXPECT_EQ(*parseDate("2026-6-1"), *parseDate("2026-06-01"));
    EXPECT_EQ(dateText(*parseDate("2026-06-01")), "2026-6-1");
    EXPECT_EQ(weekdayId(*parseDate("2026-06-07")), 7);
    EXPECT_EQ(weekdayId(*parseDate("2026-06-08")), 1);
    for (const char* bad : {"", "2026-02-30", "2026-13-01", "2026/06/01", "2026-06-01x", "x-1-1", "2026--1", "0-1-1"})
        EXPECT_FALSE(parseDate(bad)) << bad;
}

}  // namespace
}  // namespace qv::stats
