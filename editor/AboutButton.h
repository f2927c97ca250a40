#pragma once

#include "EmbeddedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AboutDialog;
class AldercottUnspillerAudioProcessor;

// The info key: opens and closes the info window and draws itself pressed while the window shows.
// A slow timer brings the key back up when the window was closed from the window itself.
class AboutButton : public juce::Component,
                    public juce::Timer,
                    public juce::Button::Listener
{
public:
    AboutButton();
    ~AboutButton() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;

    // Stores the pointer and hands it to the info panel; no refresh.
    void setProcessor(AldercottUnspillerAudioProcessor* processor);
    // Forwards the editor's refresh to the info panel, shown or not.
    void UpdateFromDSP();

    static const char* info_button_in_png;
    static const int info_button_in_pngSize;
    static const char* info_button_out_png;
    static const int info_button_out_pngSize;

private:
    AldercottUnspillerAudioProcessor* Processor = nullptr;
    std::unique_ptr<AboutDialog> Dialog;
    EmbeddedPicture InImage;
    EmbeddedPicture OutImage;
    std::unique_ptr<juce::ToggleButton> HitArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutButton)
};
