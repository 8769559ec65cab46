/*
 * Splits UTF-8 text into characters and reads code points. utf8Chars checks only each lead byte's
 * length and its continuation bytes, and the left, right and length helpers all count through it.
 * codePointAt decodes a single sequence strictly, and it refuses some byte runs that utf8Chars
 * lets pass as one character.
 */
#include "text/utf8.h"

#include <cstdint>

namespace qv::text {

namespace {

size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // Continuation bytes and lead bytes of 0xF8 and above start no sequence, so each counts as one
    // byte.
    return 1;
}

}  // namespace

std::vector<std::string_view> utf8Chars(std::string_view s)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t len = sequenceLength(static_cast<unsigned char>(s[i]));
        // A sequence cut short by the end of the text, or broken by a byte that is not a
        // continuation byte, falls back to its lead byte alone.
        if (i + len > s.size())
            len = 1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string utf8Left(std::string_view s, size_t count)
{
    std::string out;
    for (auto c : utf8Chars(s)) {
        // Post-decrement: a count of 0 takes nothing, and a count of 2 stops before the third
        // character.
        if (count-- == 0)
            break;
        out += c;
    }
    return out;
}

std::string utf8Right(std::string_view s, size_t count)
{
    auto chars = utf8Chars(s);
    // A count at or above the number of characters returns the whole text.
    size_t from = chars.size() > count ? chars.size() - count : 0;
    std::string out;
    for (size_t i = from; i < chars.size(); ++i)
        out += chars[i];
    return out;
}

size_t utf8Length(std::string_view s) { return utf8Chars(s).size(); }

std::string singleLine(std::string_view s)
{
    // Replacing byte by byte works for UTF-8 because these ASCII bytes never occur inside a
    // multi-byte sequence.
    std::string out(s);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f')
            c = ' ';
    return out;
}

int32_t codePointAt(std::string_view s, size_t i, size_t& length)
{
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
    const uint8_t lead = b(0);
    length = 1;
    if (lead < 0x80)
        return lead;
    size_t n = 0;
    // Second-byte bounds: E0 from A0 and F0 from 90 refuse overlong forms, ED up to 9F refuses
    // surrogates, and F4 up to 8F stops at U+10FFFF.
    uint8_t lo = 0x80, hi = 0xBF;
    int32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return -1;
    }
    // Needs n continuation bytes after s[i]; the caller must keep i below s.size(), because s[i]
    // is read before this check.
    if (i + n >= s.size())
        return -1;
    for (size_t k = 1; k <= n; ++k) {
        const uint8_t c = b(k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
            return -1;
        // Example: C3 A9 starts at 0x03, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
        cp = (cp << 6) | (c & 0x3F);
    }
    length = n + 1;
    return cp;
}

}  // namespace qv::text
