// The expander decides "level below the knee" and "knee curve at 0 dB" by comparing the envelope
// with thresholds, and inside the knee often decides from an upper bound of the level, instead of
// computing 20 log10(envelope) at every sample. That is exact only if the level, as computed in
// float, never falls while the envelope grows, and if the bound never lies below it. This checks
// both on every positive float, with the C library the product runs on.

#include "tdShelfExpander.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace
{
float FromBits(uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

TEST(LevelInDecibels, NeverFallsWhileTheEnvelopeGrowsAndStaysUnderItsBound)
{
    constexpr uint32_t smallest = 0x00000001u;       // the smallest positive (subnormal) float
    constexpr uint32_t smallestNormal = 0x00800000u; // 2^-126, where the bound begins to hold
    constexpr uint32_t largest = 0x7f7fffffu;        // the largest finite float
    constexpr unsigned threads = 3;

    struct Finding
    {
        long falls = 0;
        uint32_t firstFall = 0;
        long aboveBound = 0;
        uint32_t firstAboveBound = 0;
        float widestMargin = 0.0f;
        float narrowestMargin = std::numeric_limits<float>::infinity();
    };
    std::vector<Finding> findings(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([t, &findings] {
            Finding& f = findings[t];
            const uint64_t span = uint64_t{largest} - smallest;
            const auto first = static_cast<uint32_t>(smallest + span * t / threads);
            const auto last = static_cast<uint32_t>(smallest + span * (t + 1) / threads);
            float previous = tdShelfExpander::LevelDb(FromBits(first));
            for (uint32_t bits = first + 1;; ++bits)
            {
                const float envelope = FromBits(bits);
                const float level = tdShelfExpander::LevelDb(envelope);
                if (level < previous && f.falls++ == 0)
                    f.firstFall = bits;
                previous = level;
                if (bits >= smallestNormal)
                {
                    const float bound = tdShelfExpander::UpperLevelDb(envelope);
                    if (!(level <= bound) && f.aboveBound++ == 0)
                        f.firstAboveBound = bits;
                    f.widestMargin = std::max(f.widestMargin, bound - level);
                    f.narrowestMargin = std::min(f.narrowestMargin, bound - level);
                }
                if (bits == last)
                    break;
            }
        });
    for (auto& worker : workers)
        worker.join();

    float widest = 0.0f;
    float narrowest = std::numeric_limits<float>::infinity();
    for (const Finding& f : findings)
    {
        EXPECT_EQ(f.falls, 0) << "the level falls after the envelope " << FromBits(f.firstFall - 1);
        EXPECT_EQ(f.aboveBound, 0) << "the level of " << FromBits(f.firstAboveBound) << " lies above its bound";
        widest = std::max(widest, f.widestMargin);
        narrowest = std::min(narrowest, f.narrowestMargin);
    }
    // The quick knee curve relies on this distance to cover its own roundings.
    EXPECT_GE(narrowest, tdShelfExpander::BoundMarginDb);
    // A bound that is this close saves the logarithm wherever the decision is not close.
    EXPECT_LT(widest, 0.005f);
    // The ends: the smallest envelope lies far below the silence level, the largest gives a finite level.
    EXPECT_LT(tdShelfExpander::LevelDb(FromBits(smallest)), -800.0f);
    EXPECT_TRUE(std::isfinite(tdShelfExpander::LevelDb(FromBits(largest))));
}
} // namespace
