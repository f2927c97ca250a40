#include "ParameterHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// real = p * Scale + Offset, then clamped. Kept as multiply-then-add in single precision: the
// written form decides the last bit of every value the core and the texts see.
struct LinearScale
{
    float Scale;
    float Offset;
    float Minimum;
    float Maximum;
};

// By parameter index; Range (index 5) is logarithmic and the switches have no scale.
constexpr LinearScale LinearScales[NumUnspillerParameters] = {
    {0.0f, 0.0f, 0.0f, 0.0f},            // Master Bypass
    {480.0f, 20.0f, 20.0f, 500.0f},      // Fundamental, Hz
    {-8.0f, 8.0f, 0.0f, 8.0f},           // Bandwidth, Q (downwards)
    {100.0f, -100.0f, -100.0f, 0.0f},    // Threshold, dB
    {40.0f, 0.0f, 0.0f, 40.0f},          // Knee, dB
    {0.0f, 0.0f, 20.0f, 20000.0f},       // Range, Hz
    {4990.0f, 10.0f, 10.0f, 5000.0f},    // Release, ms
    {-50.0f, 0.0f, -50.0f, 0.0f},        // Reduction, dB (downwards, negative)
    {0.0f, 0.0f, 0.0f, 0.0f},            // Audition
    {0.0f, 0.0f, 0.0f, 0.0f},            // External (3+4)
    {0.0f, 0.0f, 0.0f, 0.0f},            // Knee Type
};

// The shelf corner runs from 20 kHz at p = 0 down to 20 Hz at p = 1, evenly in log frequency.
float LogTop() noexcept
{
    return log10f(20000.0f);
}

float LogSpan() noexcept
{
    return log10f(20.0f) - log10f(20000.0f);
}

bool IsContinuous(int index) noexcept
{
    return index >= FundamentalIndex && index <= ReductionIndex;
}
} // namespace

float NormalisedToRealUnits(int index, float normalised) noexcept
{
    if (!IsContinuous(index))
        return 0.0f;

    const float p = std::isnan(normalised) ? 0.0f : normalised;
    const LinearScale& s = LinearScales[index];
    const float value = index == RangeIndex ? powf(10.0f, LogSpan() * p + LogTop()) : p * s.Scale + s.Offset;
    return std::clamp(value, s.Minimum, s.Maximum);
}

float RealUnitsToNormalised(int index, float value) noexcept
{
    if (!IsContinuous(index))
        return 0.0f;

    const LinearScale& s = LinearScales[index];
    const float p = index == RangeIndex ? (log10f(value) - LogTop()) / LogSpan() : (value - s.Offset) / s.Scale;
    return std::clamp(p, 0.0f, 1.0f);
}

juce::String FloatArrayToString(const float* values, int count)
{
    juce::String text;
    if (count <= 0)
        return text;

    for (int i = 0; i < count - 1; ++i)
        text << juce::String(values[i]) << ",";
    text << juce::String(values[count - 1]);
    return text;
}

int StringToFloatArray(const juce::String& text, float* values, int maxCount)
{
    juce::StringArray tokens;
    tokens.addTokens(text, ",", "");

    const int n = tokens.size();
    for (int i = 0; i < std::min(n, maxCount); ++i)
        values[i] = tokens[i].getFloatValue();

    return n <= maxCount ? n : -1;
}
