#pragma once
// Random draws that give the same numbers with every standard library: std::mt19937's output is
// fixed by the standard, the standard distributions and std::shuffle are not. A seed therefore
// repeats a timetable on any machine.

#include <cstdint>
#include <iterator>
#include <random>
#include <utility>

namespace qv::engine {

class Random {
public:
    explicit Random(uint32_t seed) : gen_(seed) {}

    // Uniform in [0, n), n >= 1: Lemire's multiply-and-reject on the raw 32-bit output.
    uint32_t below(uint32_t n)
    {
        uint64_t product = static_cast<uint64_t>(gen_()) * n;
        auto low = static_cast<uint32_t>(product);
        if (low < n) {
            const uint32_t threshold = (0u - n) % n;  // 2^32 mod n: the draws that would bias
            while (low < threshold) {
                product = static_cast<uint64_t>(gen_()) * n;
                low = static_cast<uint32_t>(product);
            }
        }
        return static_cast<uint32_t>(product >> 32);
    }
    // Uniform in [lo, hi], lo <= hi.
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo) + 1u)); }
    // Fisher-Yates, from the back.
    template <typename It>
    void shuffle(It first, It last)
    {
        const auto n = std::distance(first, last);
        for (auto i = n - 1; i > 0; --i) {
            using std::swap;
            swap(first[i], first[static_cast<decltype(i)>(below(static_cast<uint32_t>(i) + 1u))]);
        }
    }
    uint32_t next() { return gen_(); }

private:
    std::mt19937 gen_;
};

}  // namespace qv::engine
