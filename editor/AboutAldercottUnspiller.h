#pragma once

#include "EmbeddedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AldercottUnspillerAdvCtrls;
class AldercottUnspillerAudioProcessor;

// The info window's content: the credits and links on the left, the advanced panel on the right.
// It shows no parameter itself; it hands the processor and the editor's refreshes on.
class AboutAldercottUnspiller : public juce::Component,
                                public juce::Button::Listener
{
public:
    AboutAldercottUnspiller();
    ~AboutAldercottUnspiller() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // Stores the pointer here and in the advanced panel; no refresh.
    void setProcessor(AldercottUnspillerAudioProcessor* processor);
    void UpdateFromDSP();

    static const char* advCtrl_png;
    static const int advCtrl_pngSize;
    static const char* fenmoorAudioShield100x60_png;
    static const int fenmoorAudioShield100x60_pngSize;
    static const char* ac_icon_png;
    static const int ac_icon_pngSize;

private:
    AldercottUnspillerAudioProcessor* Processor = nullptr;
    std::unique_ptr<juce::Label> VstCreditLabel;
    std::unique_ptr<juce::Label> VersionLabel;
    std::unique_ptr<juce::ImageButton> LogoButton;
    std::unique_ptr<juce::Label> DesignCreditLabel;
    std::unique_ptr<juce::HyperlinkButton> DesignerLink;
    std::unique_ptr<juce::Label> ProductCreditLabel;
    std::unique_ptr<juce::HyperlinkButton> MakerLink;
    std::unique_ptr<juce::Label> TrademarkLabel;
    std::unique_ptr<AldercottUnspillerAdvCtrls> AdvancedPanel;
    EmbeddedPicture BackgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutAldercottUnspiller)
};
