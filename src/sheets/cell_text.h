#pragma once
// Texts as workbook files carry them. A cell's text may hold "_xHHHH_", the UTF-16 unit HHHH
// (how spreadsheet programs store characters XML cannot hold, such as a carriage return), and
// "_x005F_" for an underscore that would otherwise start such an escape. Other texts of a file
// (sheet and font names) know no escapes and must simply be text XML can hold.

#include <string>
#include <string_view>

namespace qv::sheets {

// The text a cell of a file stands for. A lone surrogate reads as U+FFFD; "_x0000_" as nothing.
std::string decodeCellText(std::string_view stored);

// What a cell of a file must hold to read back as `text`: control characters other than tab and
// line feed, and U+FFFE/U+FFFF, become escapes; an escape written out literally gets its
// underscore escaped; bytes that are no UTF-8 become U+FFFD.
std::string encodeCellText(std::string_view text);

// `text` with bytes that are no UTF-8, and characters XML cannot hold, as U+FFFD; control
// characters as `control` when it is given.
std::string xmlSafeText(std::string_view text, std::string_view control = "\xEF\xBF\xBD");

}  // namespace qv::sheets
