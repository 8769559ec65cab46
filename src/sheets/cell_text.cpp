/*
 * Converts between the text a cell means and the form a workbook file stores, and cleans other
 * file texts so XML can hold them. decodeCellText turns each "_xHHHH_" escape back into UTF-8 and
 * joins surrogate pairs. encodeCellText walks the text one code point at a time and escapes what
 * XML cannot carry, while xmlSafeText replaces such characters instead of escaping them. escapeAt
 * is the one parser of the seven-byte escape: the decoder reads escapes with it, and the encoder
 * uses it to spot escapes written out literally.
 */
#include "sheets/cell_text.h"

#include "text/utf8.h"

#include <cstdint>
#include <cstdio>

namespace qv::sheets {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Standard UTF-8 in one to four bytes, chosen by range: U+00E9 gives 0xC3 0xA9, that is 0xC0|3 and
// 0x80|0x29.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The unit of an escape "_xHHHH_" at s[i], or -1 when there is none.
int32_t escapeAt(std::string_view s, size_t i)
{
    // Seven bytes are needed from i; callers keep i below the size, so the subtraction cannot
    // wrap.
    if (s.size() - i < 7 || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return -1;
    int32_t unit = 0;
    for (size_t k = 2; k < 6; ++k) {
        const int d = hexDigit(s[i + k]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}


}  // namespace

std::string decodeCellText(std::string_view stored)
{
    if (stored.find("_x") == std::string_view::npos)
        return std::string(stored);
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size();) {
        int32_t unit = escapeAt(stored, i);
        if (unit < 0) {
            out += stored[i++];
            continue;
        }
        i += 7;
        // A high surrogate joins only with a low one right after it: "_xD83D__xDE00_" gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Without that partner it becomes U+FFFD, and
        // the next escape, not consumed, is decoded on its own turn.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int32_t low = i < stored.size() ? escapeAt(stored, i) : -1;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 7;
                appendUtf8(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
                continue;
            }
            out += kReplacement;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += kReplacement;
        } else if (unit != 0) {
            appendUtf8(out, static_cast<uint32_t>(unit));
        }
    }
    return out;
}

std::string encodeCellText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const int32_t cp = text::codePointAt(text, i, length);
        // An underscore is escaped only when it begins a well-formed escape: "_x0041_" is written
        // "_x005F_x0041_", which decodes back to "_x0041_" rather than to "A".
        if (cp < 0) {
            out += kReplacement;
        } else if (cp == '_' && escapeAt(text, i) >= 0) {
            out += "_x005F_";  // the rest, "xHHHH_", follows as it is
        } else if ((cp < 0x20 && cp != '\t' && cp != '\n') || cp == 0xFFFE || cp == 0xFFFF) {
            // A carriage return too: XML readers would turn it into a line feed.
            char escape[16];  // room for any unsigned, though cp has four hex digits here
            std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(cp));
            out += escape;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string xmlSafeText(std::string_view text, std::string_view control)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const int32_t cp = text::codePointAt(text, i, length);
        // Unlike encodeCellText, tab and line feed count as control characters here too, and an
        // empty `control` drops them.
        if (cp < 0)
            out += kReplacement;
        else if (cp < 0x20)
            out += control;
        else if (cp == 0xFFFE || cp == 0xFFFF)
            out += kReplacement;
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace qv::sheets
