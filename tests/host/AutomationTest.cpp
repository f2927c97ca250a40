#include "HostedPluginTest.h"

#include <limits>

using Automation = HostedPluginTest;

// Hosts write automation between sub-blocks of a buffer, and not every host keeps values inside
// 0..1: the plug-in must turn any value, even one that is not a number, into a sound setting.
TEST_P(Automation, RandomValuesOnRandomParametersBetweenSubBlocksKeepOutputFinite)
{
    const float values[] = { 0.0f, 1.0f, 0.5f, -0.25f, 1.75f, -1000.0f, 1.0e6f,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    auto plugin = LoadPrepared(48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    BlockRunner runner(*plugin, 32);
    DrumLikeSignal drum(48000.0);
    juce::Random random(7);

    for (int subBlock = 0; subBlock < 3000; ++subBlock)
    {
        auto* parameter = parameters[random.nextInt(parameters.size())];
        const auto value = random.nextBool() ? random.nextFloat()
                                             : values[random.nextInt((int) std::size(values))];
        parameter->setValue(value);

        const auto fault = runner.Process(drum, 32);
        ASSERT_EQ(fault, "") << "sub-block " << subBlock << ", after \"" << parameter->getName(64)
                             << "\" was set to " << value;
    }

    // Every setting of the sound left at one value at once, with the plug-in processing (a bypass
    // would hide what the values do), then a recovery to the defaults.
    for (int i = numProductParameters; i < parameters.size(); ++i)
        parameters[i]->setValue(0.0f); // the host's own bypass, where the format adds one

    for (const auto value : values)
    {
        for (int i = 0; i < numProductParameters; ++i)
            parameters[i]->setValue(i == (int) Parameter::masterBypass ? 0.0f : value);

        EXPECT_EQ(runner.ProcessBlocks(drum, 50, 32), "") << "every parameter at " << value;
    }

    for (auto* parameter : parameters)
        parameter->setValue(parameter->getDefaultValue());

    EXPECT_EQ(runner.ProcessBlocks(drum, 200, 32), "") << "back at the defaults";
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Automation);
