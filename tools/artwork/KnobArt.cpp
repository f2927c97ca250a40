/*
 * Renders one rotary knob as transparent ARGB frames and packs 200 of them into a film strip. Each
 * frame is built by laying layers over a shared panel shadow. A domed knob gets a knurled side, a
 * toothed top rim, a glossy cap, a pointer and a gloss. A flat knob gets only a metal bevel with a
 * cap and a pointer. Only the teeth, ridges and pointer depend on the angle, so makeFilm computes
 * the shadow once and passes it to every frame through the three-argument drawKnob; the
 * two-argument form builds it again on each call. The helpers in the anonymous namespace read only
 * the KnobLook and the angle they are given.
 */
#include "KnobArt.h"

#include <cmath>

namespace knob_art
{
namespace
{
// The 10 × 20 grid gives 200 frames, which matches the 199 divisor in frameAngleDegrees.
constexpr int filmColumns = 10, filmRows = 20;
constexpr int knurlRidges = 60;

// Returns the bounding square of a circle of radius r centred at c, in the form that fillEllipse
// and drawEllipse take.
juce::Rectangle<float> disc (juce::Point<float> c, float r)
{
    return juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c);
}

// Measures angles clockwise from straight up in screen coordinates, where y grows downward; angle
// 0 gives (c.x, c.y − r), and π/2 gives (c.x + r, c.y).
juce::Point<float> polar (juce::Point<float> c, float r, float radiansFromUp)
{
    return { c.x + r * std::sin (radiansFromUp), c.y - r * std::cos (radiansFromUp) };
}

// The body seen in perspective: the hull of its top rim (around the cap) and its foot, traced as
// one outline so that no seam shows where the flanks meet the rims.
juce::Path bodyOutline (const KnobLook& look)
{
    // The body is modelled as two circles of radius bodyRadius, one around the cap and one at the
    // foot, and the outline is their convex hull.
    const auto top = look.capCentre, foot = look.capCentre + look.bodyOffset;
    const auto r = look.bodyRadius;
    juce::Path p;
    const auto length = look.bodyOffset.getDistanceFromOrigin();
    // With no offset there is no hull to trace, only the top circle.
    if (length < 0.01f)
    {
        p.addEllipse (disc (top, r));
        return p;
    }

    // Angles clockwise from straight up, as the arcs take them.
    const auto towardFoot = std::atan2 (look.bodyOffset.x, -look.bodyOffset.y);
    const auto halfPi = juce::MathConstants<float>::halfPi, pi = juce::MathConstants<float>::pi;
    // The half of the foot circle that faces away from the top; with towardFoot = π it runs from 3
    // o'clock through the bottom to 9 o'clock.
    p.addCentredArc (foot.x, foot.y, r, r, 0.0f, towardFoot - halfPi, towardFoot + halfPi, true);
    // Passing false joins this arc to the previous one with a straight line, which forms one
    // flank; closeSubPath adds the other flank.
    p.addCentredArc (top.x, top.y, r, r, 0.0f, towardFoot + halfPi, towardFoot + halfPi + pi, false);
    p.closeSubPath();
    return p;
}

// The soft shadow on the panel, the same in every frame. Its faint tail is faded out toward the
// frame's edges so that the frame stays clear all round.
juce::Image shadowImage (const KnobLook& look)
{
    // The third argument clears the image, so everything outside the shadow stays fully
    // transparent.
    juce::Image image (juce::Image::ARGB, look.frameWidth, look.frameHeight, true);
    {
        // The Graphics lives in its own block, so drawing has finished before the pixels are
        // opened for reading and writing below.
        juce::Graphics g (image);
        auto outline = bodyOutline (look);
        outline.applyTransform (juce::AffineTransform::translation (look.shadowOffset));
        // The blur radius is 7 px for a domed knob and 4 px for a flat one.
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), look.domed ? 7 : 4, {}).drawForPath (g, outline);
    }

    constexpr float clearEdge = 3.0f, fadeWidth = 5.0f;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // edge is the pixel's distance, in whole pixels, to the nearest image border.
            const auto edge = static_cast<float> (juce::jmin (x, y, image.getWidth() - 1 - x, image.getHeight() - 1 - y));
            // keep is 0 for the outer 3 px and ramps over the next 5 px; for example, edge 5 gives
            // 0.4, and edge 8 or more gives 1, which leaves the pixel untouched.
            const auto keep = juce::jlimit (0.0f, 1.0f, (edge - clearEdge) / fadeWidth);
            if (keep < 1.0f)
                pixels.setPixelColour (x, y, pixels.getPixelColour (x, y).withMultipliedAlpha (keep));
        }
    }
    return image;
}

void drawKnurledSide (juce::Graphics& g, const KnobLook& look, float angle)
{
    const auto top = look.capCentre, foot = look.capCentre + look.bodyOffset;
    const auto r = look.bodyRadius;
    const auto outline = bodyOutline (look);

    // The base gradient runs from the lit side of the top rim to the far side of the foot.
    g.setGradientFill (juce::ColourGradient (juce::Colour (44, 44, 47), top + look.toLight * r,
                                             juce::Colour (12, 12, 13), foot - look.toLight * r, false));
    g.fillPath (outline);

    const auto length = look.bodyOffset.getDistanceFromOrigin();
    // With an offset under half a pixel, no flank is visible, so the ridges and the shading are
    // skipped.
    if (length < 0.5f)
        return;

    // Ridges run from the top rim to the foot; only those on the flank facing us show.
    const auto towardFoot = look.bodyOffset / length;
    // The scoped state restores the clip when the function returns, so the ridges and the final
    // shading stay inside the outline without clipping the layers drawn later.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (outline);
    for (int k = 0; k < knurlRidges; ++k)
    {
        // The same 60 angles as the top-rim teeth, turned by the pointer angle, so the ridges move
        // with the knob.
        const auto a = angle + juce::MathConstants<float>::twoPi * static_cast<float> (k) / static_cast<float> (knurlRidges);
        const juce::Point<float> u (std::sin (a), -std::cos (a));
        // facing is the cosine between the ridge's rim direction and the foot direction. For
        // example, with the foot straight below, a ridge pointing straight up gives −1 and is
        // skipped, while one pointing down gives 1.
        const auto facing = u.x * towardFoot.x + u.y * towardFoot.y;
        if (facing <= 0.0f)
            continue;
        // The 0.35 floor keeps ridges that face away from the light faintly visible.
        const auto lit = juce::jlimit (0.0f, 1.0f, 0.35f + 0.65f * (u.x * look.toLight.x + u.y * look.toLight.y));
        g.setColour (juce::Colours::white.withAlpha (0.08f + 0.3f * lit * facing));
        g.drawLine ({ top + u * r, foot + u * r }, 1.1f);
        // The dark groove sits half a ridge spacing (3°) past each light line, so the light lines
        // and grooves alternate.
        const auto a2 = a + juce::MathConstants<float>::pi / static_cast<float> (knurlRidges);
        const juce::Point<float> v (std::sin (a2), -std::cos (a2));
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine ({ top + v * r, foot + v * r }, 1.0f);
    }

    // Rounded flank: darkest at its silhouette, with a soft sheen where it turns to the light.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, top,
                                             juce::Colours::black.withAlpha (0.55f), foot + towardFoot * r, false));
    g.fillPath (outline);
}

void drawTopRim (juce::Graphics& g, const KnobLook& look, float angle)
{
    const auto c = look.capCentre;
    // The rim disc is shaded across its full bodyRadius, and the cap drawn later covers its
    // middle.
    g.setGradientFill (juce::ColourGradient (juce::Colour (70, 70, 74), c + look.toLight * look.bodyRadius,
                                             juce::Colour (18, 18, 20), c - look.toLight * look.bodyRadius, false));
    g.fillEllipse (disc (c, look.bodyRadius));

    // Knurl teeth on the top edge, turning with the knob.
    for (int k = 0; k < knurlRidges; ++k)
    {
        const auto a = angle + juce::MathConstants<float>::twoPi * static_cast<float> (k) / static_cast<float> (knurlRidges);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The teeth reach from just outside the cap to just inside the rim, so the cap does not
        // cover them.
        g.drawLine ({ polar (c, look.capRadius + 0.5f, a), polar (c, look.bodyRadius - 0.3f, a) }, 0.9f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (disc (c, look.bodyRadius - 0.4f), 0.8f);
}

void drawDomedCap (juce::Graphics& g, const KnobLook& look)
{
    const auto c = look.capCentre;
    const auto r = look.capRadius;
    const auto lit = look.lightTint;

    // Shade the dome from its lit shoulder to the far rim.
    const auto hot = c + look.toLight * (r * 0.42f);
    // This is a radial gradient centred 0.42 r toward the light. With a unit toLight, its edge
    // stop reaches the far rim 1.42 r away, so the dark edge colour falls on the side away from
    // the light.
    juce::ColourGradient dome (juce::Colour (250, 250, 249).overlaidWith (lit.withAlpha (0.25f)), hot,
                               juce::Colour (104, 105, 110), c - look.toLight * r, true);
    dome.addColour (0.3, juce::Colour (232, 232, 232).overlaidWith (lit.withAlpha (0.18f)));
    dome.addColour (0.62, juce::Colour (200, 200, 203));
    dome.addColour (0.85, juce::Colour (158, 158, 163));
    g.setGradientFill (dome);
    g.fillEllipse (disc (c, r));

    // Rim where the dome meets the body.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (disc (c, r - 0.4f), 1.0f);
}

void drawFlatCap (juce::Graphics& g, const KnobLook& look)
{
    const auto c = look.capCentre;
    const auto rOuter = look.bodyRadius, rCap = look.capRadius;

    // Polished metal bevel: bright where it faces the light, with a second glint opposite.
    juce::ColourGradient metal (juce::Colour (245, 245, 247).overlaidWith (look.lightTint.withAlpha (0.2f)),
                                c + look.toLight * rOuter, juce::Colour (70, 71, 76), c - look.toLight * rOuter, false);
    metal.addColour (0.45, juce::Colour (150, 151, 156));
    metal.addColour (0.8, juce::Colour (96, 97, 102));
    metal.addColour (0.9, juce::Colour (185, 186, 192));
    g.setGradientFill (metal);
    g.fillEllipse (disc (c, rOuter));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (disc (c, rOuter - 0.3f), 0.8f);

    // The cap sits a step down inside the bevel: a dark seam, then a flat face.
    g.setColour (juce::Colour (30, 30, 32));
    // The dark disc is 0.8 px wider than the cap, so after the cap is drawn only a thin seam of it
    // shows.
    g.fillEllipse (disc (c, rCap + 0.8f));
    g.setGradientFill (juce::ColourGradient (look.capColour.brighter (0.08f), c + look.toLight * rCap,
                                             look.capColour.darker (0.12f), c - look.toLight * rCap, false));
    g.fillEllipse (disc (c, rCap));
}

void drawPointer (juce::Graphics& g, const KnobLook& look, float angle)
{
    const auto rCap = look.capRadius;
    // For example, a domed knob with a capRadius of 10 gets a dot of radius 1.2, placed 7 from the
    // centre.
    const auto dotRadius = look.domed ? rCap * 0.12f : rCap * 0.2f;
    const auto p = polar (look.capCentre, rCap * (look.domed ? 0.7f : 0.62f), angle);

    // A drilled dot: dark, with a light lip on the side away from the light.
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // The lip disc is offset 0.7 px away from the light and drawn first, so the dark dot leaves
    // only a crescent of it showing.
    g.fillEllipse (disc (p - look.toLight * 0.7f, dotRadius));
    g.setColour (juce::Colour (10, 10, 11));
    g.fillEllipse (disc (p, dotRadius));
}

void drawGloss (juce::Graphics& g, const KnobLook& look)
{
    const auto c = look.capCentre;
    const auto r = look.capRadius;

    // Window reflection on the lit shoulder, a softer bounce on the far side.
    const auto spot = c + look.toLight * (r * 0.5f);
    // Adding π/2 to the light's direction turns the ovals so that their long axes lie across the
    // line toward the light.
    const auto tilt = std::atan2 (look.toLight.y, look.toLight.x) + juce::MathConstants<float>::halfPi;
    juce::ColourGradient bloom (juce::Colours::white.withAlpha (0.7f), spot,
                                juce::Colours::white.withAlpha (0.0f), spot + juce::Point<float> (r * 0.45f, 0.0f), true);
    g.setGradientFill (bloom);
    juce::Path oval;
    // The oval is built around the origin so that the rotation in fillPath turns it about its own
    // centre before it is moved to the spot.
    oval.addEllipse (juce::Rectangle<float> (r * 0.9f, r * 0.56f).withCentre ({}));
    g.fillPath (oval, juce::AffineTransform::rotation (tilt).translated (spot));

    juce::ColourGradient glint (juce::Colours::white.withAlpha (0.95f), spot,
                                juce::Colours::white.withAlpha (0.0f), spot + juce::Point<float> (r * 0.2f, 0.0f), true);
    glint.addColour (0.6, juce::Colours::white.withAlpha (0.8f));
    g.setGradientFill (glint);
    juce::Path window;
    window.addEllipse (juce::Rectangle<float> (r * 0.4f, r * 0.22f).withCentre ({}));
    g.fillPath (window, juce::AffineTransform::rotation (tilt).translated (spot));

    // The bounce sits 0.78 r from the centre on the side opposite the light.
    const auto bounce = c - look.toLight * (r * 0.78f);
    g.setGradientFill (juce::ColourGradient (look.lightTint.withAlpha (0.14f), bounce,
                                             juce::Colours::transparentWhite, bounce + juce::Point<float> (r * 0.3f, 0.0f), true));
    g.fillEllipse (disc (bounce, r * 0.3f));
}
} // namespace

float frameAngleDegrees (int frame) noexcept
{
    // Frame 0 is at 180°. Frame 199 is at 180 + 360 = 540, which fmod brings back to 180, the same
    // as frame 0.
    return std::fmod (180.0f + 360.0f * static_cast<float> (frame) / 199.0f, 360.0f);
}

juce::Image drawKnob (const KnobLook& look, float angleDegrees)
{
    return drawKnob (look, angleDegrees, shadowImage (look));
}

juce::Image drawKnob (const KnobLook& look, float angleDegrees, const juce::Image& shadow)
{
    // The image is created cleared to transparent, so each frame starts empty.
    juce::Image image (juce::Image::ARGB, look.frameWidth, look.frameHeight, true);
    juce::Graphics g (image);
    const auto angle = juce::degreesToRadians (angleDegrees);

    // The shadow goes down first, and every knob layer lies above it.
    g.drawImageAt (shadow, 0, 0);
    // The order matters: each later layer paints over the earlier ones, with the pointer and gloss
    // last.
    if (look.domed)
    {
        drawKnurledSide (g, look, angle);
        drawTopRim (g, look, angle);
        drawDomedCap (g, look);
        drawPointer (g, look, angle);
        drawGloss (g, look);
    }
    else
    {
        drawFlatCap (g, look);
        drawPointer (g, look, angle);
    }
    return image;
}

juce::Image makeFilm (const KnobLook& look)
{
    juce::Image film (juce::Image::ARGB, look.frameWidth * filmColumns, look.frameHeight * filmRows, true);
    juce::Graphics g (film);
    // The shadow does not depend on the angle, so it is made once here rather than 200 times.
    const auto shadow = shadowImage (look);
    for (int n = 0; n < filmColumns * filmRows; ++n)
        g.drawImageAt (drawKnob (look, frameAngleDegrees (n), shadow), (n % filmColumns) * look.frameWidth,
                       (n / filmColumns) * look.frameHeight);
    return film;
}
} // namespace knob_art
