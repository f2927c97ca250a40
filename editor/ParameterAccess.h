#pragma once

#include "AldercottUnspillerAudioProcessor.h"

// The editor reads and writes the processor's parameters by index through JUCE's legacy parameter
// interface, which JUCE 7 marks deprecated; the warning is silenced here, in one place.

inline float ReadParameter(AldercottUnspillerAudioProcessor& processor, int index)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    return processor.getParameter(index);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// Stores the value through the processor's setParameter at once, then tells the host.
inline void WriteParameter(AldercottUnspillerAudioProcessor& processor, int index, float value)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    processor.setParameterNotifyingHost(index, value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
