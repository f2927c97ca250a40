// The optimised core against the core as it was (tests/dsp/reference, namespace reference), on
// random settings, signals, block sizes and events: every output sample must agree to the bit,
// and so must the state the owner can read. A failure names the seed of the run that differed.

#include "AldercottUnspiller.h"
#include "reference/AldercottUnspiller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

// A small deterministic generator: the same runs on every machine.
class Random
{
public:
    // The seed is multiplied and then offset by 1, so seed 0 starts from state 1 rather than 0.
    // Each seed gives its own fixed sequence on every machine.
    explicit Random(uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Takes one 64-bit linear congruential step and returns the state shifted right by 33. That
    // leaves 31 bits, so every result is below 2^31.
    uint32_t Next()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(State >> 33);
    }
    // Next stays below 2^31, so the largest value here is 2147483647/2147483648, never 1.
    double Uniform() { return Next() / 2147483648.0; } // [0, 1)
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    bool Chance(double p) { return Uniform() < p; }
    // Returns the remainder of Next by n, in [0, n). n must be positive, because n = 0 would
    // divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    // This is the only state. Each Next call advances it, so the order of calls in a session fixes
    // every later draw.
    uint64_t State;
};

// Compares bit patterns, not values. A NaN matches a NaN with the same bits, and +0 differs from
// -0; == would give the opposite answer in both cases.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Signals that reach every corner of the detector and the shelf: drum hits on a low fundamental
// over spill, silence, a steady tone, tiny and huge values, and now and then a NaN or infinity.
std::vector<float> MakeSignal(Random& r, long samples, double rate)
{
    std::vector<float> x(static_cast<std::size_t>(samples));
    // The kind, pitch, spacing, decay and levels are drawn once per signal. After that, each
    // sample adds exactly one noise draw.
    const int kind = r.Below(6);
    const double drumHz = r.Between(40.0, 300.0);
    // hitEvery and decay are in samples. At 48 kHz, 0.05..0.4 s is 2400..19200 samples between
    // hits.
    const double hitEvery = r.Between(0.05, 0.4) * rate;
    const double decay = r.Between(0.005, 0.1) * rate;
    // spill ranges log-uniformly from 1e-4 to about 0.32, and drum from 1e-3 to about 2. Drum
    // peaks can therefore pass full scale even before kind 4 multiplies them.
    const double spill = std::pow(10.0, r.Between(-4.0, -0.5));
    const double drum = std::pow(10.0, r.Between(-3.0, 0.3));
    // The tone lies between 1 kHz and 0.45 of the rate, for example up to 3600 Hz at 8 kHz.
    const double toneHz = r.Between(1000.0, 0.45 * rate);
    for (long i = 0; i < samples; ++i)
    {
        // since counts samples back to the latest hit, so each hit restarts the decaying sine at
        // zero phase. For example, with hitEvery 4800, i = 10000 gives since = 400.
        const double since = std::fmod(static_cast<double>(i), hitEvery);
        const double hit = drum * std::exp(-since / decay) * std::sin(6.283185307179586 * drumHz * since / rate);
        // This is drawn on every sample, even for kinds that ignore it, so the number of draws
        // depends only on samples.
        const double noise = spill * (r.Uniform() * 2.0 - 1.0);
        double v = 0.0;
        switch (kind)
        {
            case 0: v = hit + noise; break;
            case 1: v = hit + spill * std::sin(6.283185307179586 * toneHz * i / rate); break;
            // i / 4096 % 2 switches every 4096 samples: samples 0..4095 carry signal, 4096..8191
            // are zero, and so on.
            case 2: v = (i / 4096) % 2 == 0 ? hit + noise : 0.0; break; // stretches of digital silence
            case 3: v = noise * 1e-30; break;                            // denormal-sized
            case 4: v = hit * 1e3; break;                                // far beyond full scale
            default: v = std::sin(6.283185307179586 * toneHz * i / rate) * drum; break;
        }
        x[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    // In about 15% of signals, three samples are overwritten with a value from bad, and the
    // positions may coincide. samples must be positive here, since Below(0) would divide by zero.
    if (r.Chance(0.15))
    {
        const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3e38f};
        for (int k = 0; k < 3; ++k)
            x[static_cast<std::size_t>(r.Below(static_cast<int>(samples)))] = bad[r.Below(4)];
    }
    return x;
}

// Written as a template so one routine fills both the optimised and the reference Param, which
// share these field names. Fields are drawn in this order, and a ternary draws only for the branch
// it takes.
template <typename Param>
void RandomiseUserParam(Random& r, Param& p)
{
    p.Audition = r.Chance(0.15);
    // Most draws stay in the usual range; the remaining fraction reaches well outside it.
    p.Fundamental = static_cast<float>(r.Chance(0.9) ? r.Between(20.0, 500.0) : r.Between(1.0, 3000.0));
    // Exactly 0 in 15% of draws, the edge value.
    p.Bandwidth = r.Chance(0.15) ? 0.0f : static_cast<float>(r.Between(0.05, 8.0));
    p.Threshold = static_cast<float>(r.Chance(0.9) ? r.Between(-100.0, 0.0) : r.Between(-300.0, 40.0));
    p.Knee = static_cast<float>(r.Between(0.0, 40.0));
    p.SoftKnee = r.Chance(0.5);
    // Log-uniform between 20 Hz and 20 kHz, so each decade is equally likely.
    p.ShelfFreq = static_cast<float>(std::pow(10.0, r.Between(std::log10(20.0), std::log10(20000.0))));
    p.Release = static_cast<float>(r.Chance(0.9) ? r.Between(10.0, 5000.0) : r.Between(0.0, 10.0));
    // Exactly 0 dB in 10% of draws. Of the rest, 90% fall in -50..0 dB and 10% in -200..10 dB.
    p.Reduction = r.Chance(0.1) ? 0.0f : static_cast<float>(r.Chance(0.9) ? r.Between(-50.0, 0.0) : r.Between(-200.0, 10.0));
}

float RandomRate(Random& r)
{
    // Eight common rates. In 20% of draws, any rate from 8 kHz to 200 kHz is used instead.
    const float rates[] = {8000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
    return r.Chance(0.8) ? rates[r.Below(8)] : static_cast<float>(r.Between(8000.0, 200000.0));
}

// Filters of every design, glides of every length (powers of two and not, shorter than a change
// of pole kind and longer than the tables), requests in mid-glide, flushes and copied designs.
::testing::AssertionResult SameFilterSession(uint64_t seed)
{
    // Both filters and both copies receive the same calls in the same order. The first differing
    // sample or stored coefficient ends the session and reports seed, change and sample.
    Random r(seed);
    EQ_RBJ filter, copy;
    reference::EQ_RBJ ref, refCopy;
    // The rate stays fixed for the whole session; each change varies only the design.
    const double rate = r.Between(8000.0, 192000.0);
    double phase = 0.0;
    for (int change = 0; change < 40; ++change)
    {
        EQ_RBJ::RBJ_Filter request{};
        // Below(9) gives types 0..8; 5% of requests use 9, outside that range.
        request.Type = r.Chance(0.05) ? 9 : r.Below(9);
        request.SampleRate = static_cast<float>(rate);
        request.Freq = static_cast<float>(r.Between(10.0, 0.49 * rate));
        request.GainDb = static_cast<float>(r.Between(-60.0, 20.0));
        // Types 6 and 7 draw from 0.1..1.0; all other types draw from 0.05..8.
        request.QBwSlope = static_cast<float>(request.Type == 6 || request.Type == 7 ? r.Between(0.1, 1.0)
                                                                                     : r.Between(0.05, 8.0));
        // 32 appears twice, so it comes up twice as often. The list also covers single steps,
        // counts on either side of 32, zero and negative counts, and counts at and beyond 4096.
        const int32_t stepChoices[] = {32, 32, 1, 2, 5, 31, 33, 64, 100, 0, -3, 4096, 5000};
        const int32_t steps = stepChoices[r.Below(13)];
        // The reference has its own request type, filled field by field with the same values.
        reference::EQ_RBJ::RBJ_Filter refRequest{request.Type, request.SampleRate, request.Freq, request.GainDb,
                                                 request.QBwSlope};
        filter.SetParam(request, steps);
        ref.SetParam(refRequest, steps);
        // The flush comes after the new request, so the glide that request started continues from
        // an empty history.
        if (r.Chance(0.1))
        {
            filter.Flush();
            ref.Flush();
        }
        if (r.Chance(0.2))
        {
            // copy takes filter's design as it stands after this change. From then on it runs on
            // the same inputs with its own history.
            copy.CopyDesignFrom(filter);
            refCopy.CopyDesignFrom(ref);
        }
        // Each change gets 1 to 120 samples, so later changes often arrive mid-glide and long
        // glides rarely finish.
        const int samples = 1 + r.Below(120);
        for (int i = 0; i < samples; ++i)
        {
            // phase advances by a random 0..0.5 and the amplitude is drawn anew each sample. x is
            // computed once and fed to all four filters.
            phase += r.Between(0.0, 0.5);
            const float x = static_cast<float>(std::sin(phase) * r.Between(0.0, 1.0));
            if (!SameBits(filter.ClockProcess_Dynamic(x), ref.ClockProcess_Dynamic(x))
                || !SameBits(copy.ClockProcess_Dynamic(x), refCopy.ClockProcess_Dynamic(x)))
                return ::testing::AssertionFailure() << "seed " << seed << ": change " << change << ", sample " << i;
        }
        // After each run of samples, the whole coefficient record is compared byte for byte, along
        // with the glide index.
        const auto c = filter.GetDynamicSOS().GetCoefficients();
        const auto d = ref.GetDynamicSOS().GetCoefficients();
        if (std::memcmp(&c, &d, sizeof c) != 0 || filter.GetDynamicSOS().GetIndex() != ref.GetDynamicSOS().GetIndex())
            return ::testing::AssertionFailure() << "seed " << seed << ": the coefficients differ after change "
                                                 << change;
        const IIR_StaticSOS& s = filter.GetStaticSOS();
        const reference::IIR_StaticSOS& t = ref.GetStaticSOS();
        // The five static-section values are listed in the same order for both and compared as raw
        // bits.
        const double staticSet[] = {s.GetB1(), s.GetB2(), s.GetA1(), s.GetA2(), s.GetGain()};
        const double staticRef[] = {t.GetB1(), t.GetB2(), t.GetA1(), t.GetA2(), t.GetGain()};
        if (std::memcmp(staticSet, staticRef, sizeof staticSet) != 0)
            return ::testing::AssertionFailure() << "seed " << seed << ": the static section differs after change "
                                                 << change;
    }
    return ::testing::AssertionSuccess();
}

TEST(ReferenceCore, RandomFilterSessionsGiveTheReferenceBits)
{
    // ASSERT_TRUE stops at the first failing seed, and the failure message carries that seed so it
    // can be rerun alone.
    for (uint64_t seed = 1; seed <= 300; ++seed)
        ASSERT_TRUE(SameFilterSession(seed));
}

// Runs both cores through one random session and reports the first difference.
::testing::AssertionResult SameSession(uint64_t seed)
{
    // Every random draw and every call happens in the same order for both cores, so any difference
    // comes from the cores themselves.
    Random r(seed);
    AldercottUnspiller core;
    reference::AldercottUnspiller ref;

    // setSampleRate is called before the first SetParam, and p.SampleRate is set to the same rate.
    float rate = RandomRate(r);
    core.setSampleRate(rate);
    ref.setSampleRate(rate);
    AldercottUnspiller::Param p;
    RandomiseUserParam(r, p);
    p.SampleRate = rate;
    // Mono or stereo, half the time each. externalKey decides whether Process receives the key
    // buffers or nullptr.
    p.NumChannels = r.Chance(0.5) ? 1 : 2;
    bool externalKey = r.Chance(0.3);
    // Now and then both channel pointers lead to one buffer, as a careless host might pass them.
    const bool sharedBuffer = r.Chance(0.05);

    // Copies each field the test sets into the reference record. Any field left out keeps the
    // reference's default.
    const auto toReference = [](const AldercottUnspiller::Param& q) {
        reference::AldercottUnspiller::Param t;
        t.SampleRate = q.SampleRate;
        t.NumChannels = q.NumChannels;
        t.Audition = q.Audition;
        t.Fundamental = q.Fundamental;
        t.Bandwidth = q.Bandwidth;
        t.Threshold = q.Threshold;
        t.Knee = q.Knee;
        t.SoftKnee = q.SoftKnee;
        t.ShelfFreq = q.ShelfFreq;
        t.Release = q.Release;
        t.Reduction = q.Reduction;
        return t;
    };
    core.SetParam(p);
    ref.SetParam(toReference(p));

    // 0.2..0.8 s of audio, for example 9600..38400 samples at 48 kHz.
    const long total = static_cast<long>(rate * r.Between(0.2, 0.8));
    Channels audio, key;
    // Two audio and two key channels are always made, even in mono, so a later switch to stereo
    // finds data. They are drawn in the order audio 0, key 0, audio 1, key 1.
    for (int c = 0; c < 2; ++c)
    {
        audio.push_back(MakeSignal(r, total, rate));
        key.push_back(MakeSignal(r, total, rate));
    }
    // Process works in place, so each core gets its own copy of the same input.
    Channels audioRef = audio, keyRef = key;

    const int blockKind = r.Below(4);
    // Kind 0 uses a fixed 64, kind 1 a fixed size of 1..700 drawn here, kind 2 a fixed 512, and
    // kind 3 a new size of 1..300 for each block.
    const long fixedBlock = blockKind == 0 ? 64 : blockKind == 1 ? 1 + r.Below(700) : 512;
    for (long start = 0; start < total;)
    {
        // std::min cuts the last block to whatever remains.
        const long n = std::min(total - start, blockKind == 3 ? 1L + r.Below(300) : fixedBlock);

        // Events between blocks, the same for both.
        if (r.Chance(0.08))
        {
            // Each event changes p and passes the same record to both cores.
            RandomiseUserParam(r, p);
            core.SetParam(p);
            ref.SetParam(toReference(p));
        }
        if (r.Chance(0.02))
        {
            p.Audition = !p.Audition;
            core.SetParam(p);
            ref.SetParam(toReference(p));
        }
        if (r.Chance(0.01))
        {
            // 3 - 1 = 2 and 3 - 2 = 1, so this swaps between mono and stereo.
            p.NumChannels = 3 - p.NumChannels;
            core.SetParam(p);
            ref.SetParam(toReference(p));
        }
        if (r.Chance(0.01))
        {
            // p.SampleRate follows the new rate either way. In the setSampleRate branch, that
            // value reaches SetParam only at the next parameter event.
            rate = RandomRate(r);
            p.SampleRate = rate;
            if (r.Chance(0.5))
            {
                core.setSampleRate(rate);
                ref.setSampleRate(rate);
            }
            else
            {
                core.SetParam(p);
                ref.SetParam(toReference(p));
            }
        }
        if (r.Chance(0.01))
            externalKey = !externalKey;
        if (r.Chance(0.03))
        {
            // Bypassed blocks flush the core and leave the audio alone.
            core.Flush();
            ref.Flush();
            // start still advances, so this block's input stays as generated in both copies and is
            // never compared.
            start += n;
            continue;
        }

        const int channels = p.NumChannels;
        // Both pointer pairs are filled even in mono; the core always receives two channels'
        // pointers, whatever NumChannels says.
        float* io[2];
        float* ioRef[2];
        float* keys[2];
        float* keysRef[2];
        for (int c = 0; c < 2; ++c)
        {
            // With sharedBuffer, both audio pointers address buffer 0 in both copies. The key
            // pointers always stay separate.
            const int buffer = sharedBuffer ? 0 : c;
            io[c] = audio[static_cast<std::size_t>(buffer)].data() + start;
            ioRef[c] = audioRef[static_cast<std::size_t>(buffer)].data() + start;
            keys[c] = key[static_cast<std::size_t>(c)].data() + start;
            keysRef[c] = keyRef[static_cast<std::size_t>(c)].data() + start;
        }
        core.Process(n, io, externalKey ? keys : nullptr);
        ref.Process(n, ioRef, externalKey ? keysRef : nullptr);

        // Only the first NumChannels channels are compared, so in mono channel 1's buffer is not
        // checked.
        for (int c = 0; c < channels; ++c)
            for (long i = 0; i < n; ++i)
                if (!SameBits(io[c][i], ioRef[c][i]))
                    return ::testing::AssertionFailure()
                           << "seed " << seed << ": channel " << c << ", sample " << start + i << " is " << io[c][i]
                           << ", the reference gives " << ioRef[c][i];
        // Checked after every processed block, not only at the end.
        if (!SameBits(core.GetUnspillerRatio(), ref.GetUnspillerRatio()))
            return ::testing::AssertionFailure() << "seed " << seed << ": the gate light differs after sample "
                                                 << start + n;
        start += n;
    }
    // Latency is compared once, after the last block.
    if (core.GetLatencySamples() != ref.GetLatencySamples())
        return ::testing::AssertionFailure() << "seed " << seed << ": the latency differs";
    return ::testing::AssertionSuccess();
}

TEST(ReferenceCore, RandomSessionsGiveTheReferenceBits)
{
    for (uint64_t seed = 1; seed <= 400; ++seed)
        ASSERT_TRUE(SameSession(seed));
}

// The expander alone, with the settings the core keeps fixed (look-ahead, times, shelf kind) free.
::testing::AssertionResult SameExpanderSession(uint64_t seed)
{
    // Drives the expander classes directly with their own Param record, with no key input and
    // blocks of 1..400 samples.
    Random r(seed);
    tdShelfExpander expander;
    reference::tdShelfExpander ref;

    // Captures r by reference, so each call takes its draws, in field order, from the session's
    // single sequence.
    const auto randomParam = [&r](float rate, int32_t channels) {
        tdShelfExpander::Param p{};
        p.SampleRate = rate;
        p.NumChannels = channels;
        p.Audition = r.Chance(0.15);
        p.KeyFreq = static_cast<float>(r.Between(20.0, 1000.0));
        p.KeyQ = r.Chance(0.15) ? 0.0f : static_cast<float>(r.Between(0.1, 8.0));
        // Attack is exactly 0 ms in 20% of draws. Look-ahead is exactly 0 in 15% and otherwise
        // 0..20 ms.
        p.PeakAttackMs = static_cast<float>(r.Chance(0.2) ? 0.0 : r.Between(0.01, 20.0));
        p.PeakReleaseMs = static_cast<float>(r.Between(1.0, 1000.0));
        p.LookaheadMs = static_cast<float>(r.Chance(0.15) ? 0.0 : r.Between(0.0, 20.0));
        p.ReleaseMs = static_cast<float>(r.Between(0.0, 3000.0));
        p.AttackMs = static_cast<float>(r.Between(0.0, 50.0));
        p.ThresholdDb = static_cast<float>(r.Between(-120.0, 10.0));
        p.KneeDb = r.Chance(0.4) ? 0.0f : static_cast<float>(r.Between(0.0, 60.0));
        p.ReductionDb = static_cast<float>(r.Between(-80.0, 0.0));
        p.ShelfFreq = static_cast<float>(r.Between(10.0, 30000.0));
        p.HighShelf = r.Chance(0.5);
        return p;
    };
    // Copies the record as raw bytes, so the two Param types must hold the same fields in the same
    // order. The static_assert checks only that their sizes match.
    const auto toReference = [](const tdShelfExpander::Param& q) {
        reference::tdShelfExpander::Param t{};
        static_assert(sizeof t == sizeof q, "the same record");
        std::memcpy(&t, &q, sizeof t);
        return t;
    };

    const float rate = RandomRate(r);
    int32_t channels = r.Chance(0.5) ? 1 : 2;
    tdShelfExpander::Param p = randomParam(rate, channels);
    // The reset flag is drawn once and passed to both, so both start with the same choice.
    const bool reset = r.Chance(0.5);
    expander.SetParam(p, reset);
    ref.SetParam(toReference(p), reset);

    const long total = static_cast<long>(rate * r.Between(0.1, 0.4));
    Channels audio{MakeSignal(r, total, rate), MakeSignal(r, total, rate)};
    Channels audioRef = audio;
    for (long start = 0; start < total;)
    {
        const long n = std::min(total - start, 1L + r.Below(400));
        if (r.Chance(0.05))
        {
            // In 10% of changes the channel count swaps. channels follows the new record, so the
            // comparison checks the right number of channels.
            p = randomParam(rate, r.Chance(0.9) ? channels : 3 - channels);
            channels = p.NumChannels;
            const bool resetNow = r.Chance(0.3);
            expander.SetParam(p, resetNow);
            ref.SetParam(toReference(p), resetNow);
        }
        // Both channel pointers are always set; with one channel, the second buffer is passed but
        // not compared.
        float* io[2] = {audio[0].data() + start, audio[1].data() + start};
        float* ioRef[2] = {audioRef[0].data() + start, audioRef[1].data() + start};
        expander.Process(n, io, nullptr);
        ref.Process(n, ioRef, nullptr);
        for (int c = 0; c < channels; ++c)
            for (long i = 0; i < n; ++i)
                if (!SameBits(io[c][i], ioRef[c][i]))
                    return ::testing::AssertionFailure()
                           << "seed " << seed << ": channel " << c << ", sample " << start + i << " is " << io[c][i]
                           << ", the reference gives " << ioRef[c][i];
        // The gain in dB is read after each block and must match bit for bit.
        if (!SameBits(expander.GetGainDb(), ref.GetGainDb()))
            return ::testing::AssertionFailure() << "seed " << seed << ": the gain differs after sample " << start + n;
        start += n;
    }
    return ::testing::AssertionSuccess();
}

TEST(ReferenceCore, RandomExpanderSessionsGiveTheReferenceBits)
{
    for (uint64_t seed = 1; seed <= 300; ++seed)
        ASSERT_TRUE(SameExpanderSession(seed));
}
} // namespace
