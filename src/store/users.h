#pragma once
// The users of a data file (table userbd) and the login rules. Passwords are only ever compared
// against their stored hashes; nothing here keeps a password.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::store {

class Database;

inline constexpr int kOperator = 1;
inline constexpr int kViewer = 2;

inline constexpr const char* kViewerMayNotEdit = "以“浏览者”身份登陆时不能修改数据。";
inline constexpr const char* kViewerMayNotBackup = "以“浏览者”身份登陆时不能使用备份数据的功能。";

// One row of userbd as the login dialog lists it; its password stays in the table.
struct UserEntry {
    std::int64_t row = 0;  // the row's identity, stable across renumbering
    std::int64_t userid = 0;
    std::string username;
    int usertype = kOperator;
};

// Who is logged in.
struct LoginState {
    int theUserNum = 0;
    std::int64_t theUserId = 0;
    std::int64_t theUserRow = 0;
    std::string theUserName;
    int theUserType = kOperator;
    std::string userLabel;  // name + "（操作员）" or name + "（浏览者）"
    bool loggedIn() const { return theUserRow != 0; }
    bool isViewer() const { return theUserType == kViewer; }
};

std::string userLabelFor(const std::string& name, int storedType);

// In the order the table returns them.
std::vector<UserEntry> readUsers(Database& db);

// A file whose only user is "默认用户" with an empty password logs in without asking.
bool autoLoginDue(Database& db, const std::vector<UserEntry>& users);

// The state after the chosen user logged in: a sole user is always an operator, while the label
// keeps the stored role.
LoginState loginAs(const std::vector<UserEntry>& users, size_t index);

enum class LoginCheck { Ok, NoUser, WrongPassword };
LoginCheck checkLogin(Database& db, const std::vector<UserEntry>& users, int index, std::string_view password);
std::string loginMessage(LoginCheck check);

// A login by name, as the command line gives it: the users of that name (names may repeat) are
// tried in table order, and the first whose password matches logs in.
enum class NamedLogin { Ok, NoSuchUser, WrongPassword };
struct NamedLoginResult {
    NamedLogin status = NamedLogin::NoSuchUser;
    LoginState state;
};
NamedLoginResult loginByName(Database& db, const std::vector<UserEntry>& users, std::string_view name,
                             std::string_view password);
// True when some user of that name has the empty password, so there is nothing to ask for.
bool emptyPasswordUser(Database& db, const std::vector<UserEntry>& users, std::string_view name);

enum class PasswordChange { Ok, WrongOld, Mismatch };
// Changes the logged-in user's password, checking the old one against the stored hash.
PasswordChange changePassword(Database& db, const LoginState& who, std::string_view oldPassword,
                              std::string_view newPassword, std::string_view repeated);
std::string passwordChangeMessage(PasswordChange result);

enum class NewUserCheck { Ok, EmptyName, Mismatch };
NewUserCheck checkNewUser(std::string_view name, std::string_view password, std::string_view repeated);
std::string newUserMessage(NewUserCheck check);

// Appends the user and renumbers every userid 1..n in table order, in one transaction. The
// logged-in user's id follows its own row; returns n.
int createUser(Database& db, LoginState& who, std::string_view name, std::string_view password, int usertype);

// Deletes the logged-in user's row.
void deleteUser(Database& db, const LoginState& who);

}  // namespace qv::store
