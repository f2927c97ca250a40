/*
 * Draws the moving parts of the button artwork with JUCE: push keys, a rocker switch in its bezel,
 * and a lamp glow written pixel by pixel. drawKey, drawBezel and drawRocker paint vector shapes
 * through a caller's Graphics and read only their arguments, so they share no state. Where a bezel
 * and rocker belong together, drawBezel goes first, because the rocker is laid inside the same
 * opening and would be covered otherwise. paintGlow writes every pixel of the image it is given,
 * so anything already in that image is replaced rather than blended.
 */
#include "KeyArt.h"

#include <array>
#include <cmath>
#include <iterator>

namespace key_art
{
void drawKey (juce::Graphics& g, juce::Rectangle<float> flush, const KeyStyle& style, bool pressed)
{
    // A pressed key is drawn flat in its flush place with no flank and no lift, and returns early,
    // so none of the raised-key code below runs for it.
    if (pressed)
    {
        g.setGradientFill (juce::ColourGradient (style.face.darker (0.3f), flush.getTopLeft(),
                                                 style.face.darker (0.14f), flush.getBottomLeft(), false));
        g.fillRect (flush);
        // Sunk in: the surround shades its upper and left edges, a dark seam all round.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), flush.getTopLeft(),
                                                 juce::Colours::transparentBlack, flush.getTopLeft().translated (0.0f, 4.0f), false));
        // The 4-px band matches the gradient's span of 4 px, so the shade fades out exactly at the
        // band's lower edge.
        g.fillRect (flush.withHeight (4.0f));
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillRect (flush.withWidth (1.5f));
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        // The seam is drawn last so that it sits over the edge shading and the face fill.
        g.drawRect (flush, 1.0f);
        return;
    }

    // Adding a Point to a Rectangle moves it; with a lift of (-3, -4), for example, the face sits
    // 3 px left and 4 px up, and the flank shows along the bottom and right.
    const auto face = flush + style.lift;

    // Flank between the pressed place and the raised face.
    juce::Path flank;
    // Corners go clockwise from top-left, so index i and (i + 1) % 4 always name the two ends of
    // one edge on both rectangles.
    const auto corners = [] (juce::Rectangle<float> r) {
        return std::array<juce::Point<float>, 4> { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() };
    };
    const auto a = corners (flush), b = corners (face);
    // Each pass closes a quad that joins one edge of the flush rectangle to the same edge of the
    // face, giving four sub-paths, one per side.
    for (size_t i = 0; i < 4; ++i)
    {
        flank.startNewSubPath (a[i]);
        flank.lineTo (a[(i + 1) % 4]);
        flank.lineTo (b[(i + 1) % 4]);
        flank.lineTo (b[i]);
        flank.closeSubPath();
    }
    g.setGradientFill (juce::ColourGradient (style.side.brighter (0.15f), flush.getTopLeft(),
                                             style.side.darker (0.35f), flush.getBottomLeft(), false));
    // The flank is filled before the face, so the face covers the quads' inner parts and only the
    // strip between the two outlines stays visible.
    g.fillPath (flank);

    g.setGradientFill (juce::ColourGradient (style.face.brighter (0.06f), face.getTopLeft(),
                                             style.face.darker (0.06f), face.getBottomLeft(), false));
    g.fillRect (face);

    // Light bevel along the left and top, shade along the bottom and right.
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRect (face.withWidth (2.0f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillRect (face.withHeight (1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    // Trimming all but the last 1.5 px leaves a strip along the bottom; the next line does the
    // same with 1 px along the right.
    g.fillRect (face.withTrimmedTop (face.getHeight() - 1.5f));
    g.fillRect (face.withTrimmedLeft (face.getWidth() - 1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // Expanded by half a pixel, the outline lies just outside the face and does not cover the
    // bevel strips.
    g.drawRect (face.expanded (0.5f), 0.6f);
}

void drawBezel (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> opening)
{
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The drop shadow is filled first, offset down and right and half a pixel larger, so the
    // moulding drawn next covers all of it except a rim below and to the right.
    g.fillRect (outer.translated (1.0f, 1.5f).expanded (0.5f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (40, 40, 43), outer.getTopLeft(),
                                             juce::Colour (14, 14, 15), outer.getBottomRight(), false));
    g.fillRect (outer);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawRect (outer, 1.0f);
    g.setColour (juce::Colours::black);
    g.fillRect (opening);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // Trimming to the opening's last row and then moving it down by 1 px puts the lit lip just
    // below the opening.
    g.fillRect (opening.withTrimmedTop (opening.getHeight() - 1.0f).translated (0.0f, 1.0f));
}

void drawRocker (juce::Graphics& g, juce::Rectangle<float> opening, bool lowerHalfPressed, juce::Typeface::Ptr legend)
{
    // The 2-px inset leaves a strip of the black opening showing around the rocker.
    const auto rocker = opening.reduced (2.0f);
    const auto upper = rocker.withBottom (rocker.getCentreY());
    const auto lower = rocker.withTop (rocker.getCentreY());
    const auto raised = lowerHalfPressed ? upper : lower;
    const auto sunk = lowerHalfPressed ? lower : upper;

    // The sunk half lies back in the shadow of the raised one.
    const auto pivotSide = lowerHalfPressed ? sunk.getTopLeft() : sunk.getBottomLeft();
    // The gradient runs from the pivot (the rocker's centre line) to the sunk half's outer end, so
    // the sunk half is darkest next to the raised one.
    const auto farSide = lowerHalfPressed ? sunk.getBottomLeft() : sunk.getTopLeft();
    g.setGradientFill (juce::ColourGradient (juce::Colour (6, 6, 7), pivotSide, juce::Colour (30, 30, 33), farSide, false));
    g.fillRect (sunk);

    // The raised half catches the light toward its outer end.
    const auto raisedEnd = lowerHalfPressed ? raised.getTopLeft() : raised.getBottomLeft();
    const auto raisedPivot = lowerHalfPressed ? raised.getBottomLeft() : raised.getTopLeft();
    // The bright stop lies at the raised half's outer end and the dark stop at the pivot; the
    // extra stop at 0.25 keeps a quarter of the way from the end lighter than a two-stop blend
    // would.
    juce::ColourGradient body (juce::Colour (78, 78, 82), raisedEnd, juce::Colour (26, 26, 28), raisedPivot, false);
    body.addColour (0.25, juce::Colour (54, 54, 58));
    g.setGradientFill (body);
    g.fillRect (raised);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    // A 1.5-px highlight goes on the raised half's outer edge: its top when the lower half is
    // pressed, its bottom otherwise.
    g.fillRect (lowerHalfPressed ? raised.withHeight (1.5f) : raised.withTrimmedTop (raised.getHeight() - 1.5f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (raised.withWidth (1.5f));

    // Shadow of the raised half falling across the pivot.
    const auto shadow = lowerHalfPressed ? sunk.withHeight (5.0f) : sunk.withTrimmedTop (sunk.getHeight() - 5.0f);
    // The band is 5 px of the sunk half next to the pivot, fading from 0.7 black at the pivot to
    // clear.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f),
                                             lowerHalfPressed ? shadow.getTopLeft() : shadow.getBottomLeft(),
                                             juce::Colours::transparentBlack,
                                             lowerHalfPressed ? shadow.getBottomLeft() : shadow.getTopLeft(), false));
    g.fillRect (shadow);

    // Legends: O on the upper half, I on the lower; the sunk one seen a little foreshortened and dimmer.
    const auto drawLegend = [&] (const juce::String& text, juce::Rectangle<float> half, bool isSunk) {
        juce::Path glyph;
        juce::GlyphArrangement glyphs;
        // The glyph is laid out at height 100 and then scaled down by its own ink bounds, so the
        // size of the legend does not depend on the font's metrics.
        glyphs.addLineOfText (juce::Font (legend).withHeight (100.0f), text, 0.0f, 0.0f);
        glyphs.createPath (glyph);
        const auto h = isSunk ? 9.5f : 11.0f;
        const auto b = glyph.getBounds();
        // For example, a glyph whose ink is 70 units high gets s = 11 / 70 ≈ 0.157 when raised.
        const auto s = h / b.getHeight();
        // The transform moves the glyph's ink centre to the origin, scales it, then moves it to
        // the centre of its half.
        glyph.applyTransform (juce::AffineTransform::translation (-b.getCentreX(), -b.getCentreY()).scaled (s)
                                  .translated (half.getCentre()));
        g.setColour (juce::Colour (236, 236, 238).withAlpha (isSunk ? 0.78f : 0.95f));
        g.fillPath (glyph);
    };
    // Each legend stays on its own half; only the half that is sunk gets the smaller, dimmer
    // drawing.
    drawLegend ("O", upper, ! lowerHalfPressed);
    drawLegend ("I", lower, lowerHalfPressed);
}

void paintGlow (juce::Image& image, juce::Point<float> centre, float radius)
{
    // Colour stops by distance from the centre, as a fraction of the radius.
    struct Stop { float at; float r, g, b, a; };
    // The radii of the stops rise from 0 to 1. A pixel whose distance is 1 or more falls in no
    // interval and stays transparent black.
    static constexpr Stop stops[] = {
        { 0.00f, 249, 248, 253, 1.00f },
        { 0.12f, 246, 244, 252, 0.97f },
        { 0.30f, 197, 179, 228, 0.80f },
        { 0.60f, 118,  91, 181, 0.38f },
        { 0.85f, 100,  70, 170, 0.08f },
        { 1.00f,  90,  60, 160, 0.00f },
    };

    // writeOnly is enough because every pixel of the image is set in the loop below.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Pixel centres are used, and the distance is divided by the radius, so d is a
            // fraction of the radius.
            const auto d = juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f).getDistanceFrom (centre) / radius;
            juce::Colour c (juce::Colours::transparentBlack);
            for (size_t i = 0; i + 1 < std::size (stops); ++i)
            {
                // The intervals are half-open and do not overlap, so at most one of them matches a
                // given pixel.
                if (d >= stops[i].at && d < stops[i + 1].at)
                {
                    const auto t = (d - stops[i].at) / (stops[i + 1].at - stops[i].at);
                    const auto mix = [t] (float p, float q) { return p + (q - p) * t; };
                    // For example, d = 0.45 lies in [0.30, 0.60), so t = 0.5, red = 197 + (118 −
                    // 197) × 0.5 = 157.5 (over 255), and alpha = 0.59.
                    c = juce::Colour::fromFloatRGBA (mix (stops[i].r, stops[i + 1].r) / 255.0f,
                                                     mix (stops[i].g, stops[i + 1].g) / 255.0f,
                                                     mix (stops[i].b, stops[i + 1].b) / 255.0f,
                                                     mix (stops[i].a, stops[i + 1].a));
                }
            }
            pixels.setPixelColour (x, y, c);
        }
    }
}
} // namespace key_art
