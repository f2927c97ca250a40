/*
 * Checks how the core treats NaN, infinity and the largest floats, from the outside only, through
 * SetParam, setSampleRate, Process, ProcessInBlocks and GetUnspillerRatio. The first test builds,
 * for each case, two copies of one signal: one with bad samples planted and one with 0 at the same
 * frames. It runs each copy through its own core with the same settings and block size, and
 * compares the outputs bit for bit. The other two tests feed ±FLT_MAX square and alternating waves
 * and require finite output, in later blocks or in the same block.
 */
#include "AldercottUnspiller.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// A NaN or infinity from the host changes nothing but the output samples it reaches itself: the
// output is, to the bit, what the same input gives with silence in its place.
namespace
{
using Param = AldercottUnspiller::Param;
using Channels = std::vector<std::vector<float>>;

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// One planted sample: whether it goes in the key or the audio, and its channel, frame and value;
// the reference run gets 0.0f at that spot.
struct Bad
{
    bool inKey;
    std::size_t channel;
    long at;
    float value;
};

// block is the frame count of each ProcessInBlocks call, so together with Bad::at it places a bad
// sample relative to block edges; audition and externalKey select the core's paths.
struct Case
{
    const char* name;
    int32_t channels;
    bool externalKey;
    bool audition;
    long block;
    std::vector<Bad> bad;
};

// Comparing bit patterns makes a NaN output fail against any finite reference and tells -0.0 from
// +0.0, both of which == would miss.
uint32_t Bits(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST(NonFiniteInput, ChangesOnlyWhatSilenceInItsPlaceWouldChange)
{
    const long total = 48000;
    // Every `at` lies below total; for example 3600 = 360 × 10 is the first frame of the eleventh
    // 360-frame block, and 512 × 20 − 1 = 10239 is the last frame of the twentieth 512-frame
    // block.
    const Case cases[] = {
        {"+Inf at frame 0 of a 360-frame block", 2, false, false, 360, {{false, 0, 3600, Inf}}},
        {"NaN in a 4096-frame block", 2, false, false, 4096, {{false, 1, 4096 * 3 + 100, Nan}}},
        {"NaN at the last frame of a block", 2, false, false, 512, {{false, 0, 512 * 20 - 1, Nan}}},
        {"-Inf in both channels at once", 2, false, false, 256, {{false, 0, 9000, -Inf}, {false, 1, 9000, -Inf}}},
        {"a run of NaNs across a block boundary",
         2,
         false,
         false,
         256,
         {{false, 0, 1022, Nan}, {false, 0, 1023, Nan}, {false, 0, 1024, Nan}, {false, 0, 1025, Nan}}},
        {"NaN in the external key", 2, true, false, 480, {{true, 1, 7000, Nan}}},
        {"Inf in the key and NaN in the audio", 2, true, false, 480, {{true, 0, 7000, Inf}, {false, 1, 7001, Nan}}},
        {"NaN in mono", 1, false, false, 1024, {{false, 0, 20000, Nan}}},
        {"NaN while auditioning", 2, false, true, 360, {{false, 0, 5000, Nan}}},
        {"NaN in the key while auditioning", 2, true, true, 360, {{true, 1, 5000, Nan}}},
    };
    for (const Case& c : cases)
    {
        Param p;
        p.NumChannels = c.channels;
        p.Fundamental = 100.0f;
        p.Threshold = -30.0f;
        p.ShelfFreq = 4000.0f;
        p.Release = 50.0f;
        p.Audition = c.audition;

        Channels audio, key;
        for (int32_t ch = 0; ch < c.channels; ++ch)
        {
            // Each channel gets its own seed (1, 2 for audio, 7, 8 for key), so the two channels
            // and the key are different signals.
            audio.push_back(testsignals::MakeDrumPeakingAtOne(48000.0, total, 1u + static_cast<uint32_t>(ch)));
            key.push_back(testsignals::MakeDrumPeakingAtOne(48000.0, total, 7u + static_cast<uint32_t>(ch), 60.0));
        }
        // The references are copied before anything is planted, so the two runs differ only at the
        // planted frames.
        Channels referenceAudio = audio, referenceKey = key;
        for (const Bad& b : c.bad)
        {
            (b.inKey ? key : audio)[b.channel][static_cast<std::size_t>(b.at)] = b.value;
            (b.inKey ? referenceKey : referenceAudio)[b.channel][static_cast<std::size_t>(b.at)] = 0.0f;
        }

        // Two separate cores with the same settings, so neither run's state reaches the other.
        AldercottUnspiller core, reference;
        core.SetParam(p);
        reference.SetParam(p);
        // The key buffers go in only for external-key cases; otherwise nullptr is passed.
        testsignals::ProcessInBlocks(core, audio, c.externalKey ? &key : nullptr, c.block);
        testsignals::ProcessInBlocks(reference, referenceAudio, c.externalKey ? &referenceKey : nullptr, c.block);

        // ASSERT stops at the first mismatch and reports the case, channel and frame.
        for (std::size_t ch = 0; ch < audio.size(); ++ch)
            for (std::size_t i = 0; i < audio[ch].size(); ++i)
                ASSERT_EQ(Bits(audio[ch][i]), Bits(referenceAudio[ch][i]))
                    << c.name << ": channel " << ch << ", frame " << i << " is " << audio[ch][i] << ", not "
                    << referenceAudio[ch][i];
        EXPECT_EQ(core.GetUnspillerRatio(), reference.GetUnspillerRatio()) << c.name;
    }
}

// Full-scale float input that a filter lifts beyond float range comes out infinite in that block;
// the states it left behind, finite in double precision, must not carry that into later blocks.
TEST(NonFiniteInput, StatesBeyondFloatRangeDoNotReachLaterBlocks)
{
    AldercottUnspiller core;
    Param p;
    p.NumChannels = 1;
    p.Bandwidth = 0.0f;
    p.Threshold = -100.0f;
    p.ShelfFreq = 4000.0f;
    core.SetParam(p);

    std::vector<float> loud(2048), silence(4096, 0.0f), key(4096, 0.0f);
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i / 300) % 2 == 0 ? FLT_MAX : -FLT_MAX;
    float* io[1] = {loud.data()};
    float* keys[1] = {key.data()};
    // The key buffer is all zeros and longer than both blocks need.
    core.Process(static_cast<long>(loud.size()), io, keys);

    io[0] = silence.data();
    core.Process(static_cast<long>(silence.size()), io, keys);
    // Only the silent block is checked; the loud block's output may be infinite.
    for (std::size_t i = 0; i < silence.size(); ++i)
        ASSERT_TRUE(std::isfinite(silence[i])) << "frame " << i;
}

// Finite input gives finite output, in the same block, however far beyond full scale it lies: a
// square wave and alternating extremes at the largest floats, through every path of the core.
TEST(NonFiniteInput, FiniteInputAtTheLargestFloatsGivesFiniteOutput)
{
    struct Setting
    {
        float rate;
        int32_t channels;
        bool externalKey;
        bool audition;
        float bandwidth;
        float shelfFreq;
        float reduction;
    };
    // Rates from 8000 to 768000 Hz, one or two channels, key and audition on and off, and
    // bandwidth and shelf frequency at their extremes.
    const Setting settings[] = {
        {48000.0f, 2, false, false, 1.0f, 4000.0f, -20.0f}, {48000.0f, 2, false, true, 8.0f, 20.0f, -50.0f},
        {8000.0f, 1, false, false, 0.0f, 20000.0f, -50.0f}, {768000.0f, 2, true, true, 0.0f, 20.0f, 0.0f},
        {44100.0f, 2, true, false, 8.0f, 20000.0f, -50.0f}, {96000.0f, 1, true, true, 1.0f, 1000.0f, -30.0f},
    };
    for (const Setting& s : settings)
    {
        Param p;
        p.SampleRate = s.rate;
        p.NumChannels = s.channels;
        p.Audition = s.audition;
        p.Bandwidth = s.bandwidth;
        p.ShelfFreq = s.shelfFreq;
        p.Reduction = s.reduction;
        p.Threshold = -100.0f;
        AldercottUnspiller core;
        core.setSampleRate(s.rate);
        core.SetParam(p);

        const std::size_t frames = 8192;
        Channels audio(static_cast<std::size_t>(s.channels), std::vector<float>(frames));
        Channels key = audio;
        for (std::size_t ch = 0; ch < audio.size(); ++ch)
            for (std::size_t i = 0; i < frames; ++i)
            {
                // Half-periods of 37 frames on channel 0 and 48 on channel 1, so the channels
                // differ; the second half alternates sign on every frame.
                const bool square = (i / (37 + 11 * ch)) % 2 == 0;
                audio[ch][i] = i < frames / 2 ? (square ? FLT_MAX : -FLT_MAX) : (i % 2 == 0 ? FLT_MAX : -FLT_MAX);
                key[ch][i] = i % 3 == 0 ? -FLT_MAX : FLT_MAX;
            }
        // 8192 frames make 16 blocks of 512, so the change of waveform at frame 4096 falls on a
        // block boundary.
        testsignals::ProcessInBlocks(core, audio, s.externalKey ? &key : nullptr, 512);
        for (std::size_t ch = 0; ch < audio.size(); ++ch)
            for (std::size_t i = 0; i < frames; ++i)
                ASSERT_TRUE(std::isfinite(audio[ch][i]))
                    << s.rate << " Hz, " << s.channels << " channels, audition " << s.audition << ": channel "
                    << ch << ", frame " << i;
    }
}
} // namespace
