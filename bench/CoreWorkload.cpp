// A fixed workload for the spill-reduction core, for profilers (valgrind --tool=callgrind, perf
// record): the same audio as unspiller_dsp_bench, processed in blocks, with a checksum of the output
// so that two builds can be compared for identical bits.
//
//   unspiller_core_workload [channels 1|2|4] [block] [seconds] [rest 0|1] [rate] [soft knee dB]
//
// A soft knee of -1 takes the plug-in's program instead (225 Hz key of Q 3.6, -24 dB threshold,
// 24 dB soft knee, 158 Hz corner, 1 s release, -20 dB) on drum hits over white-noise spill; the
// rest flag is then ignored.
//
// channels 4 means the 4-in / 2-out layout: two processed channels keyed by two external ones.

#include "AldercottUnspiller.h"
#include "CoreBenchMaterial.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
uint64_t Fnv1a(uint64_t hash, const float* x, long n)
{
    for (long i = 0; i < n; ++i)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &x[i], sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}
} // namespace

int main(int argc, char** argv)
{
    const int layout = argc > 1 ? std::atoi(argv[1]) : 2;
    const long block = argc > 2 ? std::atol(argv[2]) : 64;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    const bool atRest = argc > 4 && std::atoi(argv[4]) != 0;
    const float sampleRate = argc > 5 ? static_cast<float>(std::atof(argv[5])) : 48000.0f;
    const float softKnee = argc > 6 ? static_cast<float>(std::atof(argv[6])) : 0.0f;
    if ((layout != 1 && layout != 2 && layout != 4) || block <= 0 || seconds <= 0.0)
    {
        std::fprintf(stderr, "usage: %s [channels 1|2|4] [block] [seconds] [rest 0|1] [rate] [soft knee dB]\n",
                     argv[0]);
        return 2;
    }
    const int channels = layout == 1 ? 1 : 2;
    const bool externalKey = layout == 4;

    const bool program = softKnee < 0.0f;
    const bench::Material material = program ? bench::Program : atRest ? bench::GainAtRest : bench::MovingGain;
    AldercottUnspiller core;
    core.setSampleRate(sampleRate);
    AldercottUnspiller::Param p = bench::MakeParam(sampleRate, channels, material);
    if (!program)
    {
        p.SoftKnee = softKnee > 0.0f;
        p.Knee = softKnee;
    }
    core.SetParam(p);

    std::vector<std::vector<float>> source, keySource, work(static_cast<std::size_t>(channels)),
        keyWork(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
    {
        source.push_back(bench::MakeChannel(sampleRate, material, 7u + static_cast<uint32_t>(c)));
        keySource.push_back(bench::MakeChannel(sampleRate, material, 17u + static_cast<uint32_t>(c)));
        work[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(block));
        keyWork[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(block));
    }
    const long length = static_cast<long>(source.front().size()) / block * block;
    std::vector<float*> io, key;
    for (int c = 0; c < channels; ++c)
    {
        io.push_back(work[static_cast<std::size_t>(c)].data());
        key.push_back(keyWork[static_cast<std::size_t>(c)].data());
    }

    const long total = static_cast<long>(seconds * sampleRate) / block * block;
    uint64_t hash = 14695981039346656037ull;
    long position = 0;
    for (long done = 0; done < total; done += block)
    {
        for (std::size_t c = 0; c < io.size(); ++c)
        {
            std::memcpy(io[c], source[c].data() + position, static_cast<std::size_t>(block) * sizeof(float));
            std::memcpy(key[c], keySource[c].data() + position, static_cast<std::size_t>(block) * sizeof(float));
        }
        core.Process(block, io.data(), externalKey ? key.data() : nullptr);
        for (std::size_t c = 0; c < io.size(); ++c)
            hash = Fnv1a(hash, io[c], block);
        position = (position + block) % length;
    }
    std::printf("frames=%ld checksum=%016llx\n", total, static_cast<unsigned long long>(hash));
    return 0;
}
