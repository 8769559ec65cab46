#pragma once

#include "cli/cli_login.h"
#include "cli/command.h"
#include "store/datafile.h"

#include <iostream>
#include <string>

namespace qv::cli {

// Opens a data file as the program would; what the opening repaired or found goes to stderr,
// and a failure becomes a CliError with the user's message (exit 3). Then the file's users have
// their say (exit 4), as the login does in the window.
inline void openDataFileOrThrow(store::DataFile& file, const std::string& path)
{
    auto r = file.open(path);
    for (const auto& note : r.notes)
        std::cerr << note << "\n";
    if (r.status == store::OpenStatus::Missing)
        throw CliError{store::missingMessage(path), kExitFile};
    if (!r.ok())
        throw CliError{r.message, kExitFile};
    checkUserMayRun(file);
}

}  // namespace qv::cli
