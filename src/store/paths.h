#pragma once
// Where the program keeps its own files ("db.dat", "info.ini", backups).

#include <string>

namespace qv::store {

// QUORVEX_HOME when set; else the executable's folder when it is writable (a portable
// install); else ~/.local/share/Quorvex. The folder is created when missing.
std::string programFolder();
std::string defaultDataFilePath();

}  // namespace qv::store
