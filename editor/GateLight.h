#pragma once

#include "EmbeddedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The gate light: a lit LED with its glow, 53 x 53 pixels. It knows nothing of the gain; its owner
// dims it through the component alpha.
class GateLight : public juce::Component
{
public:
    GateLight();
    ~GateLight() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    static const char* led_on_glow_png;
    static const int led_on_glow_pngSize;

private:
    float Opacity = 1.0f;
    EmbeddedPicture LedImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GateLight)
};
