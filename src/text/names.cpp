/*
 * Checks and tidies names that are typed or imported from sheets. trimmedName strips ASCII white
 * space and kFullWidthBlank from both ends. nameProblem rejects text that is not UTF-8, control
 * characters, and names longer than a limit counted in characters. cellName applies both to a
 * sheet cell and throws SheetRefusal, with the sheet, row and column put in front of the message.
 */
#include "text/names.h"

#include "text/utf8.h"

namespace qv::text {

namespace {

constexpr std::string_view kFullWidthBlank = "\xE3\x80\x80";

bool asciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string trimmedName(std::string_view name)
{
    // One blank comes off per turn, front first. The loop ends when neither end holds a blank, so
    // a name made only of blanks becomes empty.
    for (;;) {
        if (!name.empty() && asciiBlank(name.front()))
            name.remove_prefix(1);
        else if (name.starts_with(kFullWidthBlank))
            name.remove_prefix(kFullWidthBlank.size());
        else if (!name.empty() && asciiBlank(name.back()))
            name.remove_suffix(1);
        else if (name.ends_with(kFullWidthBlank))
            name.remove_suffix(kFullWidthBlank.size());
        else
            return std::string(name);
    }
}

bool sameName(std::string_view a, std::string_view b) { return trimmedName(a) == trimmedName(b); }

std::optional<std::string> nameProblem(std::string_view name, size_t maxChars)
{
    size_t count = 0;
    // i advances by the length codePointAt reports, so count is in characters: a three-character
    // Chinese name is nine bytes but counts 3.
    for (size_t i = 0, length = 0; i < name.size(); i += length, ++count) {
        const int32_t cp = codePointAt(name, i, length);
        if (cp < 0)
            return std::string("含有无法识别的字符（不是有效的UTF-8文字）");
        // C0 and C1 controls and DEL: line breaks included, names stand on one line.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
            return std::string("含有换行或其他控制字符");
    }
    // The length is checked only after every character has passed, so a bad byte is reported
    // first. An empty name passes.
    if (count > maxChars)
        return "最多" + std::to_string(maxChars) + "个字";
    return std::nullopt;
}

std::string sheetPlace(std::string_view sheetName, int row, int col)
{
    return "工作表“" + std::string(sheetName) + "”第" + std::to_string(row) + "行第" + std::to_string(col) + "列：";
}

void refuseCell(std::string_view sheetName, int row, int col, const std::string& what)
{
    // Always throws; it never returns.
    throw SheetRefusal(sheetPlace(sheetName, row, col) + what);
}

std::string cellName(std::string_view sheetName, int row, int col, std::string_view text, size_t maxChars,
                     std::string_view kind)
{
    // The name is trimmed before checking, and the trimmed form is what is returned.
    std::string name = trimmedName(text);
    if (const auto p = nameProblem(name, maxChars))
        refuseCell(sheetName, row, col, std::string(kind) + *p + "，请改正后再导入。");
    return name;
}

}  // namespace qv::text
