#pragma once

// Small helpers shared by the editor's and the info window's tests. Like every GUI test here,
// they run on the message thread (GuiTest::OnMessageThread).

#include "AboutDialog.h"
#include "AldercottUnspillerAudioProcessor.h"
#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace editor_test
{

// Records what reaches the host: every setParameterNotifyingHost ends here, setParameter alone
// does not.
struct HostSpy : juce::AudioProcessorListener
{
    explicit HostSpy(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostSpy() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back(index, value);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::vector<std::pair<int, float>> changes;
};

template <typename Child>
Child* findChild(juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return dynamic_cast<Child*>(child);
    return nullptr;
}

// The info windows that exist (each info key builds one, hidden and off the desktop until asked
// for), found among all top-level windows, on the desktop or not.
inline std::vector<AboutDialog*> infoWindows()
{
    std::vector<AboutDialog*> windows;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<AboutDialog*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            windows.push_back(window);
    return windows;
}

// A left click at the middle of target, which must lie in a window on the desktop.
inline void clickWithMouse(juce::Component& target)
{
    auto* window = target.getTopLevelComponent();
    GuiTest::ClickAt(*window, window->getLocalPoint(&target, target.getLocalBounds().getCentre()));
}

// True when component, rendered now, shows exactly the embedded picture (of its own size).
inline bool showsPicture(juce::Component& component, const char* png, int pngSize)
{
    return GuiTest::SamePixels(GuiTest::Snapshot(component), juce::ImageCache::getFromMemory(png, pngSize));
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
// Host automation and state loading reach the processor this way, without telling the host.
inline void setFromHost(AldercottUnspillerAudioProcessor& processor, int index, float value)
{
    processor.setParameter(index, value);
}

inline float parameterOf(AldercottUnspillerAudioProcessor& processor, int index)
{
    return processor.getParameter(index);
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

} // namespace editor_test
