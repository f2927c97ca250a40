#pragma once

#include "EmbeddedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AldercottKnob;
class AldercottUnspillerAudioProcessor;

// The right-hand part of the info window: the knee knob, which the main panel lacks, and a box
// that tells the user how the plug-in is running (channel counts and the current settings).
class AldercottUnspillerAdvCtrls : public juce::Component,
                                   public juce::Slider::Listener
{
public:
    AldercottUnspillerAdvCtrls();
    ~AldercottUnspillerAdvCtrls() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged(juce::Slider* slider) override;

    // Rebuilds the running-state text and sets the knee knob, without telling anybody.
    void UpdateFromDSP();

    // Written by the info panel; nothing happens while it is null.
    AldercottUnspillerAudioProcessor* Processor = nullptr;

    static const char* info_window_plus_sign_png;
    static const int info_window_plus_sign_pngSize;

private:
    std::unique_ptr<AldercottKnob> ReachSlider;
    std::unique_ptr<juce::Label> InfoLabel;
    std::unique_ptr<juce::Label> AdvancedLabel;
    std::unique_ptr<juce::Label> KneeLabel;
    EmbeddedPicture PlusSignImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AldercottUnspillerAdvCtrls)
};
