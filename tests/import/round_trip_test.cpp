// Every sheet the program writes for an import, written to a file, read back and imported into
// the data file it came from, leaves the stored tables as they were: on the real schools beside
// the project (skipped where absent) and on the large sample school.

#include "basedata/subject_page.h"
#include "engine/constraints.h"
#include "engine/demo_school.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "export/basedata_export.h"
#include "export/timetable_export.h"
#include "import/list_imports.h"
#include "import/teacher_imports.h"
#include "import/timetable_import.h"
#include "sheets/workbook_reader.h"
#include "sheets/xlsx_writer.h"
#include "store/datafile.h"
#include "support/temp_dir.h"
#include "teachers/teacher_page.h"
#include "teachers/teacher_save.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qv;

namespace {

// Writes every row as its columns' text joined by commas and closed with a semicolon. A table
// before and after can then be compared as one string, and no rows give an empty string.
std::string dump(store::Database& db, const std::string& sql)
{
    std::string out;
    auto st = db.prepare(sql);
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c)
            out += st.getText(c) + (c + 1 < st.columnCount() ? "," : "");
        out += ";";
    }
    return out;
}

// Each parameter is a school. large builds the demo school, and any other name runs the SQL script
// of that name from QUORVEX_SCHOOLS_DIR into a new data file.
class RoundTrip : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // Set with overwrite for every test and removed again in TearDown.
        setenv("QUORVEX_HOME", dir.path().c_str(), 1);
        path = dir.file("school.dat");
        if (GetParam() == "large") {
            engine::createDemoFile(path, engine::DemoSize::Large, 1);
            ASSERT_TRUE(file.open(path).ok());
            return;
        }
        const auto sql = std::filesystem::path(QUORVEX_SCHOOLS_DIR) / (GetParam() + ".sql");
        // GTEST_SKIP in SetUp skips the test body as well.
        if (!std::filesystem::exists(sql))
            GTEST_SKIP() << sql.string() << " is absent";
        store::createDataFile(path);
        ASSERT_TRUE(file.open(path).ok());
        std::ifstream in(sql);
        std::stringstream text;
        text << in.rdbuf();
        file.db().execScript(text.str());
    }
    void TearDown() override { unsetenv("QUORVEX_HOME"); }

    // Through a real file, as the user's spreadsheet program would hand it back.
    sheets::Sheet throughFile(const sheets::Workbook& book)
    {
        // Each call overwrites the same book.xlsx and reads back its first sheet.
        const std::string xlsx = dir.file("book.xlsx");
        sheets::writeXlsx(book, xlsx);
        return sheets::readWorkbook(xlsx).sheet(0);
    }

    test::TempDir dir;
    std::string path;
    store::DataFile file;
};

TEST_P(RoundTrip, LessonCountsAssignmentsAndGroupsReadBackUnchanged)
{
    store::Database& db = file.db();
    // Groups of both kinds, so that their sheets have something to carry.
    db.exec("insert into Z_Tea values(1, '第一组'), (2, '第二组')");
    db.exec("insert into Z_TeaMD select 1, teaid from teabd where teaid % 3 = 0");
    db.exec("insert into Z_TeaMD select 2, teaid from teabd where teaid % 3 = 1");
    db.exec("insert into Z_Kemu values(1, '主科')");
    db.exec("insert into Z_KemuMD select 1, kemuid from kemubd where kemuid % 2 = 0");
    // Every snapshot query sorts fully, so equal tables give equal dumps whatever order the import
    // wrote rows in.
    const std::string countsSql = "select kemuid, banid, jieshu from kemujieshu order by 1, 2";
    const std::string subjectsSql = "select kemuid, kemuname from kemubd order by 1";
    const std::string assignmentsSql = "select teaid, banid, keid, jieshu, heban from renkebd order by 1, 2, 3, 4, 5";
    const std::string teachersSql = "select teaid, teaname, teaname2 from teabd order by 1";
    const std::string groupsSql = "select g.ZMC, m.TeaId from Z_Tea g join Z_TeaMD m on m.ZId = g.ZId order by 1, 2";
    const std::string subjectGroupsSql =
        "select g.ZMC, m.KemuId from Z_Kemu g join Z_KemuMD m on m.ZId = g.ZId order by 1, 2";
    const std::string counts = dump(db, countsSql), subjects = dump(db, subjectsSql);
    const std::string assignments = dump(db, assignmentsSql), teachers = dump(db, teachersSql);
    const std::string groups = dump(db, groupsSql), subjectGroups = dump(db, subjectGroupsSql);
    // With no assignments, the assignment comparison would pass on two empty strings.
    ASSERT_FALSE(assignments.empty());

    {
        basedata::SubjectPage page = basedata::loadSubjectPage(db);
        const importing::ImportCount read =
            importing::importLessonCounts(throughFile(exporting::lessonCountsBook(page)), page);
        // Read back, the sheet exported from this same page adds no subject and is expected to
        // match.
        EXPECT_EQ(read.added, 0);
        EXPECT_FALSE(read.matchedNothing);
        basedata::saveSubjectPage(db, page);
    }
    EXPECT_EQ(dump(db, countsSql), counts);
    EXPECT_EQ(dump(db, subjectsSql), subjects);

    {
        teachers::TeacherPage page = teachers::loadTeacherPage(db);
        importing::importAssignments(throughFile(exporting::assignmentBook(exporting::loadAssignmentData(db))), page);
        // saveTeacherPage is expected to return false here, and the streamed text is shown only if
        // it does not.
        EXPECT_FALSE(teachers::saveTeacherPage(db, page)) << "a merged group was broken up";
    }
    EXPECT_EQ(dump(db, assignmentsSql), assignments);
    EXPECT_EQ(dump(db, teachersSql), teachers);

    for (const auto kind : {basedata::GroupKind::Teacher, basedata::GroupKind::Subject})
        importing::importGroups(db, throughFile(exporting::groupsBook(db, kind)), kind);
    EXPECT_EQ(dump(db, groupsSql), groups);
    EXPECT_EQ(dump(db, subjectGroupsSql), subjectGroups);
}

// The whole-school template of a school without merged classes: the schools are made so (their
// merged groups split, half lessons rounded down), scheduled, and the template read back.
TEST_P(RoundTrip, TheWholeSchoolTemplateReadsBackToTheSameTimetable)
{
    store::Database& db = file.db();
    // Merged classes are dropped and counts are rounded down to whole lessons of ten units. For
    // example, 35 becomes 30 through integer division, so the template has no half lessons to
    // carry.
    db.exec("update renkebd set heban = 0, jieshu = jieshu / 10 * 10");
    db.exec("update kemujieshu set jieshu = jieshu / 10 * 10");
    {
        // Scheduling with seed 1 fills kechenbd, which is snapshotted below and must not be empty.
        engine::TimetableModel m;
        engine::loadBaseData(db, m);
        engine::RunRequest r;
        r.options = engine::loadPaiOpt(db);
        r.seed = 1;
        engine::runScheduling(db, m, r);
    }
    const std::string lessonsSql =
        "select theban, theday, thejie, ishalf, thetea, theke from kechenbd order by 1, 2, 3, 4, 5, 6";
    const std::string lessons = dump(db, lessonsSql);
    ASSERT_FALSE(lessons.empty());

    const importing::ImportSchool school = importing::loadImportSchool(db);
    if (importing::hasRepeatedTeacherNames(school))
        GTEST_SKIP() << "two teachers share a name: the whole-school sheet cannot tell them apart";
    const importing::TimetableSheetCheck check =
        importing::checkTimetableSheet(throughFile(exporting::wholeTemplateBook(db, true)), school);
    // gtest evaluates streamed text only when the check fails, so front() is reached only when
    // that list is not empty.
    ASSERT_TRUE(check.ok()) << check.errors.front();
    EXPECT_TRUE(check.newSubjects.empty()) << check.newSubjects.front();
    EXPECT_TRUE(check.newTeachers.empty()) << check.newTeachers.front();
    EXPECT_TRUE(check.unmatchedClasses.empty()) << check.unmatchedClasses.front();
    // A template of the stored timetable must report no change before the import rewrites the same
    // lessons.
    EXPECT_TRUE(importing::timetableChanges(db, school, check).none());
    importing::importTimetable(db, school, check);
    EXPECT_EQ(dump(db, lessonsSql), lessons);
}

// The name generator turns each - into _, since gtest accepts only letters, digits and underscores
// in parameter names.
INSTANTIATE_TEST_SUITE_P(Schools, RoundTrip,
                         ::testing::Values("large", "an-2008", "id-netura", "in-stmarys", "it-ancona", "it-base2010",
                                           "it-liceo", "na-egs", "na-namibia16", "na-standrews", "ro-medgidia"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
