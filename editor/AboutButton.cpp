/*
 * Opens and closes the info window through an invisible toggle and draws a pressed or released
 * picture that follows the window rather than the toggle. A click shows or hides the window from
 * the toggle's new state; a 200 ms timer pulls the toggle back into line when the window was
 * hidden from the window itself, by its close key or Escape. The processor pointer and the
 * editor's refreshes pass straight through to the window's panel.
 */
#include "AboutButton.h"

#include "AboutAldercottUnspiller.h"
#include "AboutDialog.h"

AboutButton::AboutButton()
{
    HitArea = std::make_unique<juce::ToggleButton>("About Button");
    addAndMakeVisible(HitArea.get());
    HitArea->setButtonText(juce::String());
    HitArea->addListener(this);
    HitArea->setColour(juce::ToggleButton::textColourId, juce::Colour(0x00000000));
    // The picture covers the key, so the key is not drawn at all.
    HitArea->setAlpha(0.0f);

    Processor = nullptr;
    InImage = EmbeddedPicture(info_button_in_png, info_button_in_pngSize);
    OutImage = EmbeddedPicture(info_button_out_png, info_button_out_pngSize);
    setSize(125, 92);

    // Built hidden here; the window joins the desktop only on its first showing.
    Dialog = std::make_unique<AboutDialog>();
    startTimer(200);
}

AboutButton::~AboutButton()
{
    Dialog.reset();
    HitArea.reset();
}

void AboutButton::paint(juce::Graphics&)
{
}

void AboutButton::paintOverChildren(juce::Graphics& g)
{
    // The opaque picture hides the toggle; it follows the window, not the toggle.
    g.setColour(juce::Colours::black);
    // Example: after Escape closes the window, the released picture appears on the next paint even
    // before the timer resets the toggle.
    const auto& image = (Dialog->isVisible() ? InImage : OutImage).get();
    g.drawImage(image, 0, 0, 125, 92, 0, 0, image.getWidth(), image.getHeight(), false);
}

void AboutButton::resized()
{
    HitArea->setBounds(40, 24, 48, 40);
}

void AboutButton::buttonClicked(juce::Button* button)
{
    if (button != HitArea.get())
        return;

    // The toggle has already flipped when the click is reported, so its state is the wanted
    // visibility.
    Dialog->setVisible(HitArea->getToggleState());
    repaint();
}

void AboutButton::timerCallback()
{
    const bool windowShown = Dialog->isVisible();
    if (HitArea->getToggleState() == windowShown)
        return;

    // No notification, so buttonClicked does not run and cannot hide or show the window again.
    HitArea->setToggleState(windowShown, juce::dontSendNotification);
    repaint();
}

void AboutButton::setProcessor(AldercottUnspillerAudioProcessor* processor)
{
    Processor = processor;
    if (Dialog != nullptr && Dialog->Panel != nullptr)
        Dialog->Panel->setProcessor(processor);
}

void AboutButton::UpdateFromDSP()
{
    if (Dialog != nullptr && Dialog->Panel != nullptr)
        Dialog->Panel->UpdateFromDSP();
}
