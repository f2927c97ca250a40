/*
 * Builds every named picture of the editor from the shared drawing helpers, and assembles a
 * preview from them. The background is painted panel metal with captions, wells, screws, cut-outs,
 * unlit lamps and lettering, all placed in editor pixels. Each button picture starts as a copy of
 * the background at the button's place, with the control drawn over it in editor coordinates
 * through a shifted origin. Knob films are built from a fixed table of looks. The cached
 * background, the looks table and the picture list are function-local statics, so each is built on
 * its first use. `allPictures` pairs each output name with its generator, and `composePreview`
 * fetches pictures by name to stack one editor frame.
 */
#include "Pictures.h"

#include "KeyArt.h"
#include "KnobArt.h"
#include "PanelArt.h"

namespace
{
using juce::Colour;
using juce::Point;
using juce::Rectangle;
namespace Colours = juce::Colours;

// Where the editor puts each piece (x, y of the top-left corner, width, height).
namespace layout
{
// The whole editor picture; every rectangle below is in its pixels, with (0, 0) at the top-left.
const Rectangle<int> editor { 0, 0, 1258, 232 };
const Rectangle<int> auditionExtension { 62, 119, 137, 84 };
const Rectangle<int> masterEnable { 61, 0, 117, 102 };
const Rectangle<int> infoButton { 1109, 1, 125, 92 };
const Rectangle<int> gateLight { 673, 158, 53, 53 };
const Rectangle<int> kneeSelection { 816, 49, 65, 93 };
const Rectangle<int> fundamental { 179, 59, 126, 115 };
const Rectangle<int> range { 440, 59, 120, 116 };
const Rectangle<int> reduction { 700, 59, 116, 113 };
const Rectangle<int> release { 951, 58, 127, 117 };
const Rectangle<int> bandwidth { 299, 161, 55, 51 };
const Rectangle<int> threshold { 809, 161, 54, 51 };
} // namespace layout

// Captions and the wells of the large knobs: the knobs' feet stand on the wells' centres.
constexpr float captionTop = 27.0f, captionBaseline = 41.0f, wellCentreY = 116.0f, wellRadius = 47.5f;
// Centres of the four large wells and captions, left to right: Fundamental, Range, Reduction,
// Release.
constexpr float largeWellX[] = { 255.0f, 503.0f, 755.0f, 1004.0f };
const char* const largeCaptions[] = { "FUNDAMENTAL", "RANGE", "REDUCTION", "RELEASE" };
constexpr float smallWellRadius = 19.0f;

const Colour printInk { 206, 206, 207 };

// Each knob's look: frame size, cap centre within the frame, where the body's foot lies, light.
knob_art::KnobLook largeKnob (Rectangle<int> bounds, float wellX, float footOffsetX, Point<float> toLight, Colour tint)
{
    // The foot is the well centre measured from the frame's corner. For Fundamental: (255 − 179,
    // 116 − 59) = (76, 57), then minus bodyOffset (21, 2) gives a cap centre of (55, 55). The knob
    // therefore leans while its foot stays on the well.
    knob_art::KnobLook look;
    look.frameWidth = bounds.getWidth();
    look.frameHeight = bounds.getHeight();
    const Point<float> foot (wellX - static_cast<float> (bounds.getX()), wellCentreY - static_cast<float> (bounds.getY()));
    look.bodyOffset = { footOffsetX, 2.0f };
    look.capCentre = foot - look.bodyOffset;
    look.capRadius = 36.5f;
    look.bodyRadius = 41.0f;
    look.domed = true;
    look.capColour = Colour (240, 240, 240);
    // Scaled to unit length: (-0.45, -0.9) is about 1.006 long before this.
    look.toLight = toLight / toLight.getDistanceFromOrigin();
    look.lightTint = tint;
    // Shadow falls away from the light and one pixel down. With light (-0.6, -0.8) it is (2.4,
    // 3.2) + (0, 1) = (2.4, 4.2).
    look.shadowOffset = -look.toLight * 4.0f + Point<float> (0.0f, 1.0f);
    return look;
}

// Unlike large knobs, the cap centre is given directly in frame pixels, and the light direction is
// fixed toward the upper left.
knob_art::KnobLook smallKnob (Rectangle<int> bounds, Point<float> centre, Colour cap, float shadowX)
{
    knob_art::KnobLook look;
    look.frameWidth = bounds.getWidth();
    look.frameHeight = bounds.getHeight();
    look.capCentre = centre;
    look.capRadius = 13.5f;
    look.bodyRadius = 18.0f;
    look.domed = false;
    look.capColour = cap;
    look.toLight = Point<float> (-0.55f, -0.83f);
    look.lightTint = Colours::white;
    look.shadowOffset = { shadowX, 1.5f };
    return look;
}

// `film` must be 0..5 and is not checked. Indices 0..3 are the large knobs in caption order, 4 is
// Bandwidth and 5 is Threshold; these match the `knob_N_all` names as N − 1.
const knob_art::KnobLook& knobLook (int film)
{
    static const knob_art::KnobLook looks[] = {
        largeKnob (layout::fundamental, largeWellX[0], 21.0f, { -0.6f, -0.8f }, Colour (255, 255, 255)),
        largeKnob (layout::range, largeWellX[1], 5.0f, { -0.45f, -0.9f }, Colour (255, 255, 255)),
        largeKnob (layout::reduction, largeWellX[2], -5.0f, { 0.45f, -0.9f }, Colour (255, 255, 255)),
        largeKnob (layout::release, largeWellX[3], -21.0f, { 0.6f, -0.8f }, Colour (255, 214, 160)),
        smallKnob (layout::bandwidth, { 29.5f, 23.5f }, Colour (246, 246, 244), 2.5f),
        smallKnob (layout::threshold, { 25.0f, 24.0f }, Colour (164, 150, 136), -2.5f),
    };
    return looks[film];
}

Point<float> smallWellCentre (int film)
{
    // 4 picks Bandwidth and any other index picks Threshold. Bandwidth gives (299, 161) + (29.5,
    // 23.5) = (328.5, 184.5) in editor pixels.
    const auto bounds = film == 4 ? layout::bandwidth : layout::threshold;
    return knobLook (film).capCentre + bounds.getPosition().toFloat();
}

// Editor-space features the button pictures sit over.
const Rectangle<float> rockerOpening { 80.0f, 33.0f, 32.0f, 50.0f };
// The bezel surrounds the rocker opening with a few pixels on every side: 73..117 across against
// 80..112.
const Rectangle<float> rockerBezel { 73.0f, 28.0f, 44.0f, 56.0f };
const Point<float> pilotLamp { 139.0f, 39.5f };
constexpr float pilotLampRadius = 10.0f;
const Rectangle<float> keySlot { 76.0f, 134.0f, 99.0f, 34.0f };
const Rectangle<float> kneeFrame { 829.0f, 57.0f, 36.0f, 72.0f };
const Rectangle<float> infoKeyHole { 1150.0f, 25.0f, 35.0f, 34.0f };
const Point<float> gateLamp { 699.5f, 184.5f };
constexpr float gateLampRadius = 9.0f;

// The pixels are not cleared first because `paintPanel` fills the image. RGB is the default, so
// there is no alpha.
juce::Image panelImage (Rectangle<int> area, juce::Image::PixelFormat format = juce::Image::RGB)
{
    juce::Image image (format, area.getWidth(), area.getHeight(), false);
    panel_art::paintPanel (image, area.getPosition());
    return image;
}

// One-pixel bevel: a light line on the top and left edges, and a shadow on the bottom and right
// drawn afterwards, which therefore wins at the two shared corners.
void drawEdges (juce::Graphics& g)
{
    const auto w = static_cast<float> (layout::editor.getWidth()), h = static_cast<float> (layout::editor.getHeight());
    g.setColour (Colours::white.withAlpha (0.14f));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.fillRect (0.0f, 0.0f, 1.0f, h);
    g.setColour (Colours::black.withAlpha (0.45f));
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);
    g.fillRect (w - 1.0f, 0.0f, 1.0f, h);
}

// Editor-space shapes printed below the BANDWIDTH caption (y 189..199 under a caption at
// 172..182): a narrow peak, a wide arch, an arrow and a flat line.
void drawFilterSymbols (juce::Graphics& g)
{
    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float base = 199.0f, top = 189.0f;
    juce::Path symbols;

    symbols.startNewSubPath (350.0f, base); // narrow peak
    symbols.lineTo (356.0f, top);
    symbols.lineTo (362.0f, base);

    symbols.startNewSubPath (396.0f, base); // wide arch
    symbols.cubicTo (400.0f, top - 1.0f, 410.0f, top - 1.0f, 414.0f, base);

    symbols.startNewSubPath (419.0f, 194.0f); // arrow
    symbols.lineTo (428.0f, 194.0f);
    symbols.startNewSubPath (425.0f, 191.0f);
    symbols.lineTo (428.0f, 194.0f);
    symbols.lineTo (425.0f, 197.0f);

    symbols.startNewSubPath (433.0f, 194.0f); // flat: no filter
    symbols.lineTo (446.0f, 194.0f);

    juce::Path outline;
    // Stroking first turns the lines into filled outlines, so `printText` gives them the same ink
    // and dark lower edge as the lettering.
    stroke.createStrokedPath (outline, symbols);
    panel_art::printText (g, outline, printInk);
}

// A zero-width segment stroked 1.5 px with rounded caps, then printed like text.
void drawTick (juce::Graphics& g, juce::Line<float> line)
{
    juce::Path centreLine, tick;
    centreLine.addLineSegment (line, 0.0f);
    juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (tick, centreLine);
    panel_art::printText (g, tick, printInk);
}

void drawPanelPlus (juce::Graphics& g, Point<float> c)
{
    // A dark copy 0.7 px lower is drawn first, so the ink plus seems to cast a faint shadow.
    panel_art::drawPlusSign (g, c.translated (0.0f, 0.7f), 7.0f, 1.6f, Colours::black.withAlpha (0.35f));
    panel_art::drawPlusSign (g, c, 7.0f, 1.6f, printInk);
}

juce::Image background (const ArtworkFonts& fonts)
{
    auto image = panelImage (layout::editor);
    juce::Graphics g (image);
    drawEdges (g);

    for (auto screw : { Point<float> (25, 57), Point<float> (25, 172), Point<float> (1232, 57), Point<float> (1232, 172) })
        panel_art::drawScrew (g, screw, 8.5f, 20.0f + 37.0f * screw.x / 1258.0f + screw.y * 0.3f);

    for (size_t i = 0; i < 4; ++i)
    {
        const auto text = panel_art::textPath (fonts.sansBold, largeCaptions[i], 0.08f);
        // The width keeps the outline's aspect ratio at the 14 px caption height, so `fitText`
        // never squeezes it and the caption stays centred on its well.
        const auto width = text.getBounds().getWidth() / text.getBounds().getHeight() * (captionBaseline - captionTop);
        panel_art::printText (g, panel_art::fitText (text, { largeWellX[i] - width * 0.5f, captionTop, width, captionBaseline - captionTop }), printInk);
        panel_art::drawWell (g, { largeWellX[i], wellCentreY }, wellRadius);
    }

    // Around the Bandwidth knob: the Fundamental's range, its tick, the caption and the filter shapes.
    panel_art::drawWell (g, smallWellCentre (4), smallWellRadius);
    // Printed in the Bandwidth knob's surroundings to the left of its well.
    panel_art::printText (g, panel_art::fitText (panel_art::textPath (fonts.sansBold, "20 - 500", 0.04f), { 220.0f, 179.0f, 59.0f, 10.0f }), printInk);
    drawTick (g, { 284.0f, 177.0f, 292.0f, 167.0f });
    panel_art::printText (g, panel_art::fitText (panel_art::textPath (fonts.sansBold, "BANDWIDTH", 0.06f), { 350.0f, 172.0f, 96.0f, 10.0f }), printInk);
    drawFilterSymbols (g);

    // Around the Threshold knob: tick toward the Reduction knob, caption, plus sign.
    panel_art::drawWell (g, smallWellCentre (5), smallWellRadius);
    drawTick (g, { 815.0f, 168.0f, 806.0f, 158.0f });
    panel_art::printText (g, panel_art::fitText (panel_art::textPath (fonts.sansBold, "THRESHOLD", 0.06f), { 862.0f, 172.0f, 88.0f, 10.0f }), printInk);
    // The Threshold plus sits just below the caption's right part.
    drawPanelPlus (g, { 869.0f, 195.0f });

    // The clockwise ends of the Range, Reduction and Release sweeps.
    for (auto x : { 570.0f, 827.0f, 1079.0f })
        drawPanelPlus (g, { x, 147.0f });

    // Holes for the buttons' mechanisms (the button pictures cover them) and the two unlit lamps.
    for (auto hole : { rockerOpening, keySlot.reduced (2.0f), kneeFrame, infoKeyHole })
        panel_art::drawCutOut (g, hole);
    panel_art::drawLamp (g, pilotLamp, pilotLampRadius, false);
    panel_art::drawLamp (g, gateLamp, gateLampRadius, false);

    // The emblem sits on the right, below the info button.
    panel_art::drawEmblem (g, { 1095.0f, 85.0f, 105.0f, 80.0f }, Colour (200, 200, 202), fonts.serifBoldItalic);

    const auto wordMark = Colour (44, 44, 46);
    panel_art::embossText (g, panel_art::fitText (panel_art::textPath (fonts.sansBold, "UNSPILLER", 0.12f), { 5.0f, 205.0f, 170.0f, 20.0f }), wordMark);
    panel_art::embossText (g, panel_art::fitText (panel_art::textPath (fonts.sansBold, "ALDERCOTT AUDIO", 0.1f), { 1005.0f, 205.0f, 245.0f, 20.0f }), wordMark);
    return image;
}

// A button picture starts as the background at its place, so it blends in wherever it is drawn.
// The background is drawn once for all of them (the fonts never change within a run).
juce::Image buttonBase (const ArtworkFonts& fonts, Rectangle<int> place)
{
    // `getClippedImage` shares pixels with `panel`, so the copy keeps drawing on a button picture
    // from altering the cached background.
    static const auto panel = background (fonts);
    return panel.getClippedImage (place).createCopy();
}

juce::Image kneePicture (const ArtworkFonts& fonts, bool soft)
{
    auto image = buttonBase (fonts, layout::kneeSelection);
    juce::Graphics g (image);
    // Shifts the origin so that editor coordinates land in this picture: the knee frame's x 829
    // becomes 829 − 816 = 13.
    g.setOrigin (-layout::kneeSelection.getPosition());

    key_art::drawBezel (g, kneeFrame.expanded (1.0f), kneeFrame);
    const key_art::KeyStyle style { Colour (208, 203, 199), Colour (150, 145, 141), {} };
    const auto upper = Rectangle<float> (830.0f, 58.0f, 34.0f, 35.0f);
    const auto lower = Rectangle<float> (830.0f, 94.0f, 34.0f, 34.0f);
    // Exactly one key is pressed: the upper (hard) key when `soft` is false, the lower when it is
    // true.
    key_art::drawKey (g, upper, style, ! soft);
    key_art::drawKey (g, lower, style, soft);

    // Knee symbols: a stroke rising, then turning right at a corner, sharp or rounded.
    const auto symbol = [&] (Rectangle<float> key, bool pressed, bool rounded) {
        // A pressed key's symbol moves half a pixel right and down with the key face.
        const auto c = key.getCentre() + (pressed ? Point<float> (0.5f, 0.5f) : Point<float> ());
        juce::Path p;
        // Runs from (-9, 9) to (10, -6.5) about the centre. The hard corner is a single vertex;
        // the soft one is replaced by a quadratic curve.
        p.startNewSubPath (c.translated (-9.0f, 9.0f));
        if (rounded)
        {
            p.lineTo (c.translated (-5.0f, 0.0f));
            p.quadraticTo (c.translated (-1.5f, -7.5f), c.translated (6.0f, -6.5f));
        }
        else
            p.lineTo (c.translated (-2.0f, -6.5f));
        p.lineTo (c.translated (10.0f, -6.5f));
        g.setColour (Colours::black.withAlpha (pressed ? 0.85f : 0.95f));
        g.strokePath (p, juce::PathStrokeType (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    };
    symbol (upper, ! soft, false);
    symbol (lower, soft, true);
    return image;
}

juce::Image enablePicture (const ArtworkFonts& fonts, bool on)
{
    auto image = buttonBase (fonts, layout::masterEnable);
    juce::Graphics g (image);
    g.setOrigin (-layout::masterEnable.getPosition());
    key_art::drawBezel (g, rockerBezel, rockerOpening);
    key_art::drawRocker (g, rockerOpening, on, fonts.sansBold);
    panel_art::drawLamp (g, pilotLamp, pilotLampRadius, on);
    return image;
}

juce::Image auditionPicture (const ArtworkFonts& fonts, bool audition, bool external)
{
    auto image = buttonBase (fonts, layout::auditionExtension);
    juce::Graphics g (image);
    g.setOrigin (-layout::auditionExtension.getPosition());

    g.setColour (Colours::black.withAlpha (0.4f));
    // A dark rim, offset half a pixel right and one down, is drawn before the near-black slot so
    // it shows as a shadow on the panel.
    g.fillRect (keySlot.expanded (1.0f).translated (0.5f, 1.0f));
    g.setColour (Colour (6, 6, 7));
    g.fillRect (keySlot);

    const key_art::KeyStyle style { Colour (234, 246, 255), Colour (138, 146, 154), { -3.0f, 0.0f } };
    const Rectangle<float> left { 76.0f, 135.0f, 47.0f, 32.0f }, right { 123.0f, 135.0f, 52.0f, 32.0f };
    const auto legend = [&] (Rectangle<float> key, bool down, const char* text) {
        // An unpressed key's face is offset by the style's lift, 3 px left here. A pressed key's
        // face sits on its rectangle, so the legend follows the face either way.
        const auto face = down ? key : key + style.lift;
        const auto placed = panel_art::fitText (panel_art::textPath (fonts.sansBold, text, 0.05f),
                                                face.withSizeKeepingCentre (face.getWidth() - 14.0f, 10.0f));
        g.setColour (Colour (65, 69, 71));
        g.fillPath (placed);
    };
    key_art::drawKey (g, left, style, audition);
    legend (left, audition, "AUD.");
    key_art::drawKey (g, right, style, external);
    legend (right, external, "EXT.");
    return image;
}

juce::Image infoPicture (const ArtworkFonts& fonts, bool open)
{
    auto image = buttonBase (fonts, layout::infoButton);
    juce::Graphics g (image);
    g.setOrigin (-layout::infoButton.getPosition());

    // This key's face is lifted 5 px to the right when out.
    const key_art::KeyStyle style { Colour (222, 213, 205), Colour (112, 122, 138), { 5.0f, 0.0f } };
    key_art::drawKey (g, infoKeyHole, style, open);
    // The same face rule as the audition legends: the letter rides on the key face.
    const auto face = open ? infoKeyHole : infoKeyHole + style.lift;
    const auto letter = panel_art::fitText (panel_art::textPath (fonts.serifBold, "i"), face.withSizeKeepingCentre (10.0f, 20.0f));
    g.setColour (Colour (48, 46, 45));
    g.fillPath (letter);
    return image;
}

juce::Image glowPicture (const ArtworkFonts&)
{
    // 53 × 53 is the gate-light area, with the glow centred at its middle.
    juce::Image image (juce::Image::ARGB, 53, 53, true);
    key_art::paintGlow (image, { 26.5f, 26.5f }, 18.5f);
    return image;
}

juce::Image plusPicture (const ArtworkFonts&)
{
    // A 10 × 11 transparent tile with the plus centred in it.
    juce::Image image (juce::Image::ARGB, 10, 11, true);
    juce::Graphics g (image);
    panel_art::drawPlusSign (g, { 5.0f, 5.5f }, 7.0f, 2.0f, Colour (205, 205, 205));
    return image;
}

juce::Image infoBackground (const ArtworkFonts&)
{
    // Left uninitialised because the loop writes every pixel.
    juce::Image image (juce::Image::ARGB, 650, 260, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
            // Patches appear only where the noise exceeds 0.25, and only toward the right. The
            // ramp is 0 at x 470 and 1 at x 630. At x 550 with noise 0.75 that is 0.5 · 0.5 · 16 =
            // 4 levels.
            const auto patches = juce::jmax (0.0f, panel_art::valueNoise (fx, fy, 46.0f, 31u) - 0.25f)
                                 * juce::jlimit (0.0f, 1.0f, (fx - 470.0f) / 160.0f) * 16.0f;
            // Around grey 77, moved about ±2.4 by broad noise and ±2.8 by grain, plus any patch.
            const auto v = 77.0f + 2.4f * panel_art::valueNoise (fx, fy, 14.0f, 32u) + 2.8f * panel_art::grain (x, y, 33u) + patches;
            const auto c = static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (v)));
            // Blue is one level above red and green, capped at 255, for a faintly cool grey.
            pixels.setPixelColour (x, y, Colour (c, c, static_cast<juce::uint8> (juce::jmin (255, c + 1))));
        }
    }
    return image;
}

juce::Image logoPicture (const ArtworkFonts& fonts)
{
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    juce::Graphics g (image);
    const Rectangle<float> badge (2.0f, 4.0f, 96.0f, 52.0f);

    g.setColour (Colours::black.withAlpha (0.35f));
    g.fillEllipse (badge.translated (0.8f, 1.2f));
    g.setGradientFill (juce::ColourGradient (Colour (70, 66, 60), badge.getTopLeft(), Colour (24, 22, 20), badge.getBottomRight(), false));
    g.fillEllipse (badge);
    const auto field = badge.reduced (3.5f);
    g.setGradientFill (juce::ColourGradient (Colour (240, 235, 220), field.getTopLeft(), Colour (196, 188, 166), field.getBottomRight(), false));
    g.fillEllipse (field);
    g.setColour (Colour (60, 56, 50));
    g.drawEllipse (field.reduced (2.5f), 0.8f);

    g.setColour (Colour (14, 13, 12));
    g.fillPath (panel_art::fitText (panel_art::textPath (fonts.serifBoldItalic, "Fenmoor", -0.02f), { 17.0f, 16.0f, 66.0f, 17.0f }));
    g.fillPath (panel_art::fitText (panel_art::textPath (fonts.sans, "AUDIO", 0.45f), { 36.0f, 37.0f, 28.0f, 5.0f }));
    // Short bars either side of the small word, whose box spans x 36..64.
    g.fillRect (26.0f, 39.0f, 7.0f, 0.8f);
    g.fillRect (67.0f, 39.0f, 7.0f, 0.8f);
    return image;
}

juce::Image iconPicture (const ArtworkFonts& fonts)
{
    // Every pixel is then covered by the gradient tile, bevel lines and emblem.
    juce::Image image (juce::Image::RGB, 50, 50, true);
    juce::Graphics g (image);
    const Rectangle<float> tile (0.0f, 0.0f, 50.0f, 50.0f);
    g.setGradientFill (juce::ColourGradient (Colour (74, 74, 77), tile.getTopLeft(), Colour (46, 46, 48), tile.getBottomRight(), false));
    g.fillRect (tile);
    g.setColour (Colours::white.withAlpha (0.22f));
    g.fillRect (0.0f, 0.0f, 50.0f, 2.0f);
    g.fillRect (0.0f, 0.0f, 2.0f, 50.0f);
    g.setColour (Colours::black.withAlpha (0.4f));
    g.fillRect (0.0f, 48.0f, 50.0f, 2.0f);
    g.fillRect (48.0f, 0.0f, 2.0f, 50.0f);
    panel_art::drawEmblem (g, { 1.0f, 3.0f, 48.0f, 44.0f }, Colour (206, 206, 208), fonts.serifBoldItalic);
    return image;
}

juce::Image film (int index)
{
    // One look per index, as in `knobLook`; the film layout itself comes from `makeFilm`.
    return knob_art::makeFilm (knobLook (index));
}
} // namespace

const std::vector<Picture>& allPictures()
{
    // Built on first call and shared afterwards. The `knob_N_all` lambdas pass N − 1 to `film`.
    // Generators that ignore the fonts still take them, so that all entries share one signature.
    static const std::vector<Picture> pictures {
        { "unspiller_background", background },
        { "knob_1_all", [] (const ArtworkFonts&) { return film (0); } },
        { "knob_2_all", [] (const ArtworkFonts&) { return film (1); } },
        { "knob_3_all", [] (const ArtworkFonts&) { return film (2); } },
        { "knob_4_all", [] (const ArtworkFonts&) { return film (3); } },
        { "knob_5_all", [] (const ArtworkFonts&) { return film (4); } },
        { "knob_6_all", [] (const ArtworkFonts&) { return film (5); } },
        { "led_on_glow", glowPicture },
        { "knee_hard", [] (const ArtworkFonts& f) { return kneePicture (f, false); } },
        { "knee_soft", [] (const ArtworkFonts& f) { return kneePicture (f, true); } },
        { "unspiller_on", [] (const ArtworkFonts& f) { return enablePicture (f, true); } },
        { "unspiller_off", [] (const ArtworkFonts& f) { return enablePicture (f, false); } },
        { "aud_out_ext_out", [] (const ArtworkFonts& f) { return auditionPicture (f, false, false); } },
        { "aud_out_ext_in", [] (const ArtworkFonts& f) { return auditionPicture (f, false, true); } },
        { "aud_in_ext_out", [] (const ArtworkFonts& f) { return auditionPicture (f, true, false); } },
        { "aud_in_ext_in", [] (const ArtworkFonts& f) { return auditionPicture (f, true, true); } },
        { "info_button_in", [] (const ArtworkFonts& f) { return infoPicture (f, true); } },
        { "info_button_out", [] (const ArtworkFonts& f) { return infoPicture (f, false); } },
        { "info_window_plus_sign", plusPicture },
        { "advCtrl", infoBackground },
        { "fenmoorAudioShield100x60", logoPicture },
        { "ac_icon", iconPicture },
    };
    return pictures;
}

juce::Image composePreview (const std::function<juce::Image (const juce::String&)>& pictures)
{
    // Copied so that drawing on the preview does not paint into an image the lookup may share.
    auto preview = pictures ("unspiller_background").createCopy();
    juce::Graphics g (preview);

    const auto drawFrame = [&] (const char* stem, Rectangle<int> bounds) {
        constexpr int frame = 94;
        const auto strip = pictures (stem);
        // Frame 94 read from a strip of 10 cells per row is column 4, row 9. For Fundamental (126
        // × 115) that is the cell at (504, 1035).
        const Rectangle<int> cell ((frame % 10) * bounds.getWidth(), (frame / 10) * bounds.getHeight(), bounds.getWidth(), bounds.getHeight());
        g.drawImageAt (strip.getClippedImage (cell), bounds.getX(), bounds.getY());
    };

    // Children in the editor's order, each later one above the earlier.
    g.drawImageAt (pictures ("aud_out_ext_out"), layout::auditionExtension.getX(), layout::auditionExtension.getY());
    g.drawImageAt (pictures ("unspiller_on"), layout::masterEnable.getX(), layout::masterEnable.getY());
    g.drawImageAt (pictures ("info_button_out"), layout::infoButton.getX(), layout::infoButton.getY());
    // The glow is drawn faded, and opacity is restored before the remaining children.
    g.setOpacity (0.8f);
    g.drawImageAt (pictures ("led_on_glow"), layout::gateLight.getX(), layout::gateLight.getY());
    g.setOpacity (1.0f);
    drawFrame ("knob_1_all", layout::fundamental);
    drawFrame ("knob_2_all", layout::range);
    drawFrame ("knob_4_all", layout::release);
    drawFrame ("knob_5_all", layout::bandwidth);
    drawFrame ("knob_6_all", layout::threshold);
    // Knee drawn before the Reduction film, which therefore lies above it, following the editor's
    // child order.
    g.drawImageAt (pictures ("knee_hard"), layout::kneeSelection.getX(), layout::kneeSelection.getY());
    drawFrame ("knob_3_all", layout::reduction);
    return preview;
}
