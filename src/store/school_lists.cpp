/*
 * Reads the school's grades, classes, subjects and teachers as id-and-name pairs for choice lists,
 * each through one ordered query handed to a shared row reader; it also counts the subjects with a
 * positive jdyz value.
 */
#include "store/school_lists.h"

#include "store/database.h"

namespace qv::store {

namespace {

// Steps the statement to its end, taking column 0 as the id and column 1 as the name; a query with
// no rows gives an empty list.
std::vector<Named> named(Statement st)
{
    std::vector<Named> out;
    while (st.step())
        out.push_back({static_cast<int>(st.getInt(0)), st.getText(1)});
    return out;
}

}  // namespace

std::vector<Named> gradeList(Database& db) { return named(db.prepare("select jiid, jiname from jibd order by jiid")); }

std::vector<Named> classList(Database& db)
{
    return named(db.prepare("select banid, banname from banbd order by jiid, banid"));
}

std::vector<Named> classesOfGrade(Database& db, int grade)
{
    Statement st = db.prepare("select banid, banname from banbd where jiid=? order by banid");
    st.bind(1, grade);
    return named(std::move(st));
}

std::vector<Named> subjectList(Database& db)
{
    return named(db.prepare("select kemuid, kemuname from kemubd order by kemuid"));
}

std::vector<Named> teacherList(Database& db) { return named(db.prepare("select teaid, teaname from teabd order by teaid")); }

int subjectsKeptApart(Database& db) { return static_cast<int>(db.queryInt("select count(*) from kemubd where jdyz > 0")); }

}  // namespace qv::store
