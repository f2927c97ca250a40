#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

// One built plug-in binary, as the host test finds it on disk.
struct PluginUnderTest
{
    juce::String testName;   // letters, digits and underscores only: part of every test's name
    juce::String formatName; // JUCE's format name: "VST3" or "VST"
    juce::String path;       // the .vst3 bundle or the VST 2.4 shared object
};

// Prints the test name in test failures instead of the struct's bytes.
void PrintTo(const PluginUnderTest& plugin, std::ostream* os);

// The plug-ins to test: the ones this build made, unless the command line names others with
// "--plugin <path>" (consumed here, before the test framework reads the rest).
const std::vector<PluginUnderTest>& PluginsUnderTest();
void TakePluginsFromCommandLine(int& argc, char** argv);

PluginUnderTest DescribePluginFile(const juce::String& path);
