#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AboutAldercottUnspiller;

// The info window: an always-on-top desktop window around the info panel. Closing it only hides
// it, so the panels, their state and the window's position survive until the editor goes.
// It is built off the desktop and gets its native window on its first showing: a host may create
// the editor before it has a window (or an X error handler) of its own, and an editor must not
// bring a hidden top-level window with it.
class AboutDialog : public juce::DocumentWindow
{
public:
    AboutDialog();
    ~AboutDialog() override;

    // Showing joins the desktop first, once; hiding keeps the native window and its position.
    void setVisible(bool shouldBeVisible) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void closeButtonPressed() override;

    // Owned here; the window's content slot only refers to it.
    std::unique_ptr<AboutAldercottUnspiller> Panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutDialog)
};
