/*
 * Tests the SQLite wrapper: reading NULL columns, binding parameters, rolling back through the
 * Transaction guard, checking whether tables and columns exist, and throwing DbError on failure.
 * Each test gets a fresh database file in a temporary folder, holding one table t created in
 * SetUp.
 */
#include "store/database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace qv::store;

namespace {

struct DatabaseTest : ::testing::Test {
    qv::test::TempDir dir;
    Database db;
    void SetUp() override
    {
        // The second argument lets open create the file, since the temporary folder starts empty.
        db.open(dir.file("t.db"), true);
        db.execScript("create table t(id integer primary key, name text, n integer)");
    }
};

TEST_F(DatabaseTest, NullReadsAsZeroOrEmptyText)
{
    db.exec("insert into t(id, name, n) values(1, null, null)");
    Statement st = db.prepare("select name, n from t");
    ASSERT_TRUE(st.step());
    EXPECT_TRUE(st.isNull(0));
    // Columns can be looked up by name in any case, so "NAME" finds name; a NULL text reads as "".
    EXPECT_EQ(st.getText("NAME"), "");
    EXPECT_EQ(st.getInt("n"), 0);
    // max() over no rows yields NULL, which queryInt is expected to return as 0.
    EXPECT_EQ(db.queryInt("select max(id) from t where id > 5"), 0);
}

TEST_F(DatabaseTest, BoundTextIsNeverSql)
{
    // The quotes, semicolon and comment marker would break a statement built by pasting; bound as
    // a parameter, the value is stored and matched exactly.
    const std::string name = "O'Brien\"; drop table t; --";
    db.exec("insert into t(id, name) values(?, ?)", 1, name);
    EXPECT_EQ(db.queryInt("select count(*) from t where name=?", name), 1);
    Statement st = db.prepare("select name from t");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), name);
}

TEST_F(DatabaseTest, TransactionGuardRollsBackUnlessCommitted)
{
    try {
        Transaction tx(db);
        db.exec("insert into t(id, name) values(1, 'a')");
        // The duplicate key throws DbError, so commit() is skipped and the guard's destructor
        // rolls back the first insert too.
        db.exec("insert into t(id, name) values(1, 'duplicate')");  // fails: key taken
        tx.commit();
        FAIL() << "expected a store error";
    } catch (const DbError&) {
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.queryInt("select count(*) from t"), 0);

    {
        Transaction tx(db);
        db.exec("insert into t(id, name) values(2, 'kept')");
        tx.commit();
    }
    EXPECT_EQ(db.queryInt("select count(*) from t"), 1);
}

TEST_F(DatabaseTest, PresenceTestsIgnoreCase)
{
    EXPECT_TRUE(db.hasTable("T"));
    EXPECT_TRUE(db.hasColumn("t", "NaMe"));
    EXPECT_FALSE(db.hasColumn("t", "missing"));
    EXPECT_FALSE(db.hasTable("nothere"));
    // An absent table gives an empty list rather than an error.
    EXPECT_TRUE(db.columnNames("nothere").empty());
}

TEST_F(DatabaseTest, SyntaxErrorsAndMissingFilesThrow)
{
    EXPECT_THROW(db.exec("selec nothing"), DbError);
    Database other;
    // Without the create flag, a missing file is an error.
    EXPECT_THROW(other.open(dir.file("absent.db")), DbError);
}

}  // namespace
