/*
 * Tests the period page: loading it from the database, editing the returned PeriodPage value,
 * saving it back, then checking tables or reloading. The Week fixture fills two days with lessons,
 * temporary-timetable lessons, subject marks and teacher marks at every period. Saves can then be
 * judged by which of those rows survive. The last two tests work on a PeriodPage in memory only,
 * covering the school/grade/class cell view and the rows of the times editor.
 */
#include "basedata/period_page.h"
#include "school_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using basedata::PeriodPage;
using basedata::Scope;

namespace {

// Lessons and marks at every period 1..11 on Monday and Saturday, one temporary timetable.
struct Week : test::SchoolFile {
    Week() : SchoolFile({1, 2, 3, 4, 5, 6}, 4, 4, 3)
    {
        addSchool(2, 1, 1);
        db().exec("insert into kechenbd_list(tmpkbid, tmpkbname, parentid) values(1, 't', 0)");
        for (int day : {1, 6})
            for (int p = 1; p <= 11; ++p) {
                addLesson(day, p, 1, 1, 1);
                db().exec("insert into kechenbd_tmp values(1,?,?,1,1,1,0,1)", day, p);
                db().exec("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(1,null,?,?,1)", day, p);
                db().exec("insert into teshutea(teaid, theday, thejie, teshu) values(1,?,?,3)", day, p);
            }
    }
    // Wraps queryInt so a test can read a count or a maximum from one SQL statement.
    std::int64_t count(const std::string& sql) { return db().queryInt(sql); }
};

}  // namespace

TEST(PeriodSave, UntickedSaturdayTakesItsLessons)
{
    Week w;
    PeriodPage page = basedata::loadPeriodPage(w.db());
    // Premise check: Saturday must be ticked on load. The save then has to delete its daybd row
    // and its lessons in both lesson tables, add a day 7 row, and leave Monday's 11 lessons
    // untouched.
    ASSERT_TRUE(page.DaySel[6]);
    page.DaySel[6] = false;
    page.DaySel[7] = true;
    basedata::savePeriodPage(w.db(), page);

    EXPECT_FALSE(w.db().hasRow("select 1 from daybd where dayid=6"));
    EXPECT_TRUE(w.db().hasRow("select 1 from daybd where dayid=7 and dayname='星期日'"));
    EXPECT_EQ(w.count("select count(*) from kechenbd where theday=6"), 0);
    EXPECT_EQ(w.count("select count(*) from kechenbd_tmp where theday=6"), 0);
    EXPECT_EQ(w.count("select count(*) from kechenbd where theday=1"), 11);
}

TEST(PeriodSave, FewerEveningPeriodsDropLessonsAndMarksBeyondTheDay)
{
    Week w;
    PeriodPage page = basedata::loadPeriodPage(w.db());
    // Worked example: the expected maximum after the save is 9. Lowering the evening count to 1
    // therefore removes two periods, so every row at periods 10 and 11 goes. Each table keeps 2
    // days × 9 periods = 18 rows.
    EXPECT_EQ(page.periods(), 11);
    page.nig = 1;
    basedata::savePeriodPage(w.db(), page);

    for (const char* table : {"kechenbd", "kechenbd_tmp", "teshuke", "teshutea"}) {
        EXPECT_EQ(w.count(std::string("select max(thejie) from ") + table), 9) << table;
        EXPECT_EQ(w.count(std::string("select count(*) from ") + table), 18) << table;
    }
    // The new evening count is stored in jieshu.
    EXPECT_EQ(w.count("select nig from jieshu"), 1);
}

TEST(PeriodSave, TimesNamesBandsAndFixedSlotsRoundTrip)
{
    Week w;
    PeriodPage page = basedata::loadPeriodPage(w.db());
    // TimeStr, JieName, PublicTime and PublicTimeStr are indexed by period number. The band at
    // index 4 sits before period 4, as beforjie shows below.
    page.TimeStr[1] = "8:00～8:45";
    page.JieName[2] = "早读'课";
    page.PublicTime[4] = "眼保健操";
    page.PublicTimeStr[4] = "10:20";
    page.layout = 2;
    basedata::setScopeCell(page, Scope{Scope::Class, 1}, 3, 2, "班会");
    basedata::setScopeCell(page, Scope{Scope::School, 0}, 5, 8, "无课");
    basedata::setScopeCell(page, Scope{Scope::School, 0}, 6, 1, "劳动");  // dropped with Saturday
    page.DaySel[6] = false;
    basedata::savePeriodPage(w.db(), page);

    // Two timebd rows are expected: period 1 for its time and period 2 for its custom name.
    EXPECT_EQ(w.count("select count(*) from timebd"), 2);  // default names without time: no row
    EXPECT_EQ(w.count("select beforjie from publictimebd"), 4);
    EXPECT_EQ(w.count("select count(*) from gudinbd"), 3);
    PeriodPage again = basedata::loadPeriodPage(w.db());
    EXPECT_EQ(again.JieName[2], "早读'课");
    // Periods without a stored row come back with their default names.
    EXPECT_EQ(again.JieName[5], "第5节");
    // The heading joins the period name and its time with a newline.
    EXPECT_EQ(basedata::periodHeading(again, 1), "第1节\n8:00～8:45");
    EXPECT_EQ(again.PublicTimeStr[4], "10:20");
    EXPECT_EQ(again.layout, 2);
    EXPECT_EQ(again.fixed[1][3][2], "班会");
    // The school cell set on Saturday is gone after reload, because unticking the day drops it.
    EXPECT_EQ(again.fixed[0][6][1], "");
}

TEST(PeriodScope, SchoolCellShowsWhetherClassesDiffer)
{
    Week w;
    PeriodPage page = basedata::loadPeriodPage(w.db());
    const Scope school{Scope::School, 0};
    // Setting one class makes the school cell and the cell of grade 1, which holds that class,
    // report kClassesDiffer, while the class itself shows its own text.
    basedata::setScopeCell(page, Scope{Scope::Class, 0}, 1, 1, "班会");
    auto cell = basedata::scopeCell(page, school, 1, 1);
    EXPECT_TRUE(cell.differs);
    EXPECT_EQ(cell.text, basedata::kClassesDiffer);
    EXPECT_EQ(basedata::scopeCell(page, Scope{Scope::Grade, 1}, 1, 1).text, basedata::kClassesDiffer);
    EXPECT_EQ(basedata::scopeCell(page, Scope{Scope::Class, 0}, 1, 1).text, "班会");
    // An empty value written through the school scope overwrites every class, so the cells agree
    // again.
    basedata::setScopeCell(page, school, 1, 1, "");
    EXPECT_FALSE(basedata::scopeCell(page, school, 1, 1).differs);
    EXPECT_EQ(basedata::scopeCell(page, school, 1, 1).text, "");
}

TEST(PeriodTimes, RepeatedNameRefusedAndBandsTakenOver)
{
    PeriodPage page;
    page.mor = 2;
    // Default names for every slot leave the band name as the only possible clash.
    for (int n = 0; n < basedata::kPeriodSlots; ++n)
        page.JieName[static_cast<size_t>(n)] = basedata::defaultJieName(n);
    page.PublicTime[1] = "课间操";
    // With two morning periods and one band after period 1, the rows are period 1, the band, then
    // period 2.
    auto rows = basedata::timeRows(page);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].band);
    rows[2].name = "课间操";
    // applyTimeRows returns a message when a period would take the band's name, and an empty
    // optional when it accepts the rows.
    EXPECT_EQ(basedata::applyTimeRows(page, rows), std::optional<std::string>("节名称不能重复（“课间操”）"));
    rows[2].name = "";
    rows[2].time = "9:00";
    rows[1].name = "";
    // Blank names fall back to defaults: period 2 gets "第2节" and keeps its new time, and the
    // blanked band row clears PublicTime[1].
    EXPECT_FALSE(basedata::applyTimeRows(page, rows));
    EXPECT_EQ(page.JieName[2], "第2节");
    EXPECT_EQ(page.TimeStr[2], "9:00");
    EXPECT_EQ(page.PublicTime[1], "");
}
