/*
 * Turns UTF-8 names into pinyin initials and finds rows by name or by initials. GetPyChar splits
 * the text into characters and converts each non-ASCII one to GBK through a per-thread iconv
 * handle. It then maps each two-byte GB2312 code to a letter through pinyinLetterOfCode's range
 * table. findRow walks the rows from a start the rule chooses and tests each with finderMatches,
 * so initials are computed only for the rows it visits.
 */
#include "text/pinyin.h"

#include "text/utf8.h"

#include <iconv.h>

#include <array>
#include <cerrno>

namespace qv::text {

namespace {

// Upper bounds of the level-1 codes for each initial, in pinyin order.
struct Range {
    int last;
    char letter;
};
// Sorted by `last`: the first bound that is not below a code gives that code's letter, and codes
// past the final bound get no letter.
constexpr std::array<Range, 23> kRanges{{
    {1636, 'A'}, {1832, 'B'}, {2077, 'C'}, {2273, 'D'}, {2301, 'E'}, {2432, 'F'}, {2593, 'G'}, {2786, 'H'},
    {3105, 'J'}, {3211, 'K'}, {3471, 'L'}, {3634, 'M'}, {3722, 'N'}, {3729, 'O'}, {3857, 'P'}, {4026, 'Q'},
    {4085, 'R'}, {4389, 'S'}, {4557, 'T'}, {4683, 'W'}, {4924, 'X'}, {5248, 'Y'}, {5589, 'Z'},
}};

// One converter per thread, opened once: iconv_open is far slower than a conversion.
class GbkConverter {
public:
    GbkConverter() : cd_(iconv_open("GBK", "UTF-8")) {}
    ~GbkConverter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    // The GBK bytes of one character; empty when GBK cannot hold it.
    std::string convert(std::string_view ch)
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return {};
        // Resets the converter's shift state before each character, so a conversion that failed
        // half-way leaves nothing behind for the next call.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(ch);
        char out[8];
        char* inp = in.data();
        size_t inLeft = in.size();
        char* outp = out;
        size_t outLeft = sizeof out;
        // A failed call, or input bytes left unconverted, means GBK has no form for the character;
        // the caller then copies it unchanged.
        if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return {};
        return std::string(out, static_cast<size_t>(outp - out));
    }

private:
    iconv_t cd_;
};

void appendUpper(std::string& out, std::string_view s)
{
    for (char c : s)
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
}

}  // namespace

char pinyinLetterOfCode(int code)
{
    // Codes below 1601 lie before the first range; GetPyChar reaches them, for example, with a
    // lead byte of 160, which gives a code of at most 95.
    if (code < 1601)
        return 0;
    for (const Range& r : kRanges)
        if (code <= r.last)
            return r.letter;
    return 0;
}

std::string GetPyChar(std::string_view utf8)
{
    thread_local GbkConverter gbk;
    std::string out;
    for (std::string_view ch : utf8Chars(utf8)) {
        if (static_cast<unsigned char>(ch[0]) < 0x80) {
            out += ch;
            continue;
        }
        std::string bytes = gbk.convert(ch);
        if (bytes.size() != 2) {
            out += ch;
            continue;
        }
        const int b1 = static_cast<unsigned char>(bytes[0]);
        const int b2 = static_cast<unsigned char>(bytes[1]);
        // Outside the GB2312 area (GBK's extension rows): copied, as a lead byte below 160 would be.
        if (b1 < 160 || b2 < 160) {
            out += ch;
            continue;
        }
        // Example: bytes 0xB0 0xA1 give 176 × 100 + 161 − 16160 = 1601, the lowest code with a
        // letter; a code with no letter appends nothing at all.
        if (char letter = pinyinLetterOfCode(b1 * 100 + b2 - 16160))
            out.push_back(letter);
    }
    return out;
}

bool finderMatches(std::string_view name, std::string_view initials, std::string_view typed)
{
    if (name.find(typed) != std::string_view::npos)
        return true;
    std::string upper;
    appendUpper(upper, typed);
    return initials.find(upper) != std::string_view::npos;
}

int findRow(int count, const std::function<std::string(int)>& nameOf, std::string_view typed, int selected,
            FinderRule rule)
{
    if (count <= 0)
        return -1;
    int start = 0;
    if (selected >= 0 && selected < count) {
        // Example: with 5 rows and row 4 selected, the search starts again at row 0.
        if (rule.start == FinderStart::AfterSelection)
            start = (selected + 1) % count;
        else if (rule.start == FinderStart::AtSelection)
            start = selected;
    }
    if (typed.empty())
        return rule.emptyText == FinderEmptyText::MatchesAny ? start : -1;
    // Each row is visited once, so a search with no match ends after `count` rows instead of
    // looping.
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        const std::string name = nameOf(row);
        if (finderMatches(name, GetPyChar(name), typed))
            return row;
    }
    return -1;
}

}  // namespace qv::text
