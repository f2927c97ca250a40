// The processor's output, bit for bit, through processBlock: layouts, rates, block sizes and
// settings that change on the way, on every vector version of the core. Any change in the order of
// the arithmetic anywhere on the path, core or processor, shows up here.

#include "ProcessorTestSupport.h"
#include "VectorVersions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr double TwoPi = 6.283185307179586;

// Drum hits on a low fundamental with spill (a high tone and noise) on the processed channels; the
// clean hits, a little later, on the key channels. Every channel differs.
void FillDrumKit(juce::AudioBuffer<float>& buffer, int keyFrom, double rate)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const bool key = channel >= keyFrom;
        uint32_t state = 12345u + 977u * static_cast<uint32_t>(channel);
        const double drumHz = 70.0 + 15.0 * channel;
        const double offset = key ? 0.002 : 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
            const double t = i / rate;
            const double sinceHit = std::fmod(t + offset + 0.05 * channel, 0.25);
            const double drum = 0.7 * std::exp(-sinceHit / 0.035) * std::sin(TwoPi * drumHz * sinceHit);
            const double spill = key ? 0.0 : 0.03 * std::sin(TwoPi * 7000.0 * t + channel) + 0.01 * noise;
            buffer.setSample(channel, i, static_cast<float>(drum + spill));
        }
    }
}

uint64_t Checksum(const juce::AudioBuffer<float>& buffer)
{
    uint64_t hash = 14695981039346656037ull;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample(channel, i);
            uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xFFu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

struct Setting
{
    double AtSeconds; // applied before the first block that starts at or after this time
    int Index;
    float Value; // normalised
};

struct Case
{
    const char* Name;
    int Inputs;
    int Outputs;
    double Rate;
    std::vector<int> Blocks; // block sizes, repeated
    std::vector<Setting> Settings;
    double HostBypassFrom; // blocks starting in [from, to) go to processBlockBypassed
    double HostBypassTo;
    uint64_t Expected;
};

uint64_t RunCase(const Case& c)
{
    AldercottUnspillerAudioProcessor processor;
    const int largest = *std::max_element(c.Blocks.begin(), c.Blocks.end());
    PlayWith(processor, c.Inputs, c.Outputs, c.Rate, largest);

    const int length = static_cast<int>(c.Rate * 2.5);
    juce::AudioBuffer<float> audio(std::max(c.Inputs, c.Outputs), length);
    FillDrumKit(audio, c.Inputs > 2 ? 2 : 1, c.Rate);

    juce::MidiBuffer midi;
    std::size_t nextSetting = 0;
    std::size_t nextBlock = 0;
    for (int start = 0; start < length;)
    {
        const double now = start / c.Rate;
        while (nextSetting < c.Settings.size() && c.Settings[nextSetting].AtSeconds <= now)
        {
            processor.setParameter(c.Settings[nextSetting].Index, c.Settings[nextSetting].Value);
            ++nextSetting;
        }
        const int n = std::min(c.Blocks[nextBlock], length - start);
        nextBlock = (nextBlock + 1) % c.Blocks.size();
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        if (now >= c.HostBypassFrom && now < c.HostBypassTo)
            processor.processBlockBypassed(block, midi);
        else
            processor.processBlock(block, midi);
        start += n;
    }
    return Checksum(audio);
}

// Soft knee, a key band-pass, a shelf corner and a reduction that differ from the program's.
const std::vector<Setting> Moving = {
    {0.0, KneeTypeIndex, 1.0f}, {0.0, KneeIndex, 0.3f},     {0.0, ThresholdIndex, 0.7f},
    {0.0, RangeIndex, 0.35f},   {0.0, ReleaseIndex, 0.01f}, {0.0, FundamentalIndex, 0.12f},
};

class AudioPathChecksum : public OnEachVectorVersion
{
};
UNSPILLER_ON_EACH_VECTOR_VERSION(AudioPathChecksum);

TEST_P(AudioPathChecksum, OutputsMatchTheirRecordedChecksums)
{
    const Case cases[] = {
        {"2/2 48 kHz, blocks of 64, program settings", 2, 2, 48000.0, {64}, {}, -1.0, -1.0, 0xf68e76461a010e6aull},
        {"2/2 48 kHz, blocks of 64, moving gain, reduction and audition on the way", 2, 2, 48000.0, {64},
         {Moving[0], Moving[1], Moving[2], Moving[3], Moving[4], Moving[5], {1.0, ReductionIndex, 0.7f},
          {1.5, AuditionIndex, 1.0f}, {1.8, AuditionIndex, 0.0f}},
         -1.0, -1.0, 0x87ab64b3bc5a0985ull},
        {"2/2 44.1 kHz, blocks of 512, 37, 1 and 100, hard knee, key filter off half way", 2, 2, 44100.0,
         {512, 37, 1, 100},
         {{0.0, KneeTypeIndex, 0.0f}, {0.0, ThresholdIndex, 0.65f}, {0.0, ReleaseIndex, 0.02f},
          {1.2, BandwidthIndex, 1.0f}},
         -1.0, -1.0, 0x5bef5ee6a86090feull},
        {"1/1 96 kHz, blocks of 128, Master Bypass on and off", 1, 1, 96000.0, {128},
         {Moving[0], Moving[1], Moving[4], {0.8, MasterBypassIndex, 1.0f}, {1.4, MasterBypassIndex, 0.0f}},
         -1.0, -1.0, 0x4da1dcde542da8cull},
        {"4/2 48 kHz, External on, blocks of 64", 4, 2, 48000.0, {64},
         {Moving[0], Moving[1], Moving[2], Moving[3], Moving[4], {0.0, ExternalIndex, 1.0f}}, -1.0, -1.0, 0x8446cab56420d6b1ull},
        {"4/2 88.2 kHz, External off, blocks of 256, host bypass on the way", 4, 2, 88200.0, {256},
         {Moving[0], Moving[3], Moving[4]}, 1.0, 1.3, 0x97aa1a2587683229ull},
        {"2/2 48 kHz, External on and off again, blocks of 480", 2, 2, 48000.0, {480},
         {Moving[4], {0.0, ExternalIndex, 1.0f}, {1.0, ExternalIndex, 0.0f}, {1.6, ExternalIndex, 1.0f}}, -1.0,
         -1.0, 0x39b739b173cf6b3ull},
        {"2/2 192 kHz, blocks of 1024, lowest shelf corner, release and reduction changing", 2, 2, 192000.0,
         {1024},
         {{0.0, RangeIndex, 1.0f}, {0.0, ReleaseIndex, 0.0f}, {0.0, ReductionIndex, 1.0f},
          {0.7, ReleaseIndex, 0.5f}, {1.1, ReductionIndex, 0.2f}, {1.9, RangeIndex, 0.0f}},
         -1.0, -1.0, 0xfeb258bb0af3ed79ull},
        {"1/1 22.05 kHz, blocks of 32, highest shelf corner", 1, 1, 22050.0, {32},
         {Moving[0], Moving[1], {0.0, RangeIndex, 0.0f}, Moving[4]}, -1.0, -1.0, 0xec8608224c4b662aull},
    };

    for (const Case& c : cases)
    {
        const uint64_t checksum = RunCase(c);
        EXPECT_EQ(checksum, c.Expected) << c.Name << ": 0x" << std::hex << checksum << "ull";
    }
}

// The same run twice gives the same bits: the checksums above test the arithmetic, not chance.
TEST_P(AudioPathChecksum, RunsAreRepeatable)
{
    const Case c{"2/2 48 kHz", 2, 2, 48000.0, {64, 7}, {Moving[0], Moving[1], Moving[4]}, 0.5, 0.6, 0};
    EXPECT_EQ(RunCase(c), RunCase(c));
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
