// The expander decides "level below the knee" and "knee curve at 0 dB" by comparing the envelope
// with thresholds instead of computing 20 log10(envelope) at every sample. That is exact only if the
// level, as computed in float, never falls while the envelope grows. This checks every positive
// float against its successor, with the C library the product runs on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The level exactly as the expander computes it from a non-zero envelope.
float LevelDb(float envelope)
{
    return 20.0f * std::log10(envelope);
}

TEST(LevelInDecibels, NeverFallsWhileTheEnvelopeGrows)
{
    constexpr uint32_t smallest = 0x00000001u; // the smallest positive (subnormal) float
    constexpr uint32_t largest = 0x7f7fffffu;  // the largest finite float
    constexpr unsigned threads = 3;

    struct Fall
    {
        uint32_t at = 0;
        long count = 0;
    };
    std::vector<Fall> falls(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([t, &falls] {
            const uint64_t span = uint64_t{largest} - smallest;
            const auto first = static_cast<uint32_t>(smallest + span * t / threads);
            const auto last = static_cast<uint32_t>(smallest + span * (t + 1) / threads);
            float previous = LevelDb(FromBits(first));
            for (uint32_t bits = first + 1;; ++bits)
            {
                const float level = LevelDb(FromBits(bits));
                if (level < previous && falls[t].count++ == 0)
                    falls[t].at = bits;
                previous = level;
                if (bits == last)
                    break;
            }
        });
    for (auto& worker : workers)
        worker.join();

    for (const Fall& fall : falls)
        EXPECT_EQ(fall.count, 0) << "the level falls after the envelope " << FromBits(fall.at - 1);
    // The ends: the smallest envelope lies far below the silence level, the largest gives a finite level.
    EXPECT_LT(LevelDb(FromBits(smallest)), -800.0f);
    EXPECT_TRUE(std::isfinite(LevelDb(FromBits(largest))));
}
} // namespace
