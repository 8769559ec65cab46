#include "text/names.h"

#include "text/utf8.h"

namespace qv::text {

namespace {

constexpr std::string_view kFullWidthBlank = "\xE3\x80\x80";

bool asciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A whole, well-formed sequence (no overlong forms, no surrogates, nothing past U+10FFFF).
bool wellFormed(std::string_view ch)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(ch[i]); };
    switch (ch.size()) {
        case 1: return b(0) < 0x80;
        case 2: return b(0) >= 0xC2;
        case 3: {
            const unsigned cp = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
            return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
        }
        case 4: {
            const unsigned cp = ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
            return cp >= 0x10000 && cp <= 0x10FFFF;
        }
        default: return false;
    }
}

bool controlCharacter(std::string_view ch)
{
    if (ch.size() == 1)
        return static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F;
    // C1 controls U+0080..U+009F are C2 80..C2 9F.
    return ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0;
}

}  // namespace

std::string trimmedName(std::string_view name)
{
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
    for (std::string_view ch : utf8Chars(name)) {
        if (!wellFormed(ch))
            return std::string("含有无法识别的字符（不是有效的UTF-8文字）");
        if (controlCharacter(ch))
            return std::string("含有换行或其他控制字符");
        ++count;
    }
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
    throw SheetRefusal(sheetPlace(sheetName, row, col) + what);
}

std::string cellName(std::string_view sheetName, int row, int col, std::string_view text, size_t maxChars,
                     std::string_view kind)
{
    std::string name = trimmedName(text);
    if (const auto p = nameProblem(name, maxChars))
        refuseCell(sheetName, row, col, std::string(kind) + *p + "，请改正后再导入。");
    return name;
}

}  // namespace qv::text
