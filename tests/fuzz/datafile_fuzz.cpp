// Any bytes as a data file: opening (header, lock, recovery, upgrade, presence flags), then every
// loader and the text grid, must end in a refusal or a loaded model, never in a crash.

#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "engine/timetable_text.h"
#include "store/datafile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/dev/shm/qv-fuzz-" + std::to_string(::getpid()) + ".dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    {
        qv::store::DataFile file;
        if (file.open(path).ok()) {
            try {
                qv::engine::TimetableModel m;
                qv::engine::loadBaseData(file.db(), m);
                qv::engine::LoadKeChenData(file.db(), m);
                qv::engine::loadHebanArr(file.db());
                for (int c = 1; c <= m.MaxBanID && c <= 3; ++c)
                    qv::engine::timetableText(m, qv::engine::TimetableOf::Class, c);
                for (int t = 1; t <= m.TeaOldNum && t <= 3; ++t)
                    qv::engine::timetableText(m, qv::engine::TimetableOf::Teacher, t);
            } catch (const qv::store::DbError&) {
                // a damaged page met while loading: refused like any store error
            }
        }
    }
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
    return 0;
}
