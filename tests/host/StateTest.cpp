#include "HostedPluginTest.h"

#include <limits>

namespace
{
juce::MemoryBlock SavedState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    return state;
}
} // namespace

using State = HostedPluginTest;

// A project saved, reloaded and saved again must not drift: the same bytes every time, and a
// fresh instance that reads them shows the host exactly the same values and texts.
TEST_P(State, RestoredStateIsByteForByteTheSavedOne)
{
    auto plugin = LoadPrepared(48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    juce::Random random(99);

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(::testing::Message() << "round " << round);

        // Round 0 saves the defaults; later rounds save what the previous one randomised.
        const auto saved = SavedState(*plugin);
        ASSERT_GT(saved.getSize(), 0u);

        for (int i = 0; i < numProductParameters; ++i)
            parameters[i]->setValue(random.nextFloat());

        plugin->setStateInformation(saved.getData(), (int) saved.getSize());
        EXPECT_EQ(SavedState(*plugin), saved);

        auto fresh = LoadPrepared(48000.0, 512);
        ASSERT_NE(fresh, nullptr);
        fresh->setStateInformation(saved.getData(), (int) saved.getSize());

        for (int i = 0; i < numProductParameters; ++i)
        {
            const auto* expected = parameters[i];
            const auto* restored = fresh->getParameters()[i];
            EXPECT_EQ(restored->getValue(), expected->getValue()) << expected->getName(64);
            EXPECT_EQ(restored->getCurrentValueAsText(), expected->getCurrentValueAsText())
                << expected->getName(64);
        }

        EXPECT_EQ(SavedState(*fresh), saved);
    }
}

// A damaged or foreign chunk from a host's project file must leave the instance as it was.
TEST_P(State, UnreadableChunksChangeNothing)
{
    auto plugin = LoadPrepared(48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    const auto before = SavedState(*plugin);

    juce::MemoryBlock random(4096);
    juce::Random generator(5);
    generator.fillBitsRandomly(random.getData(), random.getSize());

    const juce::MemoryBlock chunks[] = {
        {},
        random,
        juce::MemoryBlock(before.getData(), before.getSize() / 2),
    };

    for (const auto& chunk : chunks)
    {
        plugin->setStateInformation(chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ(SavedState(*plugin), before) << "after a chunk of " << chunk.getSize() << " bytes";
    }
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(State);
