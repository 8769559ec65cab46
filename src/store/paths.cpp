#include "store/paths.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace qv::store {

namespace {

std::string chosenFolder()
{
    if (const char* home = std::getenv("QUORVEX_HOME"); home && *home)
        return home;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        // An installed program (bin/ beside share/quorvex) keeps its data with the user even
        // when the folder is writable, as it is for root: never db.dat in /usr/bin.
        const bool installed = fs::is_directory(dir / "../share/quorvex", ec) || dir == "/usr/bin" ||
                               dir == "/usr/local/bin" || dir == "/bin";
        if (!installed && ::access(dir.c_str(), W_OK) == 0)
            return dir.string();
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return (fs::path(data) / "Quorvex").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : "/tmp") / ".local/share/Quorvex").string();
}

}  // namespace

std::string programFolder()
{
    std::string dir = chosenFolder();
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

std::string defaultDataFilePath() { return (fs::path(programFolder()) / "db.dat").string(); }

bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Nor links (FAT): a plain rename, after a last look at the target.
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found && !ec) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace qv::store
