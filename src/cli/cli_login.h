#pragma once

#include "store/datafile.h"

namespace qv::cli {

// Throws a CliError (exit 4) when the invocation's user may not run its command on the open
// file: a writing command on a file with users needs a user with the right to write; a user
// named on any command must give the right password.
void checkUserMayRun(store::DataFile& file);

}  // namespace qv::cli
