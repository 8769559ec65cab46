#pragma once
// Pinyin initials of Chinese names, and the one finder rule every finder box shares.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qv::text {

// The initials of a name: each level-1 GB2312 character gives the first letter of its pinyin,
// other Chinese characters and full-width symbols give nothing, and anything else (Latin letters,
// digits, characters GBK cannot hold) is copied as it is.
std::string GetPyChar(std::string_view utf8);

// Letter of a GB2312 area-position code (b1 * 100 + b2 - 16160), or 0 when it has none.
char pinyinLetterOfCode(int code);

// A row matches when its name contains the typed text, or its initials contain the typed text
// upper-cased (Latin letters only).
bool finderMatches(std::string_view name, std::string_view initials, std::string_view typed);

enum class FinderStart {
    AfterSelection,  // the row after the selected one; the first row when none is selected
    AtSelection,     // the selected row itself; the first row when none is selected
    FirstRow,
};

enum class FinderEmptyText {
    NoMatch,     // an empty text finds nothing
    MatchesAny,  // an empty text matches the start row
};

struct FinderRule {
    FinderStart start = FinderStart::AfterSelection;
    FinderEmptyText emptyText = FinderEmptyText::NoMatch;
};

// Visits each of `count` rows at most once from the rule's start, wrapping from the last row to
// the first, and returns the first row whose name matches; -1 when none does. `selected` is -1
// when no row is selected. Initials are computed only for the rows visited.
int findRow(int count, const std::function<std::string(int)>& nameOf, std::string_view typed, int selected,
            FinderRule rule = {});

}  // namespace qv::text
