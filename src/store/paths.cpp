#include "store/paths.h"

#include <unistd.h>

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
        if (::access(dir.c_str(), W_OK) == 0)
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

}  // namespace qv::store
