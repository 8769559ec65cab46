/*
 * Pins down the engine's Random: a seed must give one fixed sequence of draws, below(n) must stay
 * under n and reach both ends for small n, and shuffle must reorder a range without losing any
 * element.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using qv::engine::Random;

// The draws are ours, not the standard library's: a seed must give these numbers everywhere.
TEST(Random, SeedGivesTheSameDrawsOnEveryLibrary)
{
    Random r(1000);
    std::vector<int> got;
    for (int i = 0; i < 8; ++i)
        got.push_back(r.between(1, 45));
    EXPECT_EQ(got, (std::vector<int>{30, 10, 6, 28, 43, 1, 22, 17}));
}

TEST(Random, DrawsStayInRangeAndReachBothEnds)
{
    Random r(7);
    // The widest bound is only checked against n; the both-ends check below runs only for n up to
    // 1000, where 4000 draws are expected to reach 0 and n-1.
    for (uint32_t n : {1u, 2u, 3u, 7u, 45u, 1000u, 0x80000001u}) {
        uint32_t lo = n, hi = 0;
        for (int i = 0; i < 4000; ++i) {
            const uint32_t v = r.below(n);
            ASSERT_LT(v, n);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (n <= 1000) {
            EXPECT_EQ(lo, 0u);
            EXPECT_EQ(hi, n - 1);
        }
    }
    EXPECT_EQ(r.between(5, 5), 5);
}

TEST(Random, ShuffleIsAPermutation)
{
    Random r(3);
    std::vector<int> v(50);
    std::iota(v.begin(), v.end(), 0);
    auto w = v;
    r.shuffle(w.begin(), w.end());
    EXPECT_NE(w, v);
    std::sort(w.begin(), w.end());
    EXPECT_EQ(w, v);
    std::vector<int> none;
    r.shuffle(none.begin(), none.end());
}
