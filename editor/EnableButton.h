#pragma once

#include "EmbeddedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AldercottUnspillerAudioProcessor;

// The master switch: a rocker with a pilot lamp. Switch on means processing, so it sets and mirrors
// Master Bypass (parameter 0) inverted. An invisible toggle over the rocker takes the clicks.
class EnableButton : public juce::Component, public juce::Button::Listener
{
public:
    EnableButton();
    ~EnableButton() override;

    // Stores the processor (not owned), then shows its state.
    void SetProcessor(AldercottUnspillerAudioProcessor* processor);
    // Sets the switch from Master Bypass without notification: nothing is written back.
    void UpdateFromDSP();

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    static const char* unspiller_on_png;
    static const int unspiller_on_pngSize;
    static const char* unspiller_off_png;
    static const int unspiller_off_pngSize;

private:
    EmbeddedPicture OnImage;
    EmbeddedPicture OffImage;
    AldercottUnspillerAudioProcessor* Processor = nullptr;
    std::unique_ptr<juce::ToggleButton> HitArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnableButton)
};
