// Cost of the spill-reduction core per sample frame, on a drum that keeps the gain (and so the
// shelf design) moving, and on spill alone, which leaves the gain closed and at rest.
//
// Reported counters: time_per_frame (CPU time per sample frame of all channels) and
// realtime_factor (seconds of audio processed per second of CPU time, shown as a rate "/s").

#include "AldercottUnspiller.h"
#include "CoreBenchMaterial.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using bench::Material;
using bench::MovingGain;
using bench::GainAtRest;
using bench::Program;
using bench::MakeChannel;

// channels and key: 1 and false (mono), 2 and false (stereo), 2 and true (the 4-in / 2-out layout:
// two channels keyed by two more).
void RunCore(benchmark::State& state, int32_t channels, float sampleRate, long block, Material material,
             bool externalKey)
{
    AldercottUnspiller core;
    core.setSampleRate(sampleRate);
    const AldercottUnspiller::Param p = bench::MakeParam(sampleRate, channels, material);
    core.SetParam(p);

    // With an external key, channels 2 and 3 of the source carry the key.
    const int32_t sourceChannels = externalKey ? 2 * channels : channels;
    std::vector<std::vector<float>> source, work;
    for (int32_t c = 0; c < sourceChannels; ++c)
    {
        source.push_back(MakeChannel(sampleRate, material, 7u + static_cast<uint32_t>(c)));
        work.emplace_back(static_cast<std::size_t>(block));
    }
    const long length = static_cast<long>(source.front().size()) / block * block;
    std::vector<float*> io(static_cast<std::size_t>(sourceChannels));
    for (int32_t c = 0; c < sourceChannels; ++c)
        io[static_cast<std::size_t>(c)] = work[static_cast<std::size_t>(c)].data();

    long position = 0;
    auto runBlock = [&] {
        for (std::size_t c = 0; c < source.size(); ++c)
            std::memcpy(work[c].data(), source[c].data() + position, static_cast<std::size_t>(block) * sizeof(float));
        core.Process(block, io.data(), externalKey ? io.data() + channels : nullptr);
        benchmark::DoNotOptimize(work.front().data());
        position = (position + block) % length;
    };

    // Two seconds first, so the gain has settled on its path (or at rest).
    for (long done = 0; done < 2 * length; done += block)
        runBlock();

    for (auto _ : state)
        runBlock();

    const auto frames = static_cast<double>(state.iterations()) * static_cast<double>(block);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    // Seconds of CPU time per frame (shown as ns) and seconds of audio per second of CPU time.
    state.counters["time_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel(material == MovingGain ? "moving gain" : material == GainAtRest ? "gain at rest" : "program");
}

void ProcessCore(benchmark::State& state)
{
    RunCore(state, static_cast<int32_t>(state.range(0)), static_cast<float>(state.range(1)),
            static_cast<long>(state.range(2)), static_cast<Material>(state.range(3)), false);
}

// Stereo keyed by two external channels, the 4-in / 2-out layout, at 48 kHz.
void ProcessCoreExternalKey(benchmark::State& state)
{
    RunCore(state, 2, 48000.0f, static_cast<long>(state.range(0)), static_cast<Material>(state.range(1)), true);
}

// The plug-in's program, mono and stereo at 48 kHz.
void ProcessCoreProgram(benchmark::State& state)
{
    RunCore(state, static_cast<int32_t>(state.range(0)), 48000.0f, static_cast<long>(state.range(1)), Program, false);
}

BENCHMARK(ProcessCoreProgram)->ArgNames({"channels", "block"})->ArgsProduct({{1, 2}, {64, 512}});

BENCHMARK(ProcessCoreExternalKey)->ArgNames({"block", "rest"})->ArgsProduct({{64, 512}, {MovingGain, GainAtRest}});

BENCHMARK(ProcessCore)
    ->ArgNames({"channels", "rate", "block", "rest"})
    ->ArgsProduct({{1, 2}, {44100, 48000}, {64, 512}, {MovingGain, GainAtRest}});

// The same drum at 48 kHz, stereo, 512-frame blocks, with Range jumping between 20 kHz and 100 Hz
// every 0.1 s (a preset recalled, stepped automation): the glides that carry the filters' states
// over in their state-variable form.
void ProcessCoreWithRangeJumps(benchmark::State& state)
{
    const float sampleRate = 48000.0f;
    const long block = 512;
    AldercottUnspiller core;
    AldercottUnspiller::Param p;
    p.NumChannels = 2;
    p.Fundamental = 100.0f;
    p.Threshold = -30.0f;
    p.Release = 60.0f;
    p.Reduction = -30.0f;
    core.SetParam(p);

    std::vector<std::vector<float>> source, work;
    for (uint32_t c = 0; c < 2; ++c)
    {
        source.push_back(MakeChannel(sampleRate, MovingGain, 7u + c));
        work.emplace_back(static_cast<std::size_t>(block));
    }
    const long length = static_cast<long>(source.front().size()) / block * block;
    float* io[2] = {work[0].data(), work[1].data()};

    long position = 0;
    long sinceJump = 0;
    for (auto _ : state)
    {
        if ((sinceJump += block) >= 4800)
        {
            sinceJump = 0;
            p.ShelfFreq = p.ShelfFreq > 1000.0f ? 100.0f : 20000.0f;
            core.SetParam(p);
        }
        for (std::size_t c = 0; c < 2; ++c)
            std::memcpy(work[c].data(), source[c].data() + position, static_cast<std::size_t>(block) * sizeof(float));
        core.Process(block, io, nullptr);
        benchmark::DoNotOptimize(work.front().data());
        position = (position + block) % length;
    }
    const auto frames = static_cast<double>(state.iterations()) * static_cast<double>(block);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["time_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(ProcessCoreWithRangeJumps);
} // namespace

BENCHMARK_MAIN();
