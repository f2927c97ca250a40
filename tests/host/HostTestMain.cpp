#include "PluginUnderTest.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
juce::JUCEApplicationBase* NoApplicationObject()
{
    return nullptr;
}
} // namespace

// The test thread is the host's message thread, as in a DAW: plug-ins are loaded, their state is
// read and written and their editors run here; audio and automation get threads of their own.
int main(int argc, char** argv)
{
    TakePluginsFromCommandLine(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // JUCE sets X up as a host application needs it (Xlib made thread-safe before any plug-in
    // talks to the display, X errors from a plug-in's windows reported instead of ending the
    // process) only for an application, so the program declares itself one and opens the
    // display before the first plug-in is loaded.
    juce::JUCEApplicationBase::createInstance = &NoApplicationObject;
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Desktop::getInstance().getDisplays();

    return RUN_ALL_TESTS();
}
