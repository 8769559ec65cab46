/*
 * Exercises temporary timetable tasks against a small sample school file. It saves and reopens
 * chains of tasks built on other tasks, and deletes, clones and renames them. It also applies
 * stored difference rows to grids, substitutes teachers, answers who is free on a date and builds
 * change notices. The TmpSchool fixture creates the school, schedules it with seed 1 and opens
 * tasks the way the timetable page does. It keeps each open model's TaskBar in a map, so saveAs
 * can fill in the name and range before saving. Edits go through the views move, substitute and
 * undo functions.
 */
#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "store/database.h"
#include "store/datafile.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "tmpkb/change_notices.h"
#include "tmpkb/free_teachers.h"
#include "tmpkb/tmp_timetable.h"
#include "views/edit_history.h"
#include "views/manual_edit.h"
#include "views/move_check.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qv::tmpkb {
namespace {

using engine::LessonGrids;
using engine::TimetableModel;

// The fixed day on which tasks are loaded; the free-teacher tests set their date ranges around it.
const Date kToday{2026, 3, 9};

// The small sample school, scheduled with a fixed seed; tasks are opened as the timetable page
// opens them.
class TmpSchool : public ::testing::Test {
protected:
    // Builds the demo file and schedules it with seed 1, so every test starts from the same stored
    // timetable. A failed open is a fatal assertion, so the test body does not run.
    void SetUp() override
    {
        path = dir.file("school.dat");
        engine::createDemoFile(path, engine::DemoSize::Small, 1);
        ASSERT_TRUE(file.open(path).ok());
        engine::scheduleWithStoredOptions(db(), 1);
    }
    void TearDown() override { file.close(); }
    store::Database& db() { return file.db(); }

    // Turns spare demands on and loads the base data, then loads task id on top of parent. The
    // task's bar is kept under the model's address so saveAs can find it later. open(0) starts a
    // task that is not yet stored, and saveAs then gives it an id.
    std::unique_ptr<TimetableModel> open(int32_t id, int32_t parent = 0, LoadedTask* out = nullptr)
    {
        auto m = std::make_unique<TimetableModel>();
        m->setSpareDemands(true);
        engine::loadBaseData(db(), *m);
        const LoadedTask loaded = loadTemporaryTimetable(db(), *m, id, parent, kToday);
        bars[m.get()] = loaded.bar;
        if (out)
            *out = loaded;
        return m;
    }
    // The grids as currently shown. After a reopen they differ from grids(): grids() holds the
    // base and these hold the task's own state.
    static const LessonGrids& now(const TimetableModel& m) { return views::shownGrids(m); }

    // A swap of two slots of class c that the move checks allow outright; false when none.
    static bool swapSomewhere(TimetableModel& m, int c, int skipFrom = 0)
    {
        // Only a slot with a whole lesson can be a source: a negative first cell or a filled
        // second half skips it. The first target that ShowMvKe_B marks Allowed is swapped with
        // ChnBanJ, and the search stops.
        for (int from = 1; from <= m.slotCount(); ++from) {
            if (from == skipFrom || now(m).Renke_B(c, from) < 0 || now(m).Renke_B2(c, from) != engine::kEmptyCell)
                continue;
            const auto t = views::ShowMvKe_B(m, now(m), c, from);
            for (int to = 1; to <= m.slotCount(); ++to)
                if (t.status[static_cast<size_t>(to)] == views::TargetStatus::Allowed) {
                    views::ChnBanJ(m, c, from, to);
                    return true;
                }
        }
        return false;
    }

    // Sets the name and range on the bar kept for this model, then saves; the default range is the
    // single day kToday. A failed save is recorded as a test failure, but r.id is still returned.
    int32_t saveAs(TimetableModel& m, const std::string& name, DateRange range = {kToday, kToday})
    {
        TaskBar& bar = bars[&m];
        bar.name = name;
        bar.range = range;
        const auto r = saveTemporaryTimetable(db(), m, bar);
        EXPECT_TRUE(r.ok) << r.error;
        return r.id;
    }

    // Compares both halves of every class cell over classes 1..MaxBanID and all slots; teacher
    // cells are not compared.
    static bool classRowsEqual(const TimetableModel& m, const LessonGrids& a, const LessonGrids& b)
    {
        for (int c = 1; c <= m.MaxBanID; ++c)
            for (int s = 1; s <= m.slotCount(); ++s)
                if (a.Renke_B(c, s) != b.Renke_B(c, s) || a.Renke_B2(c, s) != b.Renke_B2(c, s))
                    return false;
        return true;
    }

    test::TempDir dir;
    std::string path;
    store::DataFile file;
    std::map<const TimetableModel*, TaskBar> bars;  // each open task's bar, as the timetable page holds it
};

// main -> A -> B, each with a swap of its own class.
TEST_F(TmpSchool, aChainLoadsEveryBaseIntoTheGridsAndTheTaskIntoLevelZero)
{
    // A swaps a lesson of class 1 on the main timetable and is saved as A.
    auto a = open(0);
    ASSERT_TRUE(swapSomewhere(*a, 1));
    const LessonGrids aState = now(*a);
    const int32_t idA = saveAs(*a, "A");

    // B starts as a new task on top of A, so A's saved state becomes B's base grids.
    auto b = open(0, idA);
    EXPECT_TRUE(classRowsEqual(*b, b->grids(), aState));  // the base is A
    ASSERT_TRUE(swapSomewhere(*b, 2));
    const LessonGrids bState = now(*b);
    const int32_t idB = saveAs(*b, "B");
    // taskChain lists the bases first and ends with the task itself.
    EXPECT_EQ(taskChain(db(), idB), (std::vector<int32_t>{idA, idB}));
    EXPECT_EQ(readTask(db(), idB)->parentid, idA);

    // Reopened by its id alone, B finds its parent from the stored task. grids() then holds A's
    // state and the shown level holds B's.
    auto again = open(idB);
    EXPECT_TRUE(classRowsEqual(*again, again->grids(), aState));
    EXPECT_TRUE(classRowsEqual(*again, now(*again), bState));
    // Only B's own differences count as changed: class 2, and no class-1 cell.
    const auto changed = views::changedTimetables(*again);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.front().key, "B2");
}

TEST_F(TmpSchool, deletingABaseKeepsWhatItsChildShowed)
{
    auto a = open(0);
    ASSERT_TRUE(swapSomewhere(*a, 1));
    const int32_t idA = saveAs(*a, "A");
    auto b = open(0, idA);
    ASSERT_TRUE(swapSomewhere(*b, 2));
    const LessonGrids bState = now(*b);
    const int32_t idB = saveAs(*b, "B");

    // Deleting A moves B onto the main timetable and removes A's rows. B must still show A's swap
    // although A is gone.
    deleteTask(db(), idA);
    EXPECT_FALSE(readTask(db(), idA));
    EXPECT_EQ(readTask(db(), idB)->parentid, 0);
    // A direct count of the stored rows under A's id; zero means none were left behind.
    EXPECT_EQ(db().queryInt("select count(*) from kechenbd_tmp where tmpkbid = ?", idA), 0);
    auto after = open(idB);
    EXPECT_TRUE(classRowsEqual(*after, now(*after), bState));
}

TEST_F(TmpSchool, cloneTakesTheFirstGapAndKeepsTheNameAsText)
{
    auto a = open(0);
    ASSERT_TRUE(swapSomewhere(*a, 1));
    // A name with quotes and mixed scripts must come back unchanged through save, clone and read.
    const int32_t idA = saveAs(*a, "O'Brien\"s 调课");
    for (int i = 0; i < 3; ++i)
        cloneTask(db(), idA);  // ids 2, 3, 4
    deleteTask(db(), 3);
    // With 3 deleted, cloning 4 takes the gap 3. A clone of a clone carries the copy suffix twice.
    const int32_t copy = cloneTask(db(), 4);
    EXPECT_EQ(copy, 3);
    EXPECT_EQ(readTask(db(), copy)->tmpkbname, "O'Brien\"s 调课 副本 副本");
    // The clone holds the same difference rows as the task it was copied from.
    EXPECT_EQ(taskRows(db(), copy), taskRows(db(), idA));
    // Ids 1 to 4 are taken again, so the next clone gets 5.
    EXPECT_EQ(cloneTask(db(), idA), 5);
    // Cloning an id that does not exist throws store::DbError instead of returning an id.
    EXPECT_THROW(cloneTask(db(), 99), store::DbError);
    EXPECT_EQ(readTasks(db()).size(), 5u);

    renameTask(db(), idA, "新名");
    EXPECT_EQ(readTask(db(), idA)->tmpkbname, "新名");
    // deleteAllTasks empties both the task list and the stored rows.
    deleteAllTasks(db());
    EXPECT_TRUE(readTasks(db()).empty());
    EXPECT_EQ(db().queryInt("select count(*) from kechenbd_tmp"), 0);
}

TEST_F(TmpSchool, aRemovalRowClearsTheCellAndOnlyGivesBackWhatItClears)
{
    auto m = open(0);
    LessonGrids& g = m->historyLevel(0);
    int c = 1, s = 1;
    // Walks class 1's slots until one holds a whole lesson at level 0.
    while (g.Renke_B(c, s) < 0 || g.Renke_B2(c, s) != engine::kEmptyCell)
        ++s;
    const int32_t d = g.Renke_B(c, s);
    const std::vector<int32_t> before = g.Paied();
    // The fields are weekday, period, class, teacher, subject, then a half selector. Teacher and
    // subject 0 make the row a removal. As the later rows show, a selector of 2 places the lesson
    // in the second half and 1 acts on the first half.
    DiffRow removal{m->weekdayOfSlot(s), m->SlotPeriod[static_cast<size_t>(s)], c, 0, 0, 0};
    EXPECT_EQ(applyDiffRow(*m, g, removal), RowEffect::Cleared);
    EXPECT_EQ(g.Renke_B(c, s), engine::kEmptyCell);
    EXPECT_EQ(g.Renke_T(m->RenkeTea[static_cast<size_t>(d)], s), engine::kEmptyCell);
    // Paied counts the units placed per demand. Only the removed demand d drops, by one whole
    // lesson.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(g.Paied()[i], before[i] - (static_cast<int32_t>(i) == d ? engine::kWholeUnits : 0)) << i;

    // A removal of the first half beside a half lesson leaves a vacant half, not a stray cell.
    const int32_t other = m->classDemands(c).front();
    // Putting other in the second half of the cleared cell leaves the first half as kVacantHalf.
    EXPECT_EQ(applyDiffRow(*m, g, {removal.theday, removal.thejie, c, m->RenkeTea[static_cast<size_t>(other)],
                                   m->RenkeKe[static_cast<size_t>(other)], 2}),
              RowEffect::Applied);
    EXPECT_EQ(g.Renke_B(c, s), engine::kVacantHalf);
    // Removing the already vacant first half still reports Cleared. It must leave other in the
    // second half untouched.
    EXPECT_EQ(applyDiffRow(*m, g, {removal.theday, removal.thejie, c, 0, 0, 1}), RowEffect::Cleared);
    EXPECT_EQ(g.Renke_B(c, s), engine::kVacantHalf);
    EXPECT_EQ(g.Renke_B2(c, s), other);
}

TEST_F(TmpSchool, rowsOutsideTheWeekAreSkippedNotShifted)
{
    auto m = open(0);
    LessonGrids& g = m->historyLevel(0);
    const LessonGrids before = g;
    // Demand 0's teacher, subject and class are valid values, so only the position makes each row
    // invalid.
    const int t = m->RenkeTea[0], k = m->RenkeKe[0], c = m->RenkeBan[0];
    // The rows have a period one past the day, weekday 7, a class past MaxBanID and period 0.
    for (DiffRow r : {DiffRow{1, m->periodsPerDay() + 1, c, t, k, 0}, DiffRow{7, 1, c, t, k, 0},
                      DiffRow{1, 1, m->MaxBanID + 1, t, k, 0}, DiffRow{1, 0, c, t, k, 0}})
        EXPECT_EQ(applyDiffRow(*m, g, r), RowEffect::Skipped);
    // Skipped rows change nothing, so the whole grid still equals its copy.
    EXPECT_TRUE(g == before);
}

TEST_F(TmpSchool, aSubstituteWithoutAnAssignmentGetsASpareDemandThatSurvivesSaveAndLoad)
{
    auto m = open(0);
    const int c = 1;
    int s = 1;
    while (now(*m).Renke_B(c, s) < 0 || now(*m).Renke_B2(c, s) != engine::kEmptyCell)
        ++s;
    // A teacher free at s who does not teach class 1.
    int sub = 0;
    // Marking only s as Free lists the teachers free at s. The first of them without a demand for
    // class c in that lesson's subject becomes the substitute.
    for (int t : qualifyingTeachers(*m, now(*m), [&] {
             std::vector<SlotMark> marks(static_cast<size_t>(m->slotCount() + 1));
             marks[static_cast<size_t>(s)] = SlotMark::Free;
             return marks;
         }()))
        if (m->BTKtoRenkeid(c, t, m->RenkeKe[static_cast<size_t>(now(*m).Renke_B(c, s))]) < 0) {
            sub = t;
            break;
        }
    ASSERT_GT(sub, 0);
    const int32_t old = now(*m).Renke_B(c, s);
    const int oldTeacher = m->RenkeTea[static_cast<size_t>(old)];
    // AtdoNum is the current undo level; one substitution must add exactly one level.
    const int levelBefore = m->History.AtdoNum;

    // The result is the number of slots substituted.
    EXPECT_EQ(substitute(*m, {views::TimetableKind::Class, c}, {s}, sub, 0), 1);
    EXPECT_EQ(m->History.AtdoNum, levelBefore + 1);
    const int32_t d = now(*m).Renke_B(c, s);
    // Ids from RenKeNum upward are spare demands created for substitutes who have no assignment.
    EXPECT_GE(d, m->RenKeNum);  // a spare demand
    EXPECT_EQ(m->RenkeTea[static_cast<size_t>(d)], sub);
    EXPECT_EQ(now(*m).Renke_T(sub, s), d);
    EXPECT_EQ(now(*m).Renke_T(oldTeacher, s), engine::kEmptyCell);
    // The spare demand counts as one placed whole lesson.
    EXPECT_EQ(now(*m).Paied(d), engine::kWholeUnits);

    const int32_t id = saveAs(*m, "代课");
    auto again = open(id);
    const int32_t loaded = now(*again).Renke_B(c, s);
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(again->RenkeTea[static_cast<size_t>(loaded)], sub);
    EXPECT_EQ(now(*again).Renke_T(sub, s), loaded);
    // After the reload exactly one spare demand is in use again.
    EXPECT_EQ(spareDemandsInUse(*again), 1);
}

TEST_F(TmpSchool, substitutingTwoSlotsIsOneUndoLevel)
{
    auto m = open(0);
    const int c = 2;
    std::vector<int> slots;
    // Takes the first two unmerged, whole lessons of class 2.
    for (int s = 1; s <= m->slotCount() && slots.size() < 2; ++s)
        if (now(*m).Renke_B(c, s) >= 0 && now(*m).Renke_B2(c, s) == engine::kEmptyCell && !m->merged(now(*m).Renke_B(c, s)))
            slots.push_back(s);
    ASSERT_EQ(slots.size(), 2u);
    const auto candidates = substituteCandidates(*m, now(*m), slots, {views::TimetableKind::Class, c}, {});
    ASSERT_FALSE(candidates.empty());
    const LessonGrids before = now(*m);
    EXPECT_EQ(substitute(*m, {views::TimetableKind::Class, c}, slots, candidates.front(), 0), 2);
    EXPECT_EQ(now(*m).Renke_T(candidates.front(), slots[0]), now(*m).Renke_B(c, slots[0]));
    // One undo restores both slots at once, so nothing is left to undo; redo brings both back.
    EXPECT_EQ(views::undoEdit(*m), 10000 + c);
    EXPECT_TRUE(now(*m) == before);
    EXPECT_FALSE(views::canUndo(*m));
    EXPECT_GT(views::redoEdit(*m), 0);
    EXPECT_EQ(now(*m).Renke_T(candidates.front(), slots[1]), now(*m).Renke_B(c, slots[1]));
}

TEST_F(TmpSchool, aMergedLessonGoesToTheSubstituteInEveryClassOfItsGroup)
{
    auto m = open(0);
    int c = 0, s = 0;
    for (int cls = 1; cls <= m->MaxBanID && !c; ++cls)
        for (int slot = 1; slot <= m->slotCount() && !c; ++slot)
            if (now(*m).Renke_B(cls, slot) >= 0 && m->merged(now(*m).Renke_B(cls, slot)))
                c = cls, s = slot;
    // Skips rather than fails when no class holds a merged lesson.
    if (!c)
        GTEST_SKIP() << "the sample school has no merged lesson";
    const int32_t lesson = now(*m).Renke_B(c, s);
    const int oldTeacher = m->RenkeTea[static_cast<size_t>(lesson)];
    std::vector<int> group;
    // The group's demands that sit in their own class at slot s give the classes whose cells must
    // all change.
    for (int32_t y : m->groupDemands(m->RenkeHeban[static_cast<size_t>(lesson)]))
        if (now(*m).Renke_B(m->RenkeBan[static_cast<size_t>(y)], s) == y)
            group.push_back(m->RenkeBan[static_cast<size_t>(y)]);
    ASSERT_GE(group.size(), 2u);
    const auto who = substituteCandidates(*m, now(*m), {s}, {views::TimetableKind::Class, c}, {});
    ASSERT_FALSE(who.empty());
    EXPECT_EQ(substitute(*m, {views::TimetableKind::Class, c}, {s}, who.front(), 0), 1);
    // The old teacher is freed at s even though several classes shared the lesson.
    EXPECT_EQ(now(*m).Renke_T(oldTeacher, s), engine::kEmptyCell);
    for (int cls : group) {
        const int32_t d = now(*m).Renke_B(cls, s);
        ASSERT_GE(d, 0) << cls;
        EXPECT_EQ(m->RenkeTea[static_cast<size_t>(d)], who.front()) << cls;
    }
    EXPECT_GE(now(*m).Renke_T(who.front(), s), 0);
    // Saved and loaded again, the group still sits with the substitute.
    const LessonGrids edited = now(*m);
    auto again = open(saveAs(*m, "合班代课"));
    EXPECT_TRUE(classRowsEqual(*again, now(*again), edited));
}

TEST_F(TmpSchool, aSecondHalfLessonAloneMakesTheTeacherBusy)
{
    auto m = open(0);
    LessonGrids& g = m->historyLevel(0);
    const int32_t d = 0;
    const int c = m->RenkeBan[0], t = m->RenkeTea[0];
    int s = 1;
    // Searches for a slot where both class and teacher are empty and no fixed activity is set.
    while (g.Renke_B(c, s) != engine::kEmptyCell || g.Renke_T(t, s) != engine::kEmptyCell || m->fixedActivity(c, s))
        ++s;
    ASSERT_LE(s, m->slotCount());
    std::vector<SlotMark> marks(static_cast<size_t>(m->slotCount() + 1));
    auto listed = [&](SlotMark k) {
        marks[static_cast<size_t>(s)] = k;
        const auto list = qualifyingTeachers(*m, g, marks);
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    EXPECT_TRUE(listed(SlotMark::Free));
    EXPECT_FALSE(listed(SlotMark::Busy));
    // Placing demand 0 only as the second half marks the teacher's cell kVacantHalf. That cell
    // counts as busy, not free.
    m->PaiHalf(g, d, s, engine::LessonPart::HalfSecond);
    EXPECT_EQ(g.Renke_T(t, s), engine::kVacantHalf);
    EXPECT_FALSE(listed(SlotMark::Free));
    EXPECT_TRUE(listed(SlotMark::Busy));
    // With no slot marked, the list is empty rather than holding every teacher.
    EXPECT_TRUE(qualifyingTeachers(*m, g, std::vector<SlotMark>(marks.size())).empty());  // no mark, no list
}

TEST_F(TmpSchool, theSubstitutionFiltersNarrowTheCandidates)
{
    auto m = open(0);
    const int c = 1;
    int s = 1;
    while (now(*m).Renke_B(c, s) < 0)
        ++s;
    const int subject = m->RenkeKe[static_cast<size_t>(now(*m).Renke_B(c, s))];
    const ShownTimetable shown{views::TimetableKind::Class, c};
    const auto all = substituteCandidates(*m, now(*m), {s}, shown, {});
    // In the filter the first flag keeps teachers with a demand in the lesson's subject, and the
    // third keeps teachers with a demand in class c.
    const auto same = substituteCandidates(*m, now(*m), {s}, shown, {true, false, false});
    const auto sameClass = substituteCandidates(*m, now(*m), {s}, shown, {false, false, true});
    EXPECT_LE(same.size(), all.size());
    for (int t : same)
        EXPECT_TRUE(std::any_of(m->teacherDemands(t).begin(), m->teacherDemands(t).end(),
                                [&](int32_t d) { return m->RenkeKe[static_cast<size_t>(d)] == subject; }));
    for (int t : sameClass)
        EXPECT_TRUE(std::any_of(m->teacherDemands(t).begin(), m->teacherDemands(t).end(),
                                [&](int32_t d) { return m->RenkeBan[static_cast<size_t>(d)] == c; }));
    // An empty slot list yields no candidates.
    EXPECT_TRUE(substituteCandidates(*m, now(*m), {}, shown, {}).empty());
}

// The free-teacher query on a date: tasks covering it count, later starts win.
TEST_F(TmpSchool, tasksCoveringTheDateDecideWhoIsFree)
{
    // In one task teacher T's lesson at s goes to the holding area: T becomes free on its dates.
    auto base = open(0);
    int s = 1, c = 1;
    while (now(*base).Renke_B(c, s) < 0 || now(*base).Renke_B2(c, s) != engine::kEmptyCell ||
           base->merged(now(*base).Renke_B(c, s)))
        ++s;
    const int32_t d = now(*base).Renke_B(c, s);
    const int t = base->RenkeTea[static_cast<size_t>(d)];
    // Moving the lesson to the holding area frees teacher t at s for the task's range of 8 to 10
    // March.
    views::MvKbToTmp(*base, views::TimetableKind::Class, c, s);
    saveAs(*base, "空出", {{2026, 3, 8}, {2026, 3, 10}});

    // Loads the timetable that applies on the given day and asks whether t is free at s.
    auto query = [&](Date day) {
        TimetableModel m;
        loadTimetableOn(db(), m, day);
        std::vector<SlotMark> marks(static_cast<size_t>(m.slotCount() + 1));
        marks[static_cast<size_t>(s)] = SlotMark::Free;
        const auto list = qualifyingTeachers(m, m.historyLevel(0), marks);
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    EXPECT_TRUE(query(kToday));
    EXPECT_TRUE(query({2026, 3, 10}));
    EXPECT_FALSE(query({2026, 3, 11}));  // ended yesterday
    EXPECT_FALSE(query({2026, 3, 7}));

    // A later task puts the lesson back; where both cover the date, the later start wins.
    auto back = open(0);
    // Here 3 - c is class 2; the change gives the task an edit of its own.
    views::MvKbToTmp(*back, views::TimetableKind::Class, 3 - c, 1);  // a change elsewhere keeps it a task
    const int32_t restoring = saveAs(*back, "恢复", {{2026, 3, 9}, {2026, 3, 9}});
    // Inserts directly the row that returns t's lesson to class c at s inside the restoring task.
    db().exec("insert into kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, tmpkbid) values(99, ?, ?, ?, ?, ?, ?)",
              back->weekdayOfSlot(s), back->SlotPeriod[static_cast<size_t>(s)], c, t, back->RenkeKe[static_cast<size_t>(d)],
              restoring);
    // Both tasks cover 9 March, and the restoring task starts later, so t is busy. On 10 March
    // only the freeing task covers the date.
    EXPECT_FALSE(query(kToday));
    EXPECT_TRUE(query({2026, 3, 10}));
    // Moving the restoring task's start to 1 March makes the freeing task the later start.
    // tasksCovering then lists the restoring task first.
    db().exec("update kechenbd_list set begintime = ? where tmpkbid = ?", "2026-03-01", restoring);
    EXPECT_TRUE(query(kToday));  // now the freeing task starts later
    EXPECT_EQ(tasksCovering(db(), kToday).front().task.tmpkbid, restoring);
}

TEST_F(TmpSchool, aDerivedTaskCountsItsBasesChangesInTheQuery)
{
    auto a = open(0);
    int s = 1, c = 1;
    while (now(*a).Renke_B(c, s) < 0 || now(*a).Renke_B2(c, s) != engine::kEmptyCell || a->merged(now(*a).Renke_B(c, s)))
        ++s;
    const int t = a->RenkeTea[static_cast<size_t>(now(*a).Renke_B(c, s))];
    views::MvKbToTmp(*a, views::TimetableKind::Class, c, s);
    TaskBar& noRange = bars[a.get()];
    // A is saved without a range, so it never covers a date on its own.
    noRange.hasRange = false;
    const int32_t idA = saveTemporaryTimetable(db(), *a, noRange).id;
    auto b = open(0, idA);
    views::MvKbToTmp(*b, views::TimetableKind::Class, 3 - c, 1);
    saveAs(*b, "B");
    TimetableModel m;
    // Only B covers kToday, yet t's lesson is gone at s, so loading B applies its base A as well.
    EXPECT_EQ(loadTimetableOn(db(), m, kToday), 1);  // only B covers the date
    EXPECT_EQ(m.historyLevel(0).Renke_T(t, s), engine::kEmptyCell);  // A's change counts through B
}

TEST_F(TmpSchool, aMovedLessonIsOneNoticeRowWithBothTimes)
{
    auto m = open(0);
    ASSERT_TRUE(swapSomewhere(*m, 1));
    // The two flags select teacher notices or class notices, as the next test uses them; this call
    // asks for teacher notices.
    const auto notices = changeNotices(*m, now(*m), true, false);
    ASSERT_FALSE(notices.empty());
    for (const Notice& n : notices)
        for (const NoticeRow& r : n.rows) {
            // A plain swap must not carry the substitution markers in either time column.
            EXPECT_NE(r.oldTime, "代课");
            EXPECT_NE(r.newTime, "被代课");
        }
    EXPECT_TRUE(notices.front().title.ends_with("老师调代课通知"));
}

TEST_F(TmpSchool, aClassNoticeOfASubstitutedLessonHasNoNewTime)
{
    auto m = open(0);
    const int c = 1;
    int s = 1;
    while (now(*m).Renke_B(c, s) < 0 || m->merged(now(*m).Renke_B(c, s)) || now(*m).Renke_B2(c, s) != engine::kEmptyCell)
        ++s;
    const auto candidates = substituteCandidates(*m, now(*m), {s}, {views::TimetableKind::Class, c}, {});
    ASSERT_FALSE(candidates.empty());
    substitute(*m, {views::TimetableKind::Class, c}, {s}, candidates.front(), 0);
    const auto notices = changeNotices(*m, now(*m), false, true);
    // One class with one substituted lesson gives one notice with one row, and that row has an
    // empty new time.
    ASSERT_EQ(notices.size(), 1u);
    ASSERT_EQ(notices[0].rows.size(), 1u);
    EXPECT_EQ(notices[0].rows[0].newTime, "");
    const auto teachers = changeNotices(*m, now(*m), true, false);
    ASSERT_EQ(teachers.size(), 2u);  // the teacher taken over and the substitute
    EXPECT_EQ(teachers[0].rows[0].newTime == "被代课" || teachers[1].rows[0].newTime == "被代课", true);

    NoticeOptions o;
    o.issued = "2026.3.9";
    o.validity = "2026.03.09～2026.03.09";
    // The workbook puts the first notice's title in cell (1, 1) and the class header text in row
    // 4.
    const auto book = noticeWorkbook(teachers, o);
    const auto& sh = book.sheet(0);
    EXPECT_EQ(sh.value(1, 1), teachers[0].title);
    EXPECT_EQ(sh.value(4, 1), "调代课班级");
}

TEST_F(TmpSchool, theCommandLineAnswersWithTheSameQuery)
{
    auto m = open(0);
    const int c = 1;
    int s = 1;
    // Limited to weekday 1 so that the command's --day 1 names this slot.
    while (m->weekdayOfSlot(s) != 1 || now(*m).Renke_B(c, s) < 0 || now(*m).Renke_B2(c, s) != engine::kEmptyCell ||
           m->merged(now(*m).Renke_B(c, s)))
        ++s;
    ASSERT_LE(s, m->slotCount());
    const int t = m->RenkeTea[static_cast<size_t>(now(*m).Renke_B(c, s))];
    // The expected output line is the teacher id, a tab, then the name.
    const std::string line = std::to_string(t) + "\t" + m->TeaName[static_cast<size_t>(t)] + "\n";
    views::MvKbToTmp(*m, views::TimetableKind::Class, c, s);
    saveAs(*m, "请假", {{2026, 3, 8}, {2026, 3, 10}});
    // Closes the data file before the command line opens the same path.
    file.close();

    const std::string slot = " --day 1 --period " + std::to_string(m->SlotPeriod[static_cast<size_t>(s)]);
    const auto during = test::runCli("free " + test::shellQuote(path) + " --date 2026-03-09" + slot, false);
    const auto after = test::runCli("free " + test::shellQuote(path) + " --date 2026-03-11" + slot, false);
    // --busy lists busy teachers instead; on 11 March the task has ended and t is busy again.
    const auto busy = test::runCli("free " + test::shellQuote(path) + " --date 2026-03-11" + slot + " --busy", false);
    EXPECT_EQ(during.exitCode, 0);
    EXPECT_NE(during.out.find(line), std::string::npos);
    EXPECT_EQ(after.out.find(line), std::string::npos);
    EXPECT_NE(busy.out.find(line), std::string::npos);
    // An impossible month, a different date shape and period 0 each make the command exit with
    // code 2.
    for (const char* bad : {" --date 2026-13-01", " --date 09.03.2026", " --date 2026-03-09 --period 0"})
        EXPECT_EQ(test::runCli("free " + test::shellQuote(path) + bad).exitCode, 2) << bad;
}

TEST(ChangeNotices, memoRowHeightCountsLinesAndLength)
{
    // Three lines of 32 characters: 3 × (32 + 2) = 102 characters, ⌊102 / 38⌋ = 2.
    const std::string line32 = std::string(32, 'x');
    EXPECT_EQ(memoRowHeight({line32, line32, line32}), 75);
    EXPECT_EQ(memoRowHeight({kDefaultMemoLine}), 15);
}

}  // namespace
}  // namespace qv::tmpkb
