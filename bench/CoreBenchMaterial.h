#pragma once

// The audio and settings the core's benchmark and its profiling workload both run, so that a
// profile explains the figures the benchmark shows.

#include "AldercottUnspiller.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench
{
constexpr double TwoPi = 6.283185307179586;

enum Material : int64_t
{
    // A kick drum on 100 Hz hit eight times a second over cymbal-like spill (a 9 kHz tone and
    // noise): the gain, and so the shelf design, keeps moving.
    MovingGain = 0,
    // The spill alone: the gain closes and stays at rest.
    GainAtRest = 1,
    // The plug-in's program (225 Hz key of Q 3.6, -24 dB threshold with a 24 dB soft knee, 158 Hz
    // corner, 1 s release, -20 dB) on a 120 Hz drum hit four times a second over white noise at
    // -30 dB RMS: the level spends much of its time inside the knee.
    Program = 2
};

// One second of the material's audio for one channel; channels differ by their seed.
inline std::vector<float> MakeChannel(double sampleRate, Material material, uint32_t seed)
{
    const long samples = static_cast<long>(sampleRate);
    const long hitPeriod = samples / 8;
    std::vector<float> out(static_cast<std::size_t>(samples));
    uint32_t state = seed;
    for (long i = 0; i < samples; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        const double t = static_cast<double>(i) / sampleRate;
        const double sinceHit = static_cast<double>(i % hitPeriod) / sampleRate;
        if (material == Program)
        {
            const double since = static_cast<double>(i % (2 * hitPeriod)) / sampleRate;
            out[static_cast<std::size_t>(i)] =
                static_cast<float>(0.5 * std::exp(-since / 0.04) * std::sin(TwoPi * 120.0 * since) + 0.0548 * noise);
            continue;
        }
        const double drum = material == MovingGain
                                ? 0.8 * std::exp(-sinceHit / 0.03) * std::sin(TwoPi * 100.0 * sinceHit)
                                : 0.0;
        out[static_cast<std::size_t>(i)] = static_cast<float>(drum + 0.03 * std::sin(TwoPi * 9000.0 * t) + 0.01 * noise);
    }
    return out;
}

// The settings the material is run with.
inline AldercottUnspiller::Param MakeParam(float sampleRate, int32_t channels, Material material)
{
    AldercottUnspiller::Param p;
    p.SampleRate = sampleRate;
    p.NumChannels = channels;
    p.Fundamental = 100.0f;
    p.Threshold = -30.0f;
    p.Release = 60.0f;
    p.Reduction = -30.0f;
    p.ShelfFreq = 4000.0f;
    if (material == Program)
    {
        p.Fundamental = 225.0f;
        p.Bandwidth = 3.6f;
        p.Threshold = -24.0f;
        p.Knee = 24.0f;
        p.SoftKnee = true;
        p.ShelfFreq = 158.0f;
        p.Release = 1000.9f;
        p.Reduction = -20.0f;
    }
    return p;
}
} // namespace bench
