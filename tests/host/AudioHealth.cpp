/*
 * Scans channel by channel, sample by sample, and reports the first NaN, infinite or subnormal
 * sample with its position and its value in scientific notation.
 */
#include "AudioHealth.h"

#include <cmath>

juce::String DescribeUnhealthySamples(const juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample(c, i);
            const auto kind = std::fpclassify(x);

            // Zero classifies as FP_ZERO, so silence passes.
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return "channel " + juce::String(c) + " sample " + juce::String(i) + " is "
                       + juce::String((double) x, 9, true) + (kind == FP_SUBNORMAL ? " (subnormal)" : "");
        }
    }

    return {};
}
