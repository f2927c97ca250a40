#pragma once

#include <juce_core/juce_core.h>

// Writes the saved state: JUCE's binary XML layout (the magic number "VC2!", the text's length,
// the UTF-8 text and a zero byte) holding <Root><AllUserParam>v0,v1,...</AllUserParam></Root>,
// each value in the fewest digits that read back to the same float.
class StateWriter
{
public:
    static void Write(const float* values, int count, juce::MemoryBlock& destination);
};
