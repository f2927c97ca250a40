/*
 * Tests of tdShelfExpander, from its static gain computer up to whole runs of audio. The gain
 * computer is checked against a table of exact targets. TargetForEnvelope is then matched bit for
 * bit to TargetGain applied to LevelDb, on envelopes found by bisecting the float bit patterns.
 * Whole runs check the settled gain, the filter requests built from the settings, Audition, Flush,
 * and what a new rate or channel count does to the delayed audio. A parameterised test requires
 * every channel of a linked multichannel run to equal a mono run of the same input and key, in
 * each vector version.
 */
#include "TestSignals.h"
#include "tdShelfExpander.h"
#include "VectorVersions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

// Default settings, read through a throwaway expander because GetDefaultParam fills a Param
// through a pointer.
tdShelfExpander::Param Defaults()
{
    tdShelfExpander expander;
    tdShelfExpander::Param p{};
    expander.GetDefaultParam(&p);
    return p;
}

// Each row gives a level, a previous gain and T, K, R, and the exact target TargetGain must
// return. The knee is linear: at -22.5 dB the level is 2.5 dB under T, a quarter of K, so the
// curve sits at a quarter of R, -7.5 dB. Inside the knee the curve is the target only while the
// previous gain is below it; otherwise the target is R.
TEST(ShelfExpanderGainComputer, KneeTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float level, previousGain, threshold, knee, reduction, target;
    };
    const Case cases[] = {
        // T = -20, K = 10, R = -30: the curve runs from -30 dB at a level of -30 to 0 dB at -20.
        {-35.0f, 0.0f, -20.0f, 10.0f, -30.0f, -30.0f},
        {-30.0f, -40.0f, -20.0f, 10.0f, -30.0f, -30.0f},
        {-25.0f, -20.0f, -20.0f, 10.0f, -30.0f, -15.0f}, // below the curve: held up toward it
        {-25.0f, -15.0f, -20.0f, 10.0f, -30.0f, -30.0f}, // on the curve: closes
        {-25.0f, -10.0f, -20.0f, 10.0f, -30.0f, -30.0f}, // above the curve: closes
        {-22.5f, -30.0f, -20.0f, 10.0f, -30.0f, -7.5f},
        {-20.0f, -5.0f, -20.0f, 10.0f, -30.0f, 0.0f},
        {-3.0f, -0.001f, -20.0f, 10.0f, -30.0f, 0.0f},
        {-20.0f, 0.0f, -20.0f, 10.0f, -30.0f, -30.0f}, // fully open: one closing step, then open again
        {inf, -5.0f, -20.0f, 10.0f, -30.0f, 0.0f},
        {nan, -5.0f, -20.0f, 10.0f, -30.0f, 0.0f},
        // Hard knee: a step at the threshold.
        {-20.001f, -5.0f, -20.0f, 0.0f, -30.0f, -30.0f},
        {-20.0f, -5.0f, -20.0f, 0.0f, -30.0f, 0.0f},
        {-200.0f, -5.0f, -100.0f, 0.0f, -30.0f, -30.0f},
        {0.0f, -5.0f, 0.0f, 0.0f, -30.0f, 0.0f},
        // No reduction: never a target below 0 dB.
        {-60.0f, 0.0f, -20.0f, 10.0f, 0.0f, 0.0f},
        {-25.0f, 0.0f, -20.0f, 10.0f, 0.0f, 0.0f},
    };
    // Exact equality: the table values are meant to come out with no rounding.
    for (const Case& c : cases)
        EXPECT_EQ(tdShelfExpander::TargetGain(c.level, c.previousGain, c.threshold, c.knee, c.reduction), c.target)
            << "level " << c.level << ", gain " << c.previousGain << ", T " << c.threshold << ", K " << c.knee
            << ", R " << c.reduction;
}

// The gain computer fed the envelope decides exactly as it does from the level in dB, near the
// envelopes where the level crosses the start of the knee or the curve reaches 0 dB, and across
// the whole range, for settings inside and outside what the processor supplies.
TEST(ShelfExpanderGainComputer, EnvelopeDecidesAsTheLevelDoes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Setting
    {
        float threshold, knee, reduction;
    };
    const Setting settings[] = {
        {-40.0f, 0.0f, -20.0f},   {-24.0f, 24.0f, -20.0f}, {-100.0f, 0.0f, -50.0f}, {-100.0f, 40.0f, -50.0f},
        {0.0f, 40.0f, -50.0f},    {0.0f, 0.0f, -0.5f},     {-30.0f, 12.0f, 0.0f},   {-30.0f, 12.0f, 6.0f},
        {-190.0f, 20.0f, -30.0f}, {-230.0f, 0.0f, -30.0f}, {500.0f, 0.0f, -30.0f},  {900.0f, 30.0f, -10.0f},
        {-57.3f, 17.9f, -33.3f},  {nan, 10.0f, -20.0f},    {-30.0f, nan, -20.0f},   {-30.0f, 10.0f, nan},
        {-inf, 0.0f, -20.0f},     {-30.0f, 10.0f, -inf},
        // Knees at the edge of those the bound of the level serves, and beyond.
        {-1.0f, 999.0f, -0.01f},  {700.0f, 10.0f, -50.0f}, {0.0f, 1500.0f, -20.0f},
    };
    // Previous gains include -inf and NaN, so the envelope path must also match the level path on
    // non-finite state.
    const float gains[] = {0.0f, -1e-6f, -0.25f, -7.0f, -20.0f, -50.0f, -inf, nan};

    // Positive floats sort in the same order as their bit patterns read as unsigned integers, so
    // the bisection and sweeps below work on those patterns.
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    const auto fromBits = [](uint32_t b) {
        float x;
        std::memcpy(&x, &b, sizeof x);
        return x;
    };
    // The first positive float at which a monotone predicate holds, by bisection.
    const auto firstWhere = [&](auto holds) {
        // From the smallest positive subnormal up to the pattern of +inf. If the predicate holds
        // for no finite float, the search ends at +inf's pattern.
        uint32_t low = 1, high = 0x7f800000u;
        while (low < high)
        {
            const uint32_t middle = low + (high - low) / 2;
            if (holds(fromBits(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };

    for (const Setting& s : settings)
    {
        tdShelfExpander expander;
        tdShelfExpander::Param p = Defaults();
        p.ThresholdDb = s.threshold;
        p.KneeDb = s.knee;
        p.ReductionDb = s.reduction;
        expander.SetParam(p, false);

        // Fixed probes: zero and negative zero, two neighbours near 1e-10, the top of the float
        // range, inf and NaN.
        std::vector<float> envelopes = {0.0f, 1e-10f, 1.0000001e-10f, 1e-5f, 0.5f, 1.0f, 3e38f, inf, nan, -0.0f};
        const float kneeStart = s.threshold - s.knee;
        // First, the envelope where LevelDb stops being below the knee start. Second, the envelope
        // where the target from a fully closed gain reaches 0 dB. Both predicates are taken as
        // monotone in the envelope, as the bisection requires.
        const uint32_t crossings[] = {
            firstWhere([&](float e) { return !(tdShelfExpander::LevelDb(e) < kneeStart); }),
            firstWhere([&](float e) {
                return tdShelfExpander::TargetGain(tdShelfExpander::LevelDb(e), -inf, s.threshold, s.knee,
                                                   s.reduction) == 0.0f;
            }),
        };
        // Every float within 2048 bit patterns on either side of each crossing, never reaching
        // +inf's pattern. Rounding differences between the two paths would show up there first.
        for (const uint32_t at : crossings)
            for (uint32_t b = at > 2048 ? at - 2048 : 1; b <= at + 2048 && b < 0x7f800000u; ++b)
                envelopes.push_back(fromBits(b));
        // Inside the knee, where the curve rises above a previous gain: there the target turns from
        // the reduction to the curve.
        std::vector<std::vector<float>> curveCrossings;
        for (const float g : gains)
        {
            const uint32_t lowest = crossings[0];
            // The search runs between the knee start and the 0 dB crossing. If the second lies
            // below the first, the range shrinks to the single point at the knee start.
            uint32_t low = lowest, high = crossings[1] > lowest ? crossings[1] : lowest;
            const auto curveAbove = [&](uint32_t b) {
                return tdShelfExpander::TargetGain(tdShelfExpander::LevelDb(fromBits(b)), g, s.threshold, s.knee,
                                                   s.reduction) != s.reduction;
            };
            while (low < high)
            {
                const uint32_t middle = low + (high - low) / 2;
                if (curveAbove(middle))
                    high = middle;
                else
                    low = middle + 1;
            }
            std::vector<float> near;
            for (uint32_t b = low > 2048 ? low - 2048 : 1; b <= low + 2048 && b < 0x7f800000u; ++b)
                near.push_back(fromBits(b));
            curveCrossings.push_back(near);
        }
        // A coarse sweep over the whole range from 1e-10 to 1e6, one envelope every 9973 bit
        // patterns.
        for (uint32_t b = bits(1e-10f); b < bits(1e6f); b += 9973)
            envelopes.push_back(fromBits(b));

        // Equal, or both zero: the sign of a zero target makes no difference to the smoother.
        const auto sameTarget = [&](float e, float g) {
            const float expected = tdShelfExpander::TargetGain(tdShelfExpander::LevelDb(e), g, s.threshold, s.knee,
                                                               s.reduction);
            const float got = expander.TargetForEnvelope(e, g);
            // Bitwise equality also accepts two NaNs with the same pattern. Zeros of opposite sign
            // count as equal.
            if (bits(got) == bits(expected) || (got == 0.0f && expected == 0.0f))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "T " << s.threshold << ", K " << s.knee << ", R " << s.reduction
                                                 << ", envelope " << e << ", gain " << g << ": " << got
                                                 << " instead of " << expected;
        };
        // Envelopes near each gain's own crossing are checked only against that gain. The
        // gain-independent probes below are checked against every gain.
        for (std::size_t i = 0; i < curveCrossings.size(); ++i)
            for (const float e : curveCrossings[i])
                ASSERT_TRUE(sameTarget(e, gains[i]));
        for (const float e : envelopes)
            for (const float g : gains)
                ASSERT_TRUE(sameTarget(e, g));
    }
}

// A steady key gives a steady level; the smoothed gain settles on the knee curve or the reduction.
TEST(ShelfExpander, SteadyKeySettlesTheGainOnTheCurve)
{
    struct Case
    {
        float keyDb;
        float settledDb;
    };
    // With T -20, K 10 and R -30, a key at -22 dB is 2 dB under T, a fifth of the knee, so the
    // gain settles at a fifth of R: -6 dB. At -35 dB it sits below the knee and settles at R. At
    // -10 dB it is above T and stays open at 0 dB.
    const Case cases[] = {{-35.0f, -30.0f}, {-25.0f, -15.0f}, {-22.0f, -6.0f}, {-10.0f, 0.0f}};
    for (const Case& c : cases)
    {
        tdShelfExpander expander;
        tdShelfExpander::Param p = Defaults();
        p.NumChannels = 1;
        // A key Q of 0 leaves the key unfiltered, so the level follows the constant key directly.
        p.KeyQ = 0.0f;
        p.ThresholdDb = -20.0f;
        p.KneeDb = 10.0f;
        p.ReductionDb = -30.0f;
        p.ReleaseMs = 50.0f;
        expander.SetParam(p, true);

        // The audio stays silent; only the gain the key produces is read. 96000 samples leave the
        // 50 ms release ample time to settle.
        Channels audio(1, std::vector<float>(96000, 0.0f));
        Channels key(1, std::vector<float>(96000, std::pow(10.0f, c.keyDb / 20.0f)));
        testsignals::ProcessInBlocks(expander, audio, &key, 512);
        EXPECT_NEAR(expander.GetGainDb(), c.settledDb, 0.1f) << "key at " << c.keyDb << " dB";
        EXPECT_LE(expander.GetGainDb(), 0.0f);
    }
}

TEST(ShelfExpander, ShelfRequestFollowsTheSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float shelfFreq;
        bool highShelf;
        int32_t type;
        float usedFreq;
    };
    // A shelf frequency of 20 Hz and a NaN one both come out as 25 Hz. The slope is always
    // requested as 1.
    const Case cases[] = {
        {5000.0f, true, EQ_RBJ::RBJ_HighShelf, 5000.0f}, {20.0f, true, EQ_RBJ::RBJ_HighShelf, 25.0f},
        {nan, true, EQ_RBJ::RBJ_HighShelf, 25.0f},       {800.0f, false, EQ_RBJ::RBJ_LowShelf, 800.0f},
    };
    for (const Case& c : cases)
    {
        tdShelfExpander expander;
        tdShelfExpander::Param p = Defaults();
        p.ShelfFreq = c.shelfFreq;
        p.HighShelf = c.highShelf;
        expander.SetParam(p, false);
        EXPECT_EQ(expander.GetShelfRequest().Type, c.type);
        EXPECT_EQ(expander.GetShelfRequest().Freq, c.usedFreq);
        EXPECT_EQ(expander.GetShelfRequest().QBwSlope, 1.0f);
    }
}

TEST(ShelfExpander, KeyRequestTurnsTheQIntoOctaves)
{
    tdShelfExpander expander;
    tdShelfExpander::Param p = Defaults();
    p.KeyFreq = 100.0f;
    p.KeyQ = 1.0f;
    expander.SetParam(p, false);
    EXPECT_EQ(expander.GetKeyRequest().Type, EQ_RBJ::RBJ_BandPass);
    // A nonzero Q becomes a bandwidth through Q2Bandwidth at the default rate. A Q of 0 requests a
    // bandwidth of 1.
    EXPECT_EQ(expander.GetKeyRequest().QBwSlope, Q2Bandwidth(1.0f, 100.0f, 48000.0f));
    p.KeyQ = 0.0f;
    expander.SetParam(p, false);
    EXPECT_EQ(expander.GetKeyRequest().QBwSlope, 1.0f);
}

// Audition: each channel outputs the undelayed mean of the filtered key channels.
TEST(ShelfExpander, AuditionOutputsTheUndelayedMeanFilteredKey)
{
    for (float keyQ : {0.0f, 2.0f})
    {
        tdShelfExpander expander;
        tdShelfExpander::Param p = Defaults();
        p.KeyFreq = 100.0f;
        p.KeyQ = keyQ;
        p.Audition = true;
        expander.SetParam(p, true);

        testsignals::DrumSpill left, right;
        right.drumHz = 140.0;
        right.phase = 1.0;
        const long n = 4000;
        Channels audio = {testsignals::MakeDrumSpill(left, n, 3), testsignals::MakeDrumSpill(right, n, 4)};
        // No key is passed to Process, so the main input acts as the key. The reference is
        // therefore built from a copy of the audio taken before processing.
        const Channels key = audio;

        EQ_RBJ reference[2];
        // Each reference filter gets the expander's own key request, so its output is comparable
        // sample for sample.
        for (EQ_RBJ& filter : reference)
            filter.SetParam(expander.GetKeyRequest(), 32);
        testsignals::ProcessInBlocks(expander, audio, nullptr, 256);

        for (long i = 0; i < n; ++i)
        {
            float k0 = key[0][i], k1 = key[1][i];
            if (keyQ != 0.0f)
            {
                k0 = reference[0].ClockProcess_Dynamic(k0);
                k1 = reference[1].ClockProcess_Dynamic(k1);
            }
            // ASSERT_EQ compares exactly, so the reference mean adds the channels one by one,
            // starting from zero.
            const float mean = (0.0f + k0 + k1) / 2.0f;
            ASSERT_EQ(audio[0][i], mean) << "Q " << keyQ << ", sample " << i;
            ASSERT_EQ(audio[1][i], mean) << "Q " << keyQ << ", sample " << i;
        }
    }
}

TEST(ShelfExpander, FlushIsNeededOnlyAfterSomethingHappened)
{
    tdShelfExpander expander;
    // A new expander already needs a flush. Flushing twice in a row leaves nothing pending.
    EXPECT_TRUE(expander.IsFlushPending());
    expander.Flush();
    EXPECT_FALSE(expander.IsFlushPending());
    expander.Flush();
    EXPECT_FALSE(expander.IsFlushPending());

    // Any Process call, even one of zero frames with null pointers, marks a flush as pending. So
    // does any SetParam.
    expander.Process(0, nullptr, nullptr);
    EXPECT_TRUE(expander.IsFlushPending()) << "even an empty block counts";
    expander.Flush();
    expander.SetParam(Defaults(), false);
    EXPECT_TRUE(expander.IsFlushPending());
}

TEST(ShelfExpander, FlushClearsTheSignalButKeepsTheGain)
{
    tdShelfExpander expander;
    Channels audio(2, std::vector<float>(24000, 0.0f));
    for (auto& channel : audio)
        channel = testsignals::MakeDrumSpill({}, 24000);
    testsignals::ProcessInBlocks(expander, audio, nullptr, 512);
    const float gain = expander.GetGainDb();
    const float shelfGain = expander.GetShelfRequest().GainDb;
    // The gain must be well closed, or keeping it across Flush would prove nothing.
    ASSERT_LT(gain, -1.0f) << "the test needs a closed gain";

    expander.Flush();
    EXPECT_EQ(expander.GetGainDb(), gain);
    EXPECT_EQ(expander.GetShelfRequest().GainDb, shelfGain);

    // Delay lines, filters and follower are empty: silence in gives exact silence out.
    Channels silence(2, std::vector<float>(1000, 0.0f));
    // Any residue left in a delay line, filter or follower would make some output sample nonzero.
    testsignals::ProcessInBlocks(expander, silence, nullptr, 1000);
    for (const auto& channel : silence)
        for (float x : channel)
            ASSERT_EQ(x, 0.0f);
}

// Index of the first output sample of an impulse at `at`, or -1.
long FirstEcho(tdShelfExpander& expander, long at, long length)
{
    // A single-channel run of `length` frames in blocks of 64, with an all-zero key. An `at` of -1
    // places no impulse and only reads out what the delay line already holds.
    Channels audio(1, std::vector<float>(static_cast<std::size_t>(length), 0.0f));
    if (at >= 0)
        audio[0][static_cast<std::size_t>(at)] = 1.0f;
    Channels key(1, std::vector<float>(static_cast<std::size_t>(length), 0.0f));
    testsignals::ProcessInBlocks(expander, audio, &key, 64);
    // The threshold of 1e-3 ignores tiny filter leakage and finds the impulse itself.
    for (long i = 0; i < length; ++i)
        if (std::fabs(audio[0][static_cast<std::size_t>(i)]) > 1e-3f)
            return i;
    return -1;
}

TEST(ShelfExpander, RateChangeKeepsTheDelayedAudioOnlyWhenItsLengthStays)
{
    struct Case
    {
        float newRate;
        bool kept;
    };
    // At 48001 Hz the delay keeps its length of 240 samples, so the lines survive. An impulse at
    // 100 then leaves at 100 + 240 = 340, which is frame 140 of the second 300-frame run. At 44100
    // Hz the length changes, the lines are rebuilt, and no echo appears at 140.
    for (const Case c : {Case{48001.0f, true}, Case{44100.0f, false}})
    {
        tdShelfExpander expander;
        tdShelfExpander::Param p = Defaults();
        p.NumChannels = 1;
        // A reduction of 0 dB keeps the gain at 0 dB, so the output is the delayed input alone.
        p.ReductionDb = 0.0f;
        expander.SetParam(p, true);
        EXPECT_EQ(FirstEcho(expander, 100, 200), -1) << "still inside the 240-sample delay";

        p.SampleRate = c.newRate;
        expander.SetParam(p, false);
        EXPECT_EQ(FirstEcho(expander, -1, 300) == 140, c.kept) << c.newRate << " Hz";
    }
}

TEST(ShelfExpander, ChannelCountChangeRebuildsEveryChannel)
{
    tdShelfExpander expander;
    tdShelfExpander::Param p = Defaults();
    p.ReductionDb = 0.0f;
    for (int32_t channels : {1, 2})
    {
        // Fill the delay lines so that a line that survived the change would show old audio.
        Channels loud(static_cast<std::size_t>(p.NumChannels), std::vector<float>(600, 0.5f));
        testsignals::ProcessInBlocks(expander, loud, nullptr, 128);

        p.NumChannels = channels;
        expander.SetParam(p, false);
        EXPECT_EQ(expander.GetCurrentParam().NumChannels, channels);
        Channels impulse(static_cast<std::size_t>(channels), std::vector<float>(400, 0.0f));
        for (auto& channel : impulse)
            channel[0] = 1.0f;
        testsignals::ProcessInBlocks(expander, impulse, nullptr, 128);
        for (const auto& channel : impulse)
            for (long i = 0; i < 400; ++i)
            {
                // The only nonzero sample is the impulse delayed by the 240-sample line. A 0.5
                // left over from a surviving line would fail the near-zero check.
                if (i == 240)
                    EXPECT_NEAR(channel[i], 1.0f, 1e-4f) << channels << " channels";
                else
                    ASSERT_NEAR(channel[i], 0.0f, 1e-4f) << channels << " channels, sample " << i;
            }
    }
}
} // namespace

namespace
{
// With the same key on every channel, an expander of several channels must give each channel exactly
// what a mono expander gives it alone: one linked gain, and shelves that filter each channel on its
// own.
// Blocks of every size, empty ones among them, and setting changes mid-run (a jump of the corner,
// a new threshold) run through every vector version of the stereo loop.
class ShelfExpanderVersions : public OnEachVectorVersion
{
};
UNSPILLER_ON_EACH_VECTOR_VERSION(ShelfExpanderVersions);

TEST_P(ShelfExpanderVersions, ChannelsMatchMonoRunsBitForBit)
{
    tdShelfExpander::Param p = Defaults();
    p.KeyFreq = 100.0f;
    p.ThresholdDb = -30.0f;
    p.ReleaseMs = 80.0f;
    const long n = 48000;
    testsignals::DrumSpill drum;
    const std::vector<float> keySignal = testsignals::MakeDrumSpill(drum, n, 5);
    drum.spillHz = 9000.0;
    drum.noiseAmplitude = 0.05;
    const Channels input = {testsignals::MakeDrumSpill(drum, n, 6), testsignals::MakeDrumSpill(drum, n, 7)};

    // The sizes cycle, 858 frames per six blocks, and include an empty block. Block 40 starts at
    // frame 6 × 858 + 294 = 5442; block 80 starts at 13 × 858 + 257 = 11411.
    const long blocks[] = {256, 1, 0, 37, 64, 500};
    const auto run = [&](tdShelfExpander& expander, tdShelfExpander::Param param, Channels& audio, Channels& key) {
        expander.SetParam(param, true);
        std::vector<float*> io(audio.size());
        std::vector<float*> keys(audio.size());
        std::size_t b = 0;
        for (long start = 0; start < n; ++b)
        {
            // The corner jumps and the threshold moves mid-run, at the same block in the linked
            // run and in each mono run.
            if (b == 40)
            {
                param.ShelfFreq = 150.0f;
                expander.SetParam(param, false);
            }
            if (b == 80)
            {
                param.ThresholdDb = -40.0f;
                expander.SetParam(param, false);
            }
            const long count = std::min(blocks[b % std::size(blocks)], n - start);
            for (std::size_t c = 0; c < audio.size(); ++c)
            {
                io[c] = audio[c].data() + start;
                keys[c] = key[c].data() + start;
            }
            expander.Process(count, io.data(), keys.data());
            start += count;
        }
    };

    // Two channels run in the stereo loop, three one channel at a time: both as mono runs give.
    const auto inputOf = [&input](std::size_t c) { return input[c % input.size()]; };
    for (const std::size_t channels : {2u, 3u})
    {
        tdShelfExpander many;
        p.NumChannels = static_cast<int32_t>(channels);
        Channels manyOut;
        for (std::size_t c = 0; c < channels; ++c)
            manyOut.push_back(inputOf(c));
        // Every channel gets the same key, so the linked gain should equal the one a mono run
        // computes.
        Channels manyKey(channels, keySignal);
        run(many, p, manyOut, manyKey);

        for (std::size_t c = 0; c < channels; ++c)
        {
            tdShelfExpander mono;
            // p is reused: NumChannels is set back at the start of the next pass of the outer
            // loop.
            p.NumChannels = 1;
            Channels monoOut = {inputOf(c)};
            Channels monoKey = {keySignal};
            run(mono, p, monoOut, monoKey);
            for (long i = 0; i < n; ++i)
                ASSERT_EQ(manyOut[c][i], monoOut[0][i]) << channels << " channels: channel " << c << ", sample " << i;
        }
    }
}
} // namespace
