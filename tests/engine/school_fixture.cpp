/*
 * Builds one fresh data file per test in a temporary directory and fills its tables with one row
 * per helper call, all through db(). The constructor creates and opens the file and writes the
 * weekday rows and the single period-count row, so helpers may be called right after construction,
 * and the destructor closes the file. Helpers insert the given ids as they are, so parent rows
 * must be added first unless withoutLinks wraps the inserts.
 */
#include "school_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {

// path_ is built from dir_, which works because dir_ is declared before path_; each weekday row is
// named "d" plus its number, e.g. weekday 3 gets "d3".
SchoolFile::SchoolFile(std::vector<int> weekdays, int mor, int aft, int nig)
    : path_(dir_.file("school.dat"))
{
    store::createDataFile(path_);
    auto r = file_.open(path_);
    if (!r.ok())
        throw std::runtime_error("cannot open test file: " + r.message);
    for (int w : weekdays)
        db().exec("insert into daybd(dayid, dayname) values(?, ?)", w, "d" + std::to_string(w));
    db().exec("insert into jieshu(mor, aft, nig) values(?, ?, ?)", mor, aft, nig);
}

SchoolFile::~SchoolFile() { file_.close(); }

void SchoolFile::addGrade(int jiid, const std::string& name)
{
    db().exec("insert into jibd(jiid, jiname) values(?, ?)", jiid, name);
}

void SchoolFile::addClass(int banid, int jiid, const std::string& name)
{
    db().exec("insert into banbd(banid, banname, jiid, islock) values(?, ?, ?, 0)", banid,
              name.empty() ? "班" + std::to_string(banid) : name, jiid);
}

void SchoolFile::addSubject(int kemuid, const std::string& name, int maxjie, int lianpai, int roomid)
{
    db().exec("insert into kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz, kemuqz) "
              "values(?, ?, ?, ?, ?, ?, 0, 10)",
              kemuid, name.empty() ? "科" + std::to_string(kemuid) : name, "", maxjie, lianpai, roomid);
}

void SchoolFile::addTeacher(int teaid, const std::string& name)
{
    db().exec("insert into teabd(teaid, teaname, teaname2, islock) values(?, ?, '', 0)", teaid,
              name.empty() ? "师" + std::to_string(teaid) : name);
}

void SchoolFile::addAssignment(int teaid, int banid, int keid, int jieshu, int heban)
{
    db().exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(0, ?, ?, ?, ?, ?)", teaid, banid,
              keid, jieshu, heban);
}

void SchoolFile::addLesson(int weekday, int period, int banid, int teaid, int keid, int ishalf, int teshu)
{
    // Lesson ids count up from the table's largest: an empty table gives 1, and ids 1 and 2 give
    // 3.
    const auto next = db().queryInt("select coalesce(max(kechenid), 0) + 1 from kechenbd");
    db().exec("insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) "
              "values(?, ?, ?, ?, ?, ?, ?, ?)",
              next, weekday, period, banid, teaid, keid, teshu, ishalf);
}

void SchoolFile::addFixed(int weekday, int period, int banid, const std::string& name)
{
    // Every fixed row is written with gudinid 1.
    db().exec("insert into gudinbd(gudinid, gudinname, theday, thejie, theban) values(1, ?, ?, ?, ?)", name, weekday,
              period, banid);
}

void SchoolFile::addSchool(int classes, int subjects, int teachers)
{
    addGrade(1, "一年级");
    for (int c = 1; c <= classes; ++c)
        addClass(c, 1);
    for (int k = 1; k <= subjects; ++k)
        addSubject(k);
    for (int t = 1; t <= teachers; ++t)
        addTeacher(t);
}

void SchoolFile::withoutLinks(const std::function<void()>& fn)
{
    // Links are turned back on after fn returns, so later inserts are checked again.
    db().setForeignKeys(false);
    fn();
    db().setForeignKeys(true);
}

}  // namespace qv::test
