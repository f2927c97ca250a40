#include "PluginEditor_Skeuomorphic.h"

#include "AboutButton.h"
#include "AldercottKnob.h"
#include "Button2Way.h"
#include "Button4Way.h"
#include "EnableButton.h"
#include "GateLight.h"
#include "ParameterAccess.h"

#include <array>
#include <utility>

namespace
{
constexpr int editorWidth = 1258;
constexpr int editorHeight = 232;

// Every knob turns through the normalised value, in steps that suit its scale.
void setUpKnob(AldercottKnob& knob, double step, juce::Slider::Listener* listener)
{
    knob.setRange(0.0, 1.0, step);
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 80, 20);
    knob.addListener(listener);
}

template <typename Child>
Child& addChild(juce::Component& parent, std::unique_ptr<Child>& field, std::unique_ptr<Child> child)
{
    field = std::move(child);
    parent.addAndMakeVisible(field.get());
    return *field;
}

// The light's opacity is the part of the full reduction now applied times the Reduction setting,
// which makes it the present attenuation over 50 dB. Limited here to 0..1 (NaN to 0) because the
// host may hand in any float and JUCE's alpha rounding is only safe for values near that range.
float gateLightOpacity(float bypass, float reduction, float openness) noexcept
{
    if (bypass != 0.0f)
        return 0.0f;

    const float opacity = (1.0f - openness) * reduction;
    if (!(opacity > 0.0f))
        return 0.0f;
    return opacity < 1.0f ? opacity : 1.0f;
}

} // namespace

PluginEditor_Skeuomorphic::PluginEditor_Skeuomorphic(AldercottUnspillerAudioProcessor* processor)
    : juce::AudioProcessorEditor(processor)
{
    // Creation order is stacking order: the Fundamental knob lies over the audition keys, the Q
    // knob over the Fundamental knob, the Reduction knob over the Threshold knob and the light.
    addChild(*this, AuditionExtension, std::make_unique<Button4Way>()).setName("Audition Extension");
    addChild(*this, MasterEnable, std::make_unique<EnableButton>()).setName("MasterEnable");
    addChild(*this, InfoButton, std::make_unique<AboutButton>()).setName("About Button");
    addChild(*this, LedDisplayGate, std::make_unique<GateLight>()).setName("LED Display Gate");

    // Steps of 1/96 and 1/99 rounded to the figures the knobs have always used: the Fundamental
    // knob's top step overshoots 1 and is limited to it, the Release knob's stays below 1.
    setUpKnob(addChild(*this, FundamentalSlider,
                       std::make_unique<AldercottKnob>("Fundamental slider")),
              0.0104167, this);
    setUpKnob(addChild(*this, ShelfFcSlider, std::make_unique<AldercottKnob>("Shelf Fc slider")),
              0.01, this);
    setUpKnob(addChild(*this, ReleaseMsSlider, std::make_unique<AldercottKnob>("Release mS slider")),
              0.010101, this);
    setUpKnob(addChild(*this, QSlider, std::make_unique<AldercottKnob>("Q slider")), 0.01, this);
    setUpKnob(addChild(*this, ThresholdSlider, std::make_unique<AldercottKnob>("Threshold slider")),
              0.01, this);
    addChild(*this, KneeSelection, std::make_unique<Button2Way>()).setName("Knee Selection");
    setUpKnob(addChild(*this, ReductionGainSlider,
                       std::make_unique<AldercottKnob>("ReductionGain slider")),
              0.01, this);

    BackgroundImage = EmbeddedPicture(unspiller_background_png, unspiller_background_pngSize);

    MasterEnable->SetProcessor(processor);
    AuditionExtension->SetProcessor(processor);
    KneeSelection->SetProcessor(processor);
    InfoButton->setProcessor(processor);

    FundamentalSlider->SetKnobFilm(AldercottKnob::KnobFilm1);
    ShelfFcSlider->SetKnobFilm(AldercottKnob::KnobFilm2);
    ReductionGainSlider->SetKnobFilm(AldercottKnob::KnobFilm3);
    ReleaseMsSlider->SetKnobFilm(AldercottKnob::KnobFilm4);
    QSlider->SetKnobFilm(AldercottKnob::KnobFilm5);
    ThresholdSlider->SetKnobFilm(AldercottKnob::KnobFilm6);

    setSize(editorWidth, editorHeight);

    // The first tick then sets every control, the info panel's as well.
    processor->UIUpdateFlag.store(true, std::memory_order_release);
    startTimer(25);
}

PluginEditor_Skeuomorphic::~PluginEditor_Skeuomorphic()
{
    AuditionExtension.reset();
    MasterEnable.reset();
    InfoButton.reset();
    LedDisplayGate.reset();
    FundamentalSlider.reset();
    ShelfFcSlider.reset();
    ReleaseMsSlider.reset();
    QSlider.reset();
    ThresholdSlider.reset();
    KneeSelection.reset();
    ReductionGainSlider.reset();
}

AldercottUnspillerAudioProcessor& PluginEditor_Skeuomorphic::unspiller() const noexcept
{
    return static_cast<AldercottUnspillerAudioProcessor&>(processor);
}

void PluginEditor_Skeuomorphic::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    const auto& background = BackgroundImage.get();
    g.drawImage(background, 0, 0, editorWidth, editorHeight, 0, 0, background.getWidth(),
                background.getHeight(), false);
}

bool PluginEditor_Skeuomorphic::keyPressed(const juce::KeyPress&)
{
    // Keys belong to the host.
    return false;
}

void PluginEditor_Skeuomorphic::resized()
{
    AuditionExtension->setBounds(62, 119, 137, 84);
    MasterEnable->setBounds(61, 0, 117, 102);
    InfoButton->setBounds(1109, 1, 125, 92);
    LedDisplayGate->setBounds(673, 158, 53, 53);
    FundamentalSlider->setBounds(179, 59, 126, 115);
    ShelfFcSlider->setBounds(440, 59, 120, 116);
    ReleaseMsSlider->setBounds(951, 58, 127, 117);
    QSlider->setBounds(299, 161, 55, 51);
    ThresholdSlider->setBounds(809, 161, 54, 51);
    KneeSelection->setBounds(816, 49, 65, 93);
    ReductionGainSlider->setBounds(700, 59, 116, 113);
}

std::array<std::pair<AldercottKnob*, int>, 6> PluginEditor_Skeuomorphic::knobParameters() const
{
    return { { { FundamentalSlider.get(), FundamentalIndex },
               { ShelfFcSlider.get(), RangeIndex },
               { ReductionGainSlider.get(), ReductionIndex },
               { ReleaseMsSlider.get(), ReleaseIndex },
               { QSlider.get(), BandwidthIndex },
               { ThresholdSlider.get(), ThresholdIndex } } };
}

void PluginEditor_Skeuomorphic::sliderValueChanged(juce::Slider* slider)
{
    for (const auto& [knob, index] : knobParameters())
    {
        if (knob == slider)
        {
            // The value is already snapped to the knob's step.
            WriteParameter(unspiller(), index, static_cast<float>(slider->getValue()));
            return;
        }
    }
}

void PluginEditor_Skeuomorphic::timerCallback()
{
    auto& processor = unspiller();

    LedDisplayGate->setAlpha(gateLightOpacity(ReadParameter(processor, MasterBypassIndex),
                                              ReadParameter(processor, ReductionIndex),
                                              processor.DSP.GetUnspillerRatio()));

    // Lowered before the values are read, so that a change stored during the refresh raises it
    // again and is shown at the next tick.
    if (!processor.UIUpdateFlag.exchange(false, std::memory_order_acquire))
        return;

    refreshControls();
}

void PluginEditor_Skeuomorphic::refreshControls()
{
    auto& processor = unspiller();

    MasterEnable->UpdateFromDSP();
    AuditionExtension->UpdateFromDSP();
    KneeSelection->UpdateFromDSP();
    InfoButton->UpdateFromDSP();

    for (const auto& [knob, index] : knobParameters())
        knob->setValue(static_cast<double>(ReadParameter(processor, index)), juce::dontSendNotification);
}
