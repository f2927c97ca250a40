#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Empty when every sample of the first numChannels channels is finite and not subnormal (a
// subnormal output means a recursive state that escaped its denormal guard and costs CPU);
// otherwise where the first bad sample is and what it holds.
juce::String DescribeUnhealthySamples(const juce::AudioBuffer<float>& buffer, int numChannels);
