/*
 * Tests the AldercottUnspiller core from the outside. Each test builds a core, hands it a user
 * record through SetParam, sometimes a rate through setSampleRate, then runs audio through it with
 * testsignals::ProcessInBlocks or direct Process calls. The results are read back from the output
 * samples, from the expander's applied record and gain (GetExpander), from GetUnspillerRatio and
 * from GetLatencySamples. The cases cover the fixed expander settings, the mapping of the user
 * record, latency, gating of drum spill, audition, an external key, rate and reduction changes,
 * Flush and recovery from non-finite samples. Bit-exact checksums of long runs are also compared
 * on each vector version.
 */
#include "AldercottUnspiller.h"
#include "VectorVersions.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

// A kick-drum setting: key on the drum's 100 Hz, spill above 4 kHz reduced by 20 dB.
AldercottUnspiller::Param DrumSetting()
{
    // Fields not set here keep the Param defaults: SoftKnee, Knee, Audition, SampleRate and
    // NumChannels all come from them.
    AldercottUnspiller::Param p;
    p.Fundamental = 100.0f;
    p.Bandwidth = 1.0f;
    p.Threshold = -30.0f;
    p.ShelfFreq = 4000.0f;
    p.Release = 50.0f;
    p.Reduction = -20.0f;
    return p;
}

// Hits every half second; the gain has closed well before the next.
Channels DrumPair(long samples, double sampleRate = 48000.0)
{
    // Hits every 0.5 s are 24000 samples at 48 kHz, the hitPeriod used below. The second channel's
    // phase and the seeds 1 and 2 keep the two channels from being identical.
    testsignals::DrumSpill left, right;
    left.sampleRate = right.sampleRate = sampleRate;
    left.hitEverySeconds = right.hitEverySeconds = 0.5;
    right.phase = 0.7;
    return {testsignals::MakeDrumSpill(left, samples, 1), testsignals::MakeDrumSpill(right, samples, 2)};
}

TEST(AldercottUnspiller, ConstructorHandsTheExpanderItsFixedSettings)
{
    // No SetParam is called, so these are the constructor's own settings. They differ from
    // DrumSetting: for example, KeyFreq is 500 Hz here against 100 Hz there.
    const AldercottUnspiller core;
    const tdShelfExpander::Param& e = core.GetExpanderParam();
    EXPECT_EQ(e.SampleRate, 48000.0f);
    EXPECT_EQ(e.NumChannels, 2);
    EXPECT_FALSE(e.Audition);
    EXPECT_EQ(e.KeyFreq, 500.0f);
    EXPECT_EQ(e.KeyQ, 1.0f);
    EXPECT_EQ(e.PeakAttackMs, 0.05f);
    EXPECT_EQ(e.PeakReleaseMs, 130.0f);
    EXPECT_EQ(e.LookaheadMs, 5.0f);
    EXPECT_EQ(e.ReleaseMs, 500.0f);
    EXPECT_EQ(e.AttackMs, 1.0f);
    EXPECT_EQ(e.ThresholdDb, -40.0f);
    EXPECT_EQ(e.KneeDb, 0.0f);
    EXPECT_EQ(e.ReductionDb, -20.0f);
    EXPECT_EQ(e.ShelfFreq, 5000.0f);
    EXPECT_TRUE(e.HighShelf);
    EXPECT_EQ(core.GetExpander().GetCurrentParam().ReductionDb, -20.0f) << "the expander applied the record";
}

TEST(AldercottUnspiller, SetParamMapsTheUserRecord)
{
    struct Case
    {
        bool softKnee;
        float knee;
        float bandwidth;
        float expectedKnee;
    };
    // The cases are: a hard knee discards Knee and gives 0 dB; a soft knee passes Knee through as
    // 24 dB; a soft knee with Knee 0 stays at 0. Bandwidth always goes straight to KeyQ, 8
    // included.
    for (const Case c : {Case{false, 24.0f, 1.0f, 0.0f}, Case{true, 24.0f, 0.0f, 24.0f}, Case{true, 0.0f, 8.0f, 0.0f}})
    {
        AldercottUnspiller core;
        AldercottUnspiller::Param p = DrumSetting();
        p.SoftKnee = c.softKnee;
        p.Knee = c.knee;
        p.Bandwidth = c.bandwidth;
        p.Audition = true;
        core.SetParam(p);
        const tdShelfExpander::Param& e = core.GetExpander().GetCurrentParam();
        EXPECT_EQ(e.KneeDb, c.expectedKnee);
        EXPECT_EQ(e.KeyQ, c.bandwidth) << "a Q of 0 switches the key filter off";
        EXPECT_EQ(e.KeyFreq, 100.0f);
        EXPECT_EQ(e.ThresholdDb, -30.0f);
        EXPECT_EQ(e.ShelfFreq, 4000.0f);
        EXPECT_EQ(e.ReleaseMs, 50.0f);
        EXPECT_EQ(e.ReductionDb, -20.0f);
        EXPECT_TRUE(e.Audition);
        EXPECT_EQ(e.LookaheadMs, 5.0f);
        // The expander may get a knee of 0 while CoreParam still holds the user's 24, so code
        // reading CoreParam sees the record as set.
        EXPECT_EQ(core.CoreParam.Knee, c.knee) << "the core keeps the record as given";
    }
}

// Index and value of the largest output magnitude on channel 0.
std::pair<long, float> Peak(const Channels& out)
{
    // Only channel 0 is scanned, and the strict > keeps the earliest index when two magnitudes
    // tie.
    long at = 0;
    for (long i = 1; i < static_cast<long>(out[0].size()); ++i)
        if (std::fabs(out[0][i]) > std::fabs(out[0][at]))
            at = i;
    return {at, out[0][at]};
}

TEST(AldercottUnspiller, AudioComesOutDelayedByExactlyTheReportedLatency)
{
    struct Case
    {
        float sampleRate;
        int32_t latency;
    };
    // Each latency is the 5 ms look-ahead in samples: 48000 × 0.005 = 240. At 44100 Hz the exact
    // 220.5 is reported as 221, so a half sample rounds up.
    const Case cases[] = {{48000.0f, 240}, {44100.0f, 221}, {96000.0f, 480}, {88200.0f, 441}, {192000.0f, 960}};
    for (const Case& c : cases)
    {
        AldercottUnspiller core;
        AldercottUnspiller::Param p = DrumSetting();
        p.Reduction = 0.0f; // the shelf stays flat, so the delay is all that is left
        core.SetParam(p);
        core.setSampleRate(c.sampleRate);
        EXPECT_EQ(core.GetLatencySamples(), c.latency) << c.sampleRate << " Hz";

        // Opposite unit impulses at sample 1000 go through in 100-sample blocks, so the delayed
        // copy lands in a later block. At 48 kHz the peak must sit at 1240.
        Channels audio(2, std::vector<float>(3000, 0.0f));
        audio[0][1000] = 1.0f;
        audio[1][1000] = -1.0f;
        testsignals::ProcessInBlocks(core, audio, nullptr, 100);
        const auto [at, value] = Peak(audio);
        EXPECT_EQ(at, 1000 + c.latency) << c.sampleRate << " Hz";
        EXPECT_NEAR(value, 1.0f, 1e-5f) << c.sampleRate << " Hz";
        EXPECT_NEAR(audio[1][static_cast<std::size_t>(at)], -1.0f, 1e-5f) << c.sampleRate << " Hz";
    }
}

TEST(AldercottUnspiller, SpillFallsByTheReductionBetweenHitsAndPassesOnHits)
{
    // 24000 samples is the 0.5 s hit period at 48 kHz, and eight periods are generated.
    const double rate = 48000.0;
    const long hitPeriod = 24000;
    Channels audio = DrumPair(8 * hitPeriod);

    AldercottUnspiller core;
    core.SetParam(DrumSetting());
    testsignals::ProcessInBlocks(core, audio, nullptr, 256);

    const long latency = core.GetLatencySamples();
    const double spill = testsignals::DrumSpill{}.spillAmplitude;
    // The first two hits are skipped and the loop stops before the seventh, so the level measured
    // before each next hit still lies inside the signal.
    for (long hit = 2 * hitPeriod; hit < 7 * hitPeriod; hit += hitPeriod)
        for (std::size_t c = 0; c < 2; ++c)
        {
            // 10 ms from the delayed hit: open, the spill passes.
            const double open = testsignals::ToneAmplitude(audio[c], hit + latency, 480, 16000.0, rate);
            EXPECT_NEAR(20.0 * std::log10(open / spill), 0.0, 1.0) << "hit at " << hit << ", channel " << c;
            // The last 50 ms before the look-ahead sees the next hit: closed, the spill 20 dB down.
            const long closedAt = hit + hitPeriod - 2400 - 240;
            const double closed = testsignals::ToneAmplitude(audio[c], closedAt, 2400, 16000.0, rate);
            EXPECT_NEAR(20.0 * std::log10(closed / spill), -20.0, 1.0) << "hit at " << hit << ", channel " << c;
        }
}

TEST(AldercottUnspiller, AuditionCanBeLeftWithoutAGap)
{
    AldercottUnspiller plain, auditioned;
    plain.SetParam(DrumSetting());
    auditioned.SetParam(DrumSetting());
    const Channels input = DrumPair(20000);
    Channels a = input, b = input;

    // With 500-sample blocks, audition is on for the blocks starting at 5000, 5500, 6000, 6500,
    // 7000 and 7500, that is samples 5000 to 7999.
    const long block = 500;
    for (long start = 0; start < 20000; start += block)
    {
        // Both get the same calls; only the audition switch differs.
        AldercottUnspiller::Param p = DrumSetting();
        plain.SetParam(p);
        p.Audition = start >= 5000 && start < 8000;
        auditioned.SetParam(p);
        float* ioA[2] = {a[0].data() + start, a[1].data() + start};
        float* ioB[2] = {b[0].data() + start, b[1].data() + start};
        plain.Process(block, ioA, nullptr);
        auditioned.Process(block, ioB, nullptr);
    }
    // Delay lines and shelves ran on underneath: afterwards the output is the same to the bit.
    for (std::size_t c = 0; c < 2; ++c)
        for (long i = 8000; i < 20000; ++i)
            ASSERT_EQ(a[c][i], b[c][i]) << "channel " << c << ", sample " << i;
    // Sample 6000 lies inside the auditioned span, so this shows the switch really changed the
    // output. Without this check the bit equality above would prove nothing.
    EXPECT_NE(a[0][6000], b[0][6000]) << "audition was on";
}

TEST(AldercottUnspiller, ExternalKeyDrivesTheGain)
{
    struct Case
    {
        bool externalKey;
        bool keySilent;
        bool opens;
    };
    // The cases are: audio at 0.5 with the internal key opens; silent audio with a silent external
    // key stays closed; silent audio with a 0.5 external key opens. The gain follows the key, not
    // the audio.
    for (const Case c : {Case{false, false, true}, Case{true, true, false}, Case{true, false, true}})
    {
        AldercottUnspiller core;
        AldercottUnspiller::Param p = DrumSetting();
        // A Bandwidth of 0 switches the key filter off, so the constant 0.5 reaches the detector
        // unfiltered.
        p.Bandwidth = 0.0f;
        core.SetParam(p);
        Channels audio(2, std::vector<float>(9600, c.externalKey ? 0.0f : 0.5f));
        Channels key(2, std::vector<float>(9600, c.keySilent ? 0.0f : 0.5f));
        testsignals::ProcessInBlocks(core, audio, c.externalKey ? &key : nullptr, 480);
        EXPECT_EQ(core.GetUnspillerRatio() > 0.99f, c.opens);
        EXPECT_EQ(core.GetUnspillerRatio() < 0.01f, !c.opens);
    }
}

// Closes the gain by feeding silence for a while.
void Close(AldercottUnspiller& core, long samples = 48000)
{
    // The channel count comes from CoreParam, so this also suits mono cores. The default 48000
    // samples is one second at 48 kHz.
    Channels silence(static_cast<std::size_t>(core.CoreParam.NumChannels),
                     std::vector<float>(static_cast<std::size_t>(samples), 0.0f));
    testsignals::ProcessInBlocks(core, silence, nullptr, 512);
}

TEST(AldercottUnspiller, SampleRateChangeResetsOnlyWhenTheRateIsNew)
{
    struct Case
    {
        float rate;
        bool resets;
        int32_t latency;
    };
    // The cases are: the same 48000 Hz changes nothing; a rate of 0 is ignored, and latency stays
    // 240; a new 44100 Hz resets the gain to 0 dB, sets the ratio to 1, makes the latency 221 and
    // stores the rate in CoreParam.
    for (const Case c : {Case{48000.0f, false, 240}, Case{0.0f, false, 240}, Case{44100.0f, true, 221}})
    {
        AldercottUnspiller core;
        core.SetParam(DrumSetting());
        // Closing first leaves the gain below -19 dB, so a reset to 0 dB is clearly visible.
        Close(core);
        const float closed = core.GetExpander().GetGainDb();
        ASSERT_LT(closed, -19.0f);

        core.setSampleRate(c.rate);
        EXPECT_EQ(core.GetLatencySamples(), c.latency);
        EXPECT_EQ(core.GetExpander().GetGainDb(), c.resets ? 0.0f : closed) << c.rate;
        EXPECT_EQ(core.GetUnspillerRatio() == 1.0f, c.resets) << c.rate;
        EXPECT_EQ(core.CoreParam.SampleRate, c.resets ? c.rate : 48000.0f);
    }
}

// A new rate re-tunes every filter and may give the look-ahead another length, which empties it.
// The filters carry their states into the designs for the new rate, with a Range jump on top: the
// output stays within what a core that ran at the new rate all along gives for the same audio.
TEST(AldercottUnspiller, ANewSampleRateNeverRingsUp)
{
    struct Case
    {
        float from;
        float to;
        float threshold;
        float shelfFreqAfter;
        // When prepared is false, the new rate reaches the core only through p.SampleRate in
        // SetParam.
        bool prepared; // the new rate through setSampleRate, else only with the settings
    };
    const Case cases[] = {
        {8000.0f, 8185.0f, -100.0f, 20.0f, true},    {8000.0f, 8185.0f, 0.0f, 20000.0f, true},
        {32000.0f, 768000.0f, 0.0f, 20.0f, true},    {88200.0f, 572117.0f, -100.0f, 20.0f, true},
        {48000.0f, 44100.0f, -20.0f, 5000.0f, true}, {192000.0f, 8000.0f, 0.0f, 20000.0f, true},
        {11025.0f, 169512.0f, -24.0f, 20.0f, false}, {48000.0f, 44100.0f, -20.0f, 5000.0f, false},
    };
    for (const Case& c : cases)
    {
        AldercottUnspiller::Param p;
        p.SampleRate = c.from;
        p.Threshold = c.threshold;
        p.Release = 10.0f;
        p.ShelfFreq = 20000.0f;
        AldercottUnspiller core;
        // The rate is given both through setSampleRate and in the record, so the core starts out
        // fully at the source rate.
        core.setSampleRate(c.from);
        core.SetParam(p);
        // Every length here is odd (for example 24019 at 48 kHz), so the last 64-sample block is
        // short before the switch.
        Channels noise = {testsignals::MakeNoise(static_cast<long>(c.from) / 2 + 19, 0.5, 1),
                          testsignals::MakeNoise(static_cast<long>(c.from) / 2 + 19, 0.5, 2)};
        testsignals::ProcessInBlocks(core, noise, nullptr, 64);

        p.SampleRate = c.to;
        // ShelfFreq is the Range control. Changing it together with the rate makes the filters
        // jump in both rate and corner at once.
        p.ShelfFreq = c.shelfFreqAfter;
        // This second core runs at the target rate from the start with the same record, giving the
        // reference for what the same audio should produce.
        AldercottUnspiller unchanged;
        unchanged.setSampleRate(c.to);
        unchanged.SetParam(p);
        if (c.prepared)
            core.setSampleRate(c.to);
        core.SetParam(p);
        // A tenth of a second at the new rate, for example 4410 frames at 44100 Hz.
        const long frames = static_cast<long>(c.to) / 10;
        Channels after = {testsignals::MakeNoise(frames, 0.5, 3), testsignals::MakeNoise(frames, 0.5, 4)};
        Channels reference = after;
        testsignals::ProcessInBlocks(core, after, nullptr, 64);
        testsignals::ProcessInBlocks(unchanged, reference, nullptr, 64);
        float peak = 0.0f;
        float referencePeak = 0.0f;
        for (std::size_t ch = 0; ch < after.size(); ++ch)
            for (std::size_t i = 0; i < after[ch].size(); ++i)
            {
                peak = std::max(peak, std::fabs(after[ch][i]));
                referencePeak = std::max(referencePeak, std::fabs(reference[ch][i]));
            }
        // The floor of 0.5 in the bound keeps a very quiet reference from making the limit tighter
        // than the input noise level.
        EXPECT_LE(peak, 1.2f * std::max(referencePeak, 0.5f)) << c.from << " -> " << c.to << " Hz, prepared " << c.prepared;
    }
}

TEST(AldercottUnspiller, NewReductionKeepsTheGainAndGlidesToIt)
{
    AldercottUnspiller core;
    AldercottUnspiller::Param p = DrumSetting();
    // Reduction is -40 dB, and two seconds of silence close the gain to below -39 dB.
    p.Reduction = -40.0f;
    core.SetParam(p);
    Close(core, 96000);
    const float closed = core.GetExpander().GetGainDb();
    ASSERT_LT(closed, -39.0f);

    p.Reduction = -10.0f;
    core.SetParam(p);
    // The new reduction must not move the current gain at once. It only becomes the target.
    EXPECT_EQ(core.GetExpander().GetGainDb(), closed) << "no jump";
    EXPECT_NEAR(core.GetUnspillerRatio(), 3.0f, 0.05f) << "the ratio exceeds 1 until the gain catches up";

    // One silent sample is enough to show the gain moving up from the closed value, and that it
    // has not yet reached -10 dB.
    Close(core, 1);
    const float next = core.GetExpander().GetGainDb();
    EXPECT_GT(next, closed);
    EXPECT_LT(next, -10.0f);
    // A steady target is approached at the closing speed.
    Close(core, 24000);
    EXPECT_NEAR(core.GetExpander().GetGainDb(), -10.0f, 0.05f);
}

TEST(AldercottUnspiller, RatioReflectsTheGateOpenness)
{
    {
        const AldercottUnspiller core;
        EXPECT_EQ(core.GetUnspillerRatio(), 1.0f) << "new core: fully open";
    }
    {
        AldercottUnspiller core;
        core.SetParam(DrumSetting());
        Close(core);
        EXPECT_LT(core.GetUnspillerRatio(), 0.01f) << "closed";
        AldercottUnspiller::Param p = DrumSetting();
        p.Reduction = 0.0f;
        core.SetParam(p);
        // With a 0 dB reduction the ratio is 1 even though the gain had closed, so the ratio is
        // taken relative to the current reduction.
        EXPECT_EQ(core.GetUnspillerRatio(), 1.0f) << "a reduction of 0 dB counts as open";
    }
    {
        // A steady key inside a soft knee holds the gain half way: -10 dB of -20 dB.
        AldercottUnspiller core;
        // The setup is mono with the key filter off, a -20 dB threshold and a 20 dB soft knee. The
        // audio is silent, so only the key sets the gain.
        AldercottUnspiller::Param p = DrumSetting();
        p.NumChannels = 1;
        p.Bandwidth = 0.0f;
        p.Threshold = -20.0f;
        p.SoftKnee = true;
        p.Knee = 20.0f;
        core.SetParam(p);
        Channels audio(1, std::vector<float>(48000, 0.0f));
        // The key level 10^(-30/20), about 0.0316, is a steady -30 dBFS, 10 dB below the threshold
        // and inside the knee. The expected gain is -10 dB of the -20 dB reduction, which gives a
        // ratio of 0.5.
        Channels key(1, std::vector<float>(48000, std::pow(10.0f, -30.0f / 20.0f)));
        testsignals::ProcessInBlocks(core, audio, &key, 512);
        EXPECT_NEAR(core.GetUnspillerRatio(), 0.5f, 0.01f);
    }
}

TEST(AldercottUnspiller, FlushEmptiesTheSignalPath)
{
    AldercottUnspiller core;
    core.SetParam(DrumSetting());
    Channels audio = DrumPair(12000);
    testsignals::ProcessInBlocks(core, audio, nullptr, 512);
    const float ratio = core.GetUnspillerRatio();
    // Flush is called twice to show a second call is harmless. The ratio is unchanged afterwards,
    // so Flush leaves the gain state alone.
    core.Flush();
    core.Flush();
    EXPECT_EQ(core.GetUnspillerRatio(), ratio);
    // 600 samples cover more than the 240-sample delay. Every output sample being exactly 0 shows
    // no earlier audio was left in the delay lines.
    Channels silence(2, std::vector<float>(600, 0.0f));
    testsignals::ProcessInBlocks(core, silence, nullptr, 600);
    for (const auto& channel : silence)
        for (float x : channel)
            ASSERT_EQ(x, 0.0f);
}

// One non-finite sample must not silence the plug-in for ever: after the block that carried it
// (and once a bad sample still in the look-ahead has passed out) the output is finite again and
// the expander works as before.
TEST(AldercottUnspiller, RecoversFromANonFiniteSample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        bool externalKey;
        bool inKey;
        std::size_t channel;
        float bad;
        long block;
    };
    const Case cases[] = {
        {"NaN in the audio", false, false, 0, nan, 256},
        {"infinity in the audio", false, false, 1, inf, 1024},
        {"NaN in the audio, external key", true, false, 0, nan, 256},
        {"NaN in the audio, external key, long block", true, false, 1, nan, 1024},
        {"minus infinity in the external key", true, true, 0, -inf, 256},
        {"NaN in the external key", true, true, 1, nan, 64},
    };
    const long total = 48000 * 3;
    // This falls 100 samples after the second hit at 24000.
    const long badAt = 24000 + 100;
    for (const Case& c : cases)
    {
        AldercottUnspiller core, reference;
        core.SetParam(DrumSetting());
        reference.SetParam(DrumSetting());
        Channels audio = DrumPair(total), key = DrumPair(total);
        // The reference gets 0 where the core gets the bad value, so the only difference between
        // the two runs is the non-finite sample.
        Channels referenceAudio = audio, referenceKey = key;
        (c.inKey ? key : audio)[c.channel][badAt] = c.bad;
        (c.inKey ? referenceKey : referenceAudio)[c.channel][badAt] = 0.0f;

        testsignals::ProcessInBlocks(core, audio, c.externalKey ? &key : nullptr, c.block);
        testsignals::ProcessInBlocks(reference, referenceAudio, c.externalKey ? &referenceKey : nullptr, c.block);

        const long latency = core.GetLatencySamples();
        // This is the first block boundary after the bad sample has passed out of the look-ahead.
        // With 256-sample blocks and a latency of 240, (24100 + 240) / 256 = 95, plus 1, gives
        // 24576; with 64-sample blocks it gives 381 × 64 = 24384.
        const long finiteFrom = ((badAt + latency) / c.block + 1) * c.block;
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (long i = finiteFrom; i < total; ++i)
                ASSERT_TRUE(std::isfinite(audio[ch][i])) << c.name << ", channel " << ch << ", sample " << i;
        EXPECT_TRUE(std::isfinite(core.GetUnspillerRatio())) << c.name;

        // From the next hit on, the expander opens and closes as if nothing had happened.
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (long hit = 48000; hit < total; hit += 24000)
            {
                // The same closed window as in the spill test, from the hit at 48000 on. Each
                // window is compared with the reference run to within 1e-4.
                const long closedAt = hit + 24000 - 2400 - 240;
                EXPECT_NEAR(testsignals::ToneAmplitude(audio[ch], closedAt, 2400, 16000.0, 48000.0),
                            testsignals::ToneAmplitude(referenceAudio[ch], closedAt, 2400, 16000.0, 48000.0), 1e-4)
                    << c.name << ", channel " << ch << ", hit at " << hit;
            }
    }
}

// The output, bit for bit, of long runs. Any change in the order of the arithmetic shows up here.
class AldercottUnspillerChecksums : public OnEachVectorVersion
{
};
// The suite is instantiated once for each vector version the macro provides. The recorded
// checksums do not depend on the version, so every version must give the same bits.
UNSPILLER_ON_EACH_VECTOR_VERSION(AldercottUnspillerChecksums);

TEST_P(AldercottUnspillerChecksums, LongRunsMatchTheirRecordedChecksums)
{
    struct Case
    {
        const char* name;
        float sampleRate;
        int32_t channels;
        bool externalKey;
        long block;
        uint64_t checksum;
    };
    // These values are recorded results. Any change in the arithmetic, or in how the settings
    // change over the run, alters them.
    const Case cases[] = {
        {"stereo 48 kHz", 48000.0f, 2, false, 512, 0x3e1861b36440c67dull},
        {"mono 44.1 kHz, external key", 44100.0f, 1, true, 64, 0x3bff2b05126f9978ull},
    };
    for (const Case& c : cases)
    {
        AldercottUnspiller core;
        core.setSampleRate(c.sampleRate);
        AldercottUnspiller::Param p = DrumSetting();
        p.SampleRate = c.sampleRate;
        p.NumChannels = c.channels;
        core.SetParam(p);

        // Six seconds of audio. Audio and key use distinct seeds (10+ch and 20+ch), and the phase
        // offsets the channels.
        const long total = static_cast<long>(c.sampleRate) * 6;
        testsignals::DrumSpill s;
        s.sampleRate = c.sampleRate;
        s.noiseAmplitude = 0.02;
        Channels audio, key;
        for (int32_t ch = 0; ch < c.channels; ++ch)
        {
            s.phase = ch;
            audio.push_back(testsignals::MakeDrumSpill(s, total, 10u + static_cast<uint32_t>(ch)));
            key.push_back(testsignals::MakeDrumSpill(s, total, 20u + static_cast<uint32_t>(ch)));
        }

        std::vector<float*> io(static_cast<std::size_t>(c.channels)), keys(static_cast<std::size_t>(c.channels));
        for (long start = 0; start < total; start += c.block)
        {
            // Settings change on the way: a soft knee, audition, a new corner and reduction.
            const long second = start / static_cast<long>(c.sampleRate);
            p.SoftKnee = second >= 2;
            p.Knee = 12.0f;
            p.Audition = second == 3;
            p.ShelfFreq = second >= 4 ? 2500.0f : 4000.0f;
            p.Reduction = second >= 4 ? -35.0f : -20.0f;
            core.SetParam(p);
            for (std::size_t ch = 0; ch < io.size(); ++ch)
            {
                io[ch] = audio[ch].data() + start;
                keys[ch] = key[ch].data() + start;
            }
            // The min shortens the last block. At 44.1 kHz with 64-sample blocks, 264600 samples
            // leave a final block of 24.
            core.Process(std::min(c.block, total - start), io.data(), c.externalKey ? keys.data() : nullptr);
        }
        EXPECT_EQ(testsignals::Checksum(audio), c.checksum)
            << c.name << ": 0x" << std::hex << testsignals::Checksum(audio);
    }
}
} // namespace

namespace
{
// Sessions of smooth automation, as hosts play them: their output, bit for bit.
TEST_P(AldercottUnspillerChecksums, SmoothSessionsMatchTheirRecordedChecksums)
{
    struct Case
    {
        const char* name;
        float sampleRate;
        int32_t channels;
        bool externalKey;
        long block;
        uint64_t checksum;
    };
    const Case cases[] = {
        {"Range swept 20000 -> 100 Hz, audition later, stereo 96 kHz", 96000.0f, 2, false, 256, 0x795e89fd760de666ull},
        {"Fundamental and Bandwidth swept, mono 44.1 kHz, external key", 44100.0f, 1, true, 128, 0xf89c2da35180fe43ull},
        {"threshold, release, reduction and Range moving, stereo 192 kHz", 192000.0f, 2, false, 1024,
         0x6a33aae798f6c89full},
        {"key filter switched on unheard, Range moving, stereo 48 kHz", 48000.0f, 2, false, 512, 0x7d0de273ae03c0f8ull},
    };
    // The loop uses an index because the switch below picks each session's automation by its
    // position in cases.
    for (std::size_t which = 0; which < sizeof cases / sizeof cases[0]; ++which)
    {
        const Case& c = cases[which];
        AldercottUnspiller core;
        core.setSampleRate(c.sampleRate);
        AldercottUnspiller::Param p = DrumSetting();
        p.SampleRate = c.sampleRate;
        p.NumChannels = c.channels;

        // Four seconds of audio, with the spill placed at 9000 Hz instead of the default, and
        // seeds 30+ch for the audio and 40+ch for the key.
        const long total = static_cast<long>(c.sampleRate) * 4;
        testsignals::DrumSpill s;
        s.sampleRate = c.sampleRate;
        s.spillHz = 9000.0;
        s.noiseAmplitude = 0.03;
        Channels audio, key;
        for (int32_t ch = 0; ch < c.channels; ++ch)
        {
            s.phase = ch;
            audio.push_back(testsignals::MakeDrumSpill(s, total, 30u + static_cast<uint32_t>(ch)));
            key.push_back(testsignals::MakeDrumSpill(s, total, 40u + static_cast<uint32_t>(ch)));
        }

        std::vector<float*> io(static_cast<std::size_t>(c.channels)), keys(static_cast<std::size_t>(c.channels));
        for (long start = 0; start < total; start += c.block)
        {
            // t is taken at the start of each block, so the automation steps once per block, as a
            // host's would. The sweep is 0 until 0.5 s, rises linearly to 1 at 2.5 s, then holds;
            // at t = 1.5 s it is 0.5.
            const float t = static_cast<float>(start) / c.sampleRate; // seconds
            const float sweep = std::min(1.0f, std::max(0.0f, (t - 0.5f) / 2.0f));
            switch (which)
            {
                case 0:
                    // The corner falls from 20000 Hz to 20000 × 0.005 = 100 Hz. At sweep 0.5 it is
                    // about 1414 Hz.
                    p.ShelfFreq = 20000.0f * std::pow(0.005f, sweep);
                    p.Reduction = -40.0f;
                    p.Audition = t >= 3.0f && t < 3.5f;
                    break;
                case 1:
                    // Fundamental rises from 40 to 400 Hz and Bandwidth from 1 to 6, with a 12 dB
                    // soft knee throughout.
                    p.Fundamental = 40.0f + 360.0f * sweep;
                    p.Bandwidth = 1.0f + 5.0f * sweep;
                    p.SoftKnee = true;
                    p.Knee = 12.0f;
                    break;
                case 2:
                    p.Threshold = -30.0f - 20.0f * sweep;
                    p.Release = 50.0f + 400.0f * sweep;
                    p.Reduction = -20.0f - 25.0f * sweep;
                    // 0.5 + 0.5·sin stays within 0 to 1, so the corner swings between 500 and 8000
                    // Hz.
                    p.ShelfFreq = 500.0f * std::pow(16.0f, 0.5f + 0.5f * std::sin(t * 2.0f));
                    break;
                default:
                    // The key filter is off (Bandwidth 0) for the first second and switches on at
                    // 2. The corner swings between 4000 and 20000 Hz.
                    p.Bandwidth = t < 1.0f ? 0.0f : 2.0f;
                    p.ShelfFreq = 4000.0f * std::pow(5.0f, 0.5f + 0.5f * std::cos(t * 3.0f));
                    break;
            }
            core.SetParam(p);
            for (std::size_t ch = 0; ch < io.size(); ++ch)
            {
                io[ch] = audio[ch].data() + start;
                keys[ch] = key[ch].data() + start;
            }
            core.Process(std::min(c.block, total - start), io.data(), c.externalKey ? keys.data() : nullptr);
        }
        EXPECT_EQ(testsignals::Checksum(audio), c.checksum)
            << c.name << ": 0x" << std::hex << testsignals::Checksum(audio);
    }
}
} // namespace
