// A VST 2.4 host that sets the sample rate while the plug-in is resumed. The VST 2.4 rules ask for a
// suspend first, but hosts users rely on do not (Audacity resumes at 44100 Hz, then sends the
// project's 48000 Hz and goes on processing). The rate must take effect before the next block,
// exactly as if the host had suspended, set the rate and resumed.

#include "BuiltPlugins.h"
#include "RawVst2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace
{
constexpr int BlockSize = 512;

// Quiet noise with a loud burst every few blocks, so the expander opens and closes.
AudioChannels Signal(int numChannels, int block)
{
    std::mt19937 random(static_cast<unsigned>(block) + 5u);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    AudioChannels channels(static_cast<size_t>(numChannels), std::vector<float>(BlockSize));
    for (auto& channel : channels)
        for (int i = 0; i < BlockSize; ++i)
            channel[static_cast<size_t>(i)] = noise(random) * (block % 5 == 0 && i < 128 ? 16.0f : 1.0f);
    return channels;
}

struct SessionResult
{
    AudioChannels Outputs;
    int Latency = 0;
    bool HostToldOfLatency = false;
};

enum class RateChange
{
    WhileResumed,       // what Audacity does
    SuspendedAndResumed // what the VST 2.4 rules ask for
};

// Resumed at 44100 Hz, a few blocks, then 48000 Hz set, then blocks again.
SessionResult RunSequence(const char* path, const char* entryPoint, RateChange change, int blocksBefore)
{
    SessionResult run;
    RawVst2Plugin plugin(path, entryPoint);
    if (!plugin.Loaded())
        return run;
    Vst2::AEffect& effect = plugin.Effect();
    auto& log = Vst2HostLog::Get();

    plugin.Start(44100.0f, BlockSize);
    // The report of the first resume's latency, before the one that matters here.
    log.WaitFor(&effect, Vst2::audioMasterIOChanged);
    int block = 0;
    for (; block < blocksBefore; ++block)
        plugin.Process(Signal(effect.numInputs, block), BlockSize);
    log.Forget(&effect);

    if (change == RateChange::SuspendedAndResumed)
        plugin.Suspend();
    plugin.SetSampleRate(48000.0f);
    if (change == RateChange::SuspendedAndResumed)
        plugin.Resume();

    run.Outputs.resize(static_cast<size_t>(effect.numOutputs));
    for (const int end = block + 20; block < end; ++block)
    {
        const AudioChannels out = plugin.Process(Signal(effect.numInputs, block), BlockSize);
        for (size_t c = 0; c < out.size(); ++c)
            run.Outputs[c].insert(run.Outputs[c].end(), out[c].begin(), out[c].end());
    }
    run.Latency = effect.initialDelay;
    run.HostToldOfLatency = log.WaitFor(&effect, Vst2::audioMasterIOChanged);
    return run;
}

class Vst2RateWhileResumed : public testing::TestWithParam<BuiltPlugin>
{
};

TEST_P(Vst2RateWhileResumed, TakesEffectBeforeTheNextBlockAsAfterASuspend)
{
    const std::pair<const char*, int> cases[] = {{"VSTPluginMain", 0}, {"VSTPluginMain", 3}, {"main", 0}};
    for (const auto& [entryPoint, blocksBefore] : cases)
    {
        SCOPED_TRACE(testing::Message() << "created by " << entryPoint << ", " << blocksBefore
                                        << " blocks at 44100 Hz before the new rate");
        const SessionResult whileResumed =
            RunSequence(GetParam().vst2Binary, entryPoint, RateChange::WhileResumed, blocksBefore);
        const SessionResult suspended =
            RunSequence(GetParam().vst2Binary, entryPoint, RateChange::SuspendedAndResumed, blocksBefore);
        ASSERT_FALSE(suspended.Outputs.empty()) << "the plug-in did not load";

        EXPECT_EQ(suspended.Latency, 240);
        EXPECT_EQ(whileResumed.Latency, 240);
        EXPECT_TRUE(whileResumed.HostToldOfLatency) << "audioMasterIOChanged";
        ASSERT_EQ(whileResumed.Outputs.size(), suspended.Outputs.size());
        for (size_t c = 0; c < suspended.Outputs.size(); ++c)
            EXPECT_EQ(whileResumed.Outputs[c], suspended.Outputs[c]) << "output " << c;
    }
}

// Hosts read the latency as soon as the rate call returns (Audacity trims the output by what it
// reads then). By that time the plug-in's record holds the new rate's latency, and the host has
// been told of it on the thread that set the rate, with the record already up to date; a rate that
// leaves the latency as it was tells the host nothing.
struct RateStep
{
    float From;
    float To;
    int Latency; // at To
};

const RateStep RateSteps[] = {
    {44100.0f, 48000.0f, 240}, {48000.0f, 44100.0f, 221},  {44100.0f, 96000.0f, 480},
    {96000.0f, 8000.0f, 40},   {8000.0f, 768000.0f, 3840}, {48000.0f, 48000.0f, 240},
};

// What the plug-in tells the host on the thread that watches: how often it reported a new latency,
// and what its record held then. Other threads are not watched, so nothing reads the record while
// the watching thread changes it.
thread_local bool watching = false;
thread_local int latencyReports = 0;
thread_local int reportedLatency = -1;

Vst2::VstIntPtr WatchingHost(Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    if (watching && opcode == Vst2::audioMasterIOChanged)
    {
        ++latencyReports;
        reportedLatency = effect->initialDelay;
    }
    return RawVst2HostCallback(effect, opcode, index, value, ptr, opt);
}

// Sets the step's rate on this thread and checks what the host finds when the call returns.
void ExpectLatencyWhenTheCallReturns(RawVst2Plugin& plugin, const RateStep& step)
{
    const int before = plugin.Effect().initialDelay;
    watching = true;
    latencyReports = 0;
    plugin.SetSampleRate(step.To);
    watching = false;
    EXPECT_EQ(plugin.Effect().initialDelay, step.Latency);
    EXPECT_EQ(latencyReports, before == step.Latency ? 0 : 1) << "audioMasterIOChanged from the calling thread";
    if (latencyReports > 0)
    {
        EXPECT_EQ(reportedLatency, step.Latency) << "the host was told before the record held the latency";
    }
}

// Audacity sets the rate before the first block; other hosts may do it later.
TEST_P(Vst2RateWhileResumed, LatencyIsTheNewRatesWhenTheCallReturns)
{
    for (const RateStep& step : RateSteps)
    {
        for (const int blocksBefore : {0, 3})
        {
            SCOPED_TRACE(testing::Message() << step.From << " Hz, " << blocksBefore << " blocks, then " << step.To
                                            << " Hz while resumed");
            RawVst2Plugin plugin(GetParam().vst2Binary, "VSTPluginMain", &WatchingHost);
            ASSERT_TRUE(plugin.Loaded());
            Vst2::AEffect& effect = plugin.Effect();
            plugin.Start(step.From, BlockSize);
            for (int block = 0; block < blocksBefore; ++block)
                plugin.Process(Signal(effect.numInputs, block), BlockSize);

            ExpectLatencyWhenTheCallReturns(plugin, step);

            // And the plug-in runs on at the new rate.
            const AudioChannels out = plugin.Process(Signal(effect.numInputs, 0), BlockSize);
            EXPECT_EQ(effect.initialDelay, step.Latency);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](const auto& channel) {
                return std::all_of(channel.begin(), channel.end(), [](float x) { return std::isfinite(x); });
            }));
        }
    }
}

// The same while the host's audio thread runs blocks at full speed: the call waits for the block
// in progress, never the other way round, and returns with the latency in place.
TEST_P(Vst2RateWhileResumed, LatencyIsTheNewRatesWhenTheCallReturnsWhileBlocksRun)
{
    RawVst2Plugin plugin(GetParam().vst2Binary, "VSTPluginMain", &WatchingHost);
    ASSERT_TRUE(plugin.Loaded());
    Vst2::AEffect& effect = plugin.Effect();
    plugin.Start(44100.0f, BlockSize);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        const AudioChannels input = Signal(effect.numInputs, 0);
        while (!done)
        {
            plugin.Process(input, BlockSize);
            ++blocks;
        }
    });
    for (int i = 0; i < 40; ++i)
    {
        const RateStep& step = RateSteps[static_cast<size_t>(i) % std::size(RateSteps)];
        SCOPED_TRACE(testing::Message() << "change " << i << " to " << step.To << " Hz");
        ExpectLatencyWhenTheCallReturns(plugin, step);
        // Let the audio thread run a block or two at each rate.
        for (const int target = blocks + 2; blocks < target;)
            std::this_thread::yield();
    }
    done = true;
    audio.join();
}

// The host's message thread sets rates while its audio thread runs blocks: nothing in between may
// race (the ThreadSanitizer build runs this), and the last rate set is the one the plug-in runs at.
TEST_P(Vst2RateWhileResumed, RatesFromAnotherThreadWhileBlocksRun)
{
    RawVst2Plugin plugin(GetParam().vst2Binary);
    ASSERT_TRUE(plugin.Loaded());
    Vst2::AEffect& effect = plugin.Effect();
    plugin.Start(44100.0f, BlockSize);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        const AudioChannels input = Signal(effect.numInputs, 0);
        for (int block = 0; block < 200; ++block)
            plugin.Process(input, BlockSize);
        done = true;
    });
    const float rates[] = {48000.0f, 96000.0f, 44100.0f, 88200.0f};
    for (int i = 0; !done; ++i)
    {
        plugin.SetSampleRate(rates[i % 4]);
        std::this_thread::yield();
    }
    audio.join();

    plugin.SetSampleRate(96000.0f);
    plugin.Process(Signal(effect.numInputs, 1), BlockSize);
    EXPECT_EQ(effect.initialDelay, 480);
}

// A host may answer a call the plug-in makes from inside a block by setting a rate: the plug-in
// switching External off on one input tells the host through audioMasterAutomate, on the audio
// thread. The rate is then only stored for the next resume; waiting for the block to end would
// wait for itself.
Vst2::VstIntPtr HostSettingARateWhenTold(Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value,
                                         void* ptr, float opt)
{
    if (opcode == Vst2::audioMasterAutomate)
        effect->dispatcher(effect, Vst2::effSetSampleRate, 0, 0, nullptr, 96000.0f);
    return RawVst2HostCallback(effect, opcode, index, value, ptr, opt);
}

TEST_P(Vst2RateWhileResumed, RateSetFromInsideABlockNeverWaitsForThatBlock)
{
    RawVst2Plugin plugin(GetParam().vst2Binary, "VSTPluginMain", &HostSettingARateWhenTold);
    ASSERT_TRUE(plugin.Loaded());
    Vst2::AEffect& effect = plugin.Effect();
    if (effect.numInputs != 1)
        GTEST_SKIP() << "External stays on with a key input";
    plugin.Start(44100.0f, BlockSize);
    effect.setParameter(&effect, 9, 1.0f); // External (3+4) on a single input

    auto block = std::async(std::launch::async, [&] { return plugin.Process(Signal(effect.numInputs, 0), BlockSize); });
    if (block.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the block waits for itself";
        std::_Exit(1); // the stuck thread cannot be joined
    }
    block.get();
    EXPECT_EQ(effect.getParameter(&effect, 9), 0.0f) << "External switched off, telling the host";
    // The stored rate takes effect with the next resume.
    plugin.Suspend();
    plugin.Resume();
    plugin.Process(Signal(effect.numInputs, 1), BlockSize);
    EXPECT_EQ(effect.initialDelay, 480);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Vst2RateWhileResumed, testing::ValuesIn(builtPlugins),
                         [](const testing::TestParamInfo<BuiltPlugin>& info) { return std::string(info.param.name); });
} // namespace
