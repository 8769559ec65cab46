/*
 * Checks verifyTimetable and timetableQuality on a small school that is built fresh for each case.
 * Each table case plants assignments, lessons or raw table rows into a new School inside the
 * fixture's withoutLinks. It then runs the verifier on the database and compares the findings by
 * text fragment and by violation flag. The first table expects at most one finding per case, and
 * the second expects an exact, ordered list of findings from tampered base tables. The last test
 * reads quality counts, and their JSON form, from one hand-placed set of lessons.
 */
#include "engine/timetable_verify.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::engine {
namespace {

using test::SchoolFile;

// Five days of 4 + 3 periods; classes 1..4 in grade 1, subjects 1..4 (subject 1 at most two
// classes at once), teachers 1..4. Teacher t teaches subject t to every class, 5 lessons.
struct School {
    // The final 0 leaves the evening empty, so periods run 1..7 on days 1..5. The cases use day 6
    // and period 8 as places outside that week.
    SchoolFile f{{1, 2, 3, 4, 5}, 4, 3, 0};
    School()
    {
        f.addGrade(1, "一年级");
        for (int c = 1; c <= 4; ++c)
            f.addClass(c, 1);
        f.addSubject(1, "", 2);
        for (int k = 2; k <= 4; ++k)
            f.addSubject(k);
        for (int t = 1; t <= 4; ++t)
            f.addTeacher(t);
        f.db().exec("delete from setting where setName=?", "场室");  // maxjie rules, not rooms
    }
    // Rows are added teacher by teacher, then class by class, so teacher t's row for class c is
    // row 4·(t−1)+c. For example, row 3 is teacher 1 with class 3, rows 5 and 6 are teacher 2 with
    // classes 1 and 2, and the first row added after assign is row 17. The count 50 is five
    // lessons in tenths, which is why 15 and 35 later stand for half lessons. A nonzero heban12
    // puts teacher 2's classes 1 and 2 into that merged group; every other row stands alone.
    void assign(int heban12 = 0)
    {
        for (int t = 1; t <= 4; ++t)
            for (int c = 1; c <= 4; ++c)
                f.addAssignment(t, c, t, 50, t == 2 && c <= 2 ? heban12 : 0);
    }
    auto& db() { return f.db(); }
};

// One verify case: plant fills a fresh School, and the verifier must then report exactly the
// finding whose text contains finding. The violation field tells a violation apart from a warning.
struct Case {
    const char* name;
    std::function<void(School&)> plant;
    const char* finding;  // a part of the one finding expected, "" for none
    bool violation;
};

TEST(Verify, FindingsOneByOne)
{
    const Case cases[] = {
        {"clean", [](School& s) { s.assign(); s.f.addLesson(1, 2, 1, 1, 1); s.f.addLesson(1, 2, 2, 2, 2); }, "", false},
        {"class holds two lessons",
         [](School& s) { s.assign(); s.f.addLesson(1, 2, 1, 1, 1); s.f.addLesson(1, 2, 1, 2, 2); },
         "class 班1, 星期一第2节: lessons at once", true},
        {"alternate weeks share a slot",
         [](School& s) { s.assign(); s.f.addLesson(1, 2, 1, 1, 1, 1); s.f.addLesson(1, 2, 1, 2, 2, 2); }, "", false},
        {"two first halves",
         [](School& s) { s.assign(); s.f.addLesson(1, 2, 1, 1, 1, 1); s.f.addLesson(1, 2, 1, 2, 2, 1); },
         "lessons at once", true},
        {"teacher in two classes",
         [](School& s) { s.assign(); s.f.addLesson(2, 3, 1, 3, 3); s.f.addLesson(2, 3, 2, 3, 3); },
         "teacher 师3, 星期二第3节: lessons at once", true},
        {"a merged group is one lesson for its teacher",
         [](School& s) { s.assign(5); s.f.addLesson(2, 3, 1, 2, 2); s.f.addLesson(2, 3, 2, 2, 2); }, "", false},
        {"merged group apart",
         [](School& s) { s.assign(5); s.f.addLesson(2, 3, 1, 2, 2); }, "merged group of 科2, 星期二第3节: 班1 without 班2",
         true},
        {"merged group apart, partner complete elsewhere",
         [](School& s) {
             s.assign(5);
             // Class 1 now needs two subject-2 lessons and class 2 needs one. The joint lesson on
             // Thursday period 1 completes class 2, so class 1's extra Tuesday lesson without its
             // partner is only a warning.
             s.db().exec("update renkebd set jieshu=20 where keid=2 and banid=1");
             s.db().exec("update renkebd set jieshu=10 where keid=2 and banid=2");
             s.f.addLesson(2, 3, 1, 2, 2);
             s.f.addLesson(4, 1, 1, 2, 2);
             s.f.addLesson(4, 1, 2, 2, 2);
         },
         "(whose lessons are all placed elsewhere)", false},
        {"never mark",
         [](School& s) {
             s.assign();
             // Teacher 1 gets mark kind 3 on Wednesday period 1; the expected text shows the
             // verifier reading that kind as a never mark.
             s.db().exec("insert into teshutea(teaid, theday, thejie, teshu) values(1, 3, 1, 3)");
             s.f.addLesson(3, 1, 1, 1, 1);
         },
         "星期三第1节: 科1 (师1) on a never mark", true},
        {"fixed activity",
         [](School& s) { s.assign(); s.f.addFixed(1, 1, 1, "升旗"); s.f.addLesson(1, 1, 1, 1, 1); }, "fixed activity 升旗",
         true},
        {"custom never",
         [](School& s) {
             s.assign();
             // The finding shows theNum 1000 read as never, for subject 3 of class 2 in period 7.
             // The lesson then puts exactly that subject, class and period on Friday.
             s.db().exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, 3, 2, null, 7, 1000)");
             s.f.addLesson(5, 7, 2, 3, 3);
         },
         "custom condition says never", true},
        {"parallel limit",
         [](School& s) {
             s.assign();
             // Gives class c's subject-1 row the teacher c. The three lessons at Monday period 4
             // then clash for no teacher, and only subject 1's limit of two parallel classes, set
             // in the constructor, is broken.
             s.db().exec("update renkebd set teaid=teaid+banid-1 where keid=1");
             for (int c = 1; c <= 3; ++c)
                 s.f.addLesson(1, 4, c, c, 1);
         },
         "科1, 星期一第4节: 3 classes, limit 2", true},
        {"parallel limit passed by a merged group",
         [](School& s) {
             s.assign();
             // Classes 1 and 2 become one merged group under teacher 1, while class 3 gets teacher
             // 4. Three classes still take subject 1 at once, but two came in together, so the
             // limit check gives only a warning.
             s.db().exec("update renkebd set heban=9 where keid=1 and banid<=2");
             s.db().exec("update renkebd set teaid=4 where keid=1 and banid=3");
             s.f.addLesson(1, 4, 1, 1, 1);
             s.f.addLesson(1, 4, 2, 1, 1);
             s.f.addLesson(1, 4, 3, 4, 1);
         },
         "(a merged group came in together)", false},
        {"teacher partners together",
         [](School& s) {
             s.assign();
             // teaman and teawife rows with the same wmid make teachers 3 and 4 partners. Their
             // Tuesday period 6 lessons, in different classes, are the finding.
             s.db().exec("insert into teaman(wmid, man) values(1, 3)");
             s.db().exec("insert into teawife(wmid, wife) values(1, 4)");
             s.f.addLesson(2, 6, 1, 3, 3);
             s.f.addLesson(2, 6, 2, 4, 4);
         },
         "teacher 师3 and teacher 师4, 星期二第6节: teaching at once", true},
        {"same-day exclusion",
         [](School& s) {
             s.assign();
             // XorIds 1 and 2 form one pair, so subjects 3 and 4 may not meet on one day of a
             // class. Class 3 gets both on Thursday, in periods 1 and 6.
             s.db().exec("insert into KemuXorBd(KemuId, XorId) values(3, 1)");
             s.db().exec("insert into KemuXorBd(KemuId, XorId) values(4, 2)");
             s.f.addLesson(4, 1, 3, 3, 3);
             s.f.addLesson(4, 6, 3, 4, 4);
         },
         "class 班3, 星期四: 科3 and 科4 on one day", true},
        {"same-day exclusion on a must slot",
         [](School& s) {
             s.assign();
             s.db().exec("insert into KemuXorBd(KemuId, XorId) values(3, 1)");
             s.db().exec("insert into KemuXorBd(KemuId, XorId) values(4, 2)");
             // Mark kind 2 on teacher 4's Thursday period 6 makes that lesson a must slot, which
             // turns the same clash into a warning.
             s.db().exec("insert into teshutea(teaid, theday, thejie, teshu) values(4, 4, 6, 2)");
             s.f.addLesson(4, 1, 3, 3, 3);
             s.f.addLesson(4, 6, 3, 4, 4);
         },
         "(a must slot)", false},
        {"same-day exclusion in a second half",
         [](School& s) {
             s.assign();
             s.db().exec("insert into KemuXorBd(KemuId, XorId) values(3, 1)");
             s.db().exec("insert into KemuXorBd(KemuId, XorId) values(4, 2)");
             s.f.addLesson(4, 1, 3, 3, 3);
             // The sixth argument 2 places the subject-4 lesson in the second half of the slot,
             // and the verifier then warns instead of reporting a violation.
             s.f.addLesson(4, 6, 3, 4, 4, 2);
         },
         "(in the second half of a slot)", false},
        {"forbidden adjacency",
         [](School& s) {
             s.assign();
             // NearIds 1 and 2 pair subject 2 with subject 3. This forbids 2 directly before 3 but
             // not the reverse.
             s.db().exec("insert into KemuNearBd(KemuId, NearId) values(2, 1)");
             s.db().exec("insert into KemuNearBd(KemuId, NearId) values(3, 2)");
             s.f.addLesson(5, 2, 4, 2, 2);
             s.f.addLesson(5, 3, 4, 3, 3);
             s.f.addLesson(5, 4, 4, 3, 3);  // 3 before 2 is allowed
             s.f.addLesson(5, 5, 4, 2, 2);  // after the noon break: not adjacent
         },
         "class 班4, 星期五第2节: 科2 directly before 科3", true},
        {"lesson on a day not taught", [](School& s) { s.assign(); s.f.addLesson(6, 1, 1, 1, 1); },
         "lies on a day that is not taught", true},
        {"lesson outside the week", [](School& s) { s.assign(); s.f.addLesson(2, 8, 1, 1, 1); }, "lies outside the week",
         true},
        {"above the weekly count",
         [](School& s) {
             s.assign();
             // Periods 1..3 of Monday and Tuesday give six class-1 subject-1 lessons against the
             // assignment's five.
             for (int p = 1; p <= 6; ++p)
                 s.f.addLesson(p <= 3 ? 1 : 2, p <= 3 ? p : p - 3, 1, 1, 1);
         },
         "class 班1, 科1 (师1): 6 lessons placed of 5 a week", true},
        {"custom at most per period",
         [](School& s) {
             s.assign();
             s.db().exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, 1, 1, null, 1, -1)");
             s.f.addLesson(1, 1, 1, 1, 1);
             // Both lessons are in period 1, on Monday and Tuesday, so only the per-period count
             // matters and no run within a day arises.
             s.f.addLesson(2, 1, 1, 1, 1);
         },
         "class 班1, 科1: 2 lessons in 第1节 beyond its custom limit", true},
        {"custom exactly is a ceiling",
         [](School& s) {
             s.assign();
             // An exact count of 1 in period 2 meets two placed lessons, and the verifier reports
             // the excess. The next case shows that an exact count not yet reached leaves no
             // finding.
             s.db().exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, 1, 1, null, 2, 1)");
             s.f.addLesson(1, 2, 1, 1, 1);
             s.f.addLesson(3, 2, 1, 1, 1);
         },
         "2 lessons in 第2节 beyond its custom limit", true},
        {"custom exactly not yet reached", [](School& s) {
             s.assign();
             s.db().exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, 1, 1, null, 2, 2)");
             s.f.addLesson(1, 2, 1, 1, 1);
         }, "", false},
        {"teacher at most per day",
         [](School& s) {
             s.assign();
             // A day condition on teacher 3 alone, with KeId and BanId null, for Wednesday. Its
             // two lessons there are in two different classes.
             s.db().exec("insert into PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) values(1, null, null, 3, 3, -1)");
             s.f.addLesson(3, 1, 1, 3, 3);
             s.f.addLesson(3, 2, 2, 3, 3);
         },
         "teacher 师3: 2 lessons in 星期三 beyond the custom limit", true},
        {"same subject in a row, allowed by the stored options",
         [](School& s) { s.assign(); s.f.addLesson(1, 1, 1, 1, 1); s.f.addLesson(1, 2, 1, 1, 1); }, "", false},
        {"same subject in a row, refused by the stored options",
         [](School& s) {
             s.assign();
             // The old item-4 row is deleted first, so the stored options hold one choice for that
             // item. Choice 2 then makes subject 1 in Monday periods 1 and 2 a finding.
             s.db().exec("delete from PaiOpt where PaiItm=4");
             s.db().exec("insert into PaiOpt(PaiItm, ItmVar) values(4, 2)");
             s.f.addLesson(1, 1, 1, 1, 1);
             s.f.addLesson(1, 2, 1, 1, 1);
         },
         "class 班1, 星期一第1节: 科1 twice in a row", true},
        {"across the noon break",
         [](School& s) {
             s.assign();
             // Same order for item 5: choice 2 refuses teacher 1 teaching period 4 and period 5,
             // which is the first period after the four morning ones.
             s.db().exec("delete from PaiOpt where PaiItm=5");
             s.db().exec("insert into PaiOpt(PaiItm, ItmVar) values(5, 2)");
             s.f.addLesson(1, 4, 1, 1, 1);
             s.f.addLesson(1, 5, 2, 1, 1);
         },
         "teacher 师1, 星期一: lessons across the noon break", true},
        {"no teaching assignment", [](School& s) { s.f.addLesson(1, 1, 1, 1, 1); }, "is no teaching assignment", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new School per case, so no rows from an earlier case reach the next one.
        School s;
        s.f.withoutLinks([&] { c.plant(s); });
        const VerifyReport r = verifyTimetable(s.db());
        if (*c.finding == '\0') {
            // The streamed text is built only when the expectation fails, so findings[0] is read
            // only when a finding exists.
            EXPECT_TRUE(r.findings.empty()) << r.findings[0].text;
            continue;
        }
        // Exactly one finding is required. On failure the message shows the second finding, or
        // nothing when there are none.
        ASSERT_EQ(r.findings.size(), 1u) << (r.findings.empty() ? "" : r.findings[1].text);
        EXPECT_NE(r.findings[0].text.find(c.finding), std::string::npos) << r.findings[0].text;
        EXPECT_EQ(r.findings[0].violation, c.violation);
        // A violation case must count one violation and no warning, and a non-violation case one
        // warning and no violation, because every finding is one or the other.
        EXPECT_EQ(r.violations, c.violation ? 1 : 0);
        EXPECT_EQ(r.warnings, c.violation ? 0 : 1);
    }
}

// Rows of the base tables that verify cannot take as they stand: each is a warning of its own, and
// where the scheduler's reading would have taken the row, the lessons it leads to are still judged
// by the tables as they are.
struct TamperedCase {
    const char* name;
    std::function<void(School&)> tamper;
    std::vector<std::pair<const char*, bool>> findings;  // a part of each finding, and whether a violation
};

TEST(Verify, TamperedTablesAreFindings)
{
    const TamperedCase cases[] = {
        {"an assignment of a class that is gone, with a lesson placed for it",
         [](School& s) {
             s.assign();
             // Only teacher 1's row for class 3, row 3, is left. Once class 3 is deleted, that row
             // and the lesson naming class 3 are the two findings.
             s.db().exec("delete from renkebd where banid=3 and teaid>1");
             s.db().exec("delete from banbd where banid=3");  // an id below the largest: a gap, not the end
             s.f.addLesson(1, 1, 3, 1, 1);
         },
         {{"teaching assignment row 3 names class 3, teacher 1, subject 1", false},
          {"lesson row 1 names a class, teacher or subject that does not exist", true}}},
        {"a merged group with a half lesson double-books its teacher",
         [](School& s) {
             s.assign(5);
             // Class 1 now needs 1.5 subject-2 lessons against class 2's five. The group is taken
             // apart, so teacher 2 teaching both classes in Monday period 1 becomes a double
             // booking.
             s.db().exec("update renkebd set jieshu=15 where keid=2 and banid=1");
             s.f.addLesson(1, 1, 1, 2, 2);
             s.f.addLesson(1, 1, 2, 2, 2);
         },
         {{"class 班1, 科2 (师2): taken out of its merged group", false},
          {"teacher 师2, 星期一第1节: lessons at once", true}}},
        {"one class, teacher and subject in two merged groups",
         [](School& s) {
             s.assign();
             // Adds row 17: a second row with the same class, teacher and subject as row 1, but in
             // merged group 7 where row 1 is in group 0.
             s.f.addAssignment(1, 1, 1, 10, 7);
         },
         {{"teaching assignment rows 1 and 17 hold one class, teacher and subject in merged groups 0 and 7", false}}},
        {"an assignment both alone and in a merged group: the group's own rows decide a half lesson",
         [](School& s) {
             s.assign();
             // Row 6 (class 2) gets 3.5 lessons, while rows 17 and 18 put classes 1 and 2 into
             // group 5 with two lessons each. The joint Monday lesson raises no double booking, so
             // the group's rows decide, not row 6.
             s.db().exec("update renkebd set jieshu=35 where keid=2 and banid=2");
             s.f.addAssignment(2, 1, 2, 20, 5);
             s.f.addAssignment(2, 2, 2, 20, 5);
             s.f.addLesson(1, 1, 1, 2, 2);
             s.f.addLesson(1, 1, 2, 2, 2);
         },
         {{"teaching assignment rows 5 and 17 hold one class, teacher and subject in merged groups 0 and 5", false},
          {"teaching assignment rows 6 and 18", false}}},
        {"more periods in a part of the day than a part holds",
         [](School& s) {
             s.assign();
             // Twelve afternoon periods exceed what the verifier accepts for one part, and the
             // finding names the count it takes instead.
             s.db().exec("update jieshu set aft=12");
         },
         {{"period counts hold 12 periods in one part of the day; taken as 9", false}}},
        {"a teacher mark beyond the last period",
         [](School& s) {
             s.assign();
             // Period 9 lies beyond the seven periods of this week.
             s.db().exec("insert into teshutea(teaid, theday, thejie, teshu) values(1, 3, 9, 3)");
         },
         {{"teacher mark row 1 lies outside the week", false}}},
        {"a subject mark of an unknown kind",
         [](School& s) {
             s.assign();
             s.db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1, 1, 1, 1, 7)");
         },
         {{"subject mark row 1 holds the unknown mark 7", false}}},
        {"a teacher beyond the row count",
         [](School& s) {
             s.assign();
             // A fifth teacher row whose id 9 falls outside 1..5, the range the text gives for
             // five rows.
             s.f.addTeacher(9);
         },
         {{"teacher row 5 has the id 9 outside 1..5", false}}},
        {"a condition on a subject that does not exist",
         [](School& s) {
             s.assign();
             s.db().exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, 9, 1, null, 1, 1000)");
         },
         {{"period condition row 1 names a subject, class or teacher that does not exist", false}}},
        {"a condition beyond the last period",
         [](School& s) {
             s.assign();
             s.db().exec("insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(1, 1, 1, null, 9, 1000)");
         },
         {{"period condition row 1 lies outside the week", false}}},
        {"a run option without such a choice",
         [](School& s) {
             s.assign();
             // Added beside the option rows the file already holds; one finding, for the unknown
             // choice, is expected.
             s.db().exec("insert into PaiOpt(PaiItm, ItmVar) values(4, 7)");
         },
         {{"holds item 4 choice 7, which does not exist", false}}},
        {"a fixed activity of a class that does not exist",
         [](School& s) {
             s.assign();
             s.f.addFixed(1, 1, 8, "升旗");
         },
         {{"fixed activity row 1 names class 8", false}}},
    };
    for (const TamperedCase& c : cases) {
        SCOPED_TRACE(c.name);
        School s;
        s.f.withoutLinks([&] { c.tamper(s); });
        const VerifyReport r = verifyTimetable(s.db());
        // The counts must match before the loop indexes findings[i], and an ASSERT failure ends
        // the whole test. Findings are compared in order, so the verifier's reporting order is
        // part of what is tested.
        ASSERT_EQ(r.findings.size(), c.findings.size()) << (r.findings.empty() ? "" : r.findings[0].text);
        for (size_t i = 0; i < c.findings.size(); ++i) {
            EXPECT_NE(r.findings[i].text.find(c.findings[i].first), std::string::npos) << r.findings[i].text;
            EXPECT_EQ(r.findings[i].violation, c.findings[i].second) << r.findings[i].text;
        }
    }
}

// Teacher 1 teaches class 1 in periods 1 and 3 of Monday (one idle period, subject 1 twice that
// day in two runs, a hole in class 1's day); class 2 starts Monday in period 2 with teacher 2; subject 3 wants a double, placed.
TEST(Verify, QualityCounts)
{
    School s;
    // Subject 3 asks for a double in each of the four classes, hence doublesWanted 4. Class 3's
    // Tuesday periods 1 and 2 are the one double placed.
    s.db().exec("update kemubd set lianpai=1 where kemuid=3");
    s.assign();
    s.f.addLesson(1, 1, 1, 1, 1);
    s.f.addLesson(1, 3, 1, 1, 1);
    s.f.addLesson(1, 2, 2, 2, 2);
    s.f.addLesson(2, 1, 3, 3, 3);
    s.f.addLesson(2, 2, 3, 3, 3);
    const QualityReport q = timetableQuality(s.db());
    // Units are tenths of a lesson: five lessons make 50, and sixteen assignments of 50 make 800.
    // The JSON below shows them as 5 and 80.
    EXPECT_EQ(q.placedUnits, 50);
    EXPECT_EQ(q.totalUnits, 800);
    EXPECT_EQ(q.doublesPlaced, 1);
    EXPECT_EQ(q.doublesWanted, 4);
    EXPECT_EQ(q.subjectTwiceADay, 1) << "a double is no repeat";
    // Teacher 1 is free in period 2 between Monday periods 1 and 3. The same gap is class 1's hole
    // and splits subject 1 into two runs.
    EXPECT_EQ(q.teacherIdle, 1);
    // Teachers 1 and 2 teach on Monday and teacher 3 on Tuesday: three teacher-days.
    EXPECT_EQ(q.teacherDays, 3);
    // Only class 2's Monday starts after period 1.
    EXPECT_EQ(q.firstPeriodGaps, 1);
    EXPECT_EQ(q.classHoles, 1);
    EXPECT_EQ(q.subjectSplits, 1);
    EXPECT_EQ(q.json(), "{\"lessonsPlaced\": 5, \"lessonsTotal\": 80, \"doublesPlaced\": 1, \"doublesWanted\": 4, "
                        "\"subjectMoreThanOnceADay\": 1, \"teacherIdlePeriods\": 1, \"teacherDays\": 3, "
                        "\"classDaysStartingLate\": 1, \"classHoles\": 1, \"subjectSplits\": 1, \"scorerTotal\": 0}");
    // A fixed activity "不排" in the hole leaves no hole; "班会" there fills it.
    for (const auto& [name, holes] : {std::pair{"不排", 0}, std::pair{"班会", 0}}) {
        // Clears the fixed activities, so each name is tried alone in class 1's Monday period 2.
        s.db().exec("delete from gudinbd");
        s.f.addFixed(1, 2, 1, name);
        EXPECT_EQ(timetableQuality(s.db()).classHoles, holes) << name;
    }
}

}  // namespace
}  // namespace qv::engine
