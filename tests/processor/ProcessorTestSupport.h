#pragma once

#include "AldercottUnspillerAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The processor's parameter interface is the index-based one JUCE 7 marks deprecated.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

// Records what the processor tells its host.
struct HostRecorder : juce::AudioProcessorListener
{
    struct ParameterChange
    {
        int Index;
        float Value;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        ParameterChanges.push_back({index, value});
    }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++LatencyReports;
    }

    bool WasToldOf(int index, float value) const
    {
        return std::any_of(ParameterChanges.begin(), ParameterChanges.end(),
                           [=](const ParameterChange& c) { return c.Index == index && c.Value == value; });
    }

    std::vector<ParameterChange> ParameterChanges;
    int LatencyReports = 0;
};

// Both flags down, as after a processed block and an editor refresh.
inline void LowerFlags(AldercottUnspillerAudioProcessor& processor)
{
    processor.ParamChanged = false;
    processor.UIUpdateFlag = false;
}

// The host's layout and rate, given the way JUCE's wrappers give them, then prepared.
inline void PlayWith(AldercottUnspillerAudioProcessor& processor, int inputs, int outputs, double sampleRate,
                     int blockSize)
{
    processor.setPlayConfigDetails(inputs, outputs, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

inline void ProcessBlock(AldercottUnspillerAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

inline bool AllFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(channel, i)))
                return false;
    return true;
}

// Repeatable white noise of the given peak level.
inline void FillNoise(juce::AudioBuffer<float>& buffer, int channel, float peak, juce::int64 seed)
{
    juce::Random random(seed);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample(channel, i, (random.nextFloat() * 2.0f - 1.0f) * peak);
}

inline void FillSine(juce::AudioBuffer<float>& buffer, int channel, float peak, double hz, double sampleRate)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample(channel, i,
                         peak * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * i / sampleRate)));
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
