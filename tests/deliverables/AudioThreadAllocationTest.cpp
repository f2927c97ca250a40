// The audio thread never waits on the heap, through the built plug-ins as hosts load them: no
// process call of either format allocates or releases memory, over random sessions of switches
// (Master Bypass, Audition, External (3+4), the host's bypass), parameter moves, rate changes while
// running and blocks of every length. The host's side of each block is allocation-free, so every
// heap call counted around it is the plug-in's.

#include "BuiltPlugins.h"
#include "ParameterHelpers.h"
#include "RandomHostSession.h"
#include "RawVst2Host.h"
#include "RawVst3Audio.h"
#include "SessionHeapCalls.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int MaxBlockSize = 512;
constexpr int MaxInputs = 4;
constexpr int MaxOutputs = 2;
constexpr int SessionsPerPlugin = 3;
constexpr int BlocksPerSession = 400;

// The host's audio buffers, written before each block outside the count.
struct HostBuffers
{
    explicit HostBuffers(unsigned seed) : Inputs(seed), Outputs(seed) {}

    RandomSessionAudio<MaxInputs, MaxBlockSize> Inputs;
    RandomSessionAudio<MaxOutputs, MaxBlockSize> Outputs;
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

// A session's host calls in VST 2.4 terms.
class Vst2SessionHost
{
public:
    Vst2SessionHost(RawVst2Plugin& plugin, unsigned seed) : plugin(plugin), effect(plugin.Effect()), buffers(seed) {}

    void SetParameter(int index, float value) { effect.setParameter(&effect, index, value); }
    void SetHostBypass(bool on) { plugin.Dispatch(Vst2::effSetBypass, 0, on ? 1 : 0); }

    // Unprepared: set while resumed, as some hosts do.
    bool SetRate(double rate, bool prepared)
    {
        if (prepared)
            plugin.Suspend();
        plugin.SetSampleRate(static_cast<float>(rate));
        if (prepared)
            plugin.Resume();
        return true;
    }

    void FillBlock(int numSamples) { buffers.Inputs.Fill(numSamples); }
    void ProcessBlock(int numSamples)
    {
        effect.processReplacing(&effect, buffers.Inputs.Channels(), buffers.Outputs.Channels(), numSamples);
    }

private:
    RawVst2Plugin& plugin;
    Vst2::AEffect& effect;
    HostBuffers buffers;
};

SessionHeapCalls Vst2Session(const char* path, unsigned seed)
{
    RawVst2Plugin plugin(path, "VSTPluginMain", &QuietVst2Host);
    if (!plugin.Loaded())
        return SessionHeapCalls::NotRun("the plug-in did not load");
    plugin.Start(48000.0f, MaxBlockSize);
    Vst2SessionHost host(plugin, seed);
    return SessionHeapCalls::Of(host, seed, MaxBlockSize, BlocksPerSession);
}

// A session's host calls in VST3 terms: parameter changes travel with the next block.
class Vst3SessionHost
{
public:
    Vst3SessionHost(RawVst3Audio& audio, unsigned seed) : audio(audio), buffers(seed) {}

    void SetParameter(int index, float value)
    {
        audio.SetParameter(audio.Parameters()[static_cast<size_t>(index)].id, value);
    }
    void SetHostBypass(bool on) { audio.SetParameter(audio.BypassParameter(), on ? 1.0 : 0.0); }

    // A VST3 host changes the rate only around a new set-up, while the plug-in is inactive.
    bool SetRate(double rate, bool) { return audio.Start(rate, MaxBlockSize); }

    void FillBlock(int numSamples) { buffers.Inputs.Fill(numSamples); }
    void ProcessBlock(int numSamples) { audio.Process(buffers.Inputs.Channels(), buffers.Outputs.Channels(), numSamples); }

private:
    RawVst3Audio& audio;
    HostBuffers buffers;
};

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

SessionHeapCalls Vst3Session(const char* binary, unsigned seed)
{
    RawVst3Plugin plugin(binary);
    if (!plugin.IsReady())
        return SessionHeapCalls::NotRun(plugin.Error());
    RawVst3Audio audio(plugin);
    if (!audio.IsReady() || !audio.HasBypassParameter() || audio.Parameters().size() < NumUnspillerParameters
        || Title(audio.Parameters()[MasterBypassIndex]) != "Master Bypass"
        || Title(audio.Parameters()[ExternalIndex]) != "External (3+4)")
        return SessionHeapCalls::NotRun("the plug-in lacks an audio processor or the parameters it is known by");
    if (audio.NumInputs() > MaxInputs || audio.NumOutputs() > MaxOutputs || !audio.Start(48000.0, MaxBlockSize))
        return SessionHeapCalls::NotRun("the plug-in refused its own layout or the rate");
    Vst3SessionHost host(audio, seed);
    return SessionHeapCalls::Of(host, seed, MaxBlockSize, BlocksPerSession);
}

TEST_P(AudioThreadHeapCalls, NoBlockOfEitherFormatAllocatesOrReleases)
{
    for (unsigned seed = 1; seed <= SessionsPerPlugin; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "session " << seed);
        EXPECT_TRUE(Vst2Session(GetParam().vst2Binary, seed).None()) << "VST 2.4";
        EXPECT_TRUE(Vst3Session(GetParam().vst3Binary, seed).None()) << "VST3";
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, AudioThreadHeapCalls, testing::ValuesIn(builtPlugins),
                         [](const testing::TestParamInfo<BuiltPlugin>& info) { return std::string(info.param.name); });
} // namespace
