// The audio thread never waits on the heap, through the built plug-ins as hosts load them: no
// process call of either format allocates or releases memory, over random sessions of switches
// (Master Bypass, Audition, External (3+4), the host's bypass), parameter moves, rate changes while
// running and blocks of every length. The host's side of each block is allocation-free, so every
// heap call counted around it is the plug-in's.

#include "BuiltPlugins.h"
#include "HeapCallCounter.h"
#include "ParameterHelpers.h"
#include "RandomHostSession.h"
#include "RawVst2Host.h"
#include "RawVst3Audio.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int MaxBlockSize = 512;
constexpr int MaxInputs = 4;
constexpr int MaxOutputs = 2;
constexpr int SessionsPerPlugin = 3;
constexpr int BlocksPerSession = 400;

// The host's audio buffers, written before each block outside the count: quiet noise with a loud
// burst now and then, so the expander opens and closes and a key input matters.
class HostBuffers
{
public:
    explicit HostBuffers(unsigned seed) : random(seed)
    {
        for (size_t c = 0; c < MaxInputs; ++c)
            inputPointers[c] = inputs[c].data();
        for (size_t c = 0; c < MaxOutputs; ++c)
            outputPointers[c] = outputs[c].data();
    }

    void Fill(int numSamples)
    {
        const bool burst = std::uniform_int_distribution<int>(0, 7)(random) == 0;
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        for (auto& channel : inputs)
            for (int i = 0; i < numSamples; ++i)
                channel[static_cast<size_t>(i)] = noise(random) * (burst && i < 64 ? 40.0f : 1.0f);
    }

    float** Inputs() noexcept { return inputPointers.data(); }
    float** Outputs() noexcept { return outputPointers.data(); }

private:
    std::mt19937 random;
    std::array<std::array<float, MaxBlockSize>, MaxInputs> inputs{};
    std::array<std::array<float, MaxBlockSize>, MaxOutputs> outputs{};
    std::array<float*, MaxInputs> inputPointers{};
    std::array<float*, MaxOutputs> outputPointers{};
};

// Collects the blocks that made heap calls, described for the failure message.
class HeapCallLog
{
public:
    template <typename Block>
    void Count(int block, const HostSessionStep& step, Block&& run)
    {
        long allocations = 0;
        long releases = 0;
        {
            const HeapCallCounter counter;
            run();
            allocations = counter.Allocations();
            releases = counter.Releases();
        }
        if (allocations != 0 || releases != 0)
            faults.push_back("block " + std::to_string(block) + ", " + step.Describe() + ": "
                             + std::to_string(allocations) + " allocations, " + std::to_string(releases)
                             + " releases");
    }

    const std::vector<std::string>& Faults() const noexcept { return faults; }

private:
    std::vector<std::string> faults;
};

class AudioThreadHeapCalls : public testing::TestWithParam<BuiltPlugin>
{
};

// A VST 2.4 host whose answers touch no heap.
Vst2::VstIntPtr QuietVst2Host(Vst2::AEffect*, int opcode, int, Vst2::VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case Vst2::audioMasterVersion: return 2400;
        case Vst2::audioMasterIOChanged: return 1;
        default: return 0;
    }
}

std::vector<std::string> Vst2BlocksWithHeapCalls(const char* path, unsigned seed)
{
    RawVst2Plugin plugin(path, "VSTPluginMain", &QuietVst2Host);
    if (!plugin.Loaded())
        return {"the plug-in did not load"};
    Vst2::AEffect& effect = plugin.Effect();
    plugin.Start(48000.0f, MaxBlockSize);

    RandomHostSession session(seed, MaxBlockSize);
    HostBuffers buffers(seed);
    HeapCallLog log;
    bool hostBypass = false;
    for (int block = 0; block < BlocksPerSession; ++block)
    {
        const HostSessionStep step = session.Next();
        if (step.Parameter >= 0)
            effect.setParameter(&effect, step.Parameter, step.Value);
        if (step.ToggleHostBypass)
        {
            hostBypass = !hostBypass;
            plugin.Dispatch(Vst2::effSetBypass, 0, hostBypass ? 1 : 0);
        }
        if (step.Rate != 0.0 && step.RatePrepared)
        {
            plugin.Suspend();
            plugin.SetSampleRate(static_cast<float>(step.Rate));
            plugin.Resume();
        }
        else if (step.Rate != 0.0)
        {
            // While resumed, as some hosts do.
            plugin.SetSampleRate(static_cast<float>(step.Rate));
        }
        buffers.Fill(step.BlockSize);
        log.Count(block, step, [&] { effect.processReplacing(&effect, buffers.Inputs(), buffers.Outputs(), step.BlockSize); });
    }
    return log.Faults();
}

TEST_P(AudioThreadHeapCalls, NoVst2BlockAllocatesOrReleases)
{
    for (unsigned seed = 1; seed <= SessionsPerPlugin; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "session " << seed);
        const std::vector<std::string> faults = Vst2BlocksWithHeapCalls(GetParam().vst2Binary, seed);
        EXPECT_TRUE(faults.empty()) << faults.size() << " blocks made heap calls, the first: " << faults.front();
    }
}

std::string Title(const Steinberg::Vst::ParameterInfo& info)
{
    std::string title;
    for (const auto c : info.title)
    {
        if (c == 0)
            break;
        title += static_cast<char>(c);
    }
    return title;
}

std::vector<std::string> Vst3BlocksWithHeapCalls(const char* binary, unsigned seed)
{
    RawVst3Plugin plugin(binary);
    if (!plugin.IsReady())
        return {plugin.Error()};
    RawVst3Audio audio(plugin);
    if (!audio.IsReady() || !audio.HasBypassParameter() || audio.Parameters().size() < NumUnspillerParameters
        || Title(audio.Parameters()[MasterBypassIndex]) != "Master Bypass"
        || Title(audio.Parameters()[ExternalIndex]) != "External (3+4)")
        return {"the plug-in lacks an audio processor or the parameters it is known by"};
    if (audio.NumInputs() > MaxInputs || audio.NumOutputs() > MaxOutputs || !audio.Start(48000.0, MaxBlockSize))
        return {"the plug-in refused its own layout or the rate"};

    RandomHostSession session(seed, MaxBlockSize);
    HostBuffers buffers(seed);
    HeapCallLog log;
    bool hostBypass = false;
    for (int block = 0; block < BlocksPerSession; ++block)
    {
        const HostSessionStep step = session.Next();
        if (step.Parameter >= 0)
            audio.SetParameter(audio.Parameters()[static_cast<size_t>(step.Parameter)].id, step.Value);
        if (step.ToggleHostBypass)
        {
            hostBypass = !hostBypass;
            audio.SetParameter(audio.BypassParameter(), hostBypass ? 1.0 : 0.0);
        }
        // A VST3 host changes the rate only around a new set-up, while the plug-in is inactive.
        if (step.Rate != 0.0 && !audio.Start(step.Rate, MaxBlockSize))
            return {"the plug-in refused " + std::to_string(step.Rate) + " Hz"};
        buffers.Fill(step.BlockSize);
        log.Count(block, step, [&] { audio.Process(buffers.Inputs(), buffers.Outputs(), step.BlockSize); });
    }
    return log.Faults();
}

TEST_P(AudioThreadHeapCalls, NoVst3BlockAllocatesOrReleases)
{
    for (unsigned seed = 1; seed <= SessionsPerPlugin; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "session " << seed);
        const std::vector<std::string> faults = Vst3BlocksWithHeapCalls(GetParam().vst3Binary, seed);
        EXPECT_TRUE(faults.empty()) << faults.size() << " blocks made heap calls, the first: " << faults.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, AudioThreadHeapCalls, testing::ValuesIn(builtPlugins),
                         [](const testing::TestParamInfo<BuiltPlugin>& info) { return std::string(info.param.name); });
} // namespace
