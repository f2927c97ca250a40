#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Small numeric guards shared by the signal path and the skin. All are pure functions.

// Adding and removing a tiny offset flushes values far below it to +0, so recursive states decay
// into exact zeros instead of slow denormals. The guard is the double rounding itself: the sum and
// the difference must each round in the argument's own precision (never merged or widened), which
// holds as long as the code is not built with -ffast-math or -fassociative-math.
//
// Beyond 2^-35 in magnitude the offset is less than half an ulp on either side of a float, so both
// roundings give x back (a test checks every float). Followers and smoothers nearly always hold
// such values: they skip the two additions, which would otherwise lie on the critical path of
// their recursion at every sample. In double that bound is 2^-6, which filter states often fall
// below; a branch there would mispredict, so the double guard always rounds.
inline float kill_denormal(float x) noexcept
{
#if defined(__GNUC__)
    if (__builtin_expect(std::fabs(x) > 0x1p-35f, 1))
#else
    if (std::fabs(x) > 0x1p-35f)
#endif
        return x;
    constexpr float offset = 1e-18f;
    const float raised = x + offset;
    return raised - offset;
}

// The double guard, for a double or for the doubles in the lanes of a vector (DoublePair), each
// lane rounded on its own.
template <typename Doubles>
inline Doubles kill_denormal(Doubles x) noexcept
{
    constexpr double offset = 1e-18;
    const Doubles raised = x + offset;
    return raised - offset;
}

// Envelopes and gains below 1e-10 (-200 dB) count as silence: they become +0 whatever their sign.
// NaN and infinities pass unchanged.
inline float kill_FAmINF(float x) noexcept
{
    return std::fabs(x) < 1e-10f ? 0.0f : x;
}

// Nearest whole number with halves rounded upward; the sum and the floor stay in float.
inline float FARound(float x) noexcept
{
    return std::floor(x + 0.5f);
}

inline void ZeroMemory(void* p, std::size_t n) noexcept
{
    if (n != 0)
        std::memset(p, 0, n);
}

// Coefficient of a one-pole smoother that covers 10 % to 90 % of a step in about `ms` milliseconds
// (2.2 time constants). A time of 0 or below, or not a number, gives 1: an immediate response.
// A sample rate of exactly 0 is taken as 48000 Hz.
inline float OnePoleCoefficient(float ms, float sampleRate) noexcept
{
    const float period = sampleRate == 0.0f ? 1.0f / 48000.0f : 1.0f / sampleRate;
    if (!(ms > 0.0f))
        return 1.0f;
    const float exponent = (-2.2f * period) / (ms / 1000.0f);
    return 1.0f - std::exp(exponent);
}

// The loudest sample the core takes in: 2^64, some 385 dB above full scale. No host means anything
// near it as audio, and below it no filter of the core can lift a sample beyond float range.
constexpr float LargestInputSample = 18446744073709551616.0f;

// Replaces every NaN and infinity among x[0], ..., x[n - 1] by +0, limits finite samples to
// +-LargestInputSample and leaves every other sample as it is. The scan is a branch-free loop over
// the magnitude bits, which the compiler vectorises; the samples are written only when it finds
// something.
inline void MakeInputSafe(float* x, long n) noexcept
{
    // A magnitude above the limit (infinities and NaNs lie above every finite one) plus the offset
    // carries into the sign bit.
    constexpr uint32_t magnitude = 0x7FFFFFFFu;
    constexpr uint32_t offset = magnitude - 0x5F800000u; // 0x5F800000 is LargestInputSample's bits
    uint32_t found = 0;
    for (long i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        found |= (bits & magnitude) + offset;
    }
    if ((found & 0x80000000u) == 0)
        return;
    for (long i = 0; i < n; ++i)
    {
        if (!std::isfinite(x[i]))
            x[i] = 0.0f;
        else if (std::fabs(x[i]) > LargestInputSample)
            x[i] = std::copysign(LargestInputSample, x[i]);
    }
}
