/*
 * Tests the numeric helpers by exact value and, for zeros, by sign: denormal flushing in float and
 * double, the small-magnitude floor, half-up rounding, byte clearing, and input cleaning over
 * buffers of several lengths. Every argument passes through Opaque, so each check uses code run on
 * a value known only at run time.
 */
#include "NumericHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Hides a value from the optimiser, so each call runs the code generated for a run-time argument
// instead of a result folded at compile time.
template <typename T>
T Opaque(T x)
{
    // A volatile read cannot be folded at compile time, so the returned value reaches the caller
    // only at run time.
    volatile T hidden = x;
    return hidden;
}

template <typename T>
::testing::AssertionResult IsPositiveZero(T x)
{
    // -0.0 == 0 is true, so the sign bit has to be checked as well.
    if (x == T(0) && !std::signbit(x))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << x << " is not +0";
}

TEST(KillDenormal, FloatFlushesTinyValuesAndQuantisesNearTheOffset)
{
    struct Case
    {
        float in;
        float out;
    };
    const Case cases[] = {
        {0.5f, 0.5f},
        {-0.25f, -0.25f},
        {1e-20f, 9.99999322e-21f}, // not 1e-20: the grid near 1e-18 is about 1e-25 wide
        {1e-30f, 0.0f},
        {-1e-30f, 0.0f},
        {std::numeric_limits<float>::denorm_min(), 0.0f},
        {-std::numeric_limits<float>::min(), 0.0f},
    };
    for (const Case& c : cases)
    {
        const float y = kill_denormal(Opaque(c.in));
        EXPECT_EQ(y, c.out) << "input " << c.in;
        // Only zero results are checked for sign: -1e-30 and -FLT_MIN must give +0, not -0.
        if (c.out == 0.0f)
        {
            EXPECT_TRUE(IsPositiveZero(y)) << "input " << c.in;
        }
    }
}

TEST(KillDenormal, DoubleFlushesTinyValuesAndQuantisesNearTheOffset)
{
    // 1e-300 is a normal double, but it lies far below the grid spacing there, so it also flushes
    // to +0.
    for (double tiny : {1e-40, -1e-40, std::numeric_limits<double>::denorm_min(), 1e-300})
        EXPECT_TRUE(IsPositiveZero(kill_denormal(Opaque(tiny)))) << tiny;
    EXPECT_EQ(kill_denormal(Opaque(0.5)), 0.5);
    EXPECT_EQ(kill_denormal(Opaque(-3.0)), -3.0);

    // Two roundings put a value near 1e-18 on the double grid there (spacing 2^-112), which a
    // merged or widened evaluation would not do.
    const double spacing = std::ldexp(1.0, -112);
    // Each value must land on a multiple of 2^-112, within half a spacing of the input and not
    // equal to it, which shows both roundings happened.
    for (double x : {1e-20, 3e-34, -7.77e-25})
    {
        const double y = kill_denormal(Opaque(x));
        EXPECT_EQ(std::fmod(y, spacing), 0.0) << x;
        EXPECT_LE(std::fabs(y - x), spacing / 2) << x;
        EXPECT_NE(y, x) << x;
    }
}

TEST(KillFAmINF, ZeroesMagnitudesBelowTheFloorOnly)
{
    // ±floor itself passes unchanged, so only magnitudes strictly below it become zero; -0.0 comes
    // out as +0, infinities pass through and NaN stays NaN.
    constexpr float floor = 1.000000013351432e-10f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in;
        float out;
    };
    const Case cases[] = {
        {1e-11f, 0.0f}, {-5e-11f, 0.0f}, {-0.0f, 0.0f}, {floor, floor}, {-floor, -floor}, {-1.0f, -1.0f},
        {inf, inf},     {-inf, -inf},
    };
    for (const Case& c : cases)
    {
        const float y = kill_FAmINF(Opaque(c.in));
        EXPECT_EQ(y, c.out) << "input " << c.in;
        if (c.out == 0.0f)
        {
            EXPECT_TRUE(IsPositiveZero(y)) << "input " << c.in;
        }
    }
    EXPECT_TRUE(std::isnan(kill_FAmINF(Opaque(std::numeric_limits<float>::quiet_NaN()))));
}

TEST(FARound, RoundsHalvesUpwardInFloat)
{
    struct Case
    {
        float in;
        float out;
    };
    // Halves round toward +infinity: -2.5 gives -2 and 220.5 gives 221.
    const Case cases[] = {
        {2.5f, 3.0f},   {-2.5f, -2.0f}, {-0.5f, 0.0f}, {240.0f, 240.0f}, {220.5f, 221.0f},
        {2.4f, 2.0f},   {-2.6f, -3.0f},
        {0.49999997f, 1.0f}, // the float sum 0.49999997 + 0.5 rounds to 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(FARound(Opaque(c.in)), c.out) << "input " << c.in;
}

TEST(ZeroMemory, ClearsExactlyTheGivenRange)
{
    std::array<uint8_t, 8> bytes{};
    bytes.fill(0xAB);
    // Clears bytes 2, 3 and 4 and leaves the others at 0xAB.
    ZeroMemory(bytes.data() + 2, 3);
    const std::array<uint8_t, 8> expected = {0xAB, 0xAB, 0, 0, 0, 0xAB, 0xAB, 0xAB};
    EXPECT_EQ(bytes, expected);

    bytes.fill(0xCD);
    // A length of 0 writes nothing, even through a null pointer.
    ZeroMemory(bytes.data(), 0);
    ZeroMemory(nullptr, 0);
    for (uint8_t b : bytes)
        EXPECT_EQ(b, 0xCD);
}
uint32_t BitsOf(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits)
{
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Each value at each place of buffers of several lengths (the scan may run in vector-wide
// pieces and a tail): NaN and infinity become +0, magnitudes above 2^64 are limited to it, every
// other sample keeps its bits.
TEST(MakeInputSafe, SilencesNaNAndInfinityAndLimitsOnlyAbsurdSamples)
{
    const float values[] = {
        std::numeric_limits<float>::quiet_NaN(),
        FromBits(0xFFC00000u),               // -NaN
        FromBits(0x7F800001u),               // a signalling NaN
        FromBits(0x7FC12345u),               // a NaN with a payload
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        LargestInputSample,
        -LargestInputSample,
        std::nextafter(LargestInputSample, 0.0f),
        std::nextafter(LargestInputSample, 1e38f),
        -std::nextafter(LargestInputSample, 1e38f),
        std::numeric_limits<float>::denorm_min(),
        -0.0f,
        0.5f,
        -1e30f,
    };
    // 17 values, each at every position of buffers of 1, 5 and 33 samples: 17 × 39 = 663 runs.
    for (const std::size_t length : {std::size_t{1}, std::size_t{5}, std::size_t{33}})
        for (const float value : values)
            for (std::size_t at = 0; at < length; ++at)
            {
                std::vector<float> x(length);
                for (std::size_t i = 0; i < length; ++i)
                    x[i] = 0.25f * static_cast<float>(i) - 1.0f;
                x[at] = value;
                const std::vector<float> before = x;
                MakeInputSafe(x.data(), static_cast<long>(length));
                for (std::size_t i = 0; i < length; ++i)
                {
                    // The expected result is worked out independently: magnitudes above 2^64 are
                    // limited to ±2^64 with their sign, non-finite values become +0 bits, and all
                    // others, -0.0 and denorm_min included, keep their exact bits.
                    const float limited = std::fabs(before[i]) > 18446744073709551616.0f
                                              ? std::copysign(18446744073709551616.0f, before[i])
                                              : before[i];
                    const uint32_t expected = std::isfinite(before[i]) ? BitsOf(limited) : 0u;
                    ASSERT_EQ(BitsOf(x[i]), expected)
                        << "value bits " << BitsOf(value) << " at " << at << " of " << length;
                }
            }
    // A null buffer with zero length must be accepted.
    MakeInputSafe(nullptr, 0);
}
} // namespace
