#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr double Rate = 48000.0;
constexpr int BlockSize = 512;
constexpr int RunLength = 48000; // one second: long enough for the gain to settle either way

// Feeds input to the processor in blocks of the given sizes (repeated) and returns the result.
juce::AudioBuffer<float> RunInBlocks(AldercottUnspillerAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                             std::initializer_list<int> blockSizes)
{
    juce::AudioBuffer<float> output(input);
    int start = 0;
    while (start < output.getNumSamples())
    {
        for (const int size : blockSizes)
        {
            const int n = std::min(size, output.getNumSamples() - start);
            juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
            ProcessBlock(processor, block);
            start += n;
        }
    }
    return output;
}

float Energy(const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(buffer.getSample(channel, i)) * buffer.getSample(channel, i);
    return static_cast<float>(sum);
}

// Energy of the difference between the output and the input delayed by the latency, relative to
// the input's energy.
float DelayedResidual(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int channel,
                      int latency, int from, int to)
{
    double residual = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double d = static_cast<double>(out.getSample(channel, i)) - in.getSample(channel, i - latency);
        residual += d * d;
    }
    return static_cast<float>(residual) / Energy(in, channel, from - latency, to - latency);
}

bool SameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample(channel, i) != b.getSample(channel, i))
            return false;
    return true;
}

// What an output carries after a run:
enum class Carries
{
    Input,  // the input exactly as the host gave it
    Silence,
    Open,   // the input delayed by the latency, gain fully open (keyed by a loud key)
    Closed, // the input delayed and shelved down (keyed only by its own quiet signal)
};

struct LayoutCase
{
    int Inputs;
    int Outputs;
    bool External;
    std::initializer_list<int> LoudInputs; // 0-based; the other inputs carry quiet noise
    bool Usable;                           // false: the whole buffer stays as given
    std::initializer_list<Carries> Expected;
};

// Quiet noise lies far below the threshold, so a channel keyed by itself closes; a loud tone at
// the key frequency opens every channel it keys.
const LayoutCase LayoutCases[] = {
    {1, 1, false, {}, true, {Carries::Closed}},
    {1, 1, true, {}, true, {Carries::Closed}},
    {2, 2, false, {}, true, {Carries::Closed, Carries::Closed}},
    {2, 2, false, {1}, true, {Carries::Open, Carries::Open}}, // one linked gain for both
    {2, 2, true, {1}, true, {Carries::Open, Carries::Silence}},
    {3, 2, false, {2}, true, {Carries::Closed, Carries::Closed}}, // input 3 ignored
    {3, 2, true, {1}, true, {Carries::Open, Carries::Silence}},
    {4, 2, false, {2, 3}, true, {Carries::Closed, Carries::Closed}}, // inputs 3 and 4 ignored
    {4, 2, true, {2, 3}, true, {Carries::Open, Carries::Open}},
    {2, 1, true, {1}, true, {Carries::Open}},
    {2, 1, false, {1}, false, {}},
    {5, 2, false, {}, false, {}},
    {5, 2, true, {}, false, {}},
    {0, 2, false, {}, false, {}},
    {0, 2, true, {}, false, {}},
    {2, 0, false, {}, false, {}},
    {2, 0, true, {}, false, {}},
};

juce::AudioBuffer<float> LayoutInput(const LayoutCase& c)
{
    juce::AudioBuffer<float> input(std::max(c.Inputs, c.Outputs), RunLength);
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        FillNoise(input, channel, 0.003f, 17 + channel);
    for (const int loud : c.LoudInputs)
        FillSine(input, loud, 0.5f, 225.0, Rate);
    return input;
}

TEST(ProcessorAudioPath, WhatEachLayoutDoesWithEachOutput)
{
    for (const bool bypass : {false, true})
    {
        for (const LayoutCase& c : LayoutCases)
        {
            SCOPED_TRACE(testing::Message() << c.Inputs << " in / " << c.Outputs << " out, External "
                                            << c.External << ", Master Bypass " << bypass);
            AldercottUnspillerAudioProcessor processor;
            processor.setParameter(ReleaseIndex, 0.0f); // 10 ms: the gain settles quickly
            processor.setParameter(ExternalIndex, c.External ? 1.0f : 0.0f);
            processor.setParameter(MasterBypassIndex, bypass ? 1.0f : 0.0f);
            PlayWith(processor, c.Inputs, c.Outputs, Rate, BlockSize);
            ASSERT_EQ(processor.getTotalNumInputChannels(), c.Inputs);
            ASSERT_EQ(processor.getTotalNumOutputChannels(), c.Outputs);

            const juce::AudioBuffer<float> input = LayoutInput(c);
            const juce::AudioBuffer<float> output = RunInBlocks(processor, input, {BlockSize});

            EXPECT_EQ(processor.ParamChanged, !c.Usable) << "an unusable layout hands nothing over";
            if (!c.Usable)
            {
                for (int channel = 0; channel < output.getNumChannels(); ++channel)
                    EXPECT_TRUE(SameSamples(output, input, channel)) << "channel " << channel;
                continue;
            }

            const int latency = processor.getLatencySamples();
            ASSERT_EQ(latency, 240);
            int channel = 0;
            for (Carries expected : c.Expected)
            {
                SCOPED_TRACE(testing::Message() << "output " << channel + 1);
                if (bypass && (expected == Carries::Open || expected == Carries::Closed))
                    expected = Carries::Input; // unprocessed and undelayed

                const int settled = RunLength / 2;
                switch (expected)
                {
                    case Carries::Input:
                        EXPECT_TRUE(SameSamples(output, input, channel));
                        break;
                    case Carries::Silence:
                        EXPECT_EQ(output.getMagnitude(channel, 0, RunLength), 0.0f);
                        break;
                    case Carries::Open:
                        EXPECT_EQ(output.getMagnitude(channel, 0, latency), 0.0f) << "the delay line starts empty";
                        EXPECT_LT(DelayedResidual(output, input, channel, latency, settled, RunLength), 1e-3f);
                        break;
                    case Carries::Closed:
                        EXPECT_EQ(output.getMagnitude(channel, 0, latency), 0.0f) << "the delay line starts empty";
                        EXPECT_LT(Energy(output, channel, settled, RunLength),
                                  0.25f * Energy(input, channel, settled - latency, RunLength - latency));
                        break;
                }
                ++channel;
            }
        }
    }
}

struct NamesCase
{
    int Inputs;
    int Outputs;
    bool External;
    std::initializer_list<const char*> InputNames;
    std::initializer_list<const char*> OutputNames;
};

const NamesCase NamesCases[] = {
    {1, 1, false, {"In 1", "Not Used"}, {"Out 1", "Not Used"}},
    {1, 1, true, {"In 1", "Not Used"}, {"Out 1", "Not Used"}},
    {2, 2, false, {"In 1", "In 2"}, {"Out 1", "Out 2"}},
    {2, 2, true, {"In 1", "Ext 1"}, {"Out 1", "Not Used"}},
    {3, 2, false, {"In 1", "In 2", "Not Used"}, {"Out 1", "Out 2"}},
    {4, 2, false, {"In 1", "In 2", "Not Used", "Not Used"}, {"Out 1", "Out 2"}},
    {4, 2, true, {"In 1", "In 2", "Ext 1", "Ext 2"}, {"Out 1", "Out 2"}},
};

TEST(ProcessorAudioPath, ChannelNamesFollowTheSplit)
{
    for (const NamesCase& c : NamesCases)
    {
        SCOPED_TRACE(testing::Message() << c.Inputs << " in / " << c.Outputs << " out, External " << c.External);
        AldercottUnspillerAudioProcessor processor;
        processor.setParameter(ExternalIndex, c.External ? 1.0f : 0.0f);
        PlayWith(processor, c.Inputs, c.Outputs, Rate, BlockSize);

        int index = 0;
        for (const char* name : c.InputNames)
            EXPECT_EQ(processor.getInputChannelName(index++), name);
        index = 0;
        for (const char* name : c.OutputNames)
            EXPECT_EQ(processor.getOutputChannelName(index++), name);
        EXPECT_TRUE(processor.isInputChannelStereoPair(0));
        EXPECT_TRUE(processor.isOutputChannelStereoPair(1));
    }
}

// Switching External in 2/2 takes effect at the next block: the core goes from 2 channels to 1 and
// the names change with it.
TEST(ProcessorAudioPath, ExternalActsAtTheNextBlock)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, Rate, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    ProcessBlock(processor, buffer);
    ASSERT_EQ(processor.DSP.CoreParam.NumChannels, 2);

    processor.setParameter(ExternalIndex, 1.0f);
    EXPECT_FALSE(processor.ParamChanged);
    EXPECT_EQ(processor.getInputChannelName(1), "In 2");

    ProcessBlock(processor, buffer);
    EXPECT_EQ(processor.DSP.CoreParam.NumChannels, 1);
    EXPECT_EQ(processor.getInputChannelName(1), "Ext 1");
    EXPECT_EQ(processor.getOutputChannelName(1), "Not Used");
    EXPECT_EQ(processor.getLatencySamples(), 240);
}

TEST(ProcessorAudioPath, ExternalIsSwitchedOffWithOneInputAndTheHostIsTold)
{
    AldercottUnspillerAudioProcessor processor;
    processor.setParameter(ExternalIndex, 1.0f);
    PlayWith(processor, 1, 1, Rate, 64);
    HostRecorder host;
    processor.addListener(&host);
    LowerFlags(processor);

    juce::AudioBuffer<float> buffer(1, 64);
    FillNoise(buffer, 0, 0.1f, 3);
    ProcessBlock(processor, buffer);

    EXPECT_EQ(processor.getParameter(ExternalIndex), 0.0f);
    EXPECT_EQ(processor.getParameterText(ExternalIndex), "Off");
    EXPECT_TRUE(host.WasToldOf(ExternalIndex, 0.0f));
    EXPECT_TRUE(processor.UIUpdateFlag);
    EXPECT_EQ(processor.DSP.CoreParam.NumChannels, 1);
    processor.removeListener(&host);
}

TEST(ProcessorAudioPath, LatencyFollowsTheSampleRate)
{
    const std::pair<double, int> cases[] = {{44100.0, 221}, {48000.0, 240}, {96000.0, 480}, {88200.0, 441}};
    for (const auto& [rate, latency] : cases)
    {
        SCOPED_TRACE(rate);
        AldercottUnspillerAudioProcessor processor;
        HostRecorder host;
        processor.addListener(&host);
        PlayWith(processor, 2, 2, rate, 256);

        EXPECT_EQ(processor.getLatencySamples(), latency);
        EXPECT_EQ(processor.DSP.CoreParam.SampleRate, static_cast<float>(rate));
        EXPECT_EQ(host.LatencyReports, latency == 240 ? 0 : 1);
        processor.removeListener(&host);
    }
}

// A host that changes its rate without preparing again: the next block retunes the core.
TEST(ProcessorAudioPath, RateChangeWithoutPrepareToPlay)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, 48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    ProcessBlock(processor, buffer);

    processor.setRateAndBufferSizeDetails(96000.0, 64);
    EXPECT_EQ(processor.getLatencySamples(), 240);
    ProcessBlock(processor, buffer);
    EXPECT_EQ(processor.getLatencySamples(), 480);
    EXPECT_EQ(processor.DSP.CoreParam.SampleRate, 96000.0f);
}

// Preparing again at the same rate keeps the audio in the delay line; a new rate starts afresh.
TEST(ProcessorAudioPath, PrepareToPlayResetsOnlyOnANewRate)
{
    for (const double secondRate : {44100.0, 48000.0})
    {
        SCOPED_TRACE(secondRate);
        AldercottUnspillerAudioProcessor processor;
        processor.setParameter(ReductionIndex, 0.0f); // no reduction: the output is the delayed input
        PlayWith(processor, 2, 2, 44100.0, 1024);
        const int latency = processor.getLatencySamples();

        juce::AudioBuffer<float> noise(2, 1024);
        FillNoise(noise, 0, 0.5f, 5);
        FillNoise(noise, 1, 0.5f, 6);
        juce::AudioBuffer<float> buffer(noise);
        ProcessBlock(processor, buffer);

        processor.prepareToPlay(secondRate, 1024);
        buffer.clear();
        ProcessBlock(processor, buffer);

        const float tailEnergy = Energy(noise, 0, 1024 - latency, 1024);
        const float carriedEnergy = Energy(buffer, 0, 0, latency);
        if (secondRate == 44100.0)
            EXPECT_NEAR(carriedEnergy, tailEnergy, 1e-3f * tailEnergy);
        else
            EXPECT_LT(carriedEnergy, 1e-9f * tailEnergy) << "only the filters' last ringing is left";
    }
}

// A host that processes before announcing its rate reports 0; such rates never reach the core.
TEST(ProcessorAudioPath, UnusableHostRatesAreIgnored)
{
    const double rates[] = {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e300};
    for (const double rate : rates)
    {
        SCOPED_TRACE(rate);
        AldercottUnspillerAudioProcessor processor;
        processor.setPlayConfigDetails(2, 2, rate, 256);
        juce::AudioBuffer<float> buffer(2, 256);
        for (int block = 0; block < 4; ++block)
        {
            FillNoise(buffer, 0, 0.5f, block);
            FillNoise(buffer, 1, 0.5f, block + 9);
            ProcessBlock(processor, buffer);
            ASSERT_TRUE(AllFinite(buffer));
        }
        EXPECT_GT(buffer.getMagnitude(0, 0, 256), 0.0f);

        processor.prepareToPlay(rate, 256);
        EXPECT_EQ(processor.DSP.CoreParam.SampleRate, 48000.0f);
        EXPECT_EQ(processor.getLatencySamples(), 240);

        processor.prepareToPlay(44100.0, 256);
        EXPECT_EQ(processor.getLatencySamples(), 221);
    }
}

// Empty blocks and blocks longer than announced: the result does not depend on how the host cuts
// the audio into blocks.
TEST(ProcessorAudioPath, BlockSizesDoNotChangeTheResult)
{
    juce::AudioBuffer<float> input(2, 8192);
    FillNoise(input, 0, 0.3f, 11);
    FillSine(input, 1, 0.5f, 225.0, Rate);

    AldercottUnspillerAudioProcessor inSmallBlocks;
    PlayWith(inSmallBlocks, 2, 2, Rate, 64);
    const juce::AudioBuffer<float> expected = RunInBlocks(inSmallBlocks, input, {64, 0});

    AldercottUnspillerAudioProcessor inOneBlock;
    PlayWith(inOneBlock, 2, 2, Rate, 64);
    const juce::AudioBuffer<float> actual = RunInBlocks(inOneBlock, input, {0, 8192});

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(SameSamples(actual, expected, channel)) << "channel " << channel;
    EXPECT_TRUE(AllFinite(actual));
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
