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

    // Each a grid of 10 x 20 frames compiled in pieces: a knob decodes only the pieces it shows.
    static const EmbeddedFilm knob_1_all_film;
    static const EmbeddedFilm knob_2_all_film;
    static const EmbeddedFilm knob_3_all_film;
    static const EmbeddedFilm knob_4_all_film;
    static const EmbeddedFilm knob_5_all_film;
    static const EmbeddedFilm knob_6_all_film;

private:
    LookAndFeel_Skeuomorphic Skin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AldercottKnob)
};
