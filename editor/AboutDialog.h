#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AboutAldercottUnspiller;

// The info window: an always-on-top desktop window around the info panel. Closing it only hides
// it, so the panels, their state and the window's position survive until the editor goes.
class AboutDialog : public juce::DocumentWindow
{
public:
    AboutDialog();
    ~AboutDialog() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void closeButtonPressed() override;

    // Owned here; the window's content slot only refers to it.
    std::unique_ptr<AboutAldercottUnspiller> Panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutDialog)
};
