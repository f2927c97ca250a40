#include "ParameterHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

float PlayedParameterValue(int index, float value) noexcept
{
    if (IsSwitch(index))
        return IsSwitchOn(value) ? 1.0f : 0.0f;
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

float LoadedParameterValue(int index, float value, float defaultValue) noexcept
{
    return std::isfinite(value) ? PlayedParameterValue(index, value) : defaultValue;
}

bool IsLoadedParameterValue(int index, float value) noexcept
{
    if (IsSwitch(index))
        return (value == 0.0f && !std::signbit(value)) || value == 1.0f;
    return IsNormalised(value);
}

namespace
{
// The shortest decimal form that reads back to the same float. std::to_chars gives the shortest
// form a correctly rounding reader takes back; getFloatValue reads through a double, and for two
// of the 2^32 floats (+-7.038531e-26) that double then rounds to the neighbouring float. So the
// reader itself decides, with more digits where it needs them; 17 always do, as they give the
// float's exact value as a double.
juce::String FloatToText(float value)
{
    if (std::isnan(value))
        return "nan";
    if (value == 0.0f && std::signbit(value))
        return "-0.0"; // "-0" would read back as +0: the reader drops a sign with no digit after it

    constexpr int Precisions[] = {0, 9, 17}; // 0: the shortest
    juce::String text;
    for (const int precision : Precisions)
    {
        char digits[32];
        const std::to_chars_result end = precision == 0
            ? std::to_chars(std::begin(digits), std::end(digits), value)
            : std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::general, precision);
        text = juce::String(digits, static_cast<size_t>(end.ptr - digits));
        if (text.getFloatValue() == value)
            break;
    }
    return text;
}

bool IsDigit(juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}
} // namespace

juce::String FloatArrayToString(const float* values, int count)
{
    juce::String text;
    if (count <= 0)
        return text;

    for (int i = 0; i < count - 1; ++i)
        text << FloatToText(values[i]) << ",";
    text << FloatToText(values[count - 1]);
    return text;
}

// Walks the text the way getFloatValue's reader does, up to its exponent. That reader keeps 18
// significant digits and counts every further digit before the point into the exponent, adds the
// exponent's digits up in an int, then adds the two: either sum may overflow.
std::optional<float> ReadFloatValue(const juce::String& text)
{
    constexpr int KeptDigits = 18;
    constexpr std::int64_t IntMax = std::numeric_limits<int>::max();

    juce::String::CharPointerType p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;

    // "nan", "inf" and text without a digit before the exponent never reach it.
    bool anyDigit = false;
    bool pointFound = false;
    std::int64_t significantWholeDigits = 0;
    for (;; ++p)
    {
        const juce::juce_wchar c = *p;
        if (IsDigit(c))
        {
            anyDigit = true;
            if (!pointFound && (significantWholeDigits > 0 || c != '0'))
                ++significantWholeDigits;
        }
        else if (c == '.' && !pointFound)
        {
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    if (anyDigit && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool positive = *p != '-';
        if (*p == '-' || *p == '+')
            ++p;

        std::int64_t exponent = 0;
        for (; IsDigit(*p); ++p)
        {
            exponent = exponent * 10 + (*p - '0');
            if (exponent > IntMax)
                return std::nullopt;
        }

        const std::int64_t extraExponent = std::max<std::int64_t>(0, significantWholeDigits - KeptDigits);
        if (positive && exponent + extraExponent > IntMax)
            return std::nullopt;
    }

    return text.getFloatValue();
}

int StringToFloatArray(const juce::String& text, float* values, int maxCount)
{
    // Every comma ends a value; an empty text holds none. Only the values to be read are copied
    // out, so a list of a million commas costs one pass.
    const char* const start = text.toRawUTF8();
    const char* const end = start + std::strlen(start);
    if (start == end)
        return 0;

    std::int64_t count = 0;
    bool unreadable = false;
    for (const char* value = start;;)
    {
        const char* const comma = std::find(value, end, ',');
        if (count < maxCount)
        {
            const std::optional<float> read = ReadFloatValue(juce::String::fromUTF8(value, static_cast<int>(comma - value)));
            if (read.has_value())
                values[count] = *read;
            else
                unreadable = true;
        }
        ++count;
        if (comma == end)
            break;
        value = comma + 1;
    }

    if (unreadable)
        return UnreadableFloatList;
    return count <= maxCount ? static_cast<int>(count) : -1;
}
