#pragma once

#include "CheckedCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Random sessions of the core as hosts and users make them: abrupt changes of several settings at
// once (a recalled preset, automation on several lanes), Audition and the external key switched,
// one and two channels, new rates through setSampleRate and through the settings, flushes (bypass),
// and blocks of 0 to 4096 frames, on drum-like input that never exceeds full scale.
//
// A Choose gives the session's choices: int Int(int lo, int hi) (both included) and
// double Real(double lo, double hi). The tests draw them from a seeded generator, the fuzz target
// from its input.
namespace coresession
{
// A small deterministic generator (PCG-style): the same sessions on every machine.
class Random
{
public:
    explicit Random(uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    uint32_t Next() noexcept
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        const auto x = static_cast<uint32_t>(((State >> 18) ^ State) >> 27);
        const auto rotation = static_cast<uint32_t>(State >> 59);
        return (x >> rotation) | (x << ((32u - rotation) & 31u));
    }
    double Uniform() noexcept // [0, 1), 53 bits
    {
        const double high = static_cast<double>(Next() >> 5);
        const double low = static_cast<double>(Next() >> 6);
        return (high * 67108864.0 + low) / 9007199254740992.0;
    }
    int Int(int lo, int hi) noexcept
    {
        const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        return static_cast<int>(lo + static_cast<int64_t>(Next() % span));
    }
    double Real(double lo, double hi) noexcept { return lo + (hi - lo) * Uniform(); }

private:
    uint64_t State;
};

template <typename Choose>
bool Chance(Choose& choose, int oneIn)
{
    return choose.Int(1, oneIn) == 1;
}

// A value over the whole of [lo, hi], its ends included in `endsInEight` of eight cases: knobs
// turned all the way, where faults gather.
template <typename Choose>
double Across(Choose& choose, double lo, double hi, int endsInEight = 2)
{
    const int pick = choose.Int(0, 7);
    if (pick < endsInEight)
        return pick % 2 == 0 ? lo : hi;
    return choose.Real(lo, hi);
}

// The same, evenly in the logarithm: frequencies and times.
template <typename Choose>
double AcrossLog(Choose& choose, double lo, double hi, int endsInEight = 2)
{
    return std::exp(Across(choose, std::log(lo), std::log(hi), endsInEight));
}

constexpr float CommonRates[] = {8000.0f,  11025.0f,  16000.0f,  22050.0f,  32000.0f,  44100.0f,
                                 48000.0f, 88200.0f,  96000.0f,  176400.0f, 192000.0f, 352800.0f,
                                 384000.0f, 705600.0f, 768000.0f};
constexpr int NumCommonRates = static_cast<int>(sizeof CommonRates / sizeof CommonRates[0]);

// The common rates, 44.1 and 48 kHz most often, and now and then an odd one.
template <typename Choose>
float PickRate(Choose& choose)
{
    switch (choose.Int(0, 5))
    {
        case 0: return 44100.0f;
        case 1: return 48000.0f;
        case 2:
        case 3: return CommonRates[choose.Int(0, NumCommonRates - 1)];
        default: return static_cast<float>(std::round(AcrossLog(choose, 8000.0, 768000.0, 0)));
    }
}

// One channel of drum-like material: hits of a low drum decaying away, over spill of noise,
// cymbal-like bursts and a steady tone. The drum's hits set the peak; the parts' levels add up to
// at most 1, so the signal never exceeds full scale.
class DrumLikeSignal
{
public:
    struct Voice
    {
        double DrumHz, DrumDecay, HitEvery; // Hz, s, s
        double CymbalDecay, CymbalEvery;    // s, s
        double ToneHz;
        double Drum, Noise, Cymbal, Tone; // levels, summing to at most 1
    };

    template <typename Choose>
    static Voice PickVoice(Choose& choose)
    {
        Voice v{};
        v.DrumHz = choose.Real(35.0, 220.0);
        v.DrumDecay = AcrossLog(choose, 0.02, 0.6);
        v.HitEvery = AcrossLog(choose, 0.06, 1.0);
        v.CymbalDecay = AcrossLog(choose, 0.03, 0.8);
        v.CymbalEvery = AcrossLog(choose, 0.1, 1.5);
        v.ToneHz = AcrossLog(choose, 150.0, 16000.0);
        // Spill at least 14 dB below the drum, as on a close microphone: the drum's hits set the
        // peak, and no steady filter of the core lifts the spill above it.
        const double noise = Chance(choose, 3) ? 0.0 : choose.Real(0.0, 1.0);
        const double cymbal = Chance(choose, 3) ? 0.0 : choose.Real(0.0, 1.0);
        const double tone = Chance(choose, 2) ? 0.0 : choose.Real(0.0, 1.0);
        const double spill = choose.Real(0.0, 0.2) / std::max(1.0, noise + cymbal + tone);
        const double level = Chance(choose, 4) ? 1.0 : std::pow(10.0, choose.Real(-40.0, 0.0) / 20.0);
        const double scale = level / (1.0 + spill * (noise + cymbal + tone));
        v.Drum = scale;
        v.Noise = scale * spill * noise;
        v.Cymbal = scale * spill * cymbal;
        v.Tone = scale * spill * tone;
        return v;
    }

    DrumLikeSignal(const Voice& voice, uint32_t seed, double timeOffset)
        : V(voice), NoiseState(seed | 1u), SinceHit(voice.HitEvery - timeOffset), SinceCymbal(-timeOffset)
    {
    }

    void Fill(float* out, long n, double rate)
    {
        if (rate != Rate)
            Retune(rate);
        for (long i = 0; i < n; ++i)
        {
            SinceHit += Step;
            if (SinceHit >= V.HitEvery)
            {
                // The skin keeps swinging: a hit raises its swing within a millisecond, without a jump.
                SinceHit = 0.0;
                Velocity = 0.5 + 0.5 * Unit();
            }
            DrumEnvelope = DrumEnvelope < Velocity ? std::min(Velocity, DrumEnvelope + DrumRise) : DrumEnvelope * DrumFall;
            Velocity *= DrumFall;
            SinceCymbal += Step;
            if (SinceCymbal >= V.CymbalEvery)
            {
                SinceCymbal = 0.0;
                CymbalEnvelope = 0.3 + 0.7 * Unit();
            }
            Rotate(DrumRe, DrumIm, DrumCos, DrumSin);
            Rotate(ToneRe, ToneIm, ToneCos, ToneSin);
            const double white = 2.0 * Unit() - 1.0;
            const double cymbal = 0.5 * (white - LastWhite); // tilted towards the top
            LastWhite = white;
            const double x = V.Drum * DrumEnvelope * DrumIm + V.Noise * (2.0 * Unit() - 1.0)
                           + V.Cymbal * CymbalEnvelope * cymbal + V.Tone * ToneIm;
            out[i] = static_cast<float>(std::clamp(x, -1.0, 1.0));
            CymbalEnvelope *= CymbalFall;
        }
    }

private:
    void Retune(double rate)
    {
        Rate = rate;
        Step = 1.0 / rate;
        const double toneHz = std::min(V.ToneHz, 0.45 * rate);
        DrumCos = std::cos(6.283185307179586 * V.DrumHz * Step);
        DrumSin = std::sin(6.283185307179586 * V.DrumHz * Step);
        ToneCos = std::cos(6.283185307179586 * toneHz * Step);
        ToneSin = std::sin(6.283185307179586 * toneHz * Step);
        DrumFall = std::exp(-Step / V.DrumDecay);
        DrumRise = 1000.0 * Step;
        CymbalFall = std::exp(-Step / V.CymbalDecay);
    }

    // One step of a phasor, held on the unit circle.
    static void Rotate(double& re, double& im, double c, double s) noexcept
    {
        const double r = re * c - im * s;
        const double i = re * s + im * c;
        const double norm = 1.5 - 0.5 * (r * r + i * i);
        re = r * norm;
        im = i * norm;
    }

    double Unit() noexcept // [0, 1)
    {
        NoiseState ^= NoiseState << 13;
        NoiseState ^= NoiseState >> 17;
        NoiseState ^= NoiseState << 5;
        return static_cast<double>(NoiseState) / 4294967296.0;
    }

    Voice V;
    uint32_t NoiseState;
    double Rate = 0.0, Step = 0.0;
    double SinceHit, SinceCymbal;
    double DrumRe = 1.0, DrumIm = 0.0, DrumCos = 1.0, DrumSin = 0.0, DrumEnvelope = 0.0, DrumFall = 0.0, DrumRise = 0.0;
    double Velocity = 0.0;
    double ToneRe = 1.0, ToneIm = 0.0, ToneCos = 1.0, ToneSin = 0.0;
    double CymbalEnvelope = 0.0, CymbalFall = 0.0, LastWhite = 0.0;
};

struct SessionLimits
{
    long MaxFrames; // in the whole session
    int MaxBlock;   // at most 4096
    int MaxEvents;  // setting changes, switches, flushes and runs of blocks
};

// Plays one random session on `core`.
template <typename Choose>
class RandomSession
{
public:
    RandomSession(Choose& choose, const SessionLimits& limits, CheckedCore& core)
        : Pick(choose), Limits(limits), Core(core)
    {
        const auto seed = static_cast<uint32_t>(Pick.Int(0, 0x3FFFFFFF));
        const DrumLikeSignal::Voice drum = DrumLikeSignal::PickVoice(Pick);
        const DrumLikeSignal::Voice key = DrumLikeSignal::PickVoice(Pick);
        const double stereoOffset = Pick.Real(0.0, 0.003); // the second microphone a little later
        Sources = {{drum, seed, 0.0}, {drum, seed + 1, stereoOffset}, {key, seed + 2, 0.0}, {key, seed + 3, 0.001}};
        for (auto& buffer : Buffers)
            buffer.resize(static_cast<std::size_t>(std::max(0, Limits.MaxBlock)));
    }

    void Play()
    {
        // Some sessions keep to the middle of the ranges, others turn knobs all the way.
        Ends = Chance(Pick, 2) ? 2 : 6;
        Param p;
        RandomiseAll(p);
        const float rate = PickRate(Pick);
        Core.SetSampleRate(rate);
        p.SampleRate = rate;
        p.NumChannels = Pick.Int(1, 2);
        Core.SetExternalKey(Chance(Pick, 3));
        Core.SetParam(p);
        // Some sessions change something every few milliseconds, others let a gate open and close
        // for a second between changes.
        const double longestRun = AcrossLog(Pick, 0.002, 1.0);

        for (int event = 0; event < Limits.MaxEvents && Core.Frames() < Limits.MaxFrames; ++event)
        {
            switch (Pick.Int(0, 15))
            {
                case 0: case 1: case 2: case 3: case 4: case 5: case 6: Run(longestRun); break;
                case 7: case 8: case 9: HandOver(); break;
                case 10: Switch([](Param& q) { q.Audition = !q.Audition; }); break;
                case 11:
                    // A layout of two inputs keys channel 1 by input 2: External switches the count too.
                    Core.SetExternalKey(!Core.ExternalKey());
                    if (Chance(Pick, 2))
                        Switch([](Param& q) { q.NumChannels = 3 - q.NumChannels; });
                    break;
                case 12: Switch([](Param& q) { q.NumChannels = 3 - q.NumChannels; }); break;
                case 13: Core.SetSampleRate(PickRate(Pick)); break; // a host's prepareToPlay
                case 14:
                {
                    // A host that changes the rate between blocks without preparing, now and then
                    // with a state recalled for the new rate.
                    Param q = Core.GetParam();
                    q.SampleRate = PickRate(Pick);
                    if (Chance(Pick, 2))
                        for (int changes = Pick.Int(1, 3); changes > 0; --changes)
                            RandomiseOne(q, Pick.Int(0, 9));
                    Core.SetParam(q);
                    break;
                }
                default:
                    for (int flushes = Pick.Int(1, 2); flushes > 0; --flushes)
                        Core.Flush();
                    break;
            }
        }
    }

private:
    template <typename Change>
    void Switch(Change change)
    {
        Param p = Core.GetParam();
        change(p);
        Core.SetParam(p);
    }

    // Several settings at once, each anywhere in its range: a preset or a saved state recalled
    // while playing, or several automation lanes moving within one block.
    void HandOver()
    {
        Param p = Core.GetParam();
        if (Chance(Pick, 4))
            RandomiseAll(p);
        else
            for (int changes = Pick.Int(1, 5); changes > 0; --changes)
                RandomiseOne(p, Pick.Int(0, 9));
        Core.SetParam(p);
    }

    void RandomiseAll(Param& p)
    {
        for (int field = 0; field <= 8; ++field)
            RandomiseOne(p, field);
    }

    void RandomiseOne(Param& p, int field)
    {
        switch (field)
        {
            case 0: p.Fundamental = static_cast<float>(Across(Pick, 20.0, 500.0, Ends)); break;
            case 1:
                // Off, near the bottom (the knob's far end), or anywhere up to 8.
                switch (Pick.Int(0, 5))
                {
                    case 0: p.Bandwidth = 0.0f; break;
                    case 1: p.Bandwidth = static_cast<float>(AcrossLog(Pick, 1e-4, 0.1, Ends)); break;
                    default: p.Bandwidth = static_cast<float>(Across(Pick, 0.0, 8.0, Ends)); break;
                }
                break;
            case 2: p.Threshold = static_cast<float>(Across(Pick, -100.0, 0.0, Ends)); break;
            case 3:
                p.Knee = static_cast<float>(Across(Pick, 0.0, 40.0, Ends));
                p.SoftKnee = Chance(Pick, 2);
                break;
            case 4: p.ShelfFreq = static_cast<float>(AcrossLog(Pick, 20.0, 20000.0, Ends)); break;
            case 5: p.Release = static_cast<float>(AcrossLog(Pick, 10.0, 5000.0, Ends)); break;
            case 6: p.Reduction = static_cast<float>(Across(Pick, -50.0, 0.0, Ends)); break;
            case 7: p.Audition = Chance(Pick, 2); break;
            case 8: p.SoftKnee = !p.SoftKnee; break;
            default: p.NumChannels = 3 - p.NumChannels; break;
        }
    }

    int PickBlock(long left)
    {
        int n = 0;
        switch (Pick.Int(0, 3))
        {
            case 0: n = Pick.Int(0, 16); break;
            case 1: n = 32 << Pick.Int(0, 7); break; // 32 to 4096
            default: n = Pick.Int(0, Limits.MaxBlock); break;
        }
        return static_cast<int>(std::max(0L, std::min<long>({n, Limits.MaxBlock, left})));
    }

    // Blocks of random sizes for up to `longest` seconds.
    void Run(double longest)
    {
        const double rate = Core.GetParam().SampleRate;
        long left = std::min(static_cast<long>(Pick.Real(0.0, longest) * rate) + 1, Limits.MaxFrames - Core.Frames());
        do
        {
            const int n = PickBlock(left);
            ProcessBlock(n, rate);
            left -= n;
        } while (left > 0);
    }

    void ProcessBlock(int n, double rate)
    {
        const int channels = Core.GetParam().NumChannels;
        const bool external = Core.ExternalKey();
        for (int c = 0; c < channels; ++c)
        {
            Sources[c].Fill(Buffers[c].data(), n, rate);
            if (external)
                Sources[2 + c].Fill(Buffers[2 + c].data(), n, rate);
        }
        const float* main[CheckedCore::MaxChannels] = {Buffers[0].data(), Buffers[1].data()};
        const float* key[CheckedCore::MaxChannels] = {Buffers[2].data(), Buffers[3].data()};
        Core.Process(n, main, external ? key : nullptr);
    }

    Choose& Pick;
    const SessionLimits Limits;
    CheckedCore& Core;
    int Ends = 2; // settings at the ends of their ranges, in eight
    std::vector<DrumLikeSignal> Sources; // main L, main R, key L, key R
    std::vector<float> Buffers[4];
};

template <typename Choose>
void PlayRandomSession(Choose& choose, const SessionLimits& limits, CheckedCore& core)
{
    RandomSession<Choose>(choose, limits, core).Play();
}
} // namespace coresession
