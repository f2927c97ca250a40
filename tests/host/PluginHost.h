#pragma once

#include "PluginUnderTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Loads built plug-ins the way a host does, through JUCE's hosting classes, and drives the
// message loop that their editors and timers run on. Lives on the message thread.
class PluginHost
{
public:
    PluginHost();

    // Reads the plug-in's description from its file; false with a reason when the file holds none.
    bool Describe(const PluginUnderTest& plugin, juce::PluginDescription& description,
                  juce::String& error);

    // A new instance, prepared for nothing yet (as a host has it right after loading), or null
    // with a reason.
    std::unique_ptr<juce::AudioPluginInstance> Load(const PluginUnderTest& plugin, double sampleRate,
                                                    int blockSize, juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
};

// Dispatches the messages that are already waiting (timers, repaints, plug-in events).
void DispatchPendingMessages();

// Dispatches messages until done() holds. done() is polled between messages and at least every
// few milliseconds, so it may watch other threads.
void DispatchMessagesUntil(const std::function<bool()>& done);

// Dispatches messages for a while, long enough for the editors' timers to fire a few times.
void DispatchMessagesForMilliseconds(int milliseconds);
