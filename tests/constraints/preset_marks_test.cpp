/*
 * Tests preset marks, where 0 is automatic and 1–3 show as 尽量排, 一定排 and 不排 on a MarkGrid cell.
 * commonMark reduces several grids to the one value shown or kMixedMark, and setMark and
 * clearMarks write through the grid pointers. subjectRangeGrids picks the grids of chosen subjects
 * and classes, and ensureLayers copies an all-classes layer into per-class ones. loadStoredMarks
 * and saveStoredMarks move marks between the teshuke and teshutea tables and memory. The
 * pre-placement functions read and write one slot across the classes of a range.
 */
#include "constraints/preset_marks.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::constraints;

TEST(PresetMarks, AClickCyclesThroughTheMarksBackToAutomatic)
{
    // Each click moves a cell on by one mark: 0→1→2→3→0.
    const uint8_t expected[] = {1, 2, 3, 0};
    for (uint8_t m = 0; m < 4; ++m)
        EXPECT_EQ(nextMark(m), expected[m]);
}

TEST(PresetMarks, TheGridsShownShareAMarkOrDiffer)
{
    MarkGrid a, b;
    a.at(2, 3) = 3;
    b.at(2, 3) = 3;
    b.at(2, 4) = 1;
    // Both grids hold 3 at (2,3), so it shows 3; at (2,4) a has 0 and b has 1, so it is mixed;
    // with no grid chosen, a cell shows 0.
    EXPECT_EQ(commonMark({&a, &b}, 2, 3), 3);
    EXPECT_EQ(commonMark({&a, &b}, 2, 4), kMixedMark);
    EXPECT_EQ(commonMark({}, 2, 4), 0) << "nothing chosen";
    setMark({&a, &b}, 2, 4, 2);
    EXPECT_EQ(commonMark({&a, &b}, 2, 4), 2);
    // With {2}, every mark set here, at (2,3) and (2,4), is cleared, so both grids equal a default
    // MarkGrid again.
    clearMarks({&a, &b}, {2}, 5);
    EXPECT_EQ(a, MarkGrid{});
    EXPECT_EQ(b, MarkGrid{});
}

TEST(PresetMarks, EachStateHasItsTextAndColours)
{
    struct Case {
        uint8_t mark;
        const char* text;
        uint32_t background, foreground;
    };
    const Case cases[] = {{0, "", 0xD9D9D9, 0},
                          {1, "尽量排", 0xCFFF6A, 0x000000},
                          {2, "一定排", 0x63AB73, 0xFFFFFF},
                          {3, "不排", 0x970F0F, 0xFFFFFF},
                          {kMixedMark, "各班不同", 0xFFD71A, 0x000000}};
    for (const Case& c : cases) {
        // Only the mixed state shows the text passed in; each other mark has its own fixed text
        // and colours.
        const MarkLook look = markLook(c.mark, "各班不同");
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.foreground, c.foreground);
    }
}

// Several subjects edited together: a mark goes to the range's classes of each chosen subject,
// and the shown cell is mixed while they differ.
TEST(PresetMarks, SeveralSubjectsShareTheRangeOfClasses)
{
    // subjects[s][c] holds 3 subjects with 4 class grids each; only subject 2, class 3 has a mark,
    // 不排 at (1,1).
    std::vector<std::vector<MarkGrid>> subjects(3, std::vector<MarkGrid>(4));
    subjects[2][3].at(1, 1) = 3;
    const auto shown = subjectRangeGrids(subjects, {0, 2}, {2, 3, 9});  // 9: no such class
    // Two chosen subjects times the two existing classes 2 and 3 give 4 grids; class 9 is skipped.
    ASSERT_EQ(shown.size(), 4u);
    const std::vector<const MarkGrid*> view(shown.begin(), shown.end());
    // Three of the shown grids hold 0 at (1,1) and one holds 3, so the shown cell is mixed until
    // setMark writes 2 to all four.
    EXPECT_EQ(commonMark(view, 1, 1), kMixedMark);
    setMark(shown, 1, 1, 2);
    EXPECT_EQ(commonMark(view, 1, 1), 2);
    EXPECT_EQ(subjects[0][1].at(1, 1), 0) << "a class outside the range";
    EXPECT_EQ(subjects[1][2].at(1, 1), 0) << "a subject not chosen";
    // Subject 7 is not among the three, so no grid is returned.
    EXPECT_TRUE(subjectRangeGrids(subjects, {7}, {1}).empty());
}

TEST(PresetMarks, TheArrowsStepFromTheFirstChosenAndStopAtTheEnds)
{
    struct Case {
        std::vector<size_t> chosen;
        int step;
        size_t count, expected;
    };
    // The result is the first chosen entry plus step, kept within 0 to count−1. For example {1,3}
    // with +1 gives 2, and {4} with +1 of 5 stays 4. No entry chosen acts as 0, so {} with +1
    // gives 1, and a count of 0 gives 0.
    const Case cases[] = {{{2}, 1, 5, 3},    {{2}, -1, 5, 1},  {{0}, -1, 5, 0},
                          {{4}, 1, 5, 4},    {{1, 3}, 1, 5, 2}, {{}, 1, 5, 1},
                          {{0}, 1, 1, 0},    {{0}, 1, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(steppedEntry(c.chosen, c.step, c.count), c.expected) << c.step << " of " << c.count;
}

TEST(PresetMarks, LayersSpreadTheAllClassesMarksIntoEveryClass)
{
    std::vector<MarkGrid> layers(1);
    layers[0].at(1, 1) = 2;
    // Layer 0 holds the all-classes marks; growing to 1 + 3 layers copies its mark 2 at (1,1) into
    // each new class layer.
    ensureLayers(layers, 3);
    ASSERT_EQ(layers.size(), 4u);
    for (size_t c = 1; c <= 3; ++c)
        EXPECT_EQ(layers[c].at(1, 1), 2);
    std::vector<MarkGrid> none;
    // Even an empty list grows to the all-classes layer plus one layer per class.
    ensureLayers(none, 2);
    EXPECT_EQ(none.size(), 3u);
}

}  // namespace

#include "school_fixture.h"
#include "store/database.h"

namespace {

TEST(StoredMarksTest, WholeSchoolRowsReachEveryClassAndASaveWritesClassRowsOnly)
{
    qv::test::SchoolFile f({1, 2, 3, 4, 5}, 4, 3, 0);
    // The subject grids are indexed by kemuid and the teacher grids by teaid, while class grids
    // follow the order of classIds.
    f.addSchool(3, 2, 2);
    auto& db = f.db();
    db.exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1, 2, 2, 3, 1)");
    db.exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1, null, 2, 3, 3)");
    db.exec("insert into teshutea(teaid, theday, thejie, teshu) values(2, 5, 1, 2)");
    auto marks = loadStoredMarks(db);
    ASSERT_EQ(marks.classIds.size(), 3u);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(marks.subjects[1][c].at(2, 3), 3) << "the whole-school mark overrides class " << c;
    EXPECT_EQ(marks.teachers[2].at(5, 1), 2);

    marks.subjects[1][0].at(2, 3) = 0;
    // Class 0's mark is cleared first. The save then writes only class rows: the whole-school row
    // is gone, and the two remaining classes' 不排 marks are the 2 teshuke rows.
    saveStoredMarks(db, marks);
    EXPECT_EQ(db.queryInt("select count(*) from teshuke where banid is null"), 0);
    EXPECT_EQ(db.queryInt("select count(*) from teshuke"), 2);
    EXPECT_EQ(db.queryInt("select count(*) from teshutea where teaid=2 and theday=5 and thejie=1 and teshu=2"), 1);
    const auto again = loadStoredMarks(db);
    EXPECT_EQ(again.subjects[1][0].at(2, 3), 0);
    EXPECT_EQ(again.subjects[1][2].at(2, 3), 3);
}

TEST(StoredMarksTest, AFailedSaveLeavesBothTables)
{
    qv::test::SchoolFile f({1, 2, 3, 4, 5}, 4, 3, 0);
    f.addSchool(2, 2, 2);
    auto& db = f.db();
    db.exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(2, 1, 1, 1, 2)");
    db.exec("insert into teshutea(teaid, theday, thejie, teshu) values(1, 1, 1, 3)");
    auto marks = loadStoredMarks(db);
    marks.teachers[1].at(3, 3) = 1;
    // The trigger refuses every insert into teshutea, so the save throws partway. Both tables keep
    // their single row, so the save changes neither table when it fails.
    db.execScript("create trigger refuse before insert on teshutea begin select raise(abort, 'refused'); end");
    EXPECT_ANY_THROW(saveStoredMarks(db, marks));
    EXPECT_EQ(db.queryInt("select count(*) from teshuke"), 1);
    EXPECT_EQ(db.queryInt("select count(*) from teshutea"), 1);
}

}  // namespace

namespace {

TEST(PrePlacementTest, ASharedMarkIsOneWholeSchoolRowAndOneClassStaysAClassRow)
{
    qv::test::SchoolFile f({1, 2, 3, 4, 5}, 4, 3, 0);
    f.addSchool(3, 2, 2);
    auto& db = f.db();
    auto marks = loadStoredMarks(db);
    const std::vector<size_t> all{0, 1, 2};
    // bySubject is indexed by subject; setSlotMarks gives subject 1 the mark 2 at slot (1,1) in
    // all three classes.
    std::vector<uint8_t> bySubject{0, 2, 0};  // subject 1 must
    setSlotMarks(marks, all, 1, 1, bySubject);
    marks.subjects[2][1].at(3, 2) = 3;  // never, class index 1 only
    // All classes agree at (1,1), so the cell is One; at (3,2) only class index 1 has 不排, so the
    // classes differ, while the range {1} alone shows 3.
    EXPECT_EQ(prePlacementCell(marks, all, 1, 1).kind, PrePlacementCell::Kind::One);
    EXPECT_EQ(prePlacementCell(marks, all, 3, 2).kind, PrePlacementCell::Kind::ClassesDiffer);
    EXPECT_FALSE(classesAgree(marks, all, 3, 2));
    EXPECT_EQ(prePlacementCell(marks, {1}, 3, 2).mark, 3);
    // The shared mark is saved as one banid-null row and the single-class mark as a class row with
    // classIds[1], 2 rows in all.
    savePrePlacement(db, marks);
    EXPECT_EQ(db.queryInt("select count(*) from teshuke where banid is null and kemuid=1 and theday=1 and thejie=1 "
                          "and teshu=2"),
              1);
    EXPECT_EQ(db.queryInt("select count(*) from teshuke where banid=? and kemuid=2 and teshu=3", marks.classIds[1]), 1);
    EXPECT_EQ(db.queryInt("select count(*) from teshuke"), 2);

    // Copy and paste of a slot, then clearing the range.
    copySlot(marks, all, 1, 1, 2, 4);
    EXPECT_EQ(marks.subjects[1][2].at(2, 4), 2);
    // Subjects 1 and 2 now both mark the slot, so the cell is Several; clearSlot removes both
    // marks and leaves None.
    setSlotMarks(marks, all, 1, 1, {0, 1, 1});
    EXPECT_EQ(prePlacementCell(marks, all, 1, 1).kind, PrePlacementCell::Kind::Several);
    clearSlot(marks, all, 1, 1);
    EXPECT_EQ(prePlacementCell(marks, all, 1, 1).kind, PrePlacementCell::Kind::None);
    // Clearing the range {1} also removes class 1's 不排 at (3,2).
    clearRange(marks, {1});
    EXPECT_EQ(marks.subjects[2][1].at(3, 2), 0);
}

}  // namespace
