#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Deterministic test material for the host test, generated block by block so that a stream cut
// into blocks of any size is the same stream.
class TestSignal
{
public:
    virtual ~TestSignal() = default;

    // Overwrites the first numChannels channels of the buffer with the next samples.
    virtual void Fill(juce::AudioBuffer<float>& buffer, int numChannels) noexcept = 0;
};

// White noise at -6 dBFS peak, different on every channel.
class NoiseSignal final : public TestSignal
{
public:
    explicit NoiseSignal(juce::int64 seed) : random(seed) {}

    void Fill(juce::AudioBuffer<float>& buffer, int numChannels) noexcept override;

private:
    juce::Random random;
};

// A drum microphone's picture: a tom hit (a falling, decaying sine) four times a second over a
// constant wash of cymbal-like spill (differentiated noise, 26 dB down).
class DrumLikeSignal final : public TestSignal
{
public:
    explicit DrumLikeSignal(double sampleRate) : rate(sampleRate) {}

    void Fill(juce::AudioBuffer<float>& buffer, int numChannels) noexcept override;

private:
    double rate;
    juce::int64 position = 0;
    double phase = 0.0;
    float previousNoise = 0.0f;
    juce::Random random{ 1234 };
};
