// The processor's processBlock beside the core's Process on the same stereo audio at 48 kHz, with no
// parameter change between blocks: the split, the checks and the clearing that the processor adds
// per block should not show against the core's own cost.
//
// Reported counter: ns_per_frame (time per sample frame of both channels).

#include "AldercottUnspillerAudioProcessor.h"
#include "CoreBenchMaterial.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr double SampleRate = 48000.0;
constexpr int Channels = 2;

// The core benchmark's drum that keeps the gain moving, and its settings in real units.
AldercottUnspiller::Param Settings()
{
    return bench::MakeParam(static_cast<float>(SampleRate), Channels, bench::MovingGain);
}

void SetProcessorTo(AldercottUnspillerAudioProcessor& processor, const AldercottUnspiller::Param& p)
{
    const std::pair<int, float> values[] = {
        {FundamentalIndex, p.Fundamental}, {BandwidthIndex, p.Bandwidth}, {ThresholdIndex, p.Threshold},
        {KneeIndex, p.Knee},               {RangeIndex, p.ShelfFreq},     {ReleaseIndex, p.Release},
        {ReductionIndex, p.Reduction},
    };
    for (const auto& [index, value] : values)
        processor.setParameter(index, RealUnitsToNormalised(index, value));
    processor.setParameter(KneeTypeIndex, p.SoftKnee ? 1.0f : 0.0f);
}

// Copies the next block of the source into work, runs process on it, and wraps around the source.
template <typename ProcessFn>
void RunBenchmark(benchmark::State& state, ProcessFn&& process)
{
    const int block = static_cast<int>(state.range(0));
    std::vector<std::vector<float>> source;
    for (int c = 0; c < Channels; ++c)
        source.push_back(bench::MakeChannel(SampleRate, bench::MovingGain, 7u + static_cast<uint32_t>(c)));
    juce::AudioBuffer<float> work(Channels, block);
    const int length = static_cast<int>(source.front().size()) / block * block;

    int position = 0;
    const auto runBlock = [&] {
        for (int c = 0; c < Channels; ++c)
            std::memcpy(work.getWritePointer(c), source[static_cast<size_t>(c)].data() + position,
                        static_cast<size_t>(block) * sizeof(float));
        process(work);
        benchmark::DoNotOptimize(work.getReadPointer(0));
        position = (position + block) % length;
    };

    // Two seconds first, so the gain has settled on its path.
    for (int done = 0; done < 2 * length; done += block)
        runBlock();

    for (auto _ : state)
        runBlock();

    const auto frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CoreProcess(benchmark::State& state)
{
    AldercottUnspiller core;
    core.setSampleRate(static_cast<float>(SampleRate));
    core.SetParam(Settings());
    RunBenchmark(state, [&](juce::AudioBuffer<float>& buffer) {
        core.Process(buffer.getNumSamples(), const_cast<float**>(buffer.getArrayOfWritePointers()), nullptr);
    });
}

void ProcessorProcessBlock(benchmark::State& state)
{
    AldercottUnspillerAudioProcessor processor;
    SetProcessorTo(processor, Settings());
    processor.setPlayConfigDetails(Channels, Channels, SampleRate, static_cast<int>(state.range(0)));
    processor.prepareToPlay(SampleRate, static_cast<int>(state.range(0)));
    juce::MidiBuffer midi;
    RunBenchmark(state, [&](juce::AudioBuffer<float>& buffer) { processor.processBlock(buffer, midi); });
}

BENCHMARK(CoreProcess)->ArgName("block")->Arg(64)->Arg(512);
BENCHMARK(ProcessorProcessBlock)->ArgName("block")->Arg(64)->Arg(512);
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

BENCHMARK_MAIN();
