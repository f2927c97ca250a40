#pragma once

#include "LookAndFeel_Skeuomorphic.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider drawn from a film strip of pre-rendered knob frames through its own image skin.
// The owner sets range, step, style and text box, then installs a film with SetKnobFilm.
class AldercottKnob : public juce::Slider
{
public:
    // The films, one per knob look; the value indexes the embedded pictures below.
    enum AldercottKnobFilms : int
    {
        KnobFilm1 = 0, // Fundamental
        KnobFilm2,     // Range
        KnobFilm3,     // Reduction
        KnobFilm4,     // Release
        KnobFilm5,     // Bandwidth
        KnobFilm6      // Threshold and the knee of the advanced panel
    };

    explicit AldercottKnob(const juce::String& name);
    ~AldercottKnob() override;

    // Installs the film and draws the knob with it from now on; a value outside the films leaves the
    // knob's look as it was.
    void SetKnobFilm(AldercottKnobFilms film);

    void paint(juce::Graphics&) override;
    void resized() override;

    static const char* knob_1_all_png;
    static const int knob_1_all_pngSize;
    static const char* knob_2_all_png;
    static const int knob_2_all_pngSize;
    static const char* knob_3_all_png;
    static const int knob_3_all_pngSize;
    static const char* knob_4_all_png;
    static const int knob_4_all_pngSize;
    static const char* knob_5_all_png;
    static const int knob_5_all_pngSize;
    static const char* knob_6_all_png;
    static const int knob_6_all_pngSize;

private:
    LookAndFeel_Skeuomorphic Skin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AldercottKnob)
};
