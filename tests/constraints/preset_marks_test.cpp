#include "constraints/preset_marks.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::constraints;

TEST(PresetMarks, AClickCyclesThroughTheMarksBackToAutomatic)
{
    const uint8_t expected[] = {1, 2, 3, 0};
    for (uint8_t m = 0; m < 4; ++m)
        EXPECT_EQ(nextMark(m), expected[m]);
}

TEST(PresetMarks, TheGridsShownShareAMarkOrDiffer)
{
    MarkGrid a, b;
    a.at(2, 3) = 3;
    b.at(2, 3) = 3;
    b.at(2, 4) = 1;
    EXPECT_EQ(commonMark({&a, &b}, 2, 3), 3);
    EXPECT_EQ(commonMark({&a, &b}, 2, 4), kMixedMark);
    EXPECT_EQ(commonMark({}, 2, 4), 0) << "nothing chosen";
    setMark({&a, &b}, 2, 4, 2);
    EXPECT_EQ(commonMark({&a, &b}, 2, 4), 2);
    clearMarks({&a, &b}, {2}, 5);
    EXPECT_EQ(a, MarkGrid{});
    EXPECT_EQ(b, MarkGrid{});
}

TEST(PresetMarks, EachStateHasItsTextAndColours)
{
    struct Case {
        uint8_t mark;
        const char* text;
        uint32_t background, foreground;
    };
    const Case cases[] = {{0, "", 0xD9D9D9, 0},
                          {1, "尽量排", 0xCFFF6A, 0x000000},
                          {2, "一定排", 0x63AB73, 0xFFFFFF},
                          {3, "不排", 0x970F0F, 0xFFFFFF},
                          {kMixedMark, "各班不同", 0xFFD71A, 0x000000}};
    for (const Case& c : cases) {
        const MarkLook look = markLook(c.mark, "各班不同");
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.foreground, c.foreground);
    }
}

TEST(PresetMarks, LayersSpreadTheAllClassesMarksIntoEveryClass)
{
    std::vector<MarkGrid> layers(1);
    layers[0].at(1, 1) = 2;
    ensureLayers(layers, 3);
    ASSERT_EQ(layers.size(), 4u);
    for (size_t c = 1; c <= 3; ++c)
        EXPECT_EQ(layers[c].at(1, 1), 2);
    std::vector<MarkGrid> none;
    ensureLayers(none, 2);
    EXPECT_EQ(none.size(), 3u);
}

}  // namespace
