#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The processor's free helpers: the parameter indices, the mappings between the host's normalised
// values and real units, and the text form of the saved values.

enum ParameterIndex : int
{
    MasterBypassIndex = 0,
    FundamentalIndex,
    BandwidthIndex,
    ThresholdIndex,
    KneeIndex,
    RangeIndex,
    ReleaseIndex,
    ReductionIndex,
    AuditionIndex,
    ExternalIndex,
    KneeTypeIndex,
    NumUnspillerParameters
};

// A switch is on for every value but exactly 0 (a NaN too).
constexpr bool IsSwitchOn(float normalised) noexcept
{
    return normalised != 0.0f;
}

// Master Bypass, Audition, External (3+4) and Knee Type; the others are continuous.
constexpr bool IsSwitch(int index) noexcept
{
    constexpr bool switches[NumUnspillerParameters] = {true,  false, false, false, false, false,
                                                       false, false, true,  true,  true};
    return index >= 0 && index < NumUnspillerParameters && switches[index];
}

// A value a host may set: 0 to 1, not a NaN.
constexpr bool IsNormalised(float value) noexcept
{
    return value >= 0.0f && value <= 1.0f;
}

// The valid value that means what the processor reads any value as: a switch is 1 unless the
// value is 0, a value that is not a number the low end (as NormalisedToRealUnits reads it), one
// beyond the range the nearer end. Every valid value comes back bit for bit.
float PlayedParameterValue(int index, float value) noexcept;

// The valid value a loaded one stands for: as played, but a value that is not finite means nothing
// and becomes defaultValue.
float LoadedParameterValue(int index, float value, float defaultValue) noexcept;

// What a load leaves and a host may read back: finite and from 0 to 1, a switch exactly +0 or 1.
bool IsLoadedParameterValue(int index, float value) noexcept;

// The real value of a continuous parameter (Fundamental to Reduction), clamped to its range. A
// value that is not a number counts as 0, so no NaN reaches the filters or a display text.
float NormalisedToRealUnits(int index, float normalised) noexcept;

// The inverse, clamped to 0..1.
float RealUnitsToNormalised(int index, float value) noexcept;

// The values joined by ",", each with the fewest digits that juce::String::getFloatValue (the
// reader of this and of earlier builds) turns back into the same float: a saved value reloads bit for bit. Every
// NaN is written "nan" and reads back as the one quiet NaN.
juce::String FloatArrayToString(const float* values, int count);

// What juce::String::getFloatValue gives for text, or nothing for the texts on which that reader
// overflows a signed int (an exponent beyond about 2^31): its result there is undefined.
std::optional<float> ReadFloatValue(const juce::String& text);

// StringToFloatArray's result when one of the values it reads is such a text.
constexpr int UnreadableFloatList = -2;

// Splits text at commas and reads up to maxCount values into values. Returns the number of
// values in text, or -1 when there are more than maxCount (the first maxCount are read anyway),
// or UnreadableFloatList when one of those read has no defined value (see ReadFloatValue).
int StringToFloatArray(const juce::String& text, float* values, int maxCount);
