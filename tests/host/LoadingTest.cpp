#include "HostedPluginTest.h"

#include <iostream>

namespace
{
// What a host reads from a freshly loaded instance and shows or stores.
struct Identity
{
    juce::String name;
    int latency = 0;
    double tail = 0.0;
    juce::StringArray programs;
    juce::StringArray parameters;
    juce::StringArray texts;

    bool operator==(const Identity& o) const
    {
        return name == o.name && latency == o.latency && tail == o.tail && programs == o.programs
               && parameters == o.parameters && texts == o.texts;
    }
};

std::ostream& operator<<(std::ostream& os, const Identity& id)
{
    return os << "name \"" << id.name << "\", latency " << id.latency << ", tail " << id.tail
              << " s, programs [" << id.programs.joinIntoString(", ") << "], parameters ["
              << id.parameters.joinIntoString(", ") << "], texts [" << id.texts.joinIntoString(", ")
              << "]";
}

Identity Read(juce::AudioPluginInstance& plugin)
{
    Identity id{ plugin.getName(), plugin.getLatencySamples(), plugin.getTailLengthSeconds(), {}, {}, {} };

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        id.programs.add(plugin.getProgramName(i));

    for (auto* parameter : plugin.getParameters())
    {
        id.parameters.add(parameter->getName(64));
        id.texts.add(parameter->getCurrentValueAsText());
    }

    return id;
}
} // namespace

using Loading = HostedPluginTest;

// Hosts load a plug-in cold (first instance in the process), warm (a second one beside it) and
// again after the library was released; whatever the library keeps statically must survive all
// three and look the same to the host every time.
TEST_P(Loading, ColdWarmAndReloadedInstancesLookAlike)
{
    auto cold = LoadPrepared(48000.0, 512);
    ASSERT_NE(cold, nullptr);
    const auto first = Read(*cold);

    auto warm = LoadPrepared(48000.0, 512);
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(Read(*warm), first) << "second instance beside the first";

    cold.reset();
    warm.reset();
    DispatchPendingMessages();

    auto reloaded = LoadPrepared(48000.0, 512);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(Read(*reloaded), first) << "instance after the others were released";

    std::cout << GetParam().testName << ": " << first << std::endl;

    EXPECT_TRUE(first.name.startsWith("Unspiller")) << first.name;
    EXPECT_EQ(first.tail, 0.0);

    // JUCE's VST3 wrapper publishes a program list only for more than one program.
    if (GetParam().formatName == "VST")
        EXPECT_EQ(first.programs.joinIntoString(","), "Default");
    else
        EXPECT_TRUE(first.programs.isEmpty()) << first.programs.joinIntoString(",");

    const juce::StringArray names{ "Master Bypass", "Fundamental", "Bandwidth", "Threshold",
                                   "Knee", "Range", "Release", "Reduction", "Audition",
                                   "External (3+4)", "Knee Type" };
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(first.parameters[i], names[i]) << "parameter " << i;
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Loading);
