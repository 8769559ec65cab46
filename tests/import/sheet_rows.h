#pragma once
// A sheet written row by row for an import test; "" leaves a cell empty.

#include "sheets/workbook.h"

#include <string>
#include <vector>

namespace qv::test {

inline sheets::Sheet sheetOf(const std::vector<std::vector<std::string>>& rows)
{
    sheets::Sheet s("s");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            s.setText(static_cast<int>(r) + 1, static_cast<int>(c) + 1, rows[r][c]);
    return s;
}

}  // namespace qv::test
