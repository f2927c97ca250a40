/*
 * Turns a plug-in file and format name into a JUCE description and then a live instance, and pumps
 * the Linux system message queue directly for the tests. Load runs Describe first and hands its
 * description to the format manager. The three dispatch helpers share one loop over
 * dispatchNextMessageOnSystemQueue and differ only in when they stop.
 */
#include "PluginHost.h"

#include <thread>

namespace juce
{
// JUCE's own dispatcher of one system message (Linux event loop); the public loop functions
// that wrap it need modal loops, which this build leaves out.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

PluginHost::PluginHost()
{
    // Describe chooses between these two by comparing each format's getName() with the plug-in's
    // formatName, "VST3" or "VST".
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::VSTPluginFormat());
}

bool PluginHost::Describe(const PluginUnderTest& plugin, juce::PluginDescription& description,
                          juce::String& error)
{
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != plugin.formatName)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, plugin.path);

        // Exactly one type is required; zero or several both fail, and the count goes into the
        // error.
        if (found.size() == 1)
        {
            description = *found.getFirst();
            return true;
        }

        error = juce::String(found.size()) + " plug-in types found in " + plugin.path;
        return false;
    }

    // Reached only when no registered format has the requested name.
    error = "no hosting format " + plugin.formatName;
    return false;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::Load(const PluginUnderTest& plugin,
                                                            double sampleRate, int blockSize,
                                                            juce::String& error)
{
    juce::PluginDescription description;

    if (! Describe(plugin, description, error))
        return {};

    return formats.createPluginInstance(description, sampleRate, blockSize, error);
}

void DispatchPendingMessages()
{
    // With true the call returns instead of waiting when nothing is pending, and the loop ends on
    // its false result.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

void DispatchMessagesUntil(const std::function<bool()>& done)
{
    while (! done())
    {
        // An empty queue costs a 1 ms sleep, so polling done() does not spin the CPU.
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DispatchMessagesForMilliseconds(int milliseconds)
{
    // For example, a counter at 10000 and 150 ms give an end of 10150; dispatching stops at the
    // first check at or after it.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    DispatchMessagesUntil([end] { return juce::Time::getMillisecondCounter() >= end; });
}
