#pragma once

#include "EmbeddedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AldercottUnspillerAudioProcessor;

// The double key: audition (left) and external key (right), each up or down on its own, shown by
// one of four pictures. It sets and mirrors Audition (parameter 8) and External (3+4) (parameter 9)
// and refuses the external key, with a message, while the processor has at most one input.
class Button4Way : public juce::Component, public juce::Button::Listener
{
public:
    Button4Way();
    ~Button4Way() override;

    // Stores the processor (not owned), then shows its state.
    void SetProcessor(AldercottUnspillerAudioProcessor* processor);
    // Sets both keys from their parameters without notification: nothing is written back.
    void UpdateFromDSP();

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    static const char* aud_out_ext_out_png;
    static const int aud_out_ext_out_pngSize;
    static const char* aud_out_ext_in_png;
    static const int aud_out_ext_in_pngSize;
    static const char* aud_in_ext_out_png;
    static const int aud_in_ext_out_pngSize;
    static const char* aud_in_ext_in_png;
    static const int aud_in_ext_in_pngSize;

private:
    void RefuseExternalKey();

    EmbeddedPicture Images[4]; // indexed by 2 x audition + external
    AldercottUnspillerAudioProcessor* Processor = nullptr;
    std::unique_ptr<juce::ToggleButton> AuditionButton;
    std::unique_ptr<juce::ToggleButton> ExternalTriggerButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Button4Way)
};
