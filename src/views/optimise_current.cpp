/*
 * Runs the optimisation stage on a copy of the saved data, kept in a private temporary folder, and
 * reads the grids the stage leaves back from that copy, so the open data file is only read.
 */
#include "views/optimise_current.h"

#include "engine/inputs.h"
#include "store/database.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace qv::views {

namespace {

// A folder only this user can read, gone with the object.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-optimise-XXXXXX").string();
        // mkdtemp makes the folder and fills in the XXXXXX in place, which is why it gets a
        // writable buffer and path is taken only afterwards.
        if (!::mkdtemp(pattern.data()))
            throw store::DbError("cannot make a scratch folder for the optimisation", 0, pattern, "mkdtemp");
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

}  // namespace

OptimisedTimetable optimiseSavedTimetable(store::Database& db, const engine::OptimiseRequest& request)
{
    const ScratchFolder scratch;
    const std::string copyPath = (scratch.path / "timetable.dat").string();
    // SQLite's vacuum into writes a copy of the open database to the scratch file.
    db.exec("vacuum into ?", copyPath);
    // copy is declared after scratch, so this database closes before its folder is removed,
    // whether the function returns or throws.
    store::Database copy;
    copy.open(copyPath);

    OptimisedTimetable out;
    engine::TimetableModel run;
    engine::loadBaseData(copy, run);
    const engine::OptimiseResult result = engine::optimiseStored(copy, run, request);
    out.lines = result.lines;
    if (result.cancelled) {
        out.cancelled = true;
        return out;
    }
    engine::TimetableModel after;
    // A fresh model reloads base and lesson data from the copy to get the grids the stage stored.
    engine::loadBaseData(copy, after);
    engine::LoadKeChenData(copy, after);
    out.grids = after.grids();
    return out;
}

}  // namespace qv::views
