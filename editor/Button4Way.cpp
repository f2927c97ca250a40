#include "Button4Way.h"

#include "ParameterAccess.h"

namespace
{
constexpr int auditionParameter = 8;
constexpr int externalKeyParameter = 9;
} // namespace

Button4Way::Button4Way()
{
    // Each key is a toggle with an invisible text; the two are independent, in no radio group.
    const auto makeKey = [this](const juce::String& name) {
        auto toggle = std::make_unique<juce::ToggleButton>(name);
        addAndMakeVisible(toggle.get());
        toggle->setButtonText(TRANS("new toggle button"));
        toggle->setConnectedEdges(juce::Button::ConnectedOnRight);
        toggle->addListener(this);
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colour(0x00000000));
        // The picture covers the key, so it is not drawn at all: laying out its text would make
        // JUCE read every installed font during the editor's first paint.
        toggle->setAlpha(0.0f);
        return toggle;
    };
    AuditionButton = makeKey("Audition Button");
    ExternalTriggerButton = makeKey("External Trigger Button");

    Images[0] = EmbeddedPicture(aud_out_ext_out_png, aud_out_ext_out_pngSize);
    Images[1] = EmbeddedPicture(aud_out_ext_in_png, aud_out_ext_in_pngSize);
    Images[2] = EmbeddedPicture(aud_in_ext_out_png, aud_in_ext_out_pngSize);
    Images[3] = EmbeddedPicture(aud_in_ext_in_png, aud_in_ext_in_pngSize);

    setSize(137, 84);
}

Button4Way::~Button4Way()
{
    AuditionButton.reset();
    ExternalTriggerButton.reset();
}

void Button4Way::SetProcessor(AldercottUnspillerAudioProcessor* processor)
{
    Processor = processor;
    UpdateFromDSP();
}

void Button4Way::UpdateFromDSP()
{
    if (Processor == nullptr)
        return;

    AuditionButton->setToggleState(ReadParameter(*Processor, auditionParameter) != 0.0f,
                                   juce::dontSendNotification);
    ExternalTriggerButton->setToggleState(ReadParameter(*Processor, externalKeyParameter) != 0.0f,
                                          juce::dontSendNotification);
    repaint();
}

void Button4Way::paint(juce::Graphics& g)
{
    // The picture drawn over the children is opaque; nothing of the component's own shows.
    g.setColour(juce::Colours::black);
}

void Button4Way::paintOverChildren(juce::Graphics& g)
{
    const int index = 2 * (AuditionButton->getToggleState() ? 1 : 0)
                      + (ExternalTriggerButton->getToggleState() ? 1 : 0);
    const juce::Image& picture = Images[index].get();
    g.drawImage(picture, 0, 0, picture.getWidth(), picture.getHeight(), 0, 0, picture.getWidth(),
                picture.getHeight(), false);
}

void Button4Way::resized()
{
    AuditionButton->setBounds(0, 8, 55, 48);
    ExternalTriggerButton->setBounds(65, 8, 47, 48);
}

void Button4Way::buttonClicked(juce::Button* button)
{
    if (button == AuditionButton.get())
    {
        if (Processor == nullptr)
            return;
        WriteParameter(*Processor, auditionParameter, AuditionButton->getToggleState() ? 1.0f : 0.0f);
        repaint();
    }
    else if (button == ExternalTriggerButton.get())
    {
        if (Processor == nullptr)
            return;
        // Only the input count decides, not whether the click turned the key on or off.
        const int inputs = Processor->NumInputs;
        if (inputs <= 1)
            RefuseExternalKey();
        WriteParameter(*Processor, externalKeyParameter,
                       ExternalTriggerButton->getToggleState() ? 1.0f : 0.0f);
        repaint();
    }
}

// A plug-in may not run a modal loop, so the message is shown without waiting for it: the key goes
// up and the host sees External switched off at once, while the box is still open.
void Button4Way::RefuseExternalKey()
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon,
                                           "Aldercott Audio Unspiller",
                                           "EXT. Not Available in Mono Mode!", juce::String(), nullptr);
    ExternalTriggerButton->setToggleState(false, juce::dontSendNotification);
    WriteParameter(*Processor, externalKeyParameter, 0.0f);
}
