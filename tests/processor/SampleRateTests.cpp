// The sample rates hosts hand the processor, through prepareToPlay and through the rate a block
// finds set without a prepareToPlay before it. This program counts the heap calls of the thread
// that asks, to show what a block allocates.

#include "HeapCallCounter.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr double StartRate = 44100.0;
constexpr int StartLatency = 221;

struct RateCase
{
    double Rate;
    int Latency; // 0: the rate is ignored and the previous one kept
};

// 8 kHz to 768 kHz are taken; everything else, including rates no host runs at, changes nothing.
const RateCase RateCases[] = {
    {0.0, 0},
    {-44100.0, 0},
    {std::numeric_limits<double>::quiet_NaN(), 0},
    {std::numeric_limits<double>::infinity(), 0},
    {-std::numeric_limits<double>::infinity(), 0},
    {std::numeric_limits<double>::denorm_min(), 0},
    {1.0, 0},
    {7999.0, 0},
    {7999.999, 0},
    {8000.0, 40},
    {11025.0, 55},
    {22050.0, 110},
    {48000.0, 240},
    {96000.0, 480},
    {352800.0, 1764},
    {768000.0, 3840},
    {768000.5, 0},
    {768001.0, 0},
    {1e12, 0},
    {2e21, 0},
    {3e38, 0},
    {1e300, 0},
    {std::numeric_limits<double>::max(), 0},
};

void ExpectRateTaken(const AldercottUnspillerAudioProcessor& processor, const RateCase& c)
{
    const bool taken = c.Latency != 0;
    EXPECT_EQ(processor.getLatencySamples(), taken ? c.Latency : StartLatency);
    EXPECT_EQ(processor.DSP.CoreParam.SampleRate, taken ? static_cast<float>(c.Rate) : static_cast<float>(StartRate));
    EXPECT_EQ(processor.DSP.GetLatencySamples(), processor.getLatencySamples());
}

// Noise through a few blocks: the output stays finite and is not silent.
void ExpectSoundOutput(AldercottUnspillerAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 512);
    for (int block = 0; block < 16; ++block)
    {
        FillNoise(buffer, 0, 0.5f, block);
        FillNoise(buffer, 1, 0.5f, block + 100);
        ASSERT_NO_THROW(ProcessBlock(processor, buffer));
        ASSERT_TRUE(AllFinite(buffer)) << "block " << block;
    }
    EXPECT_GT(buffer.getMagnitude(0, 0, 512), 0.0f);
}

TEST(HostSampleRates, PrepareToPlayTakesOnlyRatesAHostCanRun)
{
    for (const RateCase& c : RateCases)
    {
        SCOPED_TRACE(testing::Message() << "prepareToPlay(" << c.Rate << ")");
        AldercottUnspillerAudioProcessor processor;
        PlayWith(processor, 2, 2, StartRate, 512);
        processor.setRateAndBufferSizeDetails(c.Rate, 512);
        ASSERT_NO_THROW(processor.prepareToPlay(c.Rate, 512));
        ExpectRateTaken(processor, c);
        ExpectSoundOutput(processor);
        ExpectRateTaken(processor, c);
    }
}

// A host that changes its rate without preparing again: the block finds the new rate.
TEST(HostSampleRates, ABlockTakesOnlyRatesAHostCanRun)
{
    for (const RateCase& c : RateCases)
    {
        SCOPED_TRACE(testing::Message() << "a block at " << c.Rate << " Hz");
        AldercottUnspillerAudioProcessor processor;
        PlayWith(processor, 2, 2, StartRate, 512);
        ExpectSoundOutput(processor);
        processor.setRateAndBufferSizeDetails(c.Rate, 512);
        ExpectSoundOutput(processor);
        ExpectRateTaken(processor, c);
    }
}

// Everything a rate needs is there before the first block: a block that finds a new rate, higher
// or lower than any before, allocates nothing.
TEST(HostSampleRates, ABlockAtANewRateAllocatesNothing)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, 48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    FillNoise(buffer, 0, 0.5f, 1);
    FillNoise(buffer, 1, 0.5f, 2);
    ProcessBlock(processor, buffer);

    const double rates[] = {96000.0, 48000.0, 96000.0, 44100.0, 192000.0, 8000.0, 1e12,
                            96000.0, 192000.0, 768000.0, 48000.0, 768000.0, 22050.0};
    for (const double rate : rates)
    {
        SCOPED_TRACE(testing::Message() << "a block at " << rate << " Hz");
        processor.setRateAndBufferSizeDetails(rate, 256);
        const HeapCallCounter counter;
        ProcessBlock(processor, buffer);
        EXPECT_EQ(counter.Allocations(), 0);
        EXPECT_EQ(counter.Releases(), 0);
    }
    EXPECT_EQ(processor.getLatencySamples(), 110);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
