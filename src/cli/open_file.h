#pragma once

#include "cli/command.h"
#include "store/datafile.h"

#include <string>

namespace qv::cli {

// Opens a data file as the program would; any failure becomes a CliError with the user's message.
inline void openDataFileOrThrow(store::DataFile& file, const std::string& path)
{
    auto r = file.open(path);
    if (r.status == store::OpenStatus::Missing)
        throw CliError{"找不到数据库文件：" + path};
    if (!r.ok())
        throw CliError{r.message};
}

}  // namespace qv::cli
