#include "HostedPluginTest.h"

#include <vector>

namespace
{
juce::AudioProcessor::BusesLayout Layout(int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inputs));
    layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outputs));
    return layout;
}
} // namespace

using Layouts = HostedPluginTest;

// A host re-routes the track between blocks (stopping, changing the layout, starting again) and
// the user flips External while audio runs; the split of inputs into processed and key channels
// follows without harm in every layout the plug-in accepts.
TEST_P(Layouts, LayoutChangesAndExternalSwitchingKeepOutputFinite)
{
    auto plugin = LoadPrepared(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    const auto declared = Layout(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());

    const std::pair<int, int> sequence[] = { { 2, 2 }, { 1, 1 }, { 4, 2 }, { 2, 2 }, { 4, 2 }, { 1, 1 } };
    int accepted = 0;
    DrumLikeSignal drum(48000.0);

    for (const auto& [inputs, outputs] : sequence)
    {
        SCOPED_TRACE(::testing::Message() << inputs << " in, " << outputs << " out");

        plugin->releaseResources();
        const auto layout = Layout(inputs, outputs);

        if (! plugin->setBusesLayout(layout))
        {
            ASSERT_TRUE(plugin->setBusesLayout(declared)) << "the declared layout is refused";
            continue;
        }

        ++accepted;
        plugin->prepareToPlay(48000.0, 256);
        ASSERT_EQ(plugin->getTotalNumInputChannels(), inputs);
        BlockRunner runner(*plugin, 256);

        for (int block = 0; block < 40; ++block)
        {
            // External on and off every few blocks, also in layouts that have no key input.
            if (block % 5 == 0)
                HostParameter(*plugin, Parameter::external).setValue((block / 5) % 2 == 0 ? 1.0f : 0.0f);

            ASSERT_EQ(runner.Process(drum, 256), "") << "block " << block;
        }
    }

    EXPECT_GT(accepted, 0) << "no layout of the sequence was accepted";
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Layouts);
