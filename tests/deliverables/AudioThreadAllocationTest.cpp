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
#include "SessionHeapCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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

// Hosts that leave an output out (null) or hand one buffer to several outputs, in blocks shorter
// and longer than they announced. No block allocates, the outputs that are there carry what they
// carry with a buffer each, and a shared one the last of its channels.
enum class OutputBuffers
{
    LastLeftOut,
    AllShared,
};

TEST_P(AudioThreadHeapCalls, Vst2OutputsLeftOutOrSharedAllocateNothing)
{
    constexpr int AnnouncedBlockSize = 256;
    constexpr int LongestBlock = 1024;
    const int blockSizes[] = {256, 100, 700, 1, LongestBlock, 512, 257};

    for (const OutputBuffers arrangement : {OutputBuffers::LastLeftOut, OutputBuffers::AllShared})
    {
        SCOPED_TRACE(arrangement == OutputBuffers::LastLeftOut ? "last output left out" : "one buffer for all outputs");
        RawVst2Plugin separate(GetParam().vst2Binary, "VSTPluginMain", &QuietVst2Host);
        RawVst2Plugin arranged(GetParam().vst2Binary, "VSTPluginMain", &QuietVst2Host);
        ASSERT_TRUE(separate.Loaded() && arranged.Loaded());
        separate.Start(48000.0f, AnnouncedBlockSize);
        arranged.Start(48000.0f, AnnouncedBlockSize);
        const int numOutputs = separate.Effect().numOutputs;
        ASSERT_LE(numOutputs, MaxOutputs);

        RandomSessionAudio<MaxInputs, LongestBlock> input(7);
        RandomSessionAudio<MaxOutputs, LongestBlock> expected(0);
        RandomSessionAudio<MaxOutputs, LongestBlock> actual(0);
        float* arrangedOutputs[MaxOutputs] = {};
        for (int c = 0; c < numOutputs; ++c)
            arrangedOutputs[c] = arrangement == OutputBuffers::AllShared ? actual.Channels()[0] : actual.Channels()[c];
        if (arrangement == OutputBuffers::LastLeftOut)
            arrangedOutputs[numOutputs - 1] = nullptr;

        // A first block with a buffer for each output, as the core sets itself up for the channels.
        float** in = input.Fill(AnnouncedBlockSize);
        separate.Effect().processReplacing(&separate.Effect(), in, expected.Channels(), AnnouncedBlockSize);
        arranged.Effect().processReplacing(&arranged.Effect(), in, actual.Channels(), AnnouncedBlockSize);

        long heapCalls = 0;
        for (int block = 0; block < 40; ++block)
        {
            SCOPED_TRACE(testing::Message() << "block " << block);
            const int numSamples = blockSizes[static_cast<size_t>(block) % std::size(blockSizes)];
            in = input.Fill(numSamples);
            separate.Effect().processReplacing(&separate.Effect(), in, expected.Channels(), numSamples);
            {
                const HeapCallCounter counter;
                arranged.Effect().processReplacing(&arranged.Effect(), in, arrangedOutputs, numSamples);
                heapCalls += counter.Allocations() + counter.Releases();
            }

            const auto same = [numSamples](const float* a, const float* b) { return std::equal(a, a + numSamples, b); };
            if (arrangement == OutputBuffers::AllShared)
            {
                EXPECT_TRUE(same(arrangedOutputs[0], expected.Channels()[numOutputs - 1])) << "the shared output";
            }
            for (int c = 0; arrangement == OutputBuffers::LastLeftOut && c < numOutputs - 1; ++c)
            {
                EXPECT_TRUE(same(arrangedOutputs[c], expected.Channels()[c])) << "output " << c;
            }
        }
        EXPECT_EQ(heapCalls, 0);
    }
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
