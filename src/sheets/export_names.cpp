#include "sheets/export_names.h"

#include "sheets/launcher.h"

namespace qv::sheets {

std::string proposedName(const std::string& prefix, const dates::LocalTime& now) { return prefix + dates::stampLoose(now); }

std::string chosenWorkbookPath(const std::string& chosen)
{
    auto endsWith = [&](const char* ext, size_t n) { return chosen.size() >= n && chosen.compare(chosen.size() - n, n, ext) == 0; };
    // A name typed with ".xlsx" is taken as it is, not given ".xls" after it.
    const bool endsXls = endsWith(".xls", 4) || endsWith(".xlsx", 5);
    return sheets::withXlsxSuffix(endsXls ? chosen : chosen + ".xls");
}

}  // namespace qv::sheets
