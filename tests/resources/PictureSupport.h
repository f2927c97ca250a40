#pragma once

#include "EmbeddedFilm.h"

#include <juce_graphics/juce_graphics.h>

#include <ostream>
#include <vector>

// The embedded pictures as the editor uses them, and small pixel helpers for the tests.
namespace pictures
{
struct Embedded
{
    const char* stem;
    const char* const* data;   // the owner's <stem>_png member; null for a film
    const int* size;           // the owner's <stem>_pngSize member; null for a film
    int width, height;
    bool hasAlpha;
    const EmbeddedFilm* film;  // the owner's <stem>_film member, a film compiled in pieces
};

const std::vector<Embedded>& all();
const Embedded& byStem (const juce::String& stem);

// Decoded through JUCE's image cache, as the editor's components decode them; a film's pieces put
// together into the whole grid.
juce::Image decode (const Embedded& picture);
juce::Image decode (const juce::String& stem);

float luminance (juce::Colour c) noexcept;

// The editor's placement of the children that show these pictures (x, y, width, height).
namespace editor
{
inline const juce::Rectangle<int> auditionExtension { 62, 119, 137, 84 };
inline const juce::Rectangle<int> masterEnable { 61, 0, 117, 102 };
inline const juce::Rectangle<int> infoButton { 1109, 1, 125, 92 };
inline const juce::Rectangle<int> gateLight { 673, 158, 53, 53 };
inline const juce::Rectangle<int> kneeSelection { 816, 49, 65, 93 };
} // namespace editor

struct Knob
{
    const char* film;
    juce::Rectangle<int> bounds;   // in the editor; one frame has exactly this size
};

const std::vector<Knob>& knobs();
} // namespace pictures

namespace pictures
{
inline void PrintTo (const Knob& knob, std::ostream* out) { *out << knob.film; }
} // namespace pictures
