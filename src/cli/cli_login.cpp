// The file's users on the command line: a writing command on a file that asks who logs in
// needs a user with the right to write, as the window's login and role check demand.

#include "cli/cli_login.h"

#include "cli/command.h"
#include "store/database.h"
#include "store/users.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace qv::cli {

namespace {

constexpr size_t kMaxPassword = 4096;

// One line from `fd`, without its line break; false when nothing could be read.
bool readLine(int fd, std::string& out)
{
    out.clear();
    char c = 0;
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return any;
        any = true;
        if (c == '\n')
            break;
        if (out.size() < kMaxPassword)
            out += c;
    }
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    return true;
}

// The terminal's settings while echo is off, for a signal that ends the program meanwhile.
int gTty = -1;
termios gSaved{};

extern "C" void restoreEchoAndDie(int sig)
{
    ::tcsetattr(gTty, TCSAFLUSH, &gSaved);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Asks on the controlling terminal with echo off; false when there is no terminal.
bool askTerminal(const std::string& prompt, std::string& out)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return false;
    }
    gTty = tty;
    gSaved = saved;
    auto oldInt = ::signal(SIGINT, restoreEchoAndDie);
    auto oldTerm = ::signal(SIGTERM, restoreEchoAndDie);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    [[maybe_unused]] ssize_t written = ::write(tty, prompt.data(), prompt.size());
    const bool ok = readLine(tty, out);
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::signal(SIGINT, oldInt);
    ::signal(SIGTERM, oldTerm);
    gTty = -1;
    ::close(tty);
    return ok;
}

// Overwrites the password before its memory is let go.
struct Wiped {
    std::string text;
    ~Wiped() { ::explicit_bzero(text.data(), text.size()); }
};

}  // namespace

void checkUserMayRun(store::DataFile& file)
{
    const Invocation& who = invocation();
    const bool writes = who.access == Access::Writes;
    if (who.user.empty() && !writes)
        return;
    store::Database& db = file.db();
    const auto users = store::readUsers(db);
    if (who.user.empty()) {
        // A file that logs in without asking, or has no users at all, asks nothing here either.
        if (users.empty() || store::autoLoginDue(db, users))
            return;
        throw CliError{"这个数据库文件设有用户，修改数据的命令要用 --user 用户名 指明是谁"
                       "（密码从终端输入，或用 --password-fd N 从文件描述符N读入）。",
                       kExitLogin};
    }

    Wiped password;
    if (who.passwordFd >= 0) {
        if (!readLine(who.passwordFd, password.text))
            throw CliError{"从文件描述符" + std::to_string(who.passwordFd) + "读不到密码。", kExitLogin};
    } else if (!store::emptyPasswordUser(db, users, who.user) &&
               !askTerminal("用户“" + who.user + "”的密码：", password.text)) {
        throw CliError{"需要用户“" + who.user + "”的密码：请在终端中运行，或用 --password-fd N 从文件描述符N读入。",
                       kExitLogin};
    }
    const store::NamedLoginResult login = store::loginByName(db, users, who.user, password.text);
    switch (login.status) {
    case store::NamedLogin::NoSuchUser: throw CliError{"这个数据库文件没有用户“" + who.user + "”。", kExitLogin};
    case store::NamedLogin::WrongPassword: throw CliError{store::loginMessage(store::LoginCheck::WrongPassword), kExitLogin};
    case store::NamedLogin::Ok: break;
    }
    if (writes && login.state.isViewer())
        throw CliError{store::kViewerMayNotEdit, kExitLogin};
}

}  // namespace qv::cli
