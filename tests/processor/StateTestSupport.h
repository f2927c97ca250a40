#pragma once

#include "AldercottUnspillerAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

// What the state tests share: the parameter values as a whole, their bits, whether they are
// valid, and state blocks made around a text.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

using Values = std::array<float, 11>;

inline const Values DefaultProgram = {0.0f, 0.42708501f, 0.55f, 0.76018602f, 0.6f, 0.7f,
                                      0.19858f, 0.40079501f, 0.0f, 0.0f, 1.0f};

inline Values ParametersOf(AldercottUnspillerAudioProcessor& processor)
{
    Values values{};
    for (int index = 0; index < 11; ++index)
        values[static_cast<size_t>(index)] = processor.getParameter(index);
    return values;
}

inline uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Finite and from 0 to 1, and a switch exactly 0 or 1 (not -0).
inline testing::AssertionResult AllValid(AldercottUnspillerAudioProcessor& processor)
{
    for (int index = 0; index < 11; ++index)
    {
        const float value = processor.getParameter(index);
        if (!IsLoadedParameterValue(index, value))
            return testing::AssertionFailure() << "parameter " << index << " is " << value;
    }
    return testing::AssertionSuccess();
}

// A block as a host hands it over, around the text exactly as given: "VC2!", the text's length
// (little-endian), the text, a zero byte.
inline juce::MemoryBlock RawBlockOf(const std::string& text)
{
    juce::MemoryBlock block("VC2!", 4);
    const auto length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
    {
        const auto byte = static_cast<char>(length >> (8 * i));
        block.append(&byte, 1);
    }
    block.append(text.data(), text.size());
    block.append("", 1);
    return block;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
