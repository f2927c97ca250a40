#pragma once

#include <juce_core/juce_core.h>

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

// The real value of a continuous parameter (Fundamental to Reduction), clamped to its range. A
// value that is not a number counts as 0, so no NaN reaches the filters or a display text.
float NormalisedToRealUnits(int index, float normalised) noexcept;

// The inverse, clamped to 0..1.
float RealUnitsToNormalised(int index, float value) noexcept;

// The values joined by "," in the shortest form juce::String gives a float.
juce::String FloatArrayToString(const float* values, int count);

// Splits text at commas and parses up to maxCount values into values. Returns the number of
// values in text, or -1 when there are more than maxCount (the first maxCount are written anyway).
int StringToFloatArray(const juce::String& text, float* values, int maxCount);
