#include "AboutDialog.h"

#include "AboutAldercottUnspiller.h"

AboutDialog::AboutDialog()
    : juce::DocumentWindow("Aldercott Audio Unspiller Info", juce::Colour(0xff202020),
                           juce::DocumentWindow::closeButton, false)
{
    Panel = std::make_unique<AboutAldercottUnspiller>();
    setContentNonOwned(Panel.get(), true);
    setAlwaysOnTop(true);
    setIcon(juce::ImageCache::getFromMemory(AboutAldercottUnspiller::ac_icon_png,
                                            AboutAldercottUnspiller::ac_icon_pngSize));
    setResizable(false, false);
    centreWithSize(getWidth(), getHeight());
}

AboutDialog::~AboutDialog()
{
    clearContentComponent();
    Panel.reset();
}

void AboutDialog::setVisible(bool shouldBeVisible)
{
    // The native window is made while still hidden, so it starts out with every flag set above
    // (always on top, title-bar style) and at the centred position.
    if (shouldBeVisible && ! isOnDesktop())
        addToDesktop();
    juce::DocumentWindow::setVisible(shouldBeVisible);
}

bool AboutDialog::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        closeButtonPressed();
        return true;
    }
    return juce::Component::keyPressed(key);
}

void AboutDialog::closeButtonPressed()
{
    setVisible(false);
}
