// The float denormal guard returns most values at once instead of adding and removing its offset.
// That is exact only where both roundings would give the value back: this checks every float.

#include "NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The guard as plain arithmetic: the sum and the difference, each rounded to float.
float BothRoundings(float x)
{
    constexpr float offset = 1e-18f;
    const float raised = x + offset;
    return raised - offset;
}

uint32_t Bits(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST(DenormalGuard, GivesTheBitsOfBothRoundingsForEveryFloat)
{
    constexpr unsigned threads = 3;
    struct Finding
    {
        uint64_t differences = 0;
        uint32_t first = 0;
    };
    std::vector<Finding> findings(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([t, &findings] {
            Finding& f = findings[t];
            const uint64_t first = (uint64_t{1} << 32) * t / threads;
            const uint64_t end = (uint64_t{1} << 32) * (t + 1) / threads;
            for (uint64_t b = first; b < end; ++b)
            {
                const auto bits = static_cast<uint32_t>(b);
                float x;
                std::memcpy(&x, &bits, sizeof x);
                const float guarded = kill_denormal(x);
                const float expected = BothRoundings(x);
                const bool same = std::isnan(expected) ? std::isnan(guarded) : Bits(guarded) == Bits(expected);
                if (!same && f.differences++ == 0)
                    f.first = bits;
            }
        });
    for (auto& worker : workers)
        worker.join();

    for (const Finding& f : findings)
    {
        float x;
        std::memcpy(&x, &f.first, sizeof x);
        EXPECT_EQ(f.differences, 0u) << "first at " << std::hexfloat << x;
    }
    // What the guard is for: tiny values become +0, and exactly at 2^-35 it still rounds.
    EXPECT_EQ(Bits(kill_denormal(1e-30f)), Bits(0.0f));
    EXPECT_EQ(Bits(kill_denormal(-1e-30f)), Bits(0.0f));
    EXPECT_EQ(kill_denormal(0x1p-35f), 0x1p-35f - 0x1p-59f);
}
} // namespace
