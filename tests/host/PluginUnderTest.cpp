/*
 * Builds the list that the parameterised host tests run over: by default the paths the build
 * compiled in, or instead the paths given with --plugin. Each path becomes a PluginUnderTest
 * through DescribePluginFile. The list is created on first use, so TakePluginsFromCommandLine
 * affects only tests that read it afterwards.
 */
#include "PluginUnderTest.h"

namespace
{
// Written by the build: the paths of the plug-ins it made, as string literals.
const char* const builtPluginPaths[] = {
#include "HostTestPlugins.inc"
    nullptr
};

std::vector<PluginUnderTest> FromBuild()
{
    std::vector<PluginUnderTest> plugins;

    // The nullptr after the included literals ends the walk.
    for (auto* const* path = builtPluginPaths; *path != nullptr; ++path)
        plugins.push_back(DescribePluginFile(*path));

    return plugins;
}

std::vector<PluginUnderTest>& Plugins()
{
    static std::vector<PluginUnderTest> plugins = FromBuild();
    return plugins;
}
} // namespace

void PrintTo(const PluginUnderTest& plugin, std::ostream* os)
{
    *os << plugin.testName << " (" << plugin.path << ")";
}

PluginUnderTest DescribePluginFile(const juce::String& path)
{
    const juce::File file(path);
    const auto isVst3 = file.hasFileExtension(".vst3");

    juce::String name;
    // Every character that is not a letter or digit becomes one underscore, e.g. "My Plug-in.vst3"
    // gives "VST3_My_Plug_in".
    for (auto c : (isVst3 ? "VST3_" : "VST2_") + file.getFileNameWithoutExtension())
        name += juce::CharacterFunctions::isLetterOrDigit(c) ? juce::String::charToString(c) : "_";

    return { name, isVst3 ? "VST3" : "VST", file.getFullPathName() };
}

const std::vector<PluginUnderTest>& PluginsUnderTest()
{
    return Plugins();
}

void TakePluginsFromCommandLine(int& argc, char** argv)
{
    std::vector<PluginUnderTest> named;
    int kept = 1;

    // Each "--plugin" and its path are removed, and the remaining arguments shift forward in order
    // behind argv[0]; a final "--plugin" with no path stays.
    for (int i = 1; i < argc; ++i)
    {
        if (juce::String(argv[i]) == "--plugin" && i + 1 < argc)
            named.push_back(DescribePluginFile(argv[++i]));
        else
            argv[kept++] = argv[i];
    }

    argc = kept;

    // Without --plugin the build's list stays.
    if (! named.empty())
        Plugins() = std::move(named);
}
