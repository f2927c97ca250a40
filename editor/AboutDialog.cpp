#include "AboutDialog.h"

#include "AboutAldercottUnspiller.h"

AboutDialog::AboutDialog()
    : juce::DocumentWindow("Aldercott Audio Unspiller Info", juce::Colour(0xff202020),
                           juce::DocumentWindow::closeButton, true)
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
