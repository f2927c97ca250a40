/*
 * Generates the panel artwork: a procedural painted surface, lettering, and small hardware such as
 * screws, wells, cut-outs, lamps and an emblem. panelColourAt depends only on absolute panel
 * coordinates, so paintPanel can fill any image as a window at any origin, and neighbouring tiles
 * match at their seams. Lettering goes through three steps: textPath makes an outline at height
 * 100, fitText scales it into a box, and printText or embossText paints it; drawEmblem puts its
 * own shapes through the same steps. The drawing helpers paint only through the Graphics passed to
 * them. Lcg is the one piece that carries state between calls.
 */
#include "PanelArt.h"

#include <cmath>

namespace panel_art
{
namespace
{
juce::uint32 hash (juce::int32 x, juce::int32 y, juce::uint32 seed) noexcept
{
    // Mixes the two coordinates and the seed into 32 bits with unsigned multiplies, xors and
    // shifts; unsigned arithmetic wraps, so large inputs cannot overflow.
    auto h = static_cast<juce::uint32> (x) * 0x8da6b343u ^ static_cast<juce::uint32> (y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float unitHash (juce::int32 x, juce::int32 y, juce::uint32 seed) noexcept
{
    // Keeps the low 24 bits, maps them to [0, 1], then to [−1, 1]; 0 gives −1 and 0xffffff gives
    // 1.
    return static_cast<float> (hash (x, y, seed) & 0xffffffu) / static_cast<float> (0xffffff) * 2.0f - 1.0f;
}

// This is smoothstep. It maps 0, 0.5 and 1 to themselves, with zero slope at both ends, so the
// noise cells join without creases.
float smooth (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

float clamp01 (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v); }

juce::uint8 toByte (float v) noexcept
{
    // The value is rounded and then clamped; for example, −3.4 gives 0 and 261 gives 255.
    return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (v)));
}
} // namespace

float Lcg::next() noexcept
{
    // The multiply and add wrap modulo 2^32 when state is a 32-bit unsigned value.
    state = state * 1664525u + 1013904223u;
    // With a 32-bit state, the upper 24 bits divided by 2^24 give a value in [0, 1).
    return static_cast<float> (state >> 8) / static_cast<float> (1u << 24);
}

float valueNoise (float x, float y, float scale, juce::uint32 seed) noexcept
{
    // The lattice spacing is scale. Its corner values come from unitHash, so the result lies in
    // [−1, 1].
    const auto fx = x / scale, fy = y / scale;
    // floor, not truncation, so negative coordinates fall in the correct cell; x = −5 with scale
    // 38 gives cell −1, not 0.
    const auto ix = static_cast<juce::int32> (std::floor (fx)), iy = static_cast<juce::int32> (std::floor (fy));
    const auto tx = smooth (fx - static_cast<float> (ix)), ty = smooth (fy - static_cast<float> (iy));
    // For example, x = 57 with scale 38 gives fx = 1.5 and tx = smooth(0.5) = 0.5, so the value is
    // halfway between the lattice values at 1 and 2.
    const auto top = juce::jmap (tx, unitHash (ix, iy, seed), unitHash (ix + 1, iy, seed));
    const auto bottom = juce::jmap (tx, unitHash (ix, iy + 1, seed), unitHash (ix + 1, iy + 1, seed));
    return juce::jmap (ty, top, bottom);
}

float grain (int x, int y, juce::uint32 seed) noexcept
{
    // Two draws averaged: a softer, less speckled distribution than a single uniform one.
    return 0.5f * (unitHash (x, y, seed) + unitHash (x, y, seed ^ 0x9e3779b9u));
}

juce::Colour panelColourAt (int px, int py) noexcept
{
    const auto x = static_cast<float> (px), y = static_cast<float> (py);
    float r = 78.0f, g = 77.0f, b = 78.0f;

    // Cool sheen from the upper-left corner.
    const auto corner = std::pow (clamp01 (1.0f - std::hypot (x, y * 1.6f) / 430.0f), 1.5f);
    r += 10.0f * corner; g += 15.0f * corner; b += 22.0f * corner;

    // Falling off toward the bottom edge.
    const auto bottom = std::pow (clamp01 ((y - 140.0f) / 92.0f), 1.3f);
    r -= 13.0f * bottom; g -= 12.0f * bottom; b -= 11.0f * bottom;

    // Warmer toward the right end.
    const auto warm = std::pow (clamp01 ((x - 600.0f) / 658.0f), 1.6f);
    r += 5.0f * warm; g -= 2.5f * warm; b -= 11.0f * warm;

    // A faint mottle like a powder coat, and the fine grain of its surface.
    const auto mottle = 2.2f * valueNoise (x, y, 38.0f, 11u) + 1.2f * valueNoise (x, y, 9.0f, 12u);
    const auto fine = 3.2f * grain (px, py, 13u);
    // Together the two noise terms shift all three channels by at most about ±6.6 levels, blue a
    // little more than the others, before toByte clamps.
    const auto v = mottle + fine;
    return juce::Colour (toByte (r + v), toByte (g + v), toByte (b + v * 1.05f));
}

void paintPanel (juce::Image& image, juce::Point<int> origin)
{
    // writeOnly is enough because the loop sets every pixel.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixels.setPixelColour (x, y, panelColourAt (origin.x + x, origin.y + y));
}

juce::Path textPath (juce::Typeface::Ptr typeface, const juce::String& text, float kerning)
{
    juce::GlyphArrangement glyphs;
    // Drawn at height 100, the outline has enough detail to be scaled later by fitText.
    glyphs.addLineOfText (juce::Font (typeface).withHeight (100.0f).withExtraKerningFactor (kerning), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::Path fitText (const juce::Path& text, juce::Rectangle<float> box, juce::Justification justification)
{
    const auto bounds = text.getBounds();
    // The text's ink bounds are scaled to fill the box height exactly. The width is squeezed only
    // when it would overflow, because squeeze is capped at 1.
    const auto scale = box.getHeight() / bounds.getHeight();
    const auto squeeze = juce::jmin (1.0f, box.getWidth() / (bounds.getWidth() * scale));
    // For example, a path 60 high and 240 wide fitted to a box 20 high and 50 wide: scale is 1/3,
    // the natural width is 80, squeeze is 0.625, and the width becomes 50.
    const auto width = bounds.getWidth() * scale * squeeze;

    auto left = box.getCentreX() - width * 0.5f;
    // With neither left nor right set, the text stays centred.
    if (justification.testFlags (juce::Justification::left))
        left = box.getX();
    else if (justification.testFlags (juce::Justification::right))
        left = box.getRight() - width;

    juce::Path placed (text);
    // The ink's top-left is moved to the origin first, so the scale does not shift the text, and
    // then it is placed at the box's top.
    placed.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                               .scaled (scale * squeeze, scale)
                               .translated (left, box.getY()));
    return placed;
}

void printText (juce::Graphics& g, const juce::Path& placedText, juce::Colour ink)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // A shadow 0.7 px lower is laid first, then the ink over it, leaving a thin dark line below
    // each stroke.
    g.fillPath (placedText, juce::AffineTransform::translation (0.0f, 0.7f));
    g.setColour (ink);
    g.fillPath (placedText);
}

void embossText (juce::Graphics& g, const juce::Path& placedText, juce::Colour face)
{
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // A light copy up and to the left and a dark copy down and to the right are both covered by
    // the face fill, so only thin light and dark edges show, which looks raised.
    g.fillPath (placedText, juce::AffineTransform::translation (-1.0f, -1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (placedText, juce::AffineTransform::translation (1.2f, 1.2f));
    const auto bounds = placedText.getBounds();
    g.setGradientFill (juce::ColourGradient (face.brighter (0.25f), bounds.getTopLeft(),
                                             face.darker (0.2f), bounds.getBottomLeft(), false));
    g.fillPath (placedText);
}

void drawScrew (juce::Graphics& g, juce::Point<float> c, float r, float slotAngleDegrees)
{
    const auto disc = [c] (float radius) {
        return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c);
    };

    // Shadow of the head and the countersink around it.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The shadow is 1.6 px wider than the head and offset down and to the right, so it shows
    // beyond the countersink on that side.
    g.fillEllipse (disc (r + 1.6f).translated (0.8f, 1.2f));
    // The countersink is dark at the upper left and light at the lower right, the reverse of the
    // head, so it reads as a hollow.
    g.setGradientFill (juce::ColourGradient (juce::Colour (30, 30, 32), c.translated (-r, -r),
                                             juce::Colour (120, 120, 124), c.translated (r, r), false));
    g.fillEllipse (disc (r + 1.0f));

    // Domed steel head lit from the upper left.
    juce::ColourGradient head (juce::Colour (214, 215, 218), c.translated (-r * 0.45f, -r * 0.5f),
                               juce::Colour (70, 71, 75), c.translated (r * 0.9f, r * 0.9f), true);
    head.addColour (0.45, juce::Colour (150, 151, 156));
    g.setGradientFill (head);
    g.fillEllipse (disc (r));

    // Cross recess: a dark cut with its lit far wall.
    const auto angle = juce::degreesToRadians (slotAngleDegrees);
    for (int arm = 0; arm < 2; ++arm)
    {
        const auto a = angle + static_cast<float> (arm) * juce::MathConstants<float>::halfPi;
        // Each arm reaches 0.72 r either side of the centre. Arm 1 is turned 90°, which makes the
        // cross.
        const juce::Point<float> d (std::cos (a) * r * 0.72f, std::sin (a) * r * 0.72f);
        juce::Line<float> slot (c - d, c + d);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        // The wider light stroke goes first. The narrower dark cut is moved up and to the left by
        // 0.4 px, so the light shows on the lower-right wall.
        g.drawLine (slot.withShortenedStart (0.5f).withShortenedEnd (0.5f), r * 0.3f);
        g.setColour (juce::Colour (22, 22, 24));
        g.drawLine (juce::Line<float> (slot.getStart().translated (-0.4f, -0.4f), slot.getEnd().translated (-0.4f, -0.4f)),
                    r * 0.26f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (disc (r), 0.7f);
}

void drawWell (juce::Graphics& g, juce::Point<float> c, float r)
{
    const auto disc = [c] (float radius) {
        return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c);
    };

    // Lit lower-right lip and shaded upper-left lip of the recess.
    g.setGradientFill (juce::ColourGradient (juce::Colour (24, 24, 26), c.translated (-r * 0.7f, -r * 0.7f),
                                             juce::Colour (128, 128, 132), c.translated (r * 0.7f, r * 0.7f), false));
    g.fillEllipse (disc (r + 1.5f));

    // Floor: dark, slightly lighter toward the lit side.
    juce::ColourGradient floor (juce::Colour (16, 16, 18), c.translated (-r * 0.3f, -r * 0.35f),
                                juce::Colour (38, 38, 41), c.translated (r * 0.8f, r * 0.8f), true);
    g.setGradientFill (floor);
    g.fillEllipse (disc (r));

    // The panel's edge throws a soft shadow onto the floor from the upper left.
    juce::Path ring;
    ring.addEllipse (disc (r));
    // The second disc is moved by (0.07 r, 0.09 r); for example, (0.7, 0.9) for r = 10.
    ring.addEllipse (disc (r).translated (r * 0.07f, r * 0.09f));
    // Even-odd filling darkens only where the two discs do not overlap: a crescent along the
    // upper-left inside of the floor and one just past the lower-right rim. Non-zero winding would
    // fill their union.
    ring.setUsingNonZeroWinding (false);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillPath (ring);
}

void drawCutOut (juce::Graphics& g, juce::Rectangle<float> hole)
{
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    // The light copy goes down and to the right and the dark copy up and to the left, and the
    // black hole covers their middles, so only offset rims show.
    g.fillRect (hole.expanded (1.0f).translated (0.6f, 0.8f));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (hole.expanded (1.0f).translated (-0.4f, -0.5f));
    g.setColour (juce::Colour (7, 7, 8));
    g.fillRect (hole);
}

void drawLamp (juce::Graphics& g, juce::Point<float> c, float r, bool lit)
{
    const auto disc = [c] (float radius) {
        return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c);
    };

    if (lit)
    {
        // Light thrown on the panel around the bezel.
        juce::ColourGradient halo (juce::Colour (190, 165, 240).withAlpha (0.55f), c,
                                   juce::Colour (150, 110, 230).withAlpha (0.0f), c.translated (r * 2.1f, 0.0f), true);
        g.setGradientFill (halo);
        // The halo reaches 2.1 r. Its radial gradient fades to zero alpha at that same radius, so
        // the halo has no hard edge.
        g.fillEllipse (disc (r * 2.1f));
    }

    // Chrome bezel ring.
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillEllipse (disc (r + 0.8f).translated (0.6f, 0.9f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (225, 226, 230), c.translated (-r, -r),
                                             juce::Colour (60, 60, 66), c.translated (r, r), false));
    g.fillEllipse (disc (r));
    // The inner disc reverses the outer ring's gradient, so the band between 0.8 r and r looks
    // like a bevel.
    g.setGradientFill (juce::ColourGradient (juce::Colour (50, 50, 56), c.translated (-r, -r),
                                             juce::Colour (200, 200, 206), c.translated (r, r), false));
    g.fillEllipse (disc (r * 0.8f));

    const auto lens = disc (r * 0.68f);
    if (lit)
    {
        // The radial glow is centred on the lens and fades to violet at the lens edge, 0.68 r.
        juce::ColourGradient glow (juce::Colour (239, 235, 248), c, juce::Colour (150, 110, 226), c.translated (r * 0.68f, 0.0f), true);
        glow.addColour (0.35, juce::Colour (236, 231, 249));
        glow.addColour (0.7, juce::Colour (197, 179, 228));
        g.setGradientFill (glow);
        g.fillEllipse (lens);
    }
    else
    {
        // The unlit dome's centre is set down and to the right of the lens centre, so the upper
        // left stays darkest.
        juce::ColourGradient dome (juce::Colour (104, 70, 170), c.translated (r * 0.15f, r * 0.25f),
                                   juce::Colour (40, 18, 84), c.translated (-r * 0.6f, -r * 0.6f), true);
        dome.addColour (0.5, juce::Colour (63, 30, 127));
        g.setGradientFill (dome);
        g.fillEllipse (lens);
    }

    // Reflection of the room in the lens.
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.6f : 0.45f));
    // The reflection is drawn last, over either lens, and is brighter when the lamp is lit.
    g.fillEllipse (juce::Rectangle<float> (r * 0.42f, r * 0.3f).withCentre (c.translated (-r * 0.22f, -r * 0.34f)));
}

void drawPlusSign (juce::Graphics& g, juce::Point<float> c, float armLength, float stroke, juce::Colour colour)
{
    g.setColour (colour);
    // armLength is the full length of each bar, not half of it; for example, armLength 8 with
    // stroke 2 gives an 8 × 2 bar and a 2 × 8 bar crossing at c.
    g.fillRect (juce::Rectangle<float> (armLength, stroke).withCentre (c));
    g.fillRect (juce::Rectangle<float> (stroke, armLength).withCentre (c));
}

void drawEmblem (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, juce::Typeface::Ptr monogramTypeface)
{
    // Designed in a 105 x 80 box, then fitted.
    const auto scale = juce::jmin (area.getWidth() / 105.0f, area.getHeight() / 80.0f);
    // The design centre (52.5, 40) maps to the area's centre.
    const auto toArea = juce::AffineTransform::translation (-52.5f, -40.0f).scaled (scale).translated (area.getCentre());

    juce::Path shape;
    const juce::Point<float> c (52.5f, 40.0f);
    const float ringRadius = 36.5f, ringWidth = 4.0f;

    // The ring, open at the bottom.
    juce::Path arc;
    // The arc runs clockwise from −152° to 152°, measured from straight up, which leaves a 56° gap
    // centred at the bottom.
    arc.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, juce::degreesToRadians (-152.0f),
                       juce::degreesToRadians (152.0f), true);
    // Butt caps end the stroke exactly at the arc's ends, so the gap keeps its width.
    juce::PathStrokeType (ringWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (shape, arc);

    // Side bars at the ring's waist.
    shape.addRectangle (0.0f, c.y - 1.5f, 12.0f, 3.0f);
    shape.addRectangle (93.0f, c.y - 1.5f, 12.0f, 3.0f);
    shape.addRectangle (3.0f, c.y + 4.0f, 9.0f, 1.4f);
    shape.addRectangle (93.0f, c.y + 4.0f, 9.0f, 1.4f);

    // Monogram.
    shape.addPath (fitText (textPath (monogramTypeface, "ac", -0.04f), { 28.0f, 22.0f, 49.0f, 30.0f }));

    // Base line under the monogram, closing the ring's gap.
    shape.addRectangle (33.0f, 62.0f, 39.0f, 2.2f);

    // Every piece sits in one path, which is moved into the area once and embossed once. Non-zero
    // filling merges the overlapping pieces into a single raised shape.
    shape.applyTransform (toArea);
    embossText (g, shape, colour);
}
} // namespace panel_art
