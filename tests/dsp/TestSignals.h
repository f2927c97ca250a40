#pragma once

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Deterministic test material for the expander: drum hits on a low fundamental plus spill above
// the shelf corner, and block-wise processing over plain channel buffers.
namespace testsignals
{
constexpr double TwoPi = 6.283185307179586;

struct DrumSpill
{
    double sampleRate = 48000.0;
    double drumHz = 100.0;
    double hitEverySeconds = 0.25;
    double drumDecaySeconds = 0.03;
    double drumAmplitude = 0.7;
    double spillHz = 16000.0;
    double spillAmplitude = 0.05;
    double noiseAmplitude = 0.0;
    double phase = 0.0; // of the spill, so that channels differ
};

// A small linear congruential generator: the same noise on every machine.
class Noise
{
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state;
};

inline std::vector<float> MakeDrumSpill(const DrumSpill& s, long samples, uint32_t seed = 1)
{
    Noise noise(seed);
    std::vector<float> out(static_cast<std::size_t>(samples));
    const long hitPeriod = static_cast<long>(s.hitEverySeconds * s.sampleRate);
    for (long i = 0; i < samples; ++i)
    {
        const double sinceHit = static_cast<double>(i % hitPeriod) / s.sampleRate;
        const double drum = s.drumAmplitude * std::exp(-sinceHit / s.drumDecaySeconds) * std::sin(TwoPi * s.drumHz * sinceHit);
        const double t = static_cast<double>(i) / s.sampleRate;
        const double spill = s.spillAmplitude * std::sin(TwoPi * s.spillHz * t + s.phase);
        out[static_cast<std::size_t>(i)] = static_cast<float>(drum + spill + s.noiseAmplitude * noise.Next());
    }
    return out;
}

// A drum peaking at exactly 1: hits on `drumHz` every 0.25 s over spill, a tone kept below the
// Nyquist frequency, and noise.
inline std::vector<float> MakeDrumPeakingAtOne(double sampleRate, long samples, uint32_t seed, double drumHz = 80.0)
{
    DrumSpill s;
    s.sampleRate = sampleRate;
    s.drumHz = drumHz;
    s.drumAmplitude = 0.85;
    s.spillHz = std::min(9000.0, 0.35 * sampleRate);
    s.noiseAmplitude = 0.05;
    s.phase = seed;
    std::vector<float> x = MakeDrumSpill(s, samples, seed);
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    for (float& v : x)
        v /= peak;
    return x;
}

inline std::vector<float> MakeNoise(long samples, double amplitude, uint32_t seed)
{
    Noise noise(seed);
    std::vector<float> x(static_cast<std::size_t>(samples));
    for (float& v : x)
        v = static_cast<float>(amplitude * noise.Next());
    return x;
}

// Largest magnitude of every channel from sample `from` on.
inline float PeakFrom(const std::vector<std::vector<float>>& channels, long from = 0)
{
    float peak = 0.0f;
    for (const auto& channel : channels)
        for (std::size_t i = static_cast<std::size_t>(from); i < channel.size(); ++i)
            peak = std::max(peak, std::fabs(channel[i]));
    return peak;
}

// Amplitude of a sine of `hz` in x[begin, begin + length), by correlation; the window should hold
// whole cycles.
inline double ToneAmplitude(const std::vector<float>& x, long begin, long length, double hz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (long i = 0; i < length; ++i)
    {
        const double w = TwoPi * hz * static_cast<double>(begin + i) / sampleRate;
        re += x[static_cast<std::size_t>(begin + i)] * std::cos(w);
        im += x[static_cast<std::size_t>(begin + i)] * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(length);
}

// Runs `process(n, io, key)` over whole channel buffers in blocks of `block` samples.
template <typename Processor>
void ProcessInBlocks(Processor& processor, std::vector<std::vector<float>>& channels,
                     std::vector<std::vector<float>>* key, long block)
{
    const long total = static_cast<long>(channels.front().size());
    std::vector<float*> io(channels.size());
    std::vector<float*> keys(channels.size());
    for (long start = 0; start < total; start += block)
    {
        const long n = std::min(block, total - start);
        for (std::size_t c = 0; c < channels.size(); ++c)
        {
            io[c] = channels[c].data() + start;
            if (key != nullptr)
                keys[c] = (*key)[c].data() + start;
        }
        processor.Process(n, io.data(), key != nullptr ? keys.data() : nullptr);
    }
}

// FNV-1a over the bits of every sample: any change of a single output bit changes it.
inline uint64_t Checksum(const std::vector<std::vector<float>>& channels)
{
    uint64_t hash = 14695981039346656037ull;
    for (const auto& channel : channels)
        for (float x : channel)
        {
            uint32_t bits = 0;
            static_assert(sizeof bits == sizeof x, "float is 32 bits");
            std::memcpy(&bits, &x, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xFFu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}
} // namespace testsignals
