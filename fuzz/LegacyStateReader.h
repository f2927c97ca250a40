#pragma once

#include "ParameterHelpers.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The state reader of earlier builds, kept here only to compare against: JUCE's XmlDocument and
// getAllSubText, JUCE's tokeniser and number reader. It hangs or reads past its input on some
// blocks, so the fuzzer calls it only on blocks it knows that reader finishes safely.
struct LegacyValueList
{
    juce::String Text;
    int Count = 0; // as StringToFloatArray counted: -1 for more than 11
    std::array<float, NumUnspillerParameters> Values{};
    bool Undefined = false; // a value whose reading overflowed an int in the number reader
};

struct LegacyState
{
    bool Refused = true;
    std::vector<LegacyValueList> Lists;
};

LegacyState ReadLegacyState(const void* data, int sizeInBytes);
