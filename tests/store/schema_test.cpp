/*
 * Checks that a newly created data file and an upgraded old-layout file end with the same
 * structure, that opening an old file upgrades it once, that a failing upgrade leaves the old
 * columns and tables as they were, and that foreign keys carry teacher renumbering and class or
 * day deletions into every dependent table. layoutOf renders the structure as text and dumpOf the
 * rows, so two files, or one file across two opens, can be compared with a single string equality.
 * makeOldLayoutFile writes an old file holding only the base tables; the tests then upgrade it
 * through DataFile::open or upgradeSchema. CascadeTest gives each cascade test a new file with
 * linked rows.
 */
#include "store/database.h"
#include "store/datafile.h"
#include "store/passwords.h"
#include "store/schema.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace qv::store;

namespace {

// Table names, their columns with types, and their links: what two files must share to be the same layout.
std::string layoutOf(Database& db)
{
    std::string out;
    // Tables are sorted on lower(name), so a different creation order or letter case of table
    // names still gives the same order in both files.
    Statement tables = db.prepare("select name from sqlite_master where type='table' order by lower(name)");
    std::vector<std::string> names;
    while (tables.step())
        names.push_back(tables.getText(0));
    for (const auto& t : names) {
        out += t + "(";
        // Columns keep their cid order and have their names and types lowercased; pk is nonzero
        // for key columns, so a table t with one column "A INTEGER primary key" renders as "t(a
        // integer pk,)".
        Statement cols = db.prepare("select lower(name), lower(type), pk from pragma_table_info(?) order by cid");
        cols.bind(1, t);
        while (cols.step())
            out += cols.getText(0) + " " + cols.getText(1) + (cols.getInt(2) ? " pk" : "") + ",";
        out += ") links[";
        // The update and delete actions are part of each link, so two files whose keys point the
        // same way but cascade differently do not compare equal.
        Statement fks = db.prepare(
            "select lower(\"from\"), lower(\"table\"), lower(\"to\"), on_update, on_delete from pragma_foreign_key_list(?) "
            "order by lower(\"from\")");
        fks.bind(1, t);
        while (fks.step())
            out += fks.getText(0) + "->" + fks.getText(1) + "." + fks.getText(2) + " " + fks.getText(3) + "/" +
                   fks.getText(4) + ";";
        out += "]\n";
    }
    return out;
}

std::string dumpOf(Database& db)
{
    std::string out;
    for (const auto& t : db.tableNames()) {
        // Table names come from the file itself, so they are quoted before being put into the SQL
        // text.
        Statement st = db.prepare("select * from " + quoteIdent(t));
        while (st.step()) {
            out += t + ":";
            for (int i = 0; i < st.columnCount(); ++i)
                out += st.getText(i) + "|";
            out += "\n";
        }
    }
    return out;
}

// An old-layout file: only the base tables, whole lessons, plain-text passwords.
void makeOldLayoutFile(const std::string& path)
{
    Database db;
    db.open(path, true);
    createBaseTables(db);
    // Lesson counts are whole lessons here (5 and 4) and passwords are plain text ('secret' and
    // empty); the opening test expects them to read 50 and 40, and as hashes, after the upgrade.
    db.execScript(R"SQL(
        insert into jibd values(1, '高一');
        insert into banbd values(1, '高一(1)班', 1, 0);
        insert into banbd values(2, '高一(2)班', 1, 0);
        insert into daybd values(1, '星期一');
        insert into kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai) values(1, '语文', '', 0, 0);
        insert into teabd values(1, '张三丰', '', 0);
        insert into kemujieshu values(1, 1, 5);
        insert into kemujieshu values(1, 2, 4);
        insert into renkebd values(0, 1, 1, 1, 5, 0);
        insert into kechenbd values(1, 1, 1, 1, 1, 1, 800);
        insert into kechenbd values(2, 1, 2, 1, 1, 1, 700);
        insert into userbd values(1, '教务处', 'secret', 1);
        insert into userbd values(2, '访客', '', 2);
    )SQL");
    // Closed so that the later opens find everything written.
    db.close();
}

TEST(Schema, NewFileEqualsUpgradedOldFile)
{
    qv::test::TempDir dir;
    createSchemaFile(dir.file("new.dat"));
    makeOldLayoutFile(dir.file("old.dat"));
    Database fresh, old;
    fresh.open(dir.file("new.dat"));
    old.open(dir.file("old.dat"));
    upgradeSchema(old);
    // Only structure is compared here; the row checks follow.
    EXPECT_EQ(layoutOf(fresh), layoutOf(old));
    // Each of these tables must exist in a newly created file.
    for (const char* t : {"kechenbd_list", "kechenbd_tmp", "roombd", "JianKao_Tea", "Z_KemuMD", "KemuNearBd",
                          "KemuXorBd"})
        EXPECT_TRUE(fresh.hasTable(t)) << t;
    // Exactly one setting row must say that rooms are shown.
    EXPECT_EQ(fresh.queryInt("select count(*) from setting where setName='场室' and setVar='显示'"), 1);
    Statement user = fresh.prepare("select username, password, usertype from userbd");
    // A new file holds exactly one user: the default name, a hash that verifies against an empty
    // password, and type 1.
    ASSERT_TRUE(user.step());
    EXPECT_EQ(user.getText(0), kDefaultUserName);
    EXPECT_TRUE(verifyPassword(user.getText(1), ""));
    EXPECT_EQ(user.getInt(2), 1);
    EXPECT_FALSE(user.step());
}

TEST(Schema, OldLayoutUpgradesOnceThroughOpening)
{
    qv::test::TempDir dir;
    const auto path = dir.file("old.dat");
    makeOldLayoutFile(path);

    DataFile file;
    ASSERT_TRUE(file.open(path).ok());
    auto& db = file.db();
    // Old whole-lesson counts are scaled by ten: 5 reads as 50 and 4 as 40, and renkebd's 5 as 50
    // too.
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=1"), 50);
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=2"), 40);
    EXPECT_EQ(db.queryInt("select jieshu from renkebd"), 50);
    EXPECT_TRUE(iequals(db.columnType("kemujieshu", "jieshu"), "integer"));
    // Existing lessons get counter values in their order, and new ones follow.
    EXPECT_EQ(db.queryInt("select difid from kechenbd where kechenid=2"), 2);
    // The next inserted lesson gets rowid 3, after the two upgraded rows; it is deleted again so
    // the dump below holds only what the upgrade produced.
    db.exec("insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu) values(3, 1, 3, 1, 1, 1, 0)");
    EXPECT_EQ(db.lastInsertRowid(), 3);
    db.exec("delete from kechenbd where kechenid=3");
    EXPECT_TRUE(file.shortNameQuestionDue());
    {
        Statement st = db.prepare("select username, password from userbd order by userid");
        ASSERT_TRUE(st.step());
        // The plain password was replaced by a hash, and the check is case-sensitive.
        EXPECT_TRUE(isPasswordHash(st.getText(1)));
        EXPECT_TRUE(verifyPassword(st.getText(1), "secret"));
        EXPECT_FALSE(verifyPassword(st.getText(1), "Secret"));
        ASSERT_TRUE(st.step());
        EXPECT_TRUE(verifyPassword(st.getText(1), ""));
    }
    // The dump after a second open must equal this one: opening an already upgraded file changes
    // no row.
    const std::string afterFirst = dumpOf(db);
    file.close();

    ASSERT_TRUE(file.open(path).ok());
    EXPECT_EQ(dumpOf(file.db()), afterFirst);
    file.close();
}

TEST(Schema, FailedUpgradeLeavesNoTableHalfChanged)
{
    qv::test::TempDir dir;
    const auto path = dir.file("old.dat");
    makeOldLayoutFile(path);
    {
        // A stray table in the way of the temporary timetables makes the upgrade fail after the
        // lesson units were converted.
        Database db;
        // A plain Database is used so that nothing upgrades the file; its block ends before
        // DataFile opens the same file.
        db.open(path);
        db.execScript("create table kechenbd_tmp(x integer)");
    }
    DataFile file;
    auto r = file.open(path);
    // Open reports the file as damaged rather than failing silently, and its message begins with
    // the shared damaged text.
    EXPECT_EQ(r.status, OpenStatus::Damaged);
    EXPECT_TRUE(r.message.starts_with(damagedMessage())) << r.message;

    Database db;
    // Reopened without DataFile, the file still shows the pre-upgrade count 5, the old column
    // type, no ishalf column and no kechenbd_list: the already converted lesson units were undone
    // together with the rest.
    db.open(path);
    EXPECT_EQ(db.queryInt("select jieshu from kemujieshu where banid=1"), 5);
    EXPECT_FALSE(iequals(db.columnType("kemujieshu", "jieshu"), "integer"));
    EXPECT_FALSE(db.hasColumn("kechenbd", "ishalf"));
    EXPECT_FALSE(db.hasTable("kechenbd_list"));
}

// Two classes and two teachers (7 and 8), each with its own rows in the dependent tables, so after
// a change to one, the other's rows show that the cascade touched only the changed one.
struct CascadeTest : ::testing::Test {
    qv::test::TempDir dir;
    DataFile file;
    void SetUp() override
    {
        const auto path = dir.file("c.dat");
        createDataFile(path);
        ASSERT_TRUE(file.open(path).ok());
        file.db().execScript(R"SQL(
            insert into jibd values(1, '初一');
            insert into banbd values(1, '1班', 1, 0);
            insert into banbd values(2, '2班', 1, 0);
            insert into daybd values(1, '星期一');
            insert into kemubd(kemuid, kemuname) values(1, '语文');
            insert into teabd(teaid, teaname) values(7, '王老师');
            insert into teabd(teaid, teaname) values(8, '李老师');
            insert into kemujieshu values(1, 1, 50);
            insert into kemujieshu values(1, 2, 50);
            insert into renkebd values(0, 7, 1, 1, 50, 0);
            insert into renkebd values(1, 8, 2, 1, 50, 0);
            insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke) values(1, 1, 1, 1, 7, 1);
            insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke) values(2, 1, 1, 2, 8, 1);
            insert into kechenbd_list(tmpkbid, tmpkbname, parentid) values(1, '代课', 0);
            insert into kechenbd_tmp values(1, 1, 2, 1, 7, 1, 0, 1);
            insert into kechenbd_tmp values(2, 1, 2, 2, 8, 1, 0, 1);
            insert into gudinbd values(1, '升旗', 1, 1, 1);
            insert into gudinbd values(1, '升旗', 1, 1, 2);
            insert into teshutea values(7, 1, 1, 3);
            insert into teaman values(1, 7);
            insert into teawife values(1, 8);
            insert into Z_Tea values(1, '语文组');
            insert into Z_TeaMD values(1, 7);
            insert into JianKao_List(JianKaoID, JianKaoName) values(1, '期中');
            insert into JianKao_Tea values(1, 1, 7, 1, 0);
            insert into JianKao_RulerTeaIsPai values(7, 1, 1);
        )SQL");
    }
};

TEST_F(CascadeTest, RenumberingATeacherReachesEveryDependentColumn)
{
    auto& db = file.db();
    // For every listed column teacher 7 must be gone and exactly one row must now hold 3; teawife
    // links teacher 8, so it is checked by renumbering 8 to 9.
    db.exec("update teabd set teaid=3 where teaid=7");
    const std::vector<std::pair<std::string, std::string>> columns = {
        {"renkebd", "teaid"},   {"kechenbd", "thetea"},     {"teshutea", "teaid"},
        {"teaman", "man"},      {"Z_TeaMD", "TeaId"},       {"kechenbd_tmp", "theTea"},
        {"JianKao_Tea", "TeaID"}, {"JianKao_RulerTeaIsPai", "teaid"},
    };
    for (const auto& [table, column] : columns) {
        EXPECT_EQ(db.queryInt("select count(*) from " + table + " where " + column + "=7"), 0) << table;
        EXPECT_EQ(db.queryInt("select count(*) from " + table + " where " + column + "=3"), 1) << table;
    }
    db.exec("update teabd set teaid=9 where teaid=8");
    EXPECT_EQ(db.queryInt("select wife from teawife"), 9);
}

TEST_F(CascadeTest, DeletingAClassRemovesItsRowsEverywhere)
{
    auto& db = file.db();
    // Each dependent column must keep no row for class 1 and exactly one for class 2.
    db.exec("delete from banbd where banid=1");
    for (std::string col : {"kemujieshu.banid", "renkebd.banid", "kechenbd.theban", "kechenbd_tmp.theban",
                            "gudinbd.theban"}) {
        auto dot = col.find('.');
        std::string table = col.substr(0, dot), column = col.substr(dot + 1);
        EXPECT_EQ(db.queryInt("select count(*) from " + table + " where " + column + "=1"), 0) << col;
        EXPECT_EQ(db.queryInt("select count(*) from " + table + " where " + column + "=2"), 1) << col;
    }
    // Removing a day takes the lessons of both timetables on it.
    db.exec("delete from daybd where dayid=1");
    // After the class deletion one lesson is left in each timetable (class 2's), and it is on day
    // 1, so both counts drop to 0.
    EXPECT_EQ(db.queryInt("select count(*) from kechenbd"), 0);
    EXPECT_EQ(db.queryInt("select count(*) from kechenbd_tmp"), 0);
}

}  // namespace
