// Loads each built VST 2.4 plug-in the way a host does (dlopen, VSTPluginMain, the dispatcher) and
// checks the identity and behaviour hosts rely on.

#include "BuiltPlugins.h"
#include "DeliverableIdentities.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

namespace
{
using Vst2::AEffect;
using Vst2::VstIntPtr;

// What the plug-in told the host. The plug-in calls from its own message thread too.
class HostLog
{
public:
    // Appends under the lock and never removes, so an opcode stays visible to WaitFor until Clear.
    void Record(int opcode)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            opcodes.push_back(opcode);
        }
        // Notifies after the lock is released, so the woken waiter does not block at once on the
        // mutex.
        received.notify_all();
    }

    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        opcodes.clear();
    }

    // The plug-in reports some changes asynchronously; the bound only keeps a broken build from
    // hanging the test run.
    bool WaitFor(int opcode)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked under the lock before any waiting, so an opcode recorded before
        // the call still counts. It returns false only when ten seconds pass without it.
        return received.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
        });
    }

private:
    std::mutex mutex;
    std::condition_variable received;
    std::vector<int> opcodes;
};

// This is global because the callback is a bare function pointer with no context. Every test
// shares it, so SetUp clears it.
HostLog hostLog;

// Records every opcode before answering it, and ignores the effect and the other arguments.
VstIntPtr HostCallback(AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    hostLog.Record(opcode);
    switch (opcode)
    {
        // These answers claim a 2.4 host running 48000 Hz in blocks of 256.
        case Vst2::audioMasterVersion: return 2400;
        case Vst2::audioMasterGetSampleRate: return 48000;
        case Vst2::audioMasterGetBlockSize: return 256;
        // Returning 1 accepts the plug-in's change of latency or pins.
        case Vst2::audioMasterIOChanged: return 1;
        // Every other request is answered 0.
        default: return 0;
    }
}

using PluginMain = AEffect* (*)(Vst2::audioMasterCallback);

// Libraries stay loaded for the whole run: a host may unload a plug-in only when it is idle, and a
// test gains nothing from trying.
PluginMain LoadPluginMain(const char* path)
{
    // RTLD_LOCAL keeps each build's symbols private, so two builds sharing JUCE symbol names do
    // not bind to each other. RTLD_NOW makes unresolved symbols fail here rather than in mid-test.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    // A library without this entry point gives nullptr, and SetUp then reports dlerror.
    return reinterpret_cast<PluginMain>(dlsym(library, "VSTPluginMain"));
}

// A speaker arrangement of n channels as a host builds it (the record ends in a variable array).
class SpeakerArrangement
{
public:
    // The size is the header up to the speakers plus one record per channel, with at least one
    // record. For example, 2 channels take offsetof(speakers) + 2 × sizeof(VstSpeakerProperties).
    // The vector zero-fills, so fields not set below are zero.
    explicit SpeakerArrangement(int numChannels)
        : storage(offsetof(Vst2::VstSpeakerArrangement, speakers)
                      + static_cast<size_t>(std::max(numChannels, 1)) * sizeof(Vst2::VstSpeakerProperties))
    {
        // Beyond four channels the types repeat. For example, 5 channels give L, R, C, Lfe, L. A
        // single channel uses kSpeakerM instead.
        static const int types[] { Vst2::kSpeakerL, Vst2::kSpeakerR, Vst2::kSpeakerC, Vst2::kSpeakerLfe };
        static const int mono = Vst2::kSpeakerM;
        auto& arrangement = Get();
        switch (numChannels)
        {
            case 1: arrangement.type = Vst2::kSpeakerArrMono; break;
            case 2: arrangement.type = Vst2::kSpeakerArrStereo; break;
            case 3: arrangement.type = Vst2::kSpeakerArr30Cine; break;
            case 4: arrangement.type = Vst2::kSpeakerArr31Cine; break;
            // Zero channels and more than four are user-defined.
            default: arrangement.type = Vst2::kSpeakerArrUserDefined; break;
        }
        arrangement.numChannels = numChannels;
        for (int i = 0; i < numChannels; ++i)
            arrangement.speakers[i].type = numChannels == 1 ? mono : types[i % 4];
    }

    // The reference is valid only while this object lives.
    Vst2::VstSpeakerArrangement& Get() { return *reinterpret_cast<Vst2::VstSpeakerArrangement*>(storage.data()); }

private:
    std::vector<unsigned char> storage;
};

class Vst2Plugin : public testing::TestWithParam<BuiltPlugin>
{
protected:
    // Identity is looked up before the library is loaded, so an unpublished build fails first. The
    // log is cleared before the effect exists, so it holds this instance's calls from creation on.
    void SetUp() override
    {
        identity = FindDeliverableIdentity(GetParam().name);
        ASSERT_NE(identity, nullptr) << "no published identity for " << GetParam().name;
        const auto pluginMain = LoadPluginMain(GetParam().vst2Binary);
        ASSERT_NE(pluginMain, nullptr) << dlerror();
        hostLog.Clear();
        effect = pluginMain(HostCallback);
        ASSERT_NE(effect, nullptr);
        Dispatch(Vst2::effOpen);
    }

    // effect stays null when SetUp stops before creation, and then close is skipped.
    void TearDown() override
    {
        if (effect != nullptr)
            Dispatch(Vst2::effClose);
    }

    VstIntPtr Dispatch(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    std::string DispatchString(int opcode)
    {
        // The buffer is zeroed, so a plug-in that writes nothing reads as an empty string.
        char text[256] {};
        Dispatch(opcode, 0, 0, text);
        return text;
    }

    void Resume(float sampleRate, int blockSize)
    {
        // The rate travels in the float argument and the block size in value. Mains on comes last,
        // so the plug-in prepares with both.
        Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
        Dispatch(Vst2::effSetBlockSize, 0, blockSize);
        Dispatch(Vst2::effMainsChanged, 0, 1);
    }

    // One block of noise through processReplacing; returns the outputs.
    std::vector<std::vector<float>> Process(const std::vector<std::vector<float>>& inputs, int numSamples)
    {
        // The output count comes from the effect. Each input must hold at least numSamples
        // samples, which Noise provides.
        std::vector<std::vector<float>> outputs(static_cast<size_t>(effect->numOutputs),
                                                std::vector<float>(static_cast<size_t>(numSamples)));
        std::vector<float*> in, out;
        for (auto& channel : inputs)
            in.push_back(const_cast<float*>(channel.data()));
        for (auto& channel : outputs)
            out.push_back(channel.data());
        effect->processReplacing(effect, in.data(), out.data(), numSamples);
        return outputs;
    }

    std::vector<std::vector<float>> Noise(int numSamples)
    {
        // The fixed seed gives identical noise on every call, from -0.5 to 0.5.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
        std::vector<std::vector<float>> channels(static_cast<size_t>(effect->numInputs));
        for (auto& channel : channels)
            for (int i = 0; i < numSamples; ++i)
                channel.push_back(sample(random));
        return channels;
    }

    const DeliverableIdentity* identity = nullptr;
    AEffect* effect = nullptr;
};

TEST_P(Vst2Plugin, ReportsItsIdentity)
{
    EXPECT_EQ(effect->magic, 0x56737450); // 'VstP'
    EXPECT_EQ(effect->flags, 0x231);      // editor, replacing, program chunks, no sound in stop
    EXPECT_EQ(effect->uniqueID, FourCharCode(identity->code));
    EXPECT_EQ(effect->version, 120);
    EXPECT_EQ(effect->numInputs, identity->inputs);
    EXPECT_EQ(effect->numOutputs, identity->outputs);
    EXPECT_EQ(effect->numParams, 11);
    EXPECT_EQ(effect->numPrograms, 1);
    // This is the latency reported right after effOpen, before any Resume.
    EXPECT_EQ(effect->initialDelay, 240);

    EXPECT_EQ(DispatchString(Vst2::effGetEffectName), identity->name);
    EXPECT_EQ(DispatchString(Vst2::effGetProductString), identity->name);
    EXPECT_EQ(DispatchString(Vst2::effGetVendorString), "Aldercott Audio");
    EXPECT_EQ(Dispatch(Vst2::effGetPlugCategory), Vst2::kPlugCategEffect);
    EXPECT_EQ(Dispatch(Vst2::effGetVstVersion), 2400);
    // JUCE 7 reports the version code itself for a major version of 1 to 100 (0x10200), where
    // JUCE 4 gave the decimal-digit form 120; no setting of JUCE 7 restores that.
    EXPECT_EQ(Dispatch(Vst2::effGetVendorVersion), 0x10200);
    EXPECT_EQ(Dispatch(Vst2::effKeysRequired), 0);
    EXPECT_EQ(Dispatch(Vst2::effGetNumMidiInputChannels), 0);
    EXPECT_EQ(Dispatch(Vst2::effGetNumMidiOutputChannels), 0);
}

// By VST convention, 1 means supported, -1 refused and 0 unknown. The empty request must answer 0.
TEST_P(Vst2Plugin, AnswersCanDo)
{
    const struct
    {
        const char* request;
        VstIntPtr answer;
    } cases[] {
        { "receiveVstEvents", -1 },     { "receiveVstMidiEvent", -1 }, { "receiveVstMidiEvents", -1 },
        { "sendVstEvents", -1 },        { "sendVstMidiEvent", -1 },    { "sendVstMidiEvents", -1 },
        { "receiveVstTimeInfo", 1 },    { "conformsToWindowRules", 1 }, { "bypass", 1 },
        { "openCloseAnyThread", -1 },   { "offline", 0 },              { "noRealTime", 0 },
        { "MPE", 0 },                   { "", 0 },
        // Requests JUCE 7 answers that JUCE 4 did not know.
        { "supportsViewDpiScaling", 1 }, { "hasCockosExtensions", static_cast<int32_t>(0xbeef0000) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dispatch(Vst2::effCanDo, 0, 0, const_cast<char*>(c.request)), c.answer) << c.request;
}

TEST_P(Vst2Plugin, AcceptsOnlyItsOwnSpeakerArrangement)
{
    const struct
    {
        int inputs;
        int outputs;
    } pairs[] { { 1, 1 }, { 2, 2 }, { 4, 2 }, { 2, 1 }, { 1, 2 }, { 4, 4 }, { 3, 2 } };
    for (const auto& pair : pairs)
    {
        SpeakerArrangement in(pair.inputs), out(pair.outputs);
        // Only the build's own pair may answer 1. A mismatch on either side answers 0, so a 2-in
        // 2-out build accepts only {2, 2}.
        const bool own = pair.inputs == identity->inputs && pair.outputs == identity->outputs;
        EXPECT_EQ(Dispatch(Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in.Get()), &out.Get()),
                  own ? 1 : 0)
            << pair.inputs << " in, " << pair.outputs << " out";
    }
}

TEST_P(Vst2Plugin, DescribesEachPinAndRefusesTheRest)
{
    // One channel is mono, two are stereo, and any other count is 31Cine, so a four-channel bus is
    // expected as 31Cine.
    const auto expectedArrangement = [](int numChannels) {
        return numChannels == 1 ? Vst2::kSpeakerArrMono : numChannels == 2 ? Vst2::kSpeakerArrStereo
                                                                           : Vst2::kSpeakerArr31Cine;
    };
    for (const bool input : { true, false })
    {
        const int opcode = input ? Vst2::effGetInputProperties : Vst2::effGetOutputProperties;
        const int count = input ? identity->inputs : identity->outputs;
        for (int index = 0; index < count; ++index)
        {
            Vst2::VstPinProperties pin {};
            ASSERT_EQ(Dispatch(opcode, index, 0, &pin), 1) << index;
            EXPECT_NE(pin.flags & Vst2::kVstPinIsActive, 0) << index;
            EXPECT_NE(pin.flags & Vst2::kVstPinUseSpeaker, 0) << index;
            EXPECT_EQ(pin.arrangementType, expectedArrangement(count)) << index;
            // JUCE 7 names a pin after its bus and its place in the bus, not after the
            // processor's channel name.
            EXPECT_EQ(std::string(pin.label),
                      std::string(input ? "Audio Input " : "Audio Output ") + std::to_string(index));
        }
        Vst2::VstPinProperties pin {};
        // An index equal to the count is one past the last pin.
        EXPECT_EQ(Dispatch(opcode, count, 0, &pin), 0) << (input ? "input " : "output ") << count;
    }
}

TEST_P(Vst2Plugin, ChunkHoldsTheStateAndRestoresIt)
{
    void* data = nullptr;
    // The data belongs to the plug-in, so it is copied into chunk at once.
    const auto size = Dispatch(Vst2::effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 8);
    ASSERT_NE(data, nullptr);
    const std::string chunk(static_cast<const char*>(data), static_cast<size_t>(size));
    // The message skips 8 bytes: the 4-byte marker and the 4-byte length.
    EXPECT_EQ(chunk.compare(0, 4, "VC2!"), 0);
    EXPECT_NE(chunk.find("<AllUserParam>" + std::string(defaultStateText) + "</AllUserParam>"), std::string::npos)
        << chunk.substr(8);

    // Parameter 1 is moved off its default, so that setting the chunk has something to restore.
    // 0.42708501 is the default program's value.
    effect->setParameter(effect, 1, 0.25f);
    ASSERT_EQ(effect->getParameter(effect, 1), 0.25f);
    Dispatch(Vst2::effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<char*>(chunk.data()));
    EXPECT_EQ(effect->getParameter(effect, 1), 0.42708501f);
}

// The host's bypass keeps the plug-in's latency: the audio passes unprocessed but delayed by exactly
// the latency the host was told, so the track stays in time with the others.
TEST_P(Vst2Plugin, HostBypassPassesTheAudioDelayedByTheLatency)
{
    constexpr int blockSize = 256;
    Resume(48000.0f, blockSize);
    const auto inputs = Noise(blockSize);
    const int latency = effect->initialDelay;
    ASSERT_EQ(latency, 240);

    ASSERT_EQ(Dispatch(Vst2::effSetBypass, 0, 1), 1);
    const auto bypassed = Process(inputs, blockSize);
    for (size_t channel = 0; channel < bypassed.size(); ++channel)
    {
        // The expected output is latency zeros followed by the first blockSize − latency input
        // samples. With 256 and 240, that is 240 zeros and then input samples 0 to 15.
        std::vector<float> delayed(static_cast<size_t>(latency), 0.0f);
        delayed.insert(delayed.end(), inputs[channel].begin(), inputs[channel].end() - latency);
        EXPECT_EQ(bypassed[channel], delayed) << "output " << channel;
    }

    // Processing again delays the audio by the look-ahead, so the same input no longer passes.
    Dispatch(Vst2::effSetBypass, 0, 0);
    // Only the first output and the first input are compared.
    EXPECT_NE(Process(inputs, blockSize)[0], inputs[0]);
}

TEST_P(Vst2Plugin, HasNoTail)
{
    Resume(48000.0f, 256);
    // The tail is queried only after the plug-in is resumed.
    EXPECT_EQ(Dispatch(Vst2::effGetTailSize), 0);
}

TEST_P(Vst2Plugin, TellsTheHostOfANewLatency)
{
    // A rate other than the host's 48000 changes the latency, which should be reported through
    // audioMasterIOChanged.
    Resume(44100.0f, 256);
    EXPECT_TRUE(hostLog.WaitFor(Vst2::audioMasterIOChanged));
    // The new delay is 221 samples at 44100, where it was 240 at 48000.
    EXPECT_EQ(effect->initialDelay, 221);
}

// Each test runs once for each built plug-in and is named after that plug-in's name.
INSTANTIATE_TEST_SUITE_P(Deliverables, Vst2Plugin, testing::ValuesIn(builtPlugins),
                         [](const testing::TestParamInfo<BuiltPlugin>& info) { return std::string(info.param.name); });

} // namespace
