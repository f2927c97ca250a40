// Bypass keeps the built plug-ins in time. Each plug-in is driven as hosts drive it: the VST 2.4
// build through its raw entry point (Master Bypass as parameter 0, the host's own bypass as
// effSetBypass), the VST3 build through JUCE's VST3 hosting (Master Bypass as parameter 0, the
// host's own bypass as the Bypass parameter JUCE's wrapper adds). In every bypass the main outputs
// must carry the input delayed by exactly the reported latency, and switching must neither click
// nor leave a gap.

#include "BuiltPlugins.h"
#include "RawVst2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace juce
{
// The message loop step JUCE's Linux event loop provides; the test thread is the host's message
// thread and runs it while it waits for what a plug-in announces through messages.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int MasterBypassIndex = 0;
constexpr int ReductionIndex = 7;

enum class Format
{
    Vst2,
    Vst3
};

enum class Bypass
{
    None,
    Master,
    Host
};

const char* Name(Bypass bypass)
{
    return bypass == Bypass::None ? "none" : bypass == Bypass::Master ? "Master Bypass" : "host bypass";
}

// A built plug-in as a host drives it. Parameter changes and bypass act from the next block on.
class HostedPlugin
{
public:
    virtual ~HostedPlugin() = default;
    virtual int NumInputs() const = 0;
    virtual int NumOutputs() const = 0;
    // The latency the host reads; the plug-in may announce it by a message first.
    virtual int Latency(int expected) = 0;
    virtual void SetParameter(int index, float value) = 0;
    virtual void SetHostBypass(bool on) = 0;
    virtual AudioChannels Process(const AudioChannels& inputs, int numSamples) = 0;

    void Set(Bypass bypass, bool on)
    {
        if (bypass == Bypass::Master)
            SetParameter(MasterBypassIndex, on ? 1.0f : 0.0f);
        else if (bypass == Bypass::Host)
            SetHostBypass(on);
    }
};

class Vst2Plugin final : public HostedPlugin
{
public:
    Vst2Plugin(const BuiltPlugin& built, double rate, int blockSize)
        : plugin(built.vst2Binary)
    {
        if (plugin.Loaded())
            plugin.Start(static_cast<float>(rate), blockSize);
    }

    bool Loaded() const { return plugin.Loaded(); }
    int NumInputs() const override { return const_cast<RawVst2Plugin&>(plugin).Effect().numInputs; }
    int NumOutputs() const override { return const_cast<RawVst2Plugin&>(plugin).Effect().numOutputs; }
    int Latency(int) override { return plugin.Effect().initialDelay; }
    void SetParameter(int index, float value) override { plugin.Effect().setParameter(&plugin.Effect(), index, value); }
    void SetHostBypass(bool on) override { plugin.Dispatch(Vst2::effSetBypass, 0, on ? 1 : 0); }
    AudioChannels Process(const AudioChannels& inputs, int numSamples) override { return plugin.Process(inputs, numSamples); }

private:
    RawVst2Plugin plugin;
};

class Vst3Plugin final : public HostedPlugin
{
public:
    Vst3Plugin(const BuiltPlugin& built, double rate, int blockSize)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile(descriptions, built.vst3Bundle);
        juce::String error;
        if (descriptions.size() == 1)
            instance = format.createInstanceFromDescription(*descriptions[0], rate, blockSize, error);
        if (instance != nullptr)
            instance->prepareToPlay(rate, blockSize);
    }

    bool Loaded() const { return instance != nullptr && instance->getBypassParameter() != nullptr; }
    int NumInputs() const override { return instance->getTotalNumInputChannels(); }
    int NumOutputs() const override { return instance->getTotalNumOutputChannels(); }

    int Latency(int expected) override
    {
        const auto end = juce::Time::getMillisecondCounter() + 2000;
        while (instance->getLatencySamples() != expected && juce::Time::getMillisecondCounter() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return instance->getLatencySamples();
    }

    void SetParameter(int index, float value) override { instance->getParameters()[index]->setValue(value); }
    void SetHostBypass(bool on) override { instance->getBypassParameter()->setValue(on ? 1.0f : 0.0f); }

    AudioChannels Process(const AudioChannels& inputs, int numSamples) override
    {
        juce::AudioBuffer<float> buffer(std::max(NumInputs(), NumOutputs()), numSamples);
        buffer.clear();
        for (size_t c = 0; c < inputs.size(); ++c)
            buffer.copyFrom(static_cast<int>(c), 0, inputs[c].data(), numSamples);
        juce::MidiBuffer midi;
        instance->processBlock(buffer, midi);
        AudioChannels outputs(static_cast<size_t>(NumOutputs()));
        for (size_t c = 0; c < outputs.size(); ++c)
            outputs[c].assign(buffer.getReadPointer(static_cast<int>(c)), buffer.getReadPointer(static_cast<int>(c)) + numSamples);
        return outputs;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::unique_ptr<HostedPlugin> Load(const BuiltPlugin& built, Format format, double rate, int blockSize)
{
    if (format == Format::Vst2)
    {
        auto plugin = std::make_unique<Vst2Plugin>(built, rate, blockSize);
        return plugin->Loaded() ? std::move(plugin) : nullptr;
    }
    auto plugin = std::make_unique<Vst3Plugin>(built, rate, blockSize);
    return plugin->Loaded() ? std::move(plugin) : nullptr;
}

// Runs blocks through the plug-in and keeps its outputs; inputs beyond the main channels (the key
// of the generic build, External being off) stay silent.
class Session
{
public:
    Session(HostedPlugin& p, int numMain, int blockSize)
        : plugin(p), numMain(numMain), blockSize(blockSize), outputs(static_cast<size_t>(p.NumOutputs()))
    {
    }

    // The main inputs at the session's position; fill(channel, sample) gives each value.
    template <typename Fill>
    void ProcessBlock(Fill&& fill)
    {
        AudioChannels in(static_cast<size_t>(plugin.NumInputs()), std::vector<float>(static_cast<size_t>(blockSize)));
        for (int c = 0; c < numMain; ++c)
            for (int i = 0; i < blockSize; ++i)
                in[static_cast<size_t>(c)][static_cast<size_t>(i)] = fill(c, position + i);
        const AudioChannels out = plugin.Process(in, blockSize);
        for (size_t c = 0; c < out.size(); ++c)
            outputs[c].insert(outputs[c].end(), out[c].begin(), out[c].end());
        position += blockSize;
    }

    int Position() const { return position; }
    const std::vector<float>& Output(int channel) const { return outputs[static_cast<size_t>(channel)]; }

private:
    HostedPlugin& plugin;
    const int numMain;
    const int blockSize;
    int position = 0;
    AudioChannels outputs;
};

struct TimingParam
{
    BuiltPlugin Plugin;
    Format PluginFormat;
};

void PrintTo(const TimingParam& param, std::ostream* stream)
{
    *stream << (param.PluginFormat == Format::Vst2 ? "VST2 " : "VST3 ") << param.Plugin.name;
}

std::vector<TimingParam> AllPlugins()
{
    std::vector<TimingParam> params;
    for (const BuiltPlugin& plugin : builtPlugins)
        for (const Format format : {Format::Vst2, Format::Vst3})
            params.push_back({plugin, format});
    return params;
}

class BypassTiming : public testing::TestWithParam<TimingParam>
{
protected:
    // One instance lives through the whole test, as in a host's session: without it, every new
    // instance would start the plug-in's shared message thread afresh, which takes long.
    void SetUp() override { sessionKeeper = LoadAt(48000.0, 256); }

    std::unique_ptr<HostedPlugin> LoadAt(double rate, int blockSize)
    {
        return Load(GetParam().Plugin, GetParam().PluginFormat, rate, blockSize);
    }

    std::unique_ptr<HostedPlugin> sessionKeeper;

    // The processed main channels: both outputs of the stereo and generic builds, the one of mono.
    static int MainChannels(const HostedPlugin& plugin) { return std::min(plugin.NumOutputs(), 2); }
};

// An impulse in each main input comes out exactly at the reported latency, processed or bypassed
// either way; bypassed, the outputs are the input delayed bit for bit.
TEST_P(BypassTiming, AnImpulseComesOutAtTheReportedLatency)
{
    constexpr int blockSize = 256;
    const std::pair<double, int> rates[] = {{44100.0, 221}, {48000.0, 240}, {96000.0, 480}};
    for (const auto& [rate, expectedLatency] : rates)
    {
        for (const Bypass bypass : {Bypass::None, Bypass::Master, Bypass::Host})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, bypass: " << Name(bypass));
            const auto plugin = LoadAt(rate, blockSize);
            ASSERT_NE(plugin, nullptr);
            const int latency = plugin->Latency(expectedLatency);
            ASSERT_EQ(latency, expectedLatency);

            plugin->SetParameter(ReductionIndex, 0.0f); // nothing reduced: processing keeps the impulse
            plugin->Set(bypass, true);
            const int numMain = MainChannels(*plugin);
            const int impulseAt[] = {blockSize + 37, 2 * blockSize + 5};
            const auto impulses = [&](int channel, int sample) { return sample == impulseAt[channel] ? 1.0f : 0.0f; };
            Session session(*plugin, numMain, blockSize);
            while (session.Position() < impulseAt[1] + latency + blockSize)
                session.ProcessBlock(impulses);

            for (int channel = 0; channel < numMain; ++channel)
            {
                SCOPED_TRACE(testing::Message() << "output " << channel + 1);
                const std::vector<float>& out = session.Output(channel);
                const auto loudest = std::max_element(out.begin(), out.end(),
                                                      [](float a, float b) { return std::abs(a) < std::abs(b); });
                EXPECT_EQ(loudest - out.begin(), impulseAt[channel] + latency);
                if (bypass == Bypass::None)
                    continue;
                for (int i = 0; i < session.Position(); ++i)
                {
                    ASSERT_EQ(out[static_cast<size_t>(i)], i < latency ? 0.0f : impulses(channel, i - latency))
                        << "sample " << i;
                }
            }
        }
    }
}

// A sine through bypass switched on and off, also again before a switch has settled: no step
// between samples beyond the sine's own, and the settled bypass is the delayed input exactly.
TEST_P(BypassTiming, ABypassToggleOnASineHasNoStepBeyondTheSines)
{
    constexpr double rate = 48000.0;
    constexpr double hz = 440.0;
    constexpr int blockSize = 256;
    // Blocks between switches, starting processed; the short ones switch back while the plug-in's
    // look-ahead refills or while it crossfades.
    const int stretches[] = {40, 40, 1, 40, 2, 1, 40, 30};

    for (const Bypass bypass : {Bypass::Master, Bypass::Host})
    {
        for (const float amplitude : {0.5f, 0.02f}) // open, and shelved down by the expander
        {
            SCOPED_TRACE(testing::Message() << "bypass: " << Name(bypass) << ", sine at " << amplitude);
            const auto plugin = LoadAt(rate, blockSize);
            ASSERT_NE(plugin, nullptr);
            const int latency = plugin->Latency(240);
            ASSERT_EQ(latency, 240);

            const int numMain = MainChannels(*plugin);
            const auto sine = [&](int channel, int sample) {
                const double phase = juce::MathConstants<double>::twoPi * hz * sample / rate;
                return static_cast<float>((channel == 0 ? amplitude : -amplitude) * std::sin(phase));
            };
            Session session(*plugin, numMain, blockSize);
            std::vector<std::pair<int, int>> settledBypasses;
            bool bypassed = false;
            for (const int blocks : stretches)
            {
                plugin->Set(bypass, bypassed);
                const int from = session.Position();
                for (int block = 0; block < blocks; ++block)
                    session.ProcessBlock(sine);
                if (bypassed)
                    settledBypasses.emplace_back(from + latency, session.Position());
                bypassed = !bypassed;
            }

            const float sineStep = amplitude * static_cast<float>(juce::MathConstants<double>::twoPi * hz / rate);
            for (int channel = 0; channel < numMain; ++channel)
            {
                SCOPED_TRACE(testing::Message() << "output " << channel + 1);
                const std::vector<float>& out = session.Output(channel);
                float largestStep = 0.0f;
                for (size_t i = 1; i < out.size(); ++i)
                    largestStep = std::max(largestStep, std::abs(out[i] - out[i - 1]));
                EXPECT_LE(largestStep, 1.25f * sineStep);
                for (const auto& [from, to] : settledBypasses)
                {
                    for (int i = from; i < to; ++i)
                    {
                        ASSERT_EQ(out[static_cast<size_t>(i)], sine(channel, i - latency)) << "sample " << i;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, BypassTiming, testing::ValuesIn(AllPlugins()),
                         [](const testing::TestParamInfo<TimingParam>& info) {
                             return std::string(info.param.PluginFormat == Format::Vst2 ? "VST2_" : "VST3_")
                                    + info.param.Plugin.name;
                         });
} // namespace

// The test thread is the host's message thread, as in a DAW.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
