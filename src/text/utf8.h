#pragma once
// Character-wise helpers for UTF-8 text: names are counted in characters, not bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::text {

// Splits into whole characters; a malformed byte stands as a character of its own.
std::vector<std::string_view> utf8Chars(std::string_view s);
std::string utf8Left(std::string_view s, size_t count);
std::string utf8Right(std::string_view s, size_t count);
size_t utf8Length(std::string_view s);
// The code point at s[i] and its length in bytes; -1 (length 1) for a byte that starts no
// well-formed sequence: overlong forms, surrogates and anything past U+10FFFF included.
int32_t codePointAt(std::string_view s, size_t i, size_t& length);
// A name as one line: line breaks and tabs become spaces, so grids and exports keep their rows.
std::string singleLine(std::string_view s);

// What the data file's text columns hold, in characters: most 255, a few (room kinds, groups) 50.
inline constexpr size_t kTextColumnLength = 255;
inline constexpr size_t kShortTextColumnLength = 50;

}  // namespace qv::text
