// Random sessions through the core: filters of every design and glide, the whole plug-in core with
// events between blocks, and the expander with its fixed settings free. Every output sample's bits
// and the state an owner can read (gate light, gain, filter coefficients, latency) go into one
// 64-bit FNV-1a hash per session, and the sessions' hashes into one per group of seeds.
//
// The recorded hashes come from the core with its filters in state-variable form, built as the
// Release build builds it: -O3 -ffp-contract=off; the checking builds at -O1 give the same, and so
// does every vector version. No change may alter them unless the sound is meant to change; then
// record them again and say why in the commit. They also rest on the C library's maths (sin, exp,
// pow, log10 in the signals and the core), so they hold for the build machine's Debian release.
//
// To find the session that changed: run this test with UNSPILLER_SESSION_HASHES=1, here and on a
// build of the core before the change; both print every seed's hash, and the first line that
// differs names the seed.

#include "AldercottUnspiller.h"
#include "EQ_RBJ.h"
#include "tdShelfExpander.h"
#include "VectorVersions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

// A small deterministic generator: the same runs on every machine.
class Random
{
public:
    explicit Random(uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(State >> 33);
    }
    double Uniform() { return Next() / 2147483648.0; } // [0, 1)
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    bool Chance(double p) { return Uniform() < p; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint64_t State;
};

// 64-bit FNV-1a over the bytes of every value added.
class Fnv1a
{
public:
    void AddBytes(const void* data, std::size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
        {
            Hash ^= bytes[i];
            Hash *= 0x100000001b3ull;
        }
    }
    template <typename T>
    void Add(const T& value) noexcept
    {
        static_assert(std::is_arithmetic_v<T>, "a number: every byte of it is part of its value");
        AddBytes(&value, sizeof value);
    }
    uint64_t Value() const noexcept { return Hash; }

private:
    uint64_t Hash = 0xcbf29ce484222325ull;
};

// Signals that reach every corner of the detector and the shelf: drum hits on a low fundamental
// over spill, silence, a steady tone, tiny and huge values, and now and then a NaN or infinity.
std::vector<float> MakeSignal(Random& r, long samples, double rate)
{
    std::vector<float> x(static_cast<std::size_t>(samples));
    const int kind = r.Below(6);
    const double drumHz = r.Between(40.0, 300.0);
    const double hitEvery = r.Between(0.05, 0.4) * rate;
    const double decay = r.Between(0.005, 0.1) * rate;
    const double spill = std::pow(10.0, r.Between(-4.0, -0.5));
    const double drum = std::pow(10.0, r.Between(-3.0, 0.3));
    const double toneHz = r.Between(1000.0, 0.45 * rate);
    for (long i = 0; i < samples; ++i)
    {
        const double since = std::fmod(static_cast<double>(i), hitEvery);
        const double hit = drum * std::exp(-since / decay) * std::sin(6.283185307179586 * drumHz * since / rate);
        const double noise = spill * (r.Uniform() * 2.0 - 1.0);
        double v = 0.0;
        switch (kind)
        {
            case 0: v = hit + noise; break;
            case 1: v = hit + spill * std::sin(6.283185307179586 * toneHz * i / rate); break;
            case 2: v = (i / 4096) % 2 == 0 ? hit + noise : 0.0; break; // stretches of digital silence
            case 3: v = noise * 1e-30; break;                            // denormal-sized
            case 4: v = hit * 1e3; break;                                // far beyond full scale
            default: v = std::sin(6.283185307179586 * toneHz * i / rate) * drum; break;
        }
        x[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    if (r.Chance(0.15))
    {
        const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3e38f};
        for (int k = 0; k < 3; ++k)
            x[static_cast<std::size_t>(r.Below(static_cast<int>(samples)))] = bad[r.Below(4)];
    }
    return x;
}

template <typename Param>
void RandomiseUserParam(Random& r, Param& p)
{
    p.Audition = r.Chance(0.15);
    p.Fundamental = static_cast<float>(r.Chance(0.9) ? r.Between(20.0, 500.0) : r.Between(1.0, 3000.0));
    p.Bandwidth = r.Chance(0.15) ? 0.0f : static_cast<float>(r.Between(0.05, 8.0));
    p.Threshold = static_cast<float>(r.Chance(0.9) ? r.Between(-100.0, 0.0) : r.Between(-300.0, 40.0));
    p.Knee = static_cast<float>(r.Between(0.0, 40.0));
    p.SoftKnee = r.Chance(0.5);
    p.ShelfFreq = static_cast<float>(std::pow(10.0, r.Between(std::log10(20.0), std::log10(20000.0))));
    p.Release = static_cast<float>(r.Chance(0.9) ? r.Between(10.0, 5000.0) : r.Between(0.0, 10.0));
    p.Reduction = r.Chance(0.1) ? 0.0f : static_cast<float>(r.Chance(0.9) ? r.Between(-50.0, 0.0) : r.Between(-200.0, 10.0));
}

float RandomRate(Random& r)
{
    const float rates[] = {8000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
    return r.Chance(0.8) ? rates[r.Below(8)] : static_cast<float>(r.Between(8000.0, 200000.0));
}

// Filters of every design, glides of every length (powers of two and not, shorter and longer than
// a block of computed steps), requests in mid-glide and flushes.
uint64_t FilterSessionHash(uint64_t seed)
{
    Fnv1a hash;
    Random r(seed);
    EQ_RBJ filter;
    const double rate = r.Between(8000.0, 192000.0);
    double phase = 0.0;
    for (int change = 0; change < 40; ++change)
    {
        EQ_RBJ::RBJ_Filter request{};
        request.Type = r.Chance(0.05) ? 9 : r.Below(9);
        request.SampleRate = static_cast<float>(rate);
        request.Freq = static_cast<float>(r.Between(10.0, 0.49 * rate));
        request.GainDb = static_cast<float>(r.Between(-60.0, 20.0));
        request.QBwSlope = static_cast<float>(request.Type == 6 || request.Type == 7 ? r.Between(0.1, 1.0)
                                                                                     : r.Between(0.05, 8.0));
        const int32_t stepChoices[] = {32, 32, 1, 2, 5, 31, 33, 64, 100, 0, -3, 4096, 5000};
        const int32_t steps = stepChoices[r.Below(13)];
        filter.SetParam(request, steps);
        if (r.Chance(0.1))
            filter.Flush();
        const int samples = 1 + r.Below(120);
        for (int i = 0; i < samples; ++i)
        {
            phase += r.Between(0.0, 0.5);
            const float x = static_cast<float>(std::sin(phase) * r.Between(0.0, 1.0));
            hash.Add(filter.ClockProcess_Dynamic(x));
        }
        const IIR_DynamicSOS& dynamic = filter.GetDynamicSOS();
        const IIR_DynamicSOS::Prototype p = dynamic.GetPrototype();
        for (const double v : {p.G, p.K, p.Nyquist, p.Band, p.Low})
            hash.Add(v);
        hash.Add(dynamic.GetRemaining());
        const IIR_StaticSOS s = filter.GetStaticSOS();
        for (const double v : {s.GetB1(), s.GetB2(), s.GetA1(), s.GetA2(), s.GetGain()})
            hash.Add(v);
    }
    return hash.Value();
}

// The whole core: random settings, signals, block sizes and events between blocks.
uint64_t CoreSessionHash(uint64_t seed)
{
    Fnv1a hash;
    Random r(seed);
    AldercottUnspiller core;

    float rate = RandomRate(r);
    core.setSampleRate(rate);
    AldercottUnspiller::Param p;
    RandomiseUserParam(r, p);
    p.SampleRate = rate;
    p.NumChannels = r.Chance(0.5) ? 1 : 2;
    bool externalKey = r.Chance(0.3);
    // Now and then both channel pointers lead to one buffer, as a careless host might pass them.
    const bool sharedBuffer = r.Chance(0.05);
    core.SetParam(p);

    const long total = static_cast<long>(rate * r.Between(0.2, 0.8));
    Channels audio, key;
    for (int c = 0; c < 2; ++c)
    {
        audio.push_back(MakeSignal(r, total, rate));
        key.push_back(MakeSignal(r, total, rate));
    }

    const int blockKind = r.Below(4);
    const long fixedBlock = blockKind == 0 ? 64 : blockKind == 1 ? 1 + r.Below(700) : 512;
    for (long start = 0; start < total;)
    {
        const long n = std::min(total - start, blockKind == 3 ? 1L + r.Below(300) : fixedBlock);

        if (r.Chance(0.08))
        {
            RandomiseUserParam(r, p);
            core.SetParam(p);
        }
        if (r.Chance(0.02))
        {
            p.Audition = !p.Audition;
            core.SetParam(p);
        }
        if (r.Chance(0.01))
        {
            p.NumChannels = 3 - p.NumChannels;
            core.SetParam(p);
        }
        if (r.Chance(0.01))
        {
            rate = RandomRate(r);
            p.SampleRate = rate;
            if (r.Chance(0.5))
                core.setSampleRate(rate);
            else
                core.SetParam(p);
        }
        if (r.Chance(0.01))
            externalKey = !externalKey;
        if (r.Chance(0.03))
        {
            // Bypassed blocks flush the core and leave the audio alone.
            core.Flush();
            start += n;
            continue;
        }

        float* io[2];
        float* keys[2];
        for (int c = 0; c < 2; ++c)
        {
            const int buffer = sharedBuffer ? 0 : c;
            io[c] = audio[static_cast<std::size_t>(buffer)].data() + start;
            keys[c] = key[static_cast<std::size_t>(c)].data() + start;
        }
        core.Process(n, io, externalKey ? keys : nullptr);

        for (int c = 0; c < p.NumChannels; ++c)
            hash.AddBytes(io[c], static_cast<std::size_t>(n) * sizeof(float));
        hash.Add(core.GetUnspillerRatio());
        start += n;
    }
    hash.Add(core.GetLatencySamples());
    return hash.Value();
}

// The expander alone, with the settings the core keeps fixed (look-ahead, times, shelf kind) free.
uint64_t ExpanderSessionHash(uint64_t seed)
{
    Fnv1a hash;
    Random r(seed);
    tdShelfExpander expander;

    const auto randomParam = [&r](float rate, int32_t channels) {
        tdShelfExpander::Param p{};
        p.SampleRate = rate;
        p.NumChannels = channels;
        p.Audition = r.Chance(0.15);
        p.KeyFreq = static_cast<float>(r.Between(20.0, 1000.0));
        p.KeyQ = r.Chance(0.15) ? 0.0f : static_cast<float>(r.Between(0.1, 8.0));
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

    const float rate = RandomRate(r);
    int32_t channels = r.Chance(0.5) ? 1 : 2;
    tdShelfExpander::Param p = randomParam(rate, channels);
    expander.SetParam(p, r.Chance(0.5));

    const long total = static_cast<long>(rate * r.Between(0.1, 0.4));
    Channels audio{MakeSignal(r, total, rate), MakeSignal(r, total, rate)};
    for (long start = 0; start < total;)
    {
        const long n = std::min(total - start, 1L + r.Below(400));
        if (r.Chance(0.05))
        {
            p = randomParam(rate, r.Chance(0.9) ? channels : 3 - channels);
            channels = p.NumChannels;
            expander.SetParam(p, r.Chance(0.3));
        }
        float* io[2] = {audio[0].data() + start, audio[1].data() + start};
        expander.Process(n, io, nullptr);
        for (int c = 0; c < channels; ++c)
            hash.AddBytes(io[c], static_cast<std::size_t>(n) * sizeof(float));
        hash.Add(expander.GetGainDb());
        start += n;
    }
    return hash.Value();
}

constexpr uint64_t SeedsPerGroup = 20;

// Runs seeds 1, 2, ... in groups and checks each group's hash against the recorded one. With
// UNSPILLER_SESSION_HASHES set it also prints every seed's hash and the groups' hashes.
template <std::size_t Groups>
void CheckGroups(const char* kind, uint64_t (*sessionHash)(uint64_t), const uint64_t (&recorded)[Groups])
{
    const bool print = std::getenv("UNSPILLER_SESSION_HASHES") != nullptr;
    for (std::size_t g = 0; g < Groups; ++g)
    {
        const uint64_t first = g * SeedsPerGroup + 1, last = first + SeedsPerGroup - 1;
        Fnv1a group;
        for (uint64_t seed = first; seed <= last; ++seed)
        {
            const uint64_t h = sessionHash(seed);
            group.Add(h);
            if (print)
                std::printf("%s seed %llu: 0x%016llx\n", kind, static_cast<unsigned long long>(seed),
                            static_cast<unsigned long long>(h));
        }
        if (print)
            std::printf("%s seeds %llu to %llu: 0x%016llxull\n", kind, static_cast<unsigned long long>(first),
                        static_cast<unsigned long long>(last), static_cast<unsigned long long>(group.Value()));
        EXPECT_EQ(group.Value(), recorded[g])
            << "the " << kind << " sessions with seeds " << first << " to " << last
            << " no longer give the recorded output bits. To find the seed, run with UNSPILLER_SESSION_HASHES=1 "
               "here and on a build of the core before the change, and compare the seeds' hashes.";
    }
}

// The hashes of seeds 1 to 20, 21 to 40, ... of each kind of session.
const uint64_t FilterGroups[15] = {
    0xc6d3ef78c2e4ac0dull,
    0x8b5346101872be97ull,
    0x63a3b461cd8b55acull,
    0x1ab717f88ca1b8bcull,
    0xe51ecaffad18263full,
    0x46f76db617b5ca91ull,
    0x6b408dac93916dcaull,
    0xc5ee630115b39e9bull,
    0xab4fce294439bfd0ull,
    0xbd9a12564559d314ull,
    0x4de05394ef2296b4ull,
    0xe8f238886e323e9cull,
    0x0bc4ac3adf071649ull,
    0x92ff92cd3389a2fbull,
    0x761e41623e9a5488ull,
};
const uint64_t CoreGroups[20] = {
    0xa0ae45477480e799ull,
    0xb03a99510214ed98ull,
    0x9dad0511a8117352ull,
    0x9567ae237f2fa1f5ull,
    0x3e0f3b54ee104f64ull,
    0x683e9cb20b83cc93ull,
    0xa5bbc40194ce3078ull,
    0x37d519e3b951c46full,
    0x154c4d279a28a74full,
    0xb59778e39710ef73ull,
    0xe1a2bec70adf736eull,
    0xbc1da40ec8f2e285ull,
    0x9fc13eec4221b827ull,
    0x9961cccb7963d0b8ull,
    0x63ab8744928d2dfcull,
    0x3ac3295d979a9ee5ull,
    0x15db7832ae9f650aull,
    0x1ddafe0f01330df0ull,
    0x76ed9c2c29232c11ull,
    0x135772abc0a23a58ull,
};
const uint64_t ExpanderGroups[15] = {
    0x88db85ef2569eac9ull,
    0x355e680f9be12719ull,
    0x25b0fa635e7603e8ull,
    0xbeefc413362fd73full,
    0xfc6ea0a0171cbe9aull,
    0x14a568250dd7634cull,
    0x0ddae12f62b72f4dull,
    0xd31224d08ac1ce7dull,
    0x59ce09bf4c795ed3ull,
    0xce0db61e74b66e70ull,
    0x8a2cba83f80464c7ull,
    0xd3220f4c3c50bc63ull,
    0xf28580c898654fb5ull,
    0x43c64bbbf5d8da9bull,
    0x39fe39729b43d21cull,
};

class RandomSessionChecksums : public OnEachVectorVersion
{
};

TEST_P(RandomSessionChecksums, FilterSessionsGiveTheRecordedBits)
{
    CheckGroups("filter", FilterSessionHash, FilterGroups);
}

TEST_P(RandomSessionChecksums, CoreSessionsGiveTheRecordedBits)
{
    CheckGroups("core", CoreSessionHash, CoreGroups);
}

TEST_P(RandomSessionChecksums, ExpanderSessionsGiveTheRecordedBits)
{
    CheckGroups("expander", ExpanderSessionHash, ExpanderGroups);
}

UNSPILLER_ON_EACH_VECTOR_VERSION(RandomSessionChecksums);
} // namespace
