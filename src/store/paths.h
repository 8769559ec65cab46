#pragma once
// Where the program keeps its own files ("db.dat", "info.ini", backups).

#include <string>

namespace qv::store {

// QUORVEX_HOME when set; else the executable's folder when it is writable (a portable
// install); else ~/.local/share/Quorvex. The folder is created when missing.
std::string programFolder();
std::string defaultDataFilePath();

// Moves `from` to `to` unless `to` exists (never replacing a file that appeared meanwhile);
// false with errno EEXIST when it does, or the rename's own errno.
bool renameNoReplace(const std::string& from, const std::string& to);

}  // namespace qv::store
