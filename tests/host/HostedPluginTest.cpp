/*
 * Feeds a hosted plug-in blocks as a host's audio callback does, and loads prepared instances for
 * the parameterised tests. BlockRunner reuses one buffer: it fills the input channels from a
 * TestSignal, processes in place and reports unhealthy output. LoadPrepared and LatencyOnceItReads
 * run the host's message loop so that a VST3 latency report can land.
 */
#include "HostedPluginTest.h"

#include "AudioHealth.h"

BlockRunner::BlockRunner(juce::AudioPluginInstance& pluginToRun, int maxBlockSize)
    : plugin(pluginToRun),
      buffer(juce::jmax(pluginToRun.getTotalNumInputChannels(), pluginToRun.getTotalNumOutputChannels()),
             maxBlockSize)
{
    // MIDI storage is reserved once; each block clears it, so processBlock always gets an empty
    // MIDI buffer.
    midi.ensureSize(256);
}

juce::String BlockRunner::Process(TestSignal& signal, int numSamples)
{
    const auto numChannels = juce::jmax(plugin.getTotalNumInputChannels(),
                                        plugin.getTotalNumOutputChannels());
    // No old samples are kept and reallocation is avoided, so a block up to maxBlockSize reuses
    // the constructor's storage; a longer block grows it.
    buffer.setSize(numChannels, numSamples, false, false, true);
    buffer.clear();
    // Clearing first means channels beyond the inputs, on the output-only side, carry zeros rather
    // than the last block's samples.
    signal.Fill(buffer, plugin.getTotalNumInputChannels());
    midi.clear();

    plugin.processBlock(buffer, midi);

    return DescribeUnhealthySamples(buffer, plugin.getTotalNumOutputChannels());
}

juce::String BlockRunner::ProcessBlocks(TestSignal& signal, int numBlocks, int blockSize)
{
    for (int block = 0; block < numBlocks; ++block)
        if (auto fault = Process(signal, blockSize); fault.isNotEmpty())
            return "block " + juce::String(block) + ": " + fault;

    return {};
}

std::unique_ptr<juce::AudioPluginInstance> HostedPluginTest::LoadPrepared(double sampleRate,
                                                                          int blockSize)
{
    juce::String error;
    auto plugin = host.Load(GetParam(), sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        ADD_FAILURE() << "cannot load " << GetParam().path << ": " << error;
        return {};
    }

    // With fewer than numProductParameters (11) parameters the Parameter enum cannot index them,
    // so the test fails here.
    if (plugin->getParameters().size() < numProductParameters)
    {
        ADD_FAILURE() << GetParam().path << " shows " << plugin->getParameters().size()
                      << " parameters";
        return {};
    }

    plugin->prepareToPlay(sampleRate, blockSize);
    SettleAfterPreparing();
    return plugin;
}

juce::AudioProcessorParameter& HostedPluginTest::HostParameter(juce::AudioPluginInstance& plugin,
                                                               Parameter parameter)
{
    return *plugin.getParameters()[(int) parameter];
}

void HostedPluginTest::Automate(juce::AudioPluginInstance& plugin, Parameter parameter, float value)
{
    HostParameter(plugin, parameter).setValue(value);

    // A zero-sample block carries the queued change to formats that deliver parameters with audio,
    // and it produces no output.
    juce::AudioBuffer<float> empty(juce::jmax(plugin.getTotalNumInputChannels(),
                                              plugin.getTotalNumOutputChannels()), 0);
    juce::MidiBuffer midi;
    plugin.processBlock(empty, midi);
}

int HostedPluginTest::LatencyOnceItReads(juce::AudioPluginInstance& plugin, int expected)
{
    // Polls every 10 ms for up to 2000 ms. The value returned may still differ from expected, so
    // the caller compares it.
    for (int waited = 0; plugin.getLatencySamples() != expected && waited < 2000; waited += 10)
        DispatchMessagesForMilliseconds(10);
    return plugin.getLatencySamples();
}

void HostedPluginTest::SettleAfterPreparing()
{
    // A VST3 plug-in announces a latency changed by its start through a message (restartComponent)
    // that the host handles on its message thread; a host runs its loop before it relies on it.
    DispatchMessagesForMilliseconds(30);
}
