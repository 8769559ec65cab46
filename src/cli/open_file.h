#pragma once

#include "cli/command.h"
#include "store/datafile.h"

#include <iostream>
#include <string>

namespace qv::cli {

// Opens a data file as the program would; what the opening repaired or found goes to stderr,
// and a failure becomes a CliError with the user's message (exit 3).
inline void openDataFileOrThrow(store::DataFile& file, const std::string& path)
{
    auto r = file.open(path);
    for (const auto& note : r.notes)
        std::cerr << note << "\n";
    if (r.status == store::OpenStatus::Missing)
        throw CliError{store::missingMessage(path), kExitFile};
    if (!r.ok())
        throw CliError{r.message, kExitFile};
}

}  // namespace qv::cli
