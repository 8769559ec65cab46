/*
 * Checks saving an edited timetable back to the data file. Each test builds the medium demo school
 * from seed 1, schedules it, loads a model the way the views do, applies random swaps that the
 * move checks allow, and calls saveEditedTimetable. A reload must give the edited grids and a
 * second save must write nothing. Rows the load skipped must survive, and a save the database
 * refuses must roll back while the model keeps its undo history and its list of changed
 * timetables.
 */
#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "engine/timetable_verify.h"
#include "store/database.h"
#include "store/datafile.h"
#include "support/temp_dir.h"
#include "views/edit_history.h"
#include "views/manual_edit.h"
#include "views/move_check.h"
#include "views/timetable_save.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace qv::views {
namespace {

// The medium sample school, scheduled with a fixed seed and loaded as the views load it.
class SavedSchool : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the same freshly scheduled file.
    void SetUp() override
    {
        path = dir.file("school.dat");
        engine::createDemoFile(path, engine::DemoSize::Medium, 1);
        ASSERT_TRUE(file.open(path).ok());
        engine::scheduleWithStoredOptions(file.db(), 1);
        m = load();
    }
    // Closes the data file before the members are destroyed; `dir`, declared first, is destroyed
    // last.
    void TearDown() override { file.close(); }

    // Returns a separate model each call, so a reload can be compared with the edited model `m`.
    std::unique_ptr<engine::TimetableModel> load()
    {
        auto fresh = std::make_unique<engine::TimetableModel>();
        engine::loadBaseData(file.db(), *fresh);
        engine::LoadKeChenData(file.db(), *fresh);
        return fresh;
    }

    // Class-view and teacher-view swaps that the move checks allow without a caution.
    int randomAllowedEdits(int wanted, uint32_t seed)
    {
        std::mt19937 rng(seed);
        int done = 0;
        // Each attempt picks a view, an id and a slot at random. Tries are capped at 50 per wanted
        // edit so an unlucky seed ends the loop; callers assert the full count was reached.
        for (int tries = 0; done < wanted && tries < wanted * 50; ++tries) {
            const bool teacher = rng() % 2 == 1;
            const int id = 1 + static_cast<int>(rng() % static_cast<uint32_t>(teacher ? m->TeaOldNum : m->MaxBanID));
            const int from = 1 + static_cast<int>(rng() % static_cast<uint32_t>(m->slotCount()));
            // Fetched on every try because each swap changes the grids that the next check reads.
            const LessonGrids& g = shownGrids(*m);
            // A negative grid value marks an empty cell; there is nothing to move from it.
            if ((teacher ? g.Renke_T(id, from) : g.Renke_B(id, from)) < 0)
                continue;
            const DragTargets t = teacher ? ShowMvKe_T(*m, g, id, from) : ShowMvKe_B(*m, g, id, from);
            std::vector<int> allowed;
            for (int n = 1; n <= m->slotCount(); ++n)
                if (t.status[static_cast<size_t>(n)] == TargetStatus::Allowed)
                    allowed.push_back(n);
            if (allowed.empty())
                continue;
            const int to = allowed[rng() % allowed.size()];
            if (teacher)
                ChnTeaJ(*m, id, from, to);
            else
                ChnBanJ(*m, id, from, to);
            ++done;
        }
        return done;
    }

    // `a` supplies only the class, teacher and slot counts. All four grids are compared slot by
    // slot, and the failure message names the id and slot.
    static void expectSameGrids(const engine::TimetableModel& a, const LessonGrids& ga, const LessonGrids& gb)
    {
        for (int s = 1; s <= a.slotCount(); ++s) {
            for (int c = 1; c <= a.MaxBanID; ++c) {
                ASSERT_EQ(ga.Renke_B(c, s), gb.Renke_B(c, s)) << c << " " << s;
                ASSERT_EQ(ga.Renke_B2(c, s), gb.Renke_B2(c, s)) << c << " " << s;
            }
            for (int t = 1; t <= a.TeaOldNum; ++t) {
                ASSERT_EQ(ga.Renke_T(t, s), gb.Renke_T(t, s)) << t << " " << s;
                ASSERT_EQ(ga.Renke_T2(t, s), gb.Renke_T2(t, s)) << t << " " << s;
            }
        }
    }

    // Declared before `file` so the directory outlives the file inside it.
    test::TempDir dir;
    std::string path;
    store::DataFile file;
    std::unique_ptr<engine::TimetableModel> m;
};

TEST_F(SavedSchool, SaveThenReloadGivesTheEditedTimetableAndASecondSaveWritesNothing)
{
    ASSERT_EQ(randomAllowedEdits(20, 7), 20);
    setLocked(*m, TimetableKind::Class, 2, true);
    // The first save must both add and remove rows, and it writes the one lock set just above.
    const SaveOutcome first = saveEditedTimetable(file.db(), *m);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_GT(first.inserted, 0);
    EXPECT_GT(first.deleted, 0);
    EXPECT_EQ(first.locks, 1);

    // Nothing changed since the first save, so no rows and no locks are written.
    const SaveOutcome second = saveEditedTimetable(file.db(), *m);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.inserted, 0);
    EXPECT_EQ(second.deleted, 0);
    EXPECT_EQ(second.locks, 0);

    auto reloaded = load();
    expectSameGrids(*m, shownGrids(*m), reloaded->grids());
    // The lock reached the database for class 2 only.
    EXPECT_EQ(file.db().queryInt("select count(*) from banbd where islock = 1"), 1);
    EXPECT_EQ(file.db().queryInt("select islock from banbd where banid = 2"), 1);
}

TEST_F(SavedSchool, AllowedEditsLeaveNoViolation)
{
    // The freshly scheduled file has no violations, so any found later come from the edits.
    ASSERT_EQ(engine::verifyTimetable(file.db()).violations, 0);
    ASSERT_EQ(randomAllowedEdits(60, 11), 60);
    ASSERT_TRUE(saveEditedTimetable(file.db(), *m).ok);
    const engine::VerifyReport report = engine::verifyTimetable(file.db());
    for (const auto& f : report.findings)
        EXPECT_FALSE(f.violation) << f.text;
}

TEST_F(SavedSchool, RowsTheLoadLeftOutAreKept)
{
    // A row in period 99, which the load leaves out of the model; the save must not delete it.
    file.db().exec("insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu) values(9999, 1, 99, 1, 1, 1, 0)");
    ASSERT_EQ(randomAllowedEdits(5, 3), 5);
    ASSERT_TRUE(saveEditedTimetable(file.db(), *m).ok);
    EXPECT_EQ(file.db().queryInt("select count(*) from kechenbd where thejie = 99"), 1);
}

TEST_F(SavedSchool, ARefusedSaveRollsBackAndKeepsTheEdits)
{
    ASSERT_EQ(randomAllowedEdits(5, 5), 5);
    const int64_t before = file.db().queryInt("select count(*) from kechenbd");
    // The trigger aborts every insert into kechenbd with the message 'full', so the save fails
    // partway.
    file.db().execScript("create trigger refuse before insert on kechenbd begin select raise(abort, 'full'); end;");
    const SaveOutcome r = saveEditedTimetable(file.db(), *m);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(saveFailedMessage(r).find("full"), std::string::npos);
    // The row count is unchanged, so the deletes made before the failing insert were rolled back
    // too.
    EXPECT_EQ(file.db().queryInt("select count(*) from kechenbd"), before);
    // The five edits stay undoable and still count as unsaved.
    EXPECT_EQ(m->History.AtdoNum, 5);
    EXPECT_FALSE(changedTimetables(*m).empty());
    file.db().execScript("drop trigger refuse;");
    // Once the trigger is dropped, the same model saves and reloads to the edited grids.
    ASSERT_TRUE(saveEditedTimetable(file.db(), *m).ok);
    expectSameGrids(*m, shownGrids(*m), load()->grids());
}

}  // namespace
}  // namespace qv::views
