#pragma once

#include <juce_graphics/juce_graphics.h>

// The moving hardware of the button pictures: push keys, the rocker switch, the lamp glow.
namespace key_art
{
struct KeyStyle
{
    juce::Colour face;
    juce::Colour side;          // the key's flank where it stands out of the panel
    juce::Point<float> lift;    // where a raised key's face lies relative to its pressed place
};

// A push key whose face, when pressed, fills `flush`; a raised key's face is moved by the style's
// lift and shows its flank on the opposite side, with a light bevel along its left edge.
void drawKey (juce::Graphics& g, juce::Rectangle<float> flush, const KeyStyle& style, bool pressed);

// A black rocker in its opening; the pressed half sinks in, the other half stands out toward the viewer.
void drawRocker (juce::Graphics& g, juce::Rectangle<float> opening, bool lowerHalfPressed,
                 juce::Typeface::Ptr legendTypeface);

// A square bezel (black moulding with a lit lower lip) around `opening`.
void drawBezel (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> opening);

// The gate light's glow: a near-white core fading through lavender and violet to nothing at
// `radius`, drawn per pixel around `centre` onto a transparent ARGB image.
void paintGlow (juce::Image& image, juce::Point<float> centre, float radius);
} // namespace key_art
