// Times the base-data saves on the large sample school with a full stored timetable: the class
// save reversing every class, the subject save reversing every subject, the period save, the
// teacher save with every teacher's number reversed.
//   basedata_bench [small|medium|large]

#include "basedata/class_page.h"
#include "basedata/period_page.h"
#include "basedata/subject_page.h"
#include "engine/demo_school.h"
#include "store/datafile.h"
#include "teachers/teacher_page.h"
#include "teachers/teacher_save.h"
#include "support/timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace qv;

namespace {

// The teacher windows at their capacity: 1000 classes, 1000 teachers, 10 subjects, every class
// taught each subject by one teacher (10,000 demands). What a redraw of the grid, the roster and
// the remaining list costs, and the save.
void capacityTimings(const std::string& path)
{
    // A fresh data file is created at the given path; if it cannot be opened, the function returns
    // before printing anything, and main goes on to remove the directory.
    store::createDataFile(path);
    store::DataFile file;
    if (!file.open(path).ok())
        return;
    store::Database& db = file.db();
    // Every seeding statement below runs between this begin and the commit at the end of the
    // block, so they are committed together.
    db.execScript("begin");
    db.execScript("insert into jibd values(1,'一年级'); insert into daybd values(1,'星期一'),(2,'星期二'),"
                  "(3,'星期三'),(4,'星期四'),(5,'星期五'); insert into jieshu values(4,4,0);");
    // The recursive counter starts at 1 and stops adding rows once i reaches 1000, giving banid 1
    // to 1000, all under jiid 1, the only row inserted into jibd.
    db.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
            "insert into banbd(banid, banname, jiid, islock) select i, '班' || i, 1, 0 from n");
    // The same counter gives 1000 teabd rows, teaid 1 to 1000.
    db.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
            "insert into teabd(teaid, teaname, teaname2, islock) select i, '教师' || i, '师' || i, 0 from n");
    // Here the counter stops at 10, giving kemuid 1 to 10, with their other columns zero or empty.
    db.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 10) "
            "insert into kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz) "
            "select i, '科' || i, '' , 0, 0, 0, 0 from n");
    // The cross join gives one kemujieshu row per subject and class pair: 10 × 1000 = 10,000 rows,
    // each with jieshu 30.
    db.exec("insert into kemujieshu(kemuid, banid, jieshu) select kemuid, banid, 30 from kemubd, banbd");
    // One renkebd row per class and subject pair. teaid is 1 + (banid*10 + kemuid) % 1000: banid 7
    // and kemuid 3 give 74, banid 100 and kemuid 1 give 1 + 1001 % 1000 = 2. banid*10 + kemuid
    // takes 10,000 consecutive values, 11 to 10010, so each teacher gets exactly ten demands.
    db.exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) "
            "select 0, 1 + (banid * 10 + kemuid) % 1000, banid, kemuid, 20, 0 from kemubd, banbd");
    db.execScript("commit");

    teachers::TeacherPage page;
    // page is declared outside the lambda so the loaded page outlives the timing and feeds every
    // measurement below.
    const double tLoad = bench::wallMs([&] { page = teachers::loadTeacherPage(db); });
    size_t cells = 0;
    const double tCells = bench::wallMs([&] {
        // The index is built inside the timed lambda, so tCells covers building it plus one
        // demands lookup per class; cells sums the sizes of those lookups.
        const teachers::CellIndex index(page);
        for (const auto& c : page.base.classes)
            cells += index.demands(c.banid, 1).size();
    });
    std::vector<std::string> summaries;
    const double tSummaries = bench::wallMs([&] { summaries = teachers::allRenKeStr(page); });
    std::vector<teachers::RemainderRow> remaining;
    const double tRemaining = bench::wallMs([&] { remaining = teachers::remainderRows(page); });
    // Only the time of this call is kept; its result is discarded.
    const double tPick = bench::wallMs([&] { teachers::pickTeacher(page, 7, 500, 5); });
    // With 1000 rows, an even count, reversing leaves no row at its old position, so the save sees
    // a changed order for every row.
    std::reverse(page.rows.begin(), page.rows.end());
    const double tSave = bench::wallMs([&] { teachers::saveTeacherPage(db, page); });
    std::printf("capacity: %zu classes, %zu teachers, %d demands\n", page.base.classes.size(), page.rows.size(),
                page.RenKeNum);
    std::printf("  teacher page load                 %8.1f ms\n", tLoad);
    std::printf("  grid cell index (redraw)          %8.1f ms (%zu cells of a row)\n", tCells, cells);
    std::printf("  every roster summary              %8.1f ms\n", tSummaries);
    std::printf("  remaining lessons list            %8.1f ms (%zu rows)\n", tRemaining, remaining.size());
    std::printf("  one pick                          %8.1f ms\n", tPick);
    std::printf("  teacher save (order reversed)     %8.1f ms\n", tSave);
}

}  // namespace

int main(int argc, char** argv)
{
    // A missing argument falls back to "large". An argument parseDemoSize rejects gives an empty
    // optional, which value_or also turns into Large.
    const auto size = engine::parseDemoSize(argc > 1 ? argv[1] : "large").value_or(engine::DemoSize::Large);
    // The process id in the directory name keeps concurrent runs apart. The remove_all at the end
    // deletes the whole tree, including the capacity file.
    const auto dir = std::filesystem::temp_directory_path() / ("qv_basedata_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "school.dat").string();
    // The summary from this call supplies the days, the periods per day and the counts that are
    // printed.
    const auto summary = engine::createDemoFile(path, size, 1);
    {
        // The DataFile is scoped to this block, so it is released before the capacity run opens
        // its own file.
        store::DataFile file;
        if (!file.open(path).ok())
            return 1;
        store::Database& db = file.db();
        // A stored lesson for every unit of every assignment, spread over the week without regard
        // to clashes: the saves' work grows with the rows, not with their sense.
        db.execScript("begin");
        const int periods = summary.periodsPerDay;
        // Each renkebd row r is paired with each n.i from 0 to 9 while n.i * 10 < jieshu; jieshu
        // 25 gives i = 0, 1, 2. kechenid = rowid*10 + i stays unique because i < 10. The day is 1
        // + (rowid + i) % days: rowid 12, i 1 and 5 days give day 4. The period is 1 + (rowid/5 +
        // i) % periods, using integer division.
        db.exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < 9) "
                "insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) "
                "select r.rowid * 10 + n.i, 1 + ((r.rowid + n.i) % ?), 1 + ((r.rowid / 5 + n.i) % ?), banid, teaid, "
                "keid, 0, 0 from renkebd r, n where n.i * 10 < r.jieshu",
                summary.days, periods);
        db.execScript("commit");
        // This count is taken before any save, so it can be set against lessonsAfter, which is
        // counted after the teacher saves.
        const auto lessons = db.queryInt("select count(*) from kechenbd");

        basedata::ClassPage classes = basedata::loadClassPage(db);
        // The classes are reversed within each grade, not across grades.
        for (auto& g : classes.grades)
            std::reverse(g.classes.begin(), g.classes.end());
        // Only the class save is timed; the class page load above is left out.
        const double tClass = bench::wallMs([&] { basedata::saveClassPage(db, classes); });

        basedata::SubjectPage subjects;
        const double tLoad = bench::wallMs([&] { subjects = basedata::loadSubjectPage(db); });
        std::reverse(subjects.rows.begin(), subjects.rows.end());
        const double tSubject = bench::wallMs([&] { basedata::saveSubjectPage(db, subjects); });

        // The period page is saved exactly as it was loaded.
        basedata::PeriodPage periodsPage = basedata::loadPeriodPage(db);
        const double tPeriod = bench::wallMs([&] { basedata::savePeriodPage(db, periodsPage); });

        teachers::TeacherPage assignments;
        const double tTeaLoad = bench::wallMs([&] { assignments = teachers::loadTeacherPage(db); });
        std::reverse(assignments.rows.begin(), assignments.rows.end());
        const double tTeacher = bench::wallMs([&] { teachers::saveTeacherPage(db, assignments); });
        // The load is inside the timing here, so this figure includes the cost of a load such as
        // tTeaLoad.
        const double tTeacherSame = bench::wallMs([&] { teachers::saveTeacherPage(db, teachers::loadTeacherPage(db)); });
        const auto lessonsAfter = db.queryInt("select count(*) from kechenbd");

        std::printf("classes %d, subjects %d, assignments %d, stored lessons %lld\n", summary.classes,
                    summary.subjects, summary.assignments, static_cast<long long>(lessons));
        std::printf("class save (all classes reversed)   %8.1f ms\n", tClass);
        std::printf("subject page load                   %8.1f ms\n", tLoad);
        std::printf("subject save (all subjects reversed) %7.1f ms\n", tSubject);
        std::printf("period save                         %8.1f ms\n", tPeriod);
        std::printf("teacher page load                   %8.1f ms\n", tTeaLoad);
        std::printf("teacher save (all teachers reversed) %7.1f ms (%d teachers; stored lessons after it %lld)\n", tTeacher,
                    summary.teachers, static_cast<long long>(lessonsAfter));
        std::printf("teacher load + save, no change      %8.1f ms\n", tTeacherSame);
    }
    // The capacity file lives in the same temporary directory, so the remove_all below deletes it
    // too.
    capacityTimings((dir / "capacity.dat").string());
    std::filesystem::remove_all(dir);
    return 0;
}
