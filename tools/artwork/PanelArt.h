#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing shared by the panel pictures: the painted metal, its hardware and its lettering.
// Coordinates are pixels of the picture being drawn unless a function says otherwise.
namespace panel_art
{
// Smooth noise in -1..1 with features about `scale` pixels across; the same for the same arguments.
float valueNoise (float x, float y, float scale, juce::uint32 seed) noexcept;

// Fine per-pixel grain in -1..1, fixed by position and seed.
float grain (int x, int y, juce::uint32 seed) noexcept;

// The charcoal front panel at editor pixel (x, y): lighter and cooler toward the top-left corner,
// darker toward the bottom, warmer toward the right end, with a faint mottle and fine grain.
juce::Colour panelColourAt (int x, int y) noexcept;

// Fills `image` with the panel as it looks at the editor position `origin` of its top-left pixel,
// so that a button picture shows exactly what the background shows around it.
void paintPanel (juce::Image& image, juce::Point<int> origin);

// Typeset text as an outline, its glyphs' own box at the origin.
juce::Path textPath (juce::Typeface::Ptr typeface, const juce::String& text, float kerning = 0.0f);

// Scales `text` so that its outline is exactly `box`'s height, centred on the box (squeezed
// horizontally only if it would be wider), and returns the placed outline.
juce::Path fitText (const juce::Path& text, juce::Rectangle<float> box,
                    juce::Justification justification = juce::Justification::centred);

// Printed lettering: the ink with a faint dark edge below, as screen print on a textured panel.
void printText (juce::Graphics& g, const juce::Path& placedText, juce::Colour ink);

// Lettering pressed up out of the panel: light upper-left edge, dark lower-right edge.
void embossText (juce::Graphics& g, const juce::Path& placedText, juce::Colour face);

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngleDegrees);

// A round recess in the panel, shaded as lit from the upper left.
void drawWell (juce::Graphics& g, juce::Point<float> centre, float radius);

// A hole through the panel where a button's mechanism sits.
void drawCutOut (juce::Graphics& g, juce::Rectangle<float> hole);

// A round violet pilot lamp in a chrome bezel, lit or dark; lit spills a halo on the panel.
void drawLamp (juce::Graphics& g, juce::Point<float> centre, float radius, bool lit);

void drawPlusSign (juce::Graphics& g, juce::Point<float> centre, float armLength, float stroke,
                   juce::Colour colour);

// The maker's emblem: an open ring with side bars around a monogram, fitted into `area`.
void drawEmblem (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                 juce::Typeface::Ptr monogramTypeface);

// Deterministic pseudo-random numbers for decorative variation.
class Lcg
{
public:
    explicit Lcg (juce::uint32 seed) noexcept : state (seed) {}
    float next() noexcept; // 0..1
private:
    juce::uint32 state;
};
} // namespace panel_art
