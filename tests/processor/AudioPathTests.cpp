#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

// The output is the input delayed by exactly the latency: silence while the delay fills, then the
// input, bit for bit.
bool IsDelayedInput(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int channel, int latency)
{
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (out.getSample(channel, i) != (i < latency ? 0.0f : in.getSample(channel, i - latency)))
            return false;
    return true;
}

// The kinds of bypass: none, the processor's own Master Bypass, and the host's (JUCE's VST3 Bypass
// parameter and the VST 2.4 bypass call reach the processor as processBlockBypassed).
enum class Bypass
{
    None,
    Master,
    Host,
};

const char* Name(Bypass bypass)
{
    return bypass == Bypass::None ? "none" : bypass == Bypass::Master ? "Master Bypass" : "host bypass";
}

// One block, bypassed the given way. Master Bypass is set before the block, as a host would.
void ProcessBlockWith(AldercottUnspillerAudioProcessor& processor, juce::AudioBuffer<float>& buffer, Bypass bypass,
                      bool on)
{
    juce::MidiBuffer midi;
    if (bypass == Bypass::Master)
        processor.setParameter(MasterBypassIndex, on ? 1.0f : 0.0f);
    if (bypass == Bypass::Host && on)
        processor.processBlockBypassed(buffer, midi);
    else
        processor.processBlock(buffer, midi);
}

// What an output carries after a run:
enum class Carries
{
    Delayed, // the input delayed by the latency, bit for bit (every bypass)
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
    for (const Bypass bypass : {Bypass::None, Bypass::Master, Bypass::Host})
    {
        for (const LayoutCase& c : LayoutCases)
        {
            SCOPED_TRACE(testing::Message() << c.Inputs << " in / " << c.Outputs << " out, External "
                                            << c.External << ", bypass: " << Name(bypass));
            AldercottUnspillerAudioProcessor processor;
            processor.setParameter(ReleaseIndex, 0.0f); // 10 ms: the gain settles quickly
            processor.setParameter(ExternalIndex, c.External ? 1.0f : 0.0f);
            PlayWith(processor, c.Inputs, c.Outputs, Rate, BlockSize);
            ASSERT_EQ(processor.getTotalNumInputChannels(), c.Inputs);
            ASSERT_EQ(processor.getTotalNumOutputChannels(), c.Outputs);

            const juce::AudioBuffer<float> input = LayoutInput(c);
            juce::AudioBuffer<float> output(input);
            for (int start = 0; start < RunLength; start += BlockSize)
            {
                juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                               std::min(BlockSize, RunLength - start));
                ProcessBlockWith(processor, block, bypass, bypass != Bypass::None);
            }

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
                if (bypass != Bypass::None && (expected == Carries::Open || expected == Carries::Closed))
                    expected = Carries::Delayed; // unprocessed, in time with the processed signal

                const int settled = RunLength / 2;
                switch (expected)
                {
                    case Carries::Delayed:
                        EXPECT_TRUE(IsDelayedInput(output, input, channel, latency));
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

// Every bypass keeps the plug-in's timing: the main outputs carry the input delayed by exactly the
// latency the host was told, at every rate, so a bypassed microphone stays in time with the others.
// Processing keeps the same timing: an impulse comes out at the latency either way.
TEST(ProcessorBypass, AnImpulseComesOutAtTheLatencyBypassedOrNot)
{
    const std::pair<double, int> rates[] = {{8000.0, 40},    {44100.0, 221},  {48000.0, 240},
                                            {96000.0, 480},  {192000.0, 960}, {768000.0, 3840}};
    for (const auto& [rate, latency] : rates)
    {
        for (const Bypass bypass : {Bypass::None, Bypass::Master, Bypass::Host})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, bypass: " << Name(bypass));
            AldercottUnspillerAudioProcessor processor;
            processor.setParameter(ReductionIndex, 0.0f); // nothing reduced: processing keeps the impulse
            PlayWith(processor, 2, 2, rate, 256);
            ASSERT_EQ(processor.getLatencySamples(), latency);

            const int length = 2 * latency + 1024;
            const int impulseAt[] = {latency / 2 + 3, latency + 100};
            juce::AudioBuffer<float> input(2, length);
            input.clear();
            for (int channel = 0; channel < 2; ++channel)
                input.setSample(channel, impulseAt[channel], 1.0f);

            juce::AudioBuffer<float> output(input);
            for (int start = 0; start < length; start += 256)
            {
                juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, start, std::min(256, length - start));
                ProcessBlockWith(processor, block, bypass, bypass != Bypass::None);
            }

            for (int channel = 0; channel < 2; ++channel)
            {
                SCOPED_TRACE(testing::Message() << "channel " << channel);
                int loudest = 0;
                for (int i = 1; i < length; ++i)
                    if (std::abs(output.getSample(channel, i)) > std::abs(output.getSample(channel, loudest)))
                        loudest = i;
                EXPECT_EQ(loudest, impulseAt[channel] + latency);
                if (bypass != Bypass::None)
                {
                    EXPECT_TRUE(IsDelayedInput(output, input, channel, latency));
                }
            }
        }
    }
}

// The largest step between neighbouring samples.
float LargestStep(const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    float largest = 0.0f;
    for (int i = std::max(from, 1); i < to; ++i)
        largest = std::max(largest, std::abs(buffer.getSample(channel, i) - buffer.getSample(channel, i - 1)));
    return largest;
}

struct ToggleCase
{
    Bypass Kind;
    float Amplitude; // 0.5 keeps the expander open, 0.02 lets it close and shelve the sine down
    int BlockSize;
};

// Switching bypass on and off in the middle of a sine, also again before a switch has settled: the
// delayed input and the processed sine are aligned and cross over smoothly, so no step between
// samples exceeds what the sine itself makes; there is no jump by the latency and no stretch of
// silence while the core's look-ahead fills again. Once a bypass has settled, the outputs are the
// delayed input bit for bit.
TEST(ProcessorBypass, SwitchingNeitherClicksNorLeavesAGap)
{
    const ToggleCase cases[] = {
        {Bypass::Master, 0.5f, 512}, {Bypass::Master, 0.02f, 512}, {Bypass::Host, 0.5f, 512},
        {Bypass::Host, 0.02f, 512},  {Bypass::Master, 0.5f, 64},   {Bypass::Host, 0.02f, 64},
        {Bypass::Master, 0.02f, 100}, {Bypass::Host, 0.5f, 100},
    };
    // Samples between switches, starting processed: long stretches, then switches that come while
    // the look-ahead refills (100) and while a crossfade runs (300).
    const int stretches[] = {12000, 12000, 9000, 100, 9000, 300, 200, 9000, 9000};
    constexpr double hz = 440.0;

    for (const ToggleCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bypass: " << Name(c.Kind) << ", sine at " << c.Amplitude << ", blocks of "
                                        << c.BlockSize);
        AldercottUnspillerAudioProcessor processor;
        PlayWith(processor, 2, 2, Rate, c.BlockSize);
        const int latency = processor.getLatencySamples();

        int length = 0;
        for (const int stretch : stretches)
            length += (stretch + c.BlockSize - 1) / c.BlockSize * c.BlockSize;
        juce::AudioBuffer<float> input(2, length);
        FillSine(input, 0, c.Amplitude, hz, Rate);
        FillSine(input, 1, -c.Amplitude, hz, Rate);
        juce::AudioBuffer<float> output(input);

        bool bypassed = false;
        int start = 0;
        std::vector<std::pair<int, int>> settledBypasses;
        for (const int stretch : stretches)
        {
            const int switchedAt = start;
            for (int done = 0; done < stretch; done += c.BlockSize, start += c.BlockSize)
            {
                juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, start, c.BlockSize);
                ProcessBlockWith(processor, block, c.Kind, bypassed);
            }
            if (bypassed)
                settledBypasses.emplace_back(switchedAt + latency, start);
            bypassed = !bypassed;
        }

        const float sineStep = c.Amplitude * static_cast<float>(juce::MathConstants<double>::twoPi * hz / Rate);
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE(testing::Message() << "channel " << channel);
            EXPECT_LE(LargestStep(output, channel, 0, length), 1.25f * sineStep);
            for (const auto& [from, to] : settledBypasses)
            {
                for (int i = from; i < to; ++i)
                {
                    ASSERT_EQ(output.getSample(channel, i), input.getSample(channel, i - latency)) << "sample " << i;
                }
            }
        }
    }
}

// A core set up as a stereo processor with the program's values hands them over.
void SetUpLikeTheProcessor(AldercottUnspiller& core, AldercottUnspillerAudioProcessor& processor)
{
    const auto real = [&processor](int index) { return NormalisedToRealUnits(index, processor.getParameter(index)); };
    AldercottUnspiller::Param p;
    p.Fundamental = real(FundamentalIndex);
    p.Bandwidth = real(BandwidthIndex);
    p.Threshold = real(ThresholdIndex);
    p.Knee = real(KneeIndex);
    p.SoftKnee = IsSwitchOn(processor.getParameter(KneeTypeIndex));
    p.ShelfFreq = real(RangeIndex);
    p.Release = real(ReleaseIndex);
    p.Reduction = real(ReductionIndex);
    core.SetParam(p);
}

// Quiet noise with drum-like hits that open the expander now and then.
juce::AudioBuffer<float> NoiseWithHits(int length)
{
    juce::AudioBuffer<float> input(2, length);
    FillNoise(input, 0, 0.01f, 21);
    FillNoise(input, 1, 0.01f, 22);
    for (int i = 0; i + 400 <= length; i += 6000)
        for (int k = 0; k < 400; ++k)
            for (int channel = 0; channel < 2; ++channel)
                input.setSample(channel, i + k, input.getSample(channel, i + k) + 0.6f * std::sin(0.03f * k));
    return input;
}

// A stereo buffer's channels from a sample on, as the core takes them.
class ChannelsFrom
{
public:
    ChannelsFrom(juce::AudioBuffer<float>& buffer, int start)
        : pointers{buffer.getWritePointer(0, start), buffer.getWritePointer(1, start)}
    {
    }

    operator float**() noexcept { return pointers; }

private:
    float* pointers[2];
};

// Outside a bypass and its crossfades the processor adds nothing to the core's own output: the
// blocks reach the core as they came, bit for bit, whatever their sizes.
TEST(ProcessorBypass, ProcessedOutputIsTheCoresOwn)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, Rate, 512);
    AldercottUnspiller core;
    SetUpLikeTheProcessor(core, processor);

    const juce::AudioBuffer<float> input = NoiseWithHits(RunLength);
    const juce::AudioBuffer<float> output = RunInBlocks(processor, input, {512, 64, 0, 333});
    juce::AudioBuffer<float> expected(input);
    core.Process(RunLength, ChannelsFrom(expected, 0), nullptr);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(SameSamples(output, expected, channel)) << "channel " << channel;
}

// After a bypass the core starts again from silence, as it always did; once its look-ahead has
// filled and the crossfade has handed over, the output is that core's own, bit for bit. Before
// the bypass the core also kept processing through the crossfade into it.
TEST(ProcessorBypass, AfterABypassTheOutputIsTheRestartedCores)
{
    for (const Bypass bypass : {Bypass::Master, Bypass::Host})
    {
        SCOPED_TRACE(Name(bypass));
        constexpr int blocks = 40, bypassFrom = 10, bypassTo = 20;
        AldercottUnspillerAudioProcessor processor;
        PlayWith(processor, 2, 2, Rate, BlockSize);
        const int latency = processor.getLatencySamples();
        AldercottUnspiller core;
        SetUpLikeTheProcessor(core, processor);

        const juce::AudioBuffer<float> input = NoiseWithHits(blocks * BlockSize);
        juce::AudioBuffer<float> output(input);
        for (int block = 0; block < blocks; ++block)
        {
            juce::AudioBuffer<float> view(output.getArrayOfWritePointers(), 2, block * BlockSize, BlockSize);
            ProcessBlockWith(processor, view, bypass, block >= bypassFrom && block < bypassTo);
        }

        juce::AudioBuffer<float> expected(input);
        core.Process(bypassFrom * BlockSize + latency, ChannelsFrom(expected, 0), nullptr);
        core.Flush();
        core.Process((blocks - bypassTo) * BlockSize, ChannelsFrom(expected, bypassTo * BlockSize), nullptr);

        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE(testing::Message() << "channel " << channel);
            for (int i = 0; i < blocks * BlockSize; ++i)
            {
                const bool processed = i < bypassFrom * BlockSize || i >= bypassTo * BlockSize + 2 * latency;
                if (processed)
                {
                    ASSERT_EQ(output.getSample(channel, i), expected.getSample(channel, i)) << "sample " << i;
                }
            }
        }
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
