#pragma once

#include "PluginHost.h"
#include "PluginUnderTest.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <memory>

// The product's parameters in the host's order.
enum class Parameter
{
    masterBypass = 0,
    fundamental,
    bandwidth,
    threshold,
    knee,
    range,
    release,
    reduction,
    audition,
    external,
    kneeType,
};

constexpr int numProductParameters = 11;

// Runs blocks through a hosted plug-in as a host's audio callback does: one buffer holding the
// inputs, processed in place, as wide as the wider side of the current layout.
class BlockRunner
{
public:
    BlockRunner(juce::AudioPluginInstance& plugin, int maxBlockSize);

    // Fills the inputs from signal, processes one block and returns DescribeUnhealthySamples of
    // the outputs.
    juce::String Process(TestSignal& signal, int numSamples);

    // The same, numBlocks times; stops at the first unhealthy block and says which one it was.
    juce::String ProcessBlocks(TestSignal& signal, int numBlocks, int blockSize);

    juce::AudioBuffer<float>& Buffer() noexcept { return buffer; }

private:
    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// A test run once for every built plug-in.
class HostedPluginTest : public ::testing::TestWithParam<PluginUnderTest>
{
protected:
    // A new instance, prepared at the rate and block size; fails the test when it cannot load.
    std::unique_ptr<juce::AudioPluginInstance> LoadPrepared(double sampleRate, int blockSize);

    // Lets the host's message loop run long enough for what a plug-in reports after a start.
    static void SettleAfterPreparing();

    // The plug-in's latency once it reads `expected`, or after two seconds of the host's message
    // loop: on a loaded machine a VST3 plug-in's report of a new latency can take longer to arrive.
    static int LatencyOnceItReads(juce::AudioPluginInstance& plugin, int expected);

    // The host's object for one of the product's parameters.
    static juce::AudioProcessorParameter& HostParameter(juce::AudioPluginInstance& plugin,
                                                        Parameter parameter);

    // Sets a parameter as host automation does and, for formats that deliver changes with the
    // audio, lets one empty block carry it to the plug-in.
    static void Automate(juce::AudioPluginInstance& plugin, Parameter parameter, float value);

    PluginHost host;
};

#define INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Suite)                                                  \
    INSTANTIATE_TEST_SUITE_P(Built, Suite, ::testing::ValuesIn(PluginsUnderTest()),                \
                             [](const auto& info) { return info.param.testName.toStdString(); })
