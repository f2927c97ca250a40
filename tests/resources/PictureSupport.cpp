/*
 * Lists every picture the editor embeds, by stem, with the owning class's generated members, and
 * decodes them the way the editor does. all() is the table and byStem looks an entry up. decode
 * either hands a plain PNG to JUCE's image cache or assembles a film's pieces into the full frame
 * grid. luminance and knobs() serve the tests that compare pixels and knob placements.
 */
#include "PictureSupport.h"

#include "AboutAldercottUnspiller.h"
#include "AboutButton.h"
#include "AldercottKnob.h"
#include "AldercottUnspillerAdvCtrls.h"
#include "Button2Way.h"
#include "Button4Way.h"
#include "EnableButton.h"
#include "GateLight.h"
#include "PluginEditor_Skeuomorphic.h"

#include <cstring>
#include <stdexcept>

namespace pictures
{
// #stem gives the stem as a string, and stem##_png pastes the member name, so UNSPILLER_PICTURE
// (Button2Way, knee_hard, ...) refers to Button2Way::knee_hard_png and
// Button2Way::knee_hard_pngSize.
#define UNSPILLER_PICTURE(owner, stem, w, h, alpha) { #stem, &owner::stem##_png, &owner::stem##_pngSize, w, h, alpha, nullptr }
// A film has no single PNG: data and size stay null, and the entry points at the owner's
// <stem>_film instead, which decode checks first.
#define UNSPILLER_FILM(owner, stem, w, h) { #stem, nullptr, nullptr, w, h, true, &owner::stem##_film }

const std::vector<Embedded>& all()
{
    // A function-local static, built once on the first call.
    static const std::vector<Embedded> table {
        UNSPILLER_PICTURE (PluginEditor_Skeuomorphic, unspiller_background, 1258, 232, false),
        UNSPILLER_FILM (AldercottKnob, knob_1_all, 1260, 2300),
        UNSPILLER_FILM (AldercottKnob, knob_2_all, 1200, 2320),
        UNSPILLER_FILM (AldercottKnob, knob_3_all, 1160, 2260),
        UNSPILLER_FILM (AldercottKnob, knob_4_all, 1270, 2340),
        UNSPILLER_FILM (AldercottKnob, knob_5_all, 550, 1020),
        UNSPILLER_FILM (AldercottKnob, knob_6_all, 540, 1020),
        UNSPILLER_PICTURE (GateLight, led_on_glow, 53, 53, true),
        UNSPILLER_PICTURE (Button2Way, knee_hard, 65, 93, false),
        UNSPILLER_PICTURE (Button2Way, knee_soft, 65, 93, false),
        UNSPILLER_PICTURE (EnableButton, unspiller_on, 117, 102, false),
        UNSPILLER_PICTURE (EnableButton, unspiller_off, 117, 102, false),
        UNSPILLER_PICTURE (Button4Way, aud_out_ext_out, 137, 84, false),
        UNSPILLER_PICTURE (Button4Way, aud_out_ext_in, 137, 84, false),
        UNSPILLER_PICTURE (Button4Way, aud_in_ext_out, 137, 84, false),
        UNSPILLER_PICTURE (Button4Way, aud_in_ext_in, 137, 84, false),
        UNSPILLER_PICTURE (AboutButton, info_button_in, 125, 92, false),
        UNSPILLER_PICTURE (AboutButton, info_button_out, 125, 92, false),
        UNSPILLER_PICTURE (AldercottUnspillerAdvCtrls, info_window_plus_sign, 10, 11, true),
        UNSPILLER_PICTURE (AboutAldercottUnspiller, advCtrl, 650, 260, true),
        UNSPILLER_PICTURE (AboutAldercottUnspiller, fenmoorAudioShield100x60, 100, 60, true),
        UNSPILLER_PICTURE (AboutAldercottUnspiller, ac_icon, 50, 50, false),
    };
    return table;
}

#undef UNSPILLER_PICTURE
#undef UNSPILLER_FILM

// A linear search by exact stem; an unknown stem throws std::invalid_argument naming it, which
// fails the calling test instead of yielding an empty picture.
const Embedded& byStem (const juce::String& stem)
{
    for (const auto& picture : all())
        if (stem == picture.stem)
            return picture;
    throw std::invalid_argument ("no picture " + stem.toStdString());
}

juce::Image decode (const Embedded& picture)
{
    if (picture.film == nullptr)
        return juce::ImageCache::getFromMemory (*picture.data, *picture.size);

    const auto& film = *picture.film;
    // The last argument clears the image, so every pixel starts as transparent black.
    juce::Image whole (juce::Image::ARGB, film.columns * film.frameWidth, film.rows * film.frameHeight, true);
    const juce::Image::BitmapData out (whole, juce::Image::BitmapData::writeOnly);
    // Each step handles one piece of framesPerPiece neighbouring frames of a row: with 10 columns
    // and 5 frames a piece, first = 15 is piece 3, placed at column 5 of row 1.
    for (int first = 0; first < film.columns * film.rows; first += film.framesPerPiece)
    {
        const int piece = first / film.framesPerPiece;
        const auto piecePicture = juce::ImageCache::getFromMemory (film.piecePngs[piece], film.piecePngSizes[piece]);
        // A piece must be ARGB, exactly framesPerPiece frames wide and one frame high to match the
        // row copy below; anything else returns an invalid empty image.
        if (piecePicture.getFormat() != juce::Image::ARGB || piecePicture.getWidth() != film.framesPerPiece * film.frameWidth
            || piecePicture.getHeight() != film.frameHeight)
            return {};
        const juce::Image::BitmapData in (piecePicture, juce::Image::BitmapData::readOnly);
        const juce::Point<int> at ((first % film.columns) * film.frameWidth, (first / film.columns) * film.frameHeight);
        // The copy goes row by row because a piece's rows are narrower than the grid's; each copy
        // moves the piece's full row width in bytes to the piece's offset in the grid.
        for (int y = 0; y < film.frameHeight; ++y)
            std::memcpy (out.getPixelPointer (at.x, at.y + y), in.getLinePointer (y),
                         static_cast<size_t> (in.pixelStride * in.width));
    }
    return whole;
}

juce::Image decode (const juce::String& stem)
{
    return decode (byStem (stem));
}

float luminance (juce::Colour c) noexcept
{
    // Rec. 709 luma weights applied to channels of 0 to 255: white gives 255, pure green about
    // 182.
    return 0.2126f * c.getRed() + 0.7152f * c.getGreen() + 0.0722f * c.getBlue();
}

const std::vector<Knob>& knobs()
{
    // Each bounds is the knob's rectangle in the editor (x, y, width, height); FilmTest requires
    // its size to match the frame size of the film named beside it.
    static const std::vector<Knob> table {
        { "knob_1_all", { 179, 59, 126, 115 } },
        { "knob_2_all", { 440, 59, 120, 116 } },
        { "knob_3_all", { 700, 59, 116, 113 } },
        { "knob_4_all", { 951, 58, 127, 117 } },
        { "knob_5_all", { 299, 161, 55, 51 } },
        { "knob_6_all", { 809, 161, 54, 51 } },
    };
    return table;
}
} // namespace pictures
