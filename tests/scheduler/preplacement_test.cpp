/*
 * Tests the pre-placement pass PaiTeshu and the marks summary printed by reshowYupaiAtStartPai.
 * The Week fixture sets up a school of five days, each with four morning and three afternoon
 * periods. Each test adds classes, subjects, teachers, assignments and mark rows to the database,
 * and loads the model with effort 5. It then runs preplace and reads back the class grids (Renke_B
 * first half, Renke_B2 second half), the units placed per demand (Paied) and the run counters.
 */
#include "engine/inputs.h"
#include "engine/preplacement.h"
#include "sched_fixture.h"

#include <gtest/gtest.h>

namespace qv::engine {
namespace {

using test::Sched;

using test::kSubjectMark;
using test::kTeacherMark;

struct Week : Sched {
    // All classes go into this single grade.
    Week() : Sched({1, 2, 3, 4, 5}, 4, 3, 0) { f.addGrade(1, "一年级"); }
    // Ids run from 1, so tests can name class, subject and teacher by number; this matches
    // demand(class, teacher, subject) and addAssignment(teacher, class, subject, units).
    void school(int classes, int subjects, int teachers)
    {
        for (int c = 1; c <= classes; ++c)
            f.addClass(c, 1);
        for (int k = 1; k <= subjects; ++k)
            f.addSubject(k);
        for (int t = 1; t <= teachers; ++t)
            f.addTeacher(t);
    }
    // Needs load() first, because load creates the Placement that PaiTeshu works on.
    void preplace()
    {
        RunProgress progress;
        PaiTeshu(*place, progress);
        // The pass leaves PrePlacementMode set, so it is cleared here before the checks run.
        m.run().PrePlacementMode = false;
    }
};

TEST(PaiTeshu, NeverWinsOverMust)
{
    Week w;
    w.school(1, 1, 1);
    w.f.addAssignment(1, 1, 1, 10);
    // Subject 1 in class 1 must go on Monday 2, but teacher 1 must never teach then. Subject 1
    // must also go on Tuesday 2.
    w.f.db().exec(kSubjectMark, 1, 1, 1, 2, kMarkMust);
    w.f.db().exec(kTeacherMark, 1, 1, 2, kMarkNever);
    w.f.db().exec(kSubjectMark, 1, 1, 2, 2, kMarkMust);
    w.load(5);
    w.preplace();
    // The teacher's never mark keeps Monday 2 empty.
    EXPECT_EQ(w.m.Renke_B(1, w.slot(1, 2)), kEmptyCell);
    EXPECT_EQ(w.m.Renke_B(1, w.slot(2, 2)), w.demand(1, 1, 1));
    EXPECT_GE(w.m.RankGrid(1, w.slot(2, 2)), kMustRank);
    // 10 units is one whole lesson, and the assignment's 10 units are now all placed.
    EXPECT_EQ(w.m.run().UnitsDone, 10);
}

TEST(PaiTeshu, DoublyMarkedSlotsGoFirst)
{
    // One teacher, two classes: the teacher must teach Wednesday 3, and subject 2 must be there
    // for class 2. Subject 1 comes first in run order but is marked in one table only.
    Week w;
    w.school(2, 2, 1);
    w.f.addAssignment(1, 1, 1, 10);
    w.f.addAssignment(1, 2, 2, 10);
    w.f.db().exec(kTeacherMark, 1, 3, 3, kMarkMust);
    w.f.db().exec(kSubjectMark, 2, 2, 3, 3, kMarkMust);
    w.load(5);
    w.preplace();
    // Wednesday 3 carries both a teacher mark and a subject mark, so class 2's subject 2 takes it.
    // That leaves the teacher busy, so class 1's subject 1 is not placed at all.
    const int J = w.slot(3, 3);
    EXPECT_EQ(w.m.Renke_B(2, J), w.demand(2, 1, 2));
    EXPECT_EQ(w.m.Renke_B(1, J), kEmptyCell);
    EXPECT_EQ(w.m.Paied(w.demand(1, 1, 1)), 0);
}

TEST(PaiTeshu, RemainingUnitsChooseWholeOrHalf)
{
    Week w;
    w.school(2, 3, 3);
    w.f.addAssignment(1, 1, 1, 15);
    w.f.addAssignment(2, 2, 2, 5);
    w.f.addAssignment(3, 2, 3, 5);
    auto& db = w.f.db();
    db.exec(kSubjectMark, 1, 1, 1, 1, kMarkMust);
    db.exec(kSubjectMark, 1, 1, 1, 2, kMarkMust);
    // Subject 2 must go on Thursday 1 in class 2, where class 2 already holds a half lesson of e.
    db.exec(kSubjectMark, 2, 2, 4, 1, kMarkMust);
    w.load(5);
    const int32_t d = w.demand(1, 1, 1), d2 = w.demand(2, 2, 2), e = w.demand(2, 3, 3);
    const int thu1 = w.slot(4, 1);
    w.m.PaiHalf(e, thu1, LessonPart::HalfFirst);  // class 2 has a half lesson in the first half
    w.preplace();

    // 10 units make a whole lesson and 5 units make a half, so 15 = 10 on Monday 1 + 5 on Monday
    // 2.
    EXPECT_EQ(w.m.Renke_B(1, w.slot(1, 1)), d);  // 15 left: a whole lesson
    EXPECT_EQ(w.m.Renke_B2(1, w.slot(1, 1)), kEmptyCell);
    EXPECT_EQ(w.m.Renke_B(1, w.slot(1, 2)), d);  // then 5 left: a half lesson
    EXPECT_EQ(w.m.Renke_B2(1, w.slot(1, 2)), kVacantHalf);
    EXPECT_EQ(w.m.Paied(d), 15);
    // The first half already holds e, so the 5-unit must lesson d2 takes the second half.
    EXPECT_EQ(w.m.Renke_B(2, thu1), e);  // the half both class and teacher have free
    EXPECT_EQ(w.m.Renke_B2(2, thu1), d2);
    // 20 = 15 of d + 5 of d2. The half of e placed by hand before the pass is not counted.
    EXPECT_EQ(w.m.run().UnitsDone, 20);
    EXPECT_TRUE(w.consistent());
}

TEST(PaiTeshu, MergedGroupsAndDoublesComeFirst)
{
    Week w;
    w.school(3, 2, 2);
    // Subject 1 gets the lianpai flag; the check below expects its lessons as a double period.
    w.f.db().exec("update kemubd set lianpai=1 where kemuid=1");
    w.f.addAssignment(1, 1, 1, 20);
    // Teacher 2 teaches subject 2 in classes 2 and 3 as group 4, so both classes must get it in
    // the same slots.
    w.f.addAssignment(2, 2, 2, 20, 4);
    w.f.addAssignment(2, 3, 2, 20, 4);
    w.load(5);
    w.preplace();
    const int32_t dbl = w.demand(1, 1, 1);
    std::vector<int> at;
    for (int s = 1; s <= w.m.slotCount(); ++s)
        if (w.m.Renke_B(1, s) == dbl)
            at.push_back(s);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_TRUE(w.m.adjacent(at[0], at[1])) << "a double period";
    const int32_t a = w.demand(2, 2, 2), b = w.demand(3, 2, 2);
    EXPECT_EQ(w.m.Paied(a), 20);
    EXPECT_EQ(w.m.Paied(b), 20);
    for (int s = 1; s <= w.m.slotCount(); ++s)
        EXPECT_EQ(w.m.Renke_B(2, s) == a, w.m.Renke_B(3, s) == b) << "together at " << s;
    // 60 = the three assignments of 20 units each.
    EXPECT_EQ(w.m.run().UnitsDone, 60);
    EXPECT_TRUE(w.consistent());
}

TEST(PaiTeshu, KeptPartnerLeadsAndTakenCellsAreSkipped)
{
    // Class 2 is scheduled; classes 1 and 3 keep their lessons. Class 2 shares group 1 with
    // class 1 and group 2 with class 3, whose kept lessons both stand on Monday 1.
    Week w;
    w.school(3, 2, 2);
    w.f.addAssignment(1, 1, 1, 20, 1);
    w.f.addAssignment(1, 2, 1, 20, 1);
    w.f.addAssignment(2, 2, 2, 20, 2);
    w.f.addAssignment(2, 3, 2, 20, 2);
    w.f.addLesson(1, 1, 1, 1, 1);
    w.f.addLesson(2, 1, 1, 1, 1);
    w.f.addLesson(1, 1, 3, 2, 2);
    w.load(5);
    // Excluding classes 1 and 3 makes loadKeptLessons keep their lessons, so only class 2 is
    // scheduled.
    w.m.run().ClassExcluded[1] = 1;
    w.m.run().ClassExcluded[3] = 1;
    loadKeptLessons(w.f.db(), w.m);
    // 40 = class 2's two 20-unit group assignments.
    w.m.run().TotalUnits = 40;
    const int32_t g1 = w.demand(2, 1, 1), g2 = w.demand(2, 2, 2);
    w.preplace();
    EXPECT_EQ(w.m.Renke_B(2, w.slot(1, 1)), g1);
    EXPECT_EQ(w.m.Renke_B(2, w.slot(2, 1)), g1);
    EXPECT_EQ(w.m.Paied(g1), 20);
    EXPECT_EQ(w.m.Renke_B(3, w.slot(1, 1)), w.demand(3, 2, 2)) << "kept lesson untouched";
    // Group 2 found Monday 1 taken in class 2 and went elsewhere when the merged groups were
    // placed, not over group 1.
    EXPECT_EQ(w.m.Paied(g2), 20);
    EXPECT_TRUE(w.consistent());
}

TEST(ReshowYupai, SummaryOfMarks)
{
    Week w;
    w.school(2, 2, 2);
    auto& db = w.f.db();
    // A null class marks the subject for the whole school, which the summary prints as 全校.
    db.exec(kSubjectMark, 1, store::Null{}, 1, 1, kMarkMust);
    db.exec(kSubjectMark, 2, store::Null{}, 1, 1, kMarkMust);
    db.exec(kSubjectMark, 1, 1, 2, 2, kMarkTry);
    db.exec(kTeacherMark, 1, 1, 2, kMarkNever);
    // Wednesday 3 is marked never for both teachers, so the summary reports it once for all
    // teachers.
    db.exec(kTeacherMark, 1, 3, 3, kMarkNever);
    db.exec(kTeacherMark, 2, 3, 3, kMarkNever);
    w.load(5);
    const std::vector<std::string> all = {
        "————————科目预设————————",
        "　预设：星期一 第1节设为“一定排”", "　班级：全校", "　科目：科1、科2", " ",
        "　预设：星期二 第2节设为“尽量排”", "　班级：班1", "　科目：科1", " ",
        "————————教师预设————————",
        "　预设：星期一 第2节设为“不排”", "　教师：师1", " ",
        "　预设：星期三 第3节设为“不排”", "　教师：所有教师", " "};
    EXPECT_EQ(reshowYupaiAtStartPai(w.m, false), all);
    std::vector<std::string> hidden = all;
    // With the flag true, the four lines of the kMarkTry entry (heading, class, subject, blank)
    // are left out.
    hidden.erase(hidden.begin() + 5, hidden.begin() + 9);
    EXPECT_EQ(reshowYupaiAtStartPai(w.m, true), hidden);

    // A school with no marks gets the 没有预设 line under each heading.
    Week empty;
    empty.school(1, 1, 1);
    empty.load(5);
    const std::vector<std::string> none = {"————————科目预设————————", "没有预设", "　",
                                           "————————教师预设————————", "没有预设", "　"};
    EXPECT_EQ(reshowYupaiAtStartPai(empty.m, false), none);
}

}  // namespace
}  // namespace qv::engine
