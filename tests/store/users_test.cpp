/*
 * Tests the login and user functions on a new data file whose userbd holds one default operator
 * without a password. readUsers lists the rows, and a user is picked by index into that list;
 * loginAs turns a pick into a LoginState carrying the user's id, type and label. changePassword,
 * createUser and deleteUser take that state and act on the logged-in row, and createUser renumbers
 * the ids and updates the state to follow. addUser stores hashed passwords so that rows look like
 * those the code under test writes.
 */
#include "store/datafile.h"
#include "store/passwords.h"
#include "store/users.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace qv::store;

namespace {

struct UsersTest : ::testing::Test {
    qv::test::TempDir dir;
    std::string path = dir.file("db.dat");
    DataFile file;
    void SetUp() override
    {
        createDataFile(path);
        ASSERT_TRUE(file.open(path).ok());
    }
    Database& db() { return file.db(); }
    void addUser(int id, const std::string& name, const std::string& password, int type)
    {
        // The password is hashed before binding, so checkLogin sees a hash just as it would for a
        // user the program created.
        db().exec("insert into userbd(userid, username, password, usertype) values(?,?,?,?)", id, name,
                  hashPassword(password), type);
    }
};

}  // namespace

TEST_F(UsersTest, SoleDefaultUserWithoutPasswordLogsInAutomatically)
{
    auto users = readUsers(db());
    ASSERT_EQ(users.size(), 1u);
    // The full label joins the name and the type word in full-width brackets.
    EXPECT_TRUE(autoLoginDue(db(), users));
    LoginState s = loginAs(users, 0);
    EXPECT_EQ(s.userLabel, "默认用户（操作员）");
    EXPECT_EQ(s.theUserType, kOperator);

    // A password, another name or a second user each make the dialog ask.
    LoginState me = s;
    // Each condition is undone before the next is tried, so each one alone is shown to stop the
    // automatic login.
    ASSERT_EQ(changePassword(db(), me, "", "secret", "secret"), PasswordChange::Ok);
    EXPECT_FALSE(autoLoginDue(db(), readUsers(db())));
    ASSERT_EQ(changePassword(db(), me, "secret", "", ""), PasswordChange::Ok);
    db().exec("update userbd set username='管理员'");
    EXPECT_FALSE(autoLoginDue(db(), readUsers(db())));
    db().exec("update userbd set username='默认用户'");
    addUser(2, "张三", "", kViewer);
    EXPECT_FALSE(autoLoginDue(db(), readUsers(db())));
}

TEST_F(UsersTest, LoginChecksThePasswordAgainstItsHash)
{
    db().exec("delete from userbd");
    addUser(1, "张三", "abc", kOperator);
    addUser(2, "李四", "", kViewer);
    auto users = readUsers(db());
    // Index -1 means no user was picked; the other indexes point into the users list, not at user
    // ids.
    EXPECT_EQ(checkLogin(db(), users, -1, ""), LoginCheck::NoUser);
    EXPECT_EQ(checkLogin(db(), users, 0, "abd"), LoginCheck::WrongPassword);
    // An empty entry does not pass against a nonempty password's hash.
    EXPECT_EQ(checkLogin(db(), users, 0, ""), LoginCheck::WrongPassword);
    EXPECT_EQ(checkLogin(db(), users, 0, "abc"), LoginCheck::Ok);
    EXPECT_EQ(checkLogin(db(), users, 1, ""), LoginCheck::Ok);
    EXPECT_EQ(checkLogin(db(), users, 1, "x"), LoginCheck::WrongPassword);
    EXPECT_EQ(loginMessage(LoginCheck::NoUser), "请选择用户。");
    EXPECT_EQ(loginMessage(LoginCheck::WrongPassword), "密码错误。");

    LoginState viewer = loginAs(users, 1);
    EXPECT_EQ(viewer.theUserType, kViewer);
    // With two users theUserNum reads 2, and after a third user is created below it reads 3.
    EXPECT_EQ(viewer.theUserNum, 2);
    EXPECT_EQ(viewer.userLabel, "李四（浏览者）");
}

// A sole viewer that has a password is asked to log in, and is then given operator rights while
// its label still names it a viewer.
TEST_F(UsersTest, SoleViewerLogsInWithOperatorRightsButKeepsItsLabel)
{
    db().exec("delete from userbd");
    addUser(1, "李四", "pw", kViewer);
    auto users = readUsers(db());
    EXPECT_FALSE(autoLoginDue(db(), users));
    LoginState s = loginAs(users, 0);
    EXPECT_EQ(s.theUserType, kOperator);
    EXPECT_EQ(s.userLabel, "李四（浏览者）");
}

TEST_F(UsersTest, ChangePasswordRules)
{
    LoginState me = loginAs(readUsers(db()), 0);
    EXPECT_EQ(changePassword(db(), me, "wrong", "a", "a"), PasswordChange::WrongOld);
    EXPECT_EQ(changePassword(db(), me, "", "a", "b"), PasswordChange::Mismatch);
    EXPECT_EQ(changePassword(db(), me, "", "新密码", "新密码"), PasswordChange::Ok);
    auto users = readUsers(db());
    EXPECT_EQ(checkLogin(db(), users, 0, "新密码"), LoginCheck::Ok);
    // The new password is stored as an argon2 hash, not as plain text.
    EXPECT_TRUE(db().hasRow("select 1 from userbd where password like '$argon2%'"));
}

TEST_F(UsersTest, NewUserChecks)
{
    EXPECT_EQ(checkNewUser("", "a", "a"), NewUserCheck::EmptyName);
    EXPECT_EQ(checkNewUser("王", "a", "b"), NewUserCheck::Mismatch);
    // An empty password is allowed for a new user.
    EXPECT_EQ(checkNewUser("王", "", ""), NewUserCheck::Ok);
    EXPECT_EQ(newUserMessage(NewUserCheck::EmptyName), "用户名未填写");
    EXPECT_EQ(newUserMessage(NewUserCheck::Mismatch), "再输入的密码与第一次输入的密码不相同。");
}

TEST_F(UsersTest, NewUserGetsTheNextIdAndRenumberingFollowsTheLoggedInRow)
{
    db().exec("delete from userbd");
    addUser(7, "甲", "", kOperator);
    addUser(9, "乙", "", kOperator);
    auto users = readUsers(db());
    LoginState me = loginAs(users, 1);  // 乙, id 9
    ASSERT_EQ(me.theUserId, 9);

    // The ids 7 and 9 are renumbered to 1 and 2 and the new user gets 3, the value returned; the
    // logged-in state follows 乙 from 9 to 2.
    EXPECT_EQ(createUser(db(), me, "丙", "p", kViewer), 3);
    EXPECT_EQ(me.theUserNum, 3);
    EXPECT_EQ(me.theUserId, 2);  // 乙 is now user 2
    users = readUsers(db());
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].userid, 1);
    EXPECT_EQ(users[1].userid, 2);
    EXPECT_EQ(users[2].userid, 3);
    EXPECT_EQ(users[2].username, "丙");
    EXPECT_EQ(users[2].usertype, kViewer);
    EXPECT_EQ(checkLogin(db(), users, 2, "p"), LoginCheck::Ok);

    // The password change and the deletion act on 乙, not on whoever holds its old id.
    EXPECT_EQ(changePassword(db(), me, "", "q", "q"), PasswordChange::Ok);
    // users was read before the change, yet "q" passes for 乙 while 甲 still logs in with an empty
    // password: the password is checked against the database.
    EXPECT_EQ(checkLogin(db(), users, 1, "q"), LoginCheck::Ok);
    EXPECT_EQ(checkLogin(db(), users, 0, ""), LoginCheck::Ok);
    // Only 乙's row goes, leaving 甲 and 丙 in their order.
    deleteUser(db(), me);
    users = readUsers(db());
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].username, "甲");
    EXPECT_EQ(users[1].username, "丙");
}

TEST_F(UsersTest, UserNamesMayRepeat)
{
    LoginState me = loginAs(readUsers(db()), 0);
    // A second user named like the first is added, and the logged-in user keeps id 1.
    createUser(db(), me, "默认用户", "", kOperator);
    EXPECT_EQ(readUsers(db()).size(), 2u);
    EXPECT_EQ(me.theUserId, 1);
}
