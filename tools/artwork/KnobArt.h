#pragma once

#include <juce_graphics/juce_graphics.h>

// The knobs: one look per film, drawn at any pointer angle, and the film strip of 200 frames.
namespace knob_art
{
struct KnobLook
{
    int frameWidth = 0, frameHeight = 0;
    juce::Point<float> capCentre;      // centre of the cap, the axis the pointer turns about
    juce::Point<float> bodyOffset;     // where the foot of the body lies from the cap (perspective)
    float capRadius = 0.0f, bodyRadius = 0.0f;
    bool domed = true;                 // glossy dome on a knurled body, or flat cap in a metal bevel
    juce::Colour capColour;
    juce::Point<float> toLight;        // unit vector toward the light, in picture coordinates
    juce::Colour lightTint;            // colour of the light on glossy and metal parts
    juce::Point<float> shadowOffset;
};

// Pointer angle of film frame n in degrees clockwise from straight up, kept in 0..360 so that the
// last frame, a full turn on, is drawn exactly as the first.
float frameAngleDegrees (int frame) noexcept;

// One frame of the knob with its pointer at `angleDegrees`, transparent around the knob.
juce::Image drawKnob (const KnobLook& look, float angleDegrees);
juce::Image drawKnob (const KnobLook& look, float angleDegrees, const juce::Image& shadow);

// 10 columns by 20 rows of frames, frame n in column n mod 10 and row n div 10.
juce::Image makeFilm (const KnobLook& look);
} // namespace knob_art
