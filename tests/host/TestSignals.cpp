/*
 * Generates the two test signals; each object keeps its generator state between calls, so
 * consecutive Fill calls continue one signal.
 */
#include "TestSignals.h"

#include <cmath>

void NoiseSignal::Fill(juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
}

void DrumLikeSignal::Fill(juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    // Four hits a second: 12000 samples apart at 48 kHz, with sinceHit restarting at each
    // multiple.
    const auto hitSpacing = (juce::int64) (rate / 4.0);

    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        const auto sinceHit = (double) (position % hitSpacing) / rate;
        // The pitch starts at 160 Hz on each hit and falls towards 70 Hz with a 30 ms time
        // constant.
        const auto frequency = 70.0 + 90.0 * std::exp(-sinceHit / 0.03);
        // Accumulating the phase keeps the sine continuous while its frequency changes.
        phase += juce::MathConstants<double>::twoPi * frequency / rate;

        const auto tom = 0.8 * std::exp(-sinceHit / 0.08) * std::sin(phase);
        const auto noise = random.nextFloat() - 0.5f;
        const auto cymbals = 0.05f * (noise - previousNoise);
        previousNoise = noise;

        for (int c = 0; c < numChannels; ++c)
            buffer.setSample(c, i, (float) tom + cymbals * (c % 2 == 0 ? 1.0f : -1.0f));
    }
}
