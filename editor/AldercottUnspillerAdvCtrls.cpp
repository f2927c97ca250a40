/*
 * Fills the info window's right-hand panel: a knee knob and a box describing how the processor
 * runs. Turning the knob writes the knee parameter through WriteParameter; UpdateFromDSP reads the
 * processor back, rebuilds the box's text and sets the knob without notification, so a refresh
 * never writes anything back. Both do nothing until Processor has been set by the info panel.
 */
#include "AldercottUnspillerAdvCtrls.h"

#include "AldercottKnob.h"
#include "ParameterAccess.h"

namespace
{
// Shown until the first refresh replaces it.
const char* const placeholderText =
    "Running 4in, 2out\nFundamental \nBandwidth\nThreshold/Reach (V/V)\nReduction\nRange\nRelease";

// Builds a non-editable label with translated text in a plain font of the given height; the caller
// adds it to the panel and sets its colours.
std::unique_ptr<juce::Label> makeLabel(const char* text, float fontHeight)
{
    auto label = std::make_unique<juce::Label>("new label", juce::translate(text));
    label->setFont(juce::Font(fontHeight, juce::Font::plain));
    label->setJustificationType(juce::Justification::centredLeft);
    label->setEditable(false, false, false);
    return label;
}

// The captions keep the colours of a label's editor although nobody ever edits them.
void setEditorColours(juce::Label& label)
{
    label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
}

} // namespace

AldercottUnspillerAdvCtrls::AldercottUnspillerAdvCtrls()
{
    ReachSlider = std::make_unique<AldercottKnob>("Reach slider");
    addAndMakeVisible(ReachSlider.get());
    ReachSlider->setTooltip(juce::translate("plugin sensitivity to ghost notes (knee):"));
    // With a step of 0.01 the knob moves in hundredths between 0 and 1.
    ReachSlider->setRange(0.0, 1.0, 0.01);
    ReachSlider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    ReachSlider->setTextBoxStyle(juce::Slider::NoTextBox, false, 80, 20);
    ReachSlider->addListener(this);

    InfoLabel = makeLabel(placeholderText, 15.0f);
    addAndMakeVisible(InfoLabel.get());
    InfoLabel->setColour(juce::Label::backgroundColourId, juce::Colour(0x49000018));
    InfoLabel->setColour(juce::Label::textColourId, juce::Colour(0xffcdcdcd));
    InfoLabel->setColour(juce::Label::outlineColourId, juce::Colours::black);
    setEditorColours(*InfoLabel);

    AdvancedLabel = makeLabel("Advanced Parameters:", 15.0f);
    addAndMakeVisible(AdvancedLabel.get());
    AdvancedLabel->setColour(juce::Label::textColourId, juce::Colour(0xffd0d0d0));
    setEditorColours(*AdvancedLabel);

    KneeLabel = makeLabel("Knee (Sensitivity to ghost notes)", 12.0f);
    addAndMakeVisible(KneeLabel.get());
    KneeLabel->setColour(juce::Label::textColourId, juce::Colour(0xffd0d0d0));
    setEditorColours(*KneeLabel);

    // Decoded only when paint first asks for it.
    PlusSignImage = EmbeddedPicture(info_window_plus_sign_png, info_window_plus_sign_pngSize);
    // The knee knob shares the Threshold knob's film.
    ReachSlider->SetKnobFilm(AldercottKnob::KnobFilm6);
    // Every bound in resized and paint is fixed within this 300 by 260 area.
    setSize(300, 260);
    Processor = nullptr;
}

AldercottUnspillerAdvCtrls::~AldercottUnspillerAdvCtrls()
{
    ReachSlider.reset();
    InfoLabel.reset();
    AdvancedLabel.reset();
    KneeLabel.reset();
}

void AldercottUnspillerAdvCtrls::paint(juce::Graphics& g)
{
    // Opaque black so that the picture is drawn at full opacity; the panel has no background.
    g.setColour(juce::Colours::black);
    const auto& plusSign = PlusSignImage.get();
    // The picture is scaled into a 10 by 11 box, whatever its own size.
    g.drawImage(plusSign, 225, 223, 10, 11, 0, 0, plusSign.getWidth(), plusSign.getHeight(), false);
}

void AldercottUnspillerAdvCtrls::resized()
{
    // The knob sits below the info box, to the right of the knee caption.
    ReachSlider->setBounds(171, 187, 55, 51);
    InfoLabel->setBounds(12, 22, 278, 128);
    AdvancedLabel->setBounds(9, 159, 160, 20);
    KneeLabel->setBounds(16, 184, 160, 22);
}

void AldercottUnspillerAdvCtrls::sliderValueChanged(juce::Slider* slider)
{
    // Ignores any other slider, and does nothing before a processor is set.
    if (slider != ReachSlider.get() || Processor == nullptr)
        return;

    // Refreshes set the knob with dontSendNotification, so this line runs only for the user's own
    // turns.
    WriteParameter(*Processor, KneeIndex, static_cast<float>(slider->getValue()));
}

void AldercottUnspillerAdvCtrls::UpdateFromDSP()
{
    if (Processor == nullptr)
        return;

    auto& processor = *Processor;
    // Read again on every refresh, so the box follows any change in the processor's channel
    // counts.
    const int numInputs = processor.NumInputs;
    const int numOutputs = processor.NumOutputs;

    // Built at run time from the processor's own texts, so nothing here is translated.
    juce::String text;
    // Example: with 4 inputs and 2 outputs this line reads "(Running 4in, 2out)".
    text << "  \t          (Running " << numInputs << "in, " << numOutputs << "out)\n\n";
    text << "     Fundamental:         " << processor.getParameterText(FundamentalIndex) << "\n";
    text << "     Bandwidth:      " << processor.getParameterText(BandwidthIndex) << "\n";
    text << "     Threshold/Knee:    " << processor.getParameterText(ThresholdIndex);

    // Anything but an exact 0 is the soft knee, NaN included.
    if (ReadParameter(processor, KneeTypeIndex) == 0.0f)
        text << " / Hard\n";
    else
        text << " / " << processor.getParameterText(KneeIndex) << "\n";

    text << "     Reduction:             " << processor.getParameterText(ReductionIndex) << "\n";
    text << "     Range:                  " << processor.getParameterText(RangeIndex) << "\n";
    text << "     Release:                " << processor.getParameterText(ReleaseIndex);

    InfoLabel->setText(text, juce::dontSendNotification);
    // The knob shows the knee value even while the text says Hard.
    ReachSlider->setValue(static_cast<double>(ReadParameter(processor, KneeIndex)),
                          juce::dontSendNotification);
}
