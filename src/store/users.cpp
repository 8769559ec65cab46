/*
 * Handles the data file's user list: reading users, logging in by list position or by name,
 * changing passwords, and adding and removing users. Passwords are stored only as hashes and are
 * checked by reading the stored hash for a row and passing it to verifyPassword. A successful
 * login yields a LoginState; later password changes and deletion act on its row, and createUser
 * refreshes its id and count after renumbering.
 */
#include "store/users.h"

#include "store/database.h"
#include "store/passwords.h"
#include "store/schema.h"

namespace qv::store {

namespace {

std::string storedPassword(Database& db, std::int64_t row)
{
    Statement st = db.prepare("select password from userbd where rowid=?");
    st.bind(1, row);
    // A row that no longer exists gives an empty stored value.
    return st.step() ? st.getText(0) : std::string{};
}

}  // namespace

std::string userLabelFor(const std::string& name, int storedType)
{
    // Any stored type other than kOperator is labelled as a viewer.
    return name + (storedType == kOperator ? "（操作员）" : "（浏览者）");
}

std::vector<UserEntry> readUsers(Database& db)
{
    std::vector<UserEntry> users;
    Statement st = db.prepare("select rowid, userid, username, usertype from userbd order by rowid");
    while (st.step())
        users.push_back({st.getInt(0), st.getInt(1), st.getText(2), static_cast<int>(st.getInt(3))});
    return users;
}

bool autoLoginDue(Database& db, const std::vector<UserEntry>& users)
{
    // Logs in without asking only when the file holds just the default user and that user's
    // password is empty.
    return users.size() == 1 && users[0].username == kDefaultUserName &&
           verifyPassword(storedPassword(db, users[0].row), "");
}

LoginState loginAs(const std::vector<UserEntry>& users, size_t index)
{
    const UserEntry& u = users.at(index);
    LoginState s;
    s.theUserNum = static_cast<int>(users.size());
    s.theUserId = u.userid;
    s.theUserRow = u.row;
    s.theUserName = u.username;
    // A sole user always acts as an operator, though its label still shows the stored type.
    s.theUserType = users.size() == 1 ? kOperator : u.usertype;
    s.userLabel = userLabelFor(u.username, u.usertype);
    return s;
}

LoginCheck checkLogin(Database& db, const std::vector<UserEntry>& users, int index, std::string_view password)
{
    // A negative or too-large index counts as no user rather than failing.
    if (index < 0 || index >= static_cast<int>(users.size()))
        return LoginCheck::NoUser;
    if (!verifyPassword(storedPassword(db, users[static_cast<size_t>(index)].row), password))
        return LoginCheck::WrongPassword;
    return LoginCheck::Ok;
}

std::string loginMessage(LoginCheck check)
{
    switch (check) {
    case LoginCheck::NoUser: return "请选择用户。";
    case LoginCheck::WrongPassword: return "密码错误。";
    case LoginCheck::Ok: break;
    }
    return {};
}

NamedLoginResult loginByName(Database& db, const std::vector<UserEntry>& users, std::string_view name,
                             std::string_view password)
{
    NamedLoginResult r;
    // Names may repeat, so each match is tried in turn and the first whose password verifies logs
    // in; WrongPassword remains when a name matched but none verified.
    for (size_t i = 0; i < users.size(); ++i) {
        if (users[i].username != name)
            continue;
        r.status = NamedLogin::WrongPassword;
        if (checkLogin(db, users, static_cast<int>(i), password) == LoginCheck::Ok)
            return {NamedLogin::Ok, loginAs(users, i)};
    }
    return r;
}

bool emptyPasswordUser(Database& db, const std::vector<UserEntry>& users, std::string_view name)
{
    for (size_t i = 0; i < users.size(); ++i)
        if (users[i].username == name && checkLogin(db, users, static_cast<int>(i), "") == LoginCheck::Ok)
            return true;
    return false;
}

PasswordChange changePassword(Database& db, const LoginState& who, std::string_view oldPassword,
                              std::string_view newPassword, std::string_view repeated)
{
    // The old password is checked before the repeat, so a wrong old password is reported even when
    // the new ones differ.
    if (!verifyPassword(storedPassword(db, who.theUserRow), oldPassword))
        return PasswordChange::WrongOld;
    if (newPassword != repeated)
        return PasswordChange::Mismatch;
    db.exec("update userbd set password=? where rowid=?", hashPassword(newPassword), who.theUserRow);
    return PasswordChange::Ok;
}

std::string passwordChangeMessage(PasswordChange result)
{
    switch (result) {
    case PasswordChange::WrongOld: return "原始密码错误。";
    case PasswordChange::Mismatch: return "再输入的新密码不相符。";
    case PasswordChange::Ok: return "密码修改完成";
    }
    return {};
}

NewUserCheck checkNewUser(std::string_view name, std::string_view password, std::string_view repeated)
{
    if (name.empty())
        return NewUserCheck::EmptyName;
    if (password != repeated)
        return NewUserCheck::Mismatch;
    return NewUserCheck::Ok;
}

std::string newUserMessage(NewUserCheck check)
{
    switch (check) {
    case NewUserCheck::EmptyName: return "用户名未填写";
    case NewUserCheck::Mismatch: return "再输入的密码与第一次输入的密码不相同。";
    case NewUserCheck::Ok: return "新建用户完成";
    }
    return {};
}

int createUser(Database& db, LoginState& who, std::string_view name, std::string_view password, int usertype)
{
    // Hashing happens before the transaction opens, so the transaction covers only the table
    // writes.
    const std::string hash = hashPassword(password);
    Transaction tx(db);
    // The placeholder userid is overwritten by the renumbering below; any type other than kViewer
    // is stored as operator.
    db.exec("insert into userbd(userid, username, password, usertype) values(100000, ?, ?, ?)", name, hash,
            usertype == kViewer ? kViewer : kOperator);
    std::vector<std::int64_t> rows;
    {
        Statement st = db.prepare("select rowid from userbd order by rowid");
        while (st.step())
            rows.push_back(st.getInt(0));
    }
    std::int64_t myNewId = who.theUserId;
    // Renumbers userids 1..n in rowid order so they stay dense after inserts and deletions, e.g.
    // rows 1, 3, 4 get ids 1, 2, 3; the caller's own new id is noted along the way.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto id = static_cast<std::int64_t>(i + 1);
        db.exec("update userbd set userid=? where rowid=?", id, rows[i]);
        if (rows[i] == who.theUserRow)
            myNewId = id;
    }
    tx.commit();
    // The caller's state changes only after commit, so it never refers to uncommitted numbering.
    who.theUserId = myNewId;
    who.theUserNum = static_cast<int>(rows.size());
    return who.theUserNum;
}

// Deletes by row only; userids keep a gap until the next createUser renumbers them.
void deleteUser(Database& db, const LoginState& who) { db.exec("delete from userbd where rowid=?", who.theUserRow); }

}  // namespace qv::store
