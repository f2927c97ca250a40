#pragma once

#include "EmbeddedPicture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <utility>

class AboutButton;
class AldercottKnob;
class AldercottUnspillerAudioProcessor;
class Button2Way;
class Button4Way;
class EnableButton;
class GateLight;

// The plug-in's fixed-size bitmap editor. Knob moves go straight to the host; every 25 ms the
// gate light follows the gain reduction and, when the processor has flagged a change, every
// control is set back in line with the parameters.
class PluginEditor_Skeuomorphic : public juce::AudioProcessorEditor,
                                  public juce::Timer,
                                  public juce::Slider::Listener
{
public:
    explicit PluginEditor_Skeuomorphic(AldercottUnspillerAudioProcessor* processor);
    ~PluginEditor_Skeuomorphic() override;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;
    void sliderValueChanged(juce::Slider* slider) override;

    static const char* unspiller_background_png;
    static const int unspiller_background_pngSize;

private:
    AldercottUnspillerAudioProcessor& unspiller() const noexcept;
    // The six knobs with their parameter indices, in the order the refresh sets them.
    std::array<std::pair<AldercottKnob*, int>, 6> knobParameters() const;
    void refreshControls();

    juce::TooltipWindow Tooltips { nullptr, 700 };
    std::unique_ptr<Button4Way> AuditionExtension;
    std::unique_ptr<EnableButton> MasterEnable;
    std::unique_ptr<AboutButton> InfoButton;
    std::unique_ptr<GateLight> LedDisplayGate;
    std::unique_ptr<AldercottKnob> FundamentalSlider;
    std::unique_ptr<AldercottKnob> ShelfFcSlider;
    std::unique_ptr<AldercottKnob> ReleaseMsSlider;
    std::unique_ptr<AldercottKnob> QSlider;
    std::unique_ptr<AldercottKnob> ThresholdSlider;
    std::unique_ptr<Button2Way> KneeSelection;
    std::unique_ptr<AldercottKnob> ReductionGainSlider;
    EmbeddedPicture BackgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor_Skeuomorphic)
};
