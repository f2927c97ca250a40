#include "EnableButton.h"

#include "ParameterAccess.h"

namespace
{
constexpr int masterBypassParameter = 0;
} // namespace

EnableButton::EnableButton()
{
    HitArea = std::make_unique<juce::ToggleButton>("Enable Button");
    addAndMakeVisible(HitArea.get());
    HitArea->setButtonText(juce::String());
    HitArea->addListener(this);
    // The picture covers the key, so the key is not drawn at all.
    HitArea->setAlpha(0.0f);

    OnImage = EmbeddedPicture(unspiller_on_png, unspiller_on_pngSize);
    OffImage = EmbeddedPicture(unspiller_off_png, unspiller_off_pngSize);

    setSize(117, 102);
}

EnableButton::~EnableButton()
{
    HitArea.reset();
}

void EnableButton::SetProcessor(AldercottUnspillerAudioProcessor* processor)
{
    Processor = processor;
    UpdateFromDSP();
}

void EnableButton::UpdateFromDSP()
{
    if (Processor == nullptr)
        return;

    // Any Master Bypass value but exactly 0 is a bypass: switch off, lamp dark.
    HitArea->setToggleState(ReadParameter(*Processor, masterBypassParameter) == 0.0f,
                            juce::dontSendNotification);
    repaint();
}

void EnableButton::paint(juce::Graphics& g)
{
    // The picture drawn over the child is opaque; nothing of the component's own shows.
    g.setColour(juce::Colours::black);
}

void EnableButton::paintOverChildren(juce::Graphics& g)
{
    const juce::Image& picture = (HitArea->getToggleState() ? OnImage : OffImage).get();
    g.drawImage(picture, 0, 0, 117, 102, 0, 0, picture.getWidth(), picture.getHeight(), false);
}

void EnableButton::resized()
{
    HitArea->setBounds(16, 32, 40, 48);
}

void EnableButton::buttonClicked(juce::Button* button)
{
    if (button != HitArea.get() || Processor == nullptr)
        return;

    WriteParameter(*Processor, masterBypassParameter, HitArea->getToggleState() ? 0.0f : 1.0f);
    repaint();
}
