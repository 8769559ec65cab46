#pragma once
// The one rule for every name the program keeps (grades, classes, subjects, teachers, rooms,
// groups, exam rooms), typed or imported: blanks around it go, and what cannot be shown or
// written into a workbook is refused with a reason the user can act on.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv::text {

// Without ASCII blanks, tabs, line breaks and full-width blanks at either end.
std::string trimmedName(std::string_view name);
// Two names are the same name when they are equal once trimmed.
bool sameName(std::string_view a, std::string_view b);

// Why the trimmed name cannot be kept, or nullopt: not valid UTF-8, a control character (line
// breaks included: names stand on one line in grids and sheets), or more than `maxChars`
// characters ("最多N个字", to follow the kind of name). An empty name is left to the caller, which knows whether it may be empty.
std::optional<std::string> nameProblem(std::string_view name, size_t maxChars);

// An import refused because of what one cell of the sheet holds, or what it lacks; the message
// names the sheet, the row and the column so the user can find the cell.
class SheetRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "工作表“课表”第3行第2列：" + what.
std::string sheetPlace(std::string_view sheetName, int row, int col);
[[noreturn]] void refuseCell(std::string_view sheetName, int row, int col, const std::string& what);

// The name in a cell, trimmed; `kind` ("试室名称") starts the refusal when the rule refuses it.
// An empty cell gives the empty name.
std::string cellName(std::string_view sheetName, int row, int col, std::string_view text, size_t maxChars,
                     std::string_view kind);

}  // namespace qv::text
