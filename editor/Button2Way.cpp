#include "Button2Way.h"

#include "ParameterAccess.h"

namespace
{
constexpr int kneeTypeParameter = 10;
constexpr int kneeRadioGroup = 1;
} // namespace

Button2Way::Button2Way()
{
    // Each key is a toggle with an invisible text, both in one radio group.
    const auto makeKey = [this](const juce::String& name) {
        auto toggle = std::make_unique<juce::ToggleButton>(name);
        addAndMakeVisible(toggle.get());
        toggle->setButtonText(TRANS("new toggle button"));
        toggle->setConnectedEdges(juce::Button::ConnectedOnRight);
        toggle->setRadioGroupId(kneeRadioGroup, juce::sendNotification);
        toggle->addListener(this);
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colour(0x00000000));
        // The picture covers the key, so it is not drawn at all: laying out its text would make
        // JUCE read every installed font during the editor's first paint.
        toggle->setAlpha(0.0f);
        return toggle;
    };
    HardKneeButton = makeKey("Hard Knee Button");
    SoftKneeButton = makeKey("Soft knee button");

    Images[0] = EmbeddedPicture(knee_hard_png, knee_hard_pngSize);
    Images[1] = EmbeddedPicture(knee_soft_png, knee_soft_pngSize);

    setSize(65, 93);
}

Button2Way::~Button2Way()
{
    HardKneeButton.reset();
    SoftKneeButton.reset();
}

void Button2Way::SetProcessor(AldercottUnspillerAudioProcessor* processor)
{
    Processor = processor;
    UpdateFromDSP();
}

void Button2Way::UpdateFromDSP()
{
    if (Processor == nullptr)
        return;

    const float kneeType = ReadParameter(*Processor, kneeTypeParameter);
    SoftKneeButton->setToggleState(kneeType != 0.0f, juce::dontSendNotification);
    HardKneeButton->setToggleState(kneeType == 0.0f, juce::dontSendNotification);
    repaint();
}

void Button2Way::paint(juce::Graphics& g)
{
    // The picture drawn over the children is opaque; nothing of the component's own shows.
    g.setColour(juce::Colours::black);
}

void Button2Way::paintOverChildren(juce::Graphics& g)
{
    const juce::Image& picture = Images[SoftKneeButton->getToggleState() ? 1 : 0].get();
    g.drawImage(picture, 0, 0, picture.getWidth(), picture.getHeight(), 0, 0, picture.getWidth(),
                picture.getHeight(), false);
}

void Button2Way::resized()
{
    HardKneeButton->setBounds(16, 8, 32, 32);
    SoftKneeButton->setBounds(16, 48, 32, 32);
}

void Button2Way::buttonClicked(juce::Button* button)
{
    if (Processor == nullptr)
        return;

    // The key that reports decides the value, whatever its state: in the radio group the key going
    // off reports first, then the key going on, so the host sees the new knee last.
    if (button == HardKneeButton.get())
        WriteParameter(*Processor, kneeTypeParameter, 0.0f);
    else if (button == SoftKneeButton.get())
        WriteParameter(*Processor, kneeTypeParameter, 1.0f);

    repaint();
}
