// Any bytes as a workbook file: the .xlsx reader (QV_FUZZ_XLS undefined) or the .xls reader must
// end in a workbook or a SheetError with a message for the user, never in a crash or another
// exception.

#include "sheets/sheet_error.h"
#include "sheets/workbook_reader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#ifdef QV_FUZZ_XLS
    static const std::string path = "/dev/shm/qv-fuzz-" + std::to_string(::getpid()) + ".xls";
#else
    static const std::string path = "/dev/shm/qv-fuzz-" + std::to_string(::getpid()) + ".xlsx";
#endif
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    try {
#ifdef QV_FUZZ_XLS
        const qv::sheets::Workbook book = qv::sheets::readXls(path);
#else
        const qv::sheets::Workbook book = qv::sheets::readXlsx(path);
#endif
        for (size_t i = 0; i < book.sheetCount(); ++i)
            book.sheet(i).value(1, 1);
    } catch (const qv::sheets::SheetError& e) {
        // A refusal must say why.
        if (std::string(e.what()).empty())
            std::abort();
    }
    ::unlink(path.c_str());
    return 0;
}
