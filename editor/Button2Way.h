#pragma once

#include "EmbeddedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AldercottUnspillerAudioProcessor;

// The knee-type selector: two stacked keys, hard knee above and soft knee below, of which one is
// drawn pressed. It sets and mirrors Knee Type (parameter 10). Two invisible radio toggles take
// the clicks; the picture is painted over them.
class Button2Way : public juce::Component, public juce::Button::Listener
{
public:
    Button2Way();
    ~Button2Way() override;

    // Stores the processor (not owned), then shows its state.
    void SetProcessor(AldercottUnspillerAudioProcessor* processor);
    // Sets the keys from Knee Type without notification: nothing is written back.
    void UpdateFromDSP();

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    static const char* knee_hard_png;
    static const int knee_hard_pngSize;
    static const char* knee_soft_png;
    static const int knee_soft_pngSize;

private:
    EmbeddedPicture Images[2]; // [0] hard knee pressed, [1] soft knee pressed
    AldercottUnspillerAudioProcessor* Processor = nullptr;
    std::unique_ptr<juce::ToggleButton> HardKneeButton;
    std::unique_ptr<juce::ToggleButton> SoftKneeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Button2Way)
};
