#include "text/pinyin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qv::text::FinderEmptyText;
using qv::text::FinderRule;
using qv::text::FinderStart;
using qv::text::findRow;
using qv::text::GetPyChar;

TEST(GetPyChar, InitialsOfTextsAndSymbols)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"张三", "ZS"},
        {"王小明", "WXM"},
        {"李四", "LS"},
        {"初一(1)班", "CY(1)B"},      // ASCII copied
        {"A班3组", "AB3Z"},
        {"Tom", "Tom"},
        {"亓丌", ""},                 // level-2 characters give no letter
        {"王（一）", "WY"},           // full-width brackets give no letter
        {"鑫", ""},                   // level-2 at the end of the table
        {"芃", "芃"},                 // second GBK byte below 160: copied
        {"張三", "張S"},              // GBK extension row: copied
        {"😀王", "😀W"},              // GBK cannot hold it: copied
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPyChar(c.in), c.out) << c.in;
}

TEST(GetPyChar, RangeEdges)
{
    EXPECT_EQ(qv::text::pinyinLetterOfCode(1600), 0);
    EXPECT_EQ(qv::text::pinyinLetterOfCode(1601), 'A');
    EXPECT_EQ(qv::text::pinyinLetterOfCode(1636), 'A');
    EXPECT_EQ(qv::text::pinyinLetterOfCode(1637), 'B');
    EXPECT_EQ(qv::text::pinyinLetterOfCode(3729), 'O');
    EXPECT_EQ(qv::text::pinyinLetterOfCode(4557), 'T');
    EXPECT_EQ(qv::text::pinyinLetterOfCode(4558), 'W');
    EXPECT_EQ(qv::text::pinyinLetterOfCode(5589), 'Z');
    EXPECT_EQ(qv::text::pinyinLetterOfCode(5590), 0);
}

TEST(Finder, MatchesNamesAndInitials)
{
    const std::vector<std::string> names = {"张三", "李四", "王小明", "Tom", "张小龙"};
    auto nameOf = [&](int i) { return names[static_cast<size_t>(i)]; };
    const int n = static_cast<int>(names.size());
    struct Case {
        const char* typed;
        int selected;
        int found;
    };
    const Case cases[] = {
        {"wx", -1, 2},   // lower-case initials
        {"WX", -1, 2},   // upper-case initials
        {"小", -1, 2},   // part of the name
        {"小", 2, 4},    // starts after the selection
        {"小", 4, 2},    // wraps from the last row
        {"zs", 0, 0},    // the selected row comes last
        {"Tom", -1, 3},
        {"om", -1, 3},
        {"tom", -1, -1},  // a Latin name only in the same case
        {"q", -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findRow(n, nameOf, c.typed, c.selected), c.found) << c.typed << " from " << c.selected;
}

TEST(Finder, StartAndEmptyTextRules)
{
    const std::vector<std::string> names = {"张三", "张四", "王五"};
    auto nameOf = [&](int i) { return names[static_cast<size_t>(i)]; };
    EXPECT_EQ(findRow(3, nameOf, "张", 0, {FinderStart::AtSelection, FinderEmptyText::NoMatch}), 0);
    EXPECT_EQ(findRow(3, nameOf, "张", 1, {FinderStart::FirstRow, FinderEmptyText::NoMatch}), 0);
    EXPECT_EQ(findRow(3, nameOf, "", 1, {}), -1);
    EXPECT_EQ(findRow(3, nameOf, "", 1, {FinderStart::AfterSelection, FinderEmptyText::MatchesAny}), 2);
    EXPECT_EQ(findRow(0, nameOf, "张", -1), -1);
}
