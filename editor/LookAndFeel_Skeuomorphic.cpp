/*
 * Setters decode each skin's pictures into member images, and every drawing override then picks
 * its path from which of those images are valid at paint time. Rotary sliders prefer the film,
 * then the layered knob, then LookAndFeel_V3. Linear sliders use images only in the plain
 * horizontal or vertical style, and buttons only when both states decoded. getSliderThumbRadius
 * derives the thumb's half-length as drawLinearSliderThumb sizes it, and
 * drawLinearSliderBackground uses that radius to lengthen the track. The layered knob draws
 * through a needle buffer that setRotaryKnobSkin allocates in the same call that makes the needle
 * valid.
 */
#include "LookAndFeel_Skeuomorphic.h"

#include "NumericHelpers.h"

#include <cmath>

namespace
{
// RectanglePlacement flag sets used by the skins.
constexpr int placeCentredTop = juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop;
constexpr int placeLeftTop = juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop;
constexpr int placeLeftMiddle = juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid;
constexpr int placeStretched = juce::RectanglePlacement::stretchToFit;

// Pixel sizes are worked out in float and rounded half up, then truncated to int.
int RoundedPixels(float value) noexcept
{
    return static_cast<int>(FARound(value));
}

// length x (to / from), the ratio taken first, all in float, then rounded.
int ScaledPixels(int length, int to, int from) noexcept
{
    // Example: ScaledPixels(50, 40, 60) takes 40 / 60 as about 0.667; times 50 that is about 33.3,
    // which rounds to 33.
    return RoundedPixels(static_cast<float>(length) * (static_cast<float>(to) / static_cast<float>(from)));
}

juce::Image Decode(const char* data, int size)
{
    // A null pointer or a non-positive size gives a null image, whose isValid() is false; that is
    // what switches a skin off.
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory(data, size);
}

// Every skin drawing is made in a layer, also at full opacity, so a disabled component dims as one.
class TransparencyLayer
{
public:
    // Begins the layer here and ends it in the destructor, so every return path of a drawing
    // method closes it; the object must be declared before the drawing it is to cover.
    TransparencyLayer(juce::Graphics& g, float opacity) : graphics(g)
    {
        graphics.beginTransparencyLayer(opacity);
    }
    ~TransparencyLayer() { graphics.endTransparencyLayer(); }

private:
    juce::Graphics& graphics;

    JUCE_DECLARE_NON_COPYABLE(TransparencyLayer)
};
} // namespace

LookAndFeel_Skeuomorphic::LookAndFeel_Skeuomorphic()
{
    // All setters run with null data, so every skin starts off; the film's endFrame of -1 lies
    // below firstFrame 0, giving FilmNumFrames = 0 x 0 - 0 = 0.
    setLinearSliderSkin_Track(nullptr, 0, nullptr, 0);
    setLinearSliderSkin_Thumb(nullptr, 0, nullptr, 0);
    setRotaryKnobSkin(nullptr, 0, nullptr, 0, nullptr, 0, 1.0f);
    setRotaryKnobFilm(nullptr, 0, 0, 0, 0, 0, 0, -1);
    setButtonImages(nullptr, 0, nullptr, 0);
    UseButtonTextSettings = false;
}

LookAndFeel_Skeuomorphic::~LookAndFeel_Skeuomorphic()
{
    KnobNeedleBuffer.reset();
}

void LookAndFeel_Skeuomorphic::setLinearSliderSkin_Track(const char* horizontalData, int horizontalSize,
                                                         const char* verticalData, int verticalSize)
{
    LinearTrackHorizontal = Decode(horizontalData, horizontalSize);
    LinearTrackVertical = Decode(verticalData, verticalSize);
}

void LookAndFeel_Skeuomorphic::setLinearSliderSkin_Thumb(const char* horizontalData, int horizontalSize,
                                                         const char* verticalData, int verticalSize)
{
    LinearThumbHorizontal = Decode(horizontalData, horizontalSize);
    LinearThumbVertical = Decode(verticalData, verticalSize);
}

void LookAndFeel_Skeuomorphic::setRotaryKnobSkin(const char* backgroundData, int backgroundSize,
                                                 const char* needleData, int needleSize,
                                                 const char* overlayData, int overlaySize,
                                                 float overlayAlpha)
{
    KnobBackground = Decode(backgroundData, backgroundSize);
    KnobNeedle = Decode(needleData, needleSize);
    KnobOverlay = Decode(overlayData, overlaySize);

    // A missing needle switches the layered skin off, so the old buffer may stay.
    if (KnobNeedle.isValid())
        KnobNeedleBuffer = std::make_unique<juce::Image>(juce::Image::ARGB, KnobNeedle.getWidth(),
                                                         KnobNeedle.getHeight(), true);

    KnobOverlayAlpha = overlayAlpha;
}

void LookAndFeel_Skeuomorphic::setRotaryKnobFilm(const char* data, int size, int frameWidth,
                                                 int frameHeight, int columns, int rows,
                                                 int firstFrame, int endFrame)
{
    // Assigning a new strip replaces the previous film entirely; the frame range is then worked
    // out from this film's own grid.
    Film = FilmStrip(data, size, frameWidth, frameHeight, columns);
    setFilmRange(firstFrame, endFrame, columns * rows);
}

void LookAndFeel_Skeuomorphic::setRotaryKnobFilm(const EmbeddedFilm& film, int firstFrame, int endFrame)
{
    Film = FilmStrip(film);
    setFilmRange(firstFrame, endFrame, film.columns * film.rows);
}

void LookAndFeel_Skeuomorphic::setFilmRange(int firstFrame, int endFrame, int framesInGrid) noexcept
{
    FilmFirstFrame = firstFrame;
    // Example: firstFrame 2 and endFrame 10 show 8 frames, 2 to 9; firstFrame 2 with endFrame -1
    // on a 4 x 6 grid shows 24 - 2 = 22 frames, 2 to 23.
    FilmNumFrames = (endFrame < firstFrame ? framesInGrid : endFrame) - firstFrame;
}

void LookAndFeel_Skeuomorphic::setButtonImages(const char* offData, int offSize, const char* onData,
                                               int onSize)
{
    ButtonImageOff = Decode(offData, offSize);
    ButtonImageOn = Decode(onData, onSize);
}

float LookAndFeel_Skeuomorphic::opacityFor(const juce::Component& component) const noexcept
{
    return component.isEnabled() ? 1.0f : DisabledAlpha;
}

//==============================================================================
void LookAndFeel_Skeuomorphic::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour& backgroundColour,
                                                    bool isMouseOverButton, bool isButtonDown)
{
    // Both images are needed: with only one decoded, the whole background falls back to
    // LookAndFeel_V3.
    if (!ButtonImageOff.isValid() || !ButtonImageOn.isValid())
    {
        LookAndFeel_V3::drawButtonBackground(g, button, backgroundColour, isMouseOverButton,
                                             isButtonDown);
        return;
    }

    const TransparencyLayer layer(g, opacityFor(button));
    // The toggle state alone picks the image, which is stretched to the full button regardless of
    // aspect ratio; hover and press do not change it.
    g.drawImageWithin(button.getToggleState() ? ButtonImageOn : ButtonImageOff, 0, 0,
                      button.getWidth(), button.getHeight(), juce::RectanglePlacement(placeStretched),
                      false);
}

void LookAndFeel_Skeuomorphic::drawButtonText(juce::Graphics& g, juce::TextButton& button,
                                              bool isMouseOverButton, bool isButtonDown)
{
    // Until the owner sets UseButtonTextSettings, LookAndFeel_V3 draws the button's own text, and
    // ButtonTextOff and ButtonTextOn are ignored.
    if (!UseButtonTextSettings)
    {
        LookAndFeel_V3::drawButtonText(g, button, isMouseOverButton, isButtonDown);
        return;
    }

    const int width = button.getWidth();
    const int height = button.getHeight();
    // Example: a 40-pixel-high button with ButtonTextMarginY 10 gets a 4-pixel margin at top and
    // bottom, so 32 is passed as the font height.
    const int marginY = RoundedPixels(static_cast<float>(height) * ButtonTextMarginY / 100.0f);
    const int marginX = RoundedPixels(static_cast<float>(width) * ButtonTextMarginX / 100.0f);
    const bool on = button.getToggleState();

    g.setFont(getTextButtonFont(button, height - 2 * marginY));
    g.setColour(on ? ButtonTextColourOn : ButtonTextColourOff);

    const TransparencyLayer layer(g, opacityFor(button));
    // The text comes from the toggle state, not from the button's own text; it may wrap onto two
    // lines and be squeezed to 0.7 of its width before it is cut short.
    g.drawFittedText(on ? ButtonTextOn : ButtonTextOff, marginX, marginY, width - 2 * marginX,
                     height - 2 * marginY, juce::Justification::centred, 2, 0.7f);
}

int LookAndFeel_Skeuomorphic::getTextButtonWidthToFitText(juce::TextButton& button, int buttonHeight)
{
    if (!UseButtonTextSettings)
        return LookAndFeel_V3::getTextButtonWidthToFitText(button, buttonHeight);

    // The margin follows the button's present height, the font the height asked about.
    const int margin = RoundedPixels(static_cast<float>(button.getHeight()) * ButtonTextMarginY / 100.0f);
    // Example: asking about height 30 for a button now 40 high with ButtonTextMarginY 10 gives
    // margin 4 and text height 22; the result is the text's width plus 22, so it fits only the
    // present toggle state's text.
    const int textHeight = buttonHeight - 2 * margin;
    const juce::String& text = button.getToggleState() ? ButtonTextOn : ButtonTextOff;
    return getTextButtonFont(button, textHeight).getStringWidth(text) + textHeight;
}

//==============================================================================
void LookAndFeel_Skeuomorphic::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width,
                                                          int height, float sliderPos,
                                                          float minSliderPos, float maxSliderPos,
                                                          juce::Slider::SliderStyle style,
                                                          juce::Slider& slider)
{
    const bool vertical = style == juce::Slider::LinearVertical;
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    const juce::Image& track = vertical ? LinearTrackVertical : LinearTrackHorizontal;

    // Only the plain horizontal and vertical styles use images; other styles, or no decoded track
    // for this orientation, go to LookAndFeel_V3.
    if (!(vertical || horizontal) || !track.isValid())
    {
        LookAndFeel_V3::drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos,
                                                   maxSliderPos, style, slider);
        return;
    }

    const TransparencyLayer layer(g, opacityFor(slider));
    // Without stretchToFit the image keeps its aspect ratio: a vertical track is centred across
    // and pinned to the top, and a horizontal one is pinned left and centred vertically.
    const juce::RectanglePlacement placement(vertical ? placeCentredTop : placeLeftMiddle);

    if (LinearTrackInset < 0)
    {
        g.drawImageWithin(track, x, y, width, height, placement, false);
        return;
    }

    // Lengthen the track so that it reaches under the thumb at both ends.
    const int extension = getSliderThumbRadius(slider) - LinearTrackInset;
    // Example: thumb radius 12 and inset 4 give an extension of 8, so the track reaches 8 pixels
    // past each end of its area; an inset above the radius shortens it instead.
    if (vertical)
        g.drawImageWithin(track, x, y - extension, width, height + 2 * extension, placement, false);
    else
        g.drawImageWithin(track, x - extension, y, width + 2 * extension, height, placement, false);
}

void LookAndFeel_Skeuomorphic::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width,
                                                     int height, float sliderPos, float minSliderPos,
                                                     float maxSliderPos,
                                                     juce::Slider::SliderStyle style,
                                                     juce::Slider& slider)
{
    const bool vertical = style == juce::Slider::LinearVertical;
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    const juce::Image& thumb = vertical ? LinearThumbVertical : LinearThumbHorizontal;

    if (!(vertical || horizontal) || !thumb.isValid())
    {
        LookAndFeel_V3::drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos,
                                              maxSliderPos, style, slider);
        return;
    }

    const TransparencyLayer layer(g, opacityFor(slider));
    const int radius = LinearThumbRadius;
    int w = thumb.getWidth();
    int h = thumb.getHeight();
    int left = 0;
    int top = 0;

    // Centred on sliderPos along the axis and across it; a fixed radius scales the thumb to 2r long,
    // and a thumb wider (taller) than the slider is shrunk to fit across it.
    if (vertical)
    {
        if (radius > 0)
        {
            // Example: a 40 x 60 vertical thumb with radius 15 becomes 20 x 30; in a 16-wide
            // slider it then shrinks to 16 x 24.
            w = ScaledPixels(w, 2 * radius, h);
            h = 2 * radius;
        }
        if (w > width)
        {
            h = ScaledPixels(h, width, w);
            w = width;
        }
        // sliderPos is taken as the thumb's centre in pixels; top is clamped at 0, so the thumb
        // never starts above the component's top edge.
        left = RoundedPixels(static_cast<float>(x) + static_cast<float>(width) * 0.5f
                             - static_cast<float>(w) * 0.5f);
        top = juce::jmax(0, RoundedPixels(sliderPos - static_cast<float>(h) * 0.5f));
    }
    else
    {
        if (radius > 0)
        {
            h = ScaledPixels(h, 2 * radius, w);
            w = 2 * radius;
        }
        if (h > height)
        {
            w = ScaledPixels(w, height, h);
            h = height;
        }
        left = RoundedPixels(sliderPos - static_cast<float>(w) * 0.5f);
        top = RoundedPixels(static_cast<float>(height - h) * 0.5f + static_cast<float>(y));
    }

    g.drawImageWithin(thumb, left, top, w, h, juce::RectanglePlacement(placeLeftTop), false);
}

void LookAndFeel_Skeuomorphic::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPosProportional, float rotaryStartAngle,
                                                float rotaryEndAngle, juce::Slider& slider)
{
    // The film wins: with both a film and a layered skin set, the layered knob is never drawn.
    // Each skin path opens its own layer, so the LookAndFeel_V3 fallback is not dimmed by it.
    if (Film.hasFrames())
    {
        const TransparencyLayer layer(g, opacityFor(slider));
        drawFilmFrame(g, x, y, width, height, sliderPosProportional);
    }
    else if (KnobBackground.isValid() && KnobNeedle.isValid())
    {
        const TransparencyLayer layer(g, opacityFor(slider));
        // Example: start -2.4, end 2.4 and position 0.25 give 4.8 x 0.25 - 2.4 = -1.2 radians.
        const float angle = (rotaryEndAngle - rotaryStartAngle) * sliderPosProportional + rotaryStartAngle;
        drawLayeredKnob(g, x, y, width, height, angle);
    }
    else
    {
        LookAndFeel_V3::drawRotarySlider(g, x, y, width, height, sliderPosProportional,
                                         rotaryStartAngle, rotaryEndAngle, slider);
    }
}

void LookAndFeel_Skeuomorphic::drawFilmFrame(juce::Graphics& g, int x, int y, int width, int height,
                                             float position)
{
    // A slider whose value is not a number (a host may automate one) shows its minimum instead of
    // turning NaN into a frame number.
    if (!(position >= 0.0f))
        position = 0.0f;

    // Rounded down, not to nearest: the last frame shows only at the exact maximum.
    const float step = std::floor(static_cast<float>(FilmNumFrames - 1) * position);
    // Example: with 64 frames, position 0.99 gives floor(63 x 0.99) = floor(62.37) = 62, and only
    // 1.0 reaches 63; FilmFirstFrame then shifts this into the grid. The check above also maps a
    // negative position to 0.
    const int frame = FilmFirstFrame + static_cast<int>(step);
    // A number outside the film yields a null image, which drawImageWithin leaves undrawn.
    g.drawImageWithin(Film.frame(frame), x, y, width, height, juce::RectanglePlacement(placeCentredTop),
                      false);
}

void LookAndFeel_Skeuomorphic::drawLayeredKnob(juce::Graphics& g, int x, int y, int width, int height,
                                               float angle)
{
    const juce::RectanglePlacement placement(placeCentredTop);
    g.drawImageWithin(KnobBackground, x, y, width, height, placement, false);

    // The buffer is cleared to transparent on every draw, so the previous angle's needle does not
    // remain. It exists here because this path is taken only with a valid needle, and
    // setRotaryKnobSkin allocates it at the needle's size whenever a needle decodes.
    KnobNeedleBuffer->clear(KnobNeedleBuffer->getBounds(), juce::Colour());
    {
        // The buffer's context ends before the buffer is drawn, so every renderer has flushed it.
        juce::Graphics needle(*KnobNeedleBuffer);
        // Integer halves: a 101-pixel-wide needle pivots at x 50, not 50.5.
        const auto pivotX = static_cast<float>(KnobNeedle.getWidth() / 2);
        const auto pivotY = static_cast<float>(KnobNeedle.getHeight() / 2);
        // The buffer is exactly the needle's size, so corners rotated beyond it are cut off.
        needle.drawImageTransformed(KnobNeedle, juce::AffineTransform().rotated(angle, pivotX, pivotY),
                                    false);
    }
    g.drawImageWithin(*KnobNeedleBuffer, x, y, width, height, placement, false);

    if (KnobOverlay.isValid())
    {
        // This layer nests inside drawRotarySlider's, so KnobOverlayAlpha multiplies with the
        // disabled dimming: 0.5 on a disabled knob at 0.45 gives 0.225.
        const TransparencyLayer overlayLayer(g, KnobOverlayAlpha);
        g.drawImageWithin(KnobOverlay, x, y, width, height, placement, false);
    }
}

int LookAndFeel_Skeuomorphic::getSliderThumbRadius(juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();

    // Half the image's length along the axis, after the same shrink to fit across that
    // drawLinearSliderThumb applies. Example: a 40 x 60 vertical thumb in a 20-wide slider gives
    // 60 x 20 / 40 = 30, so the radius is 15.
    if (style == juce::Slider::LinearVertical && LinearThumbVertical.isValid())
    {
        if (LinearThumbRadius > 0)
            return LinearThumbRadius;
        int length = LinearThumbVertical.getHeight();
        const int across = LinearThumbVertical.getWidth();
        if (across > slider.getWidth())
            length = ScaledPixels(length, slider.getWidth(), across);
        return length / 2;
    }

    if (style == juce::Slider::LinearHorizontal && LinearThumbHorizontal.isValid())
    {
        if (LinearThumbRadius > 0)
            return LinearThumbRadius;
        int length = LinearThumbHorizontal.getWidth();
        const int across = LinearThumbHorizontal.getHeight();
        if (across > slider.getHeight())
            length = ScaledPixels(length, slider.getHeight(), across);
        return length / 2;
    }

    // Other styles, or no thumb image for this orientation, take LookAndFeel_V3's radius, which
    // then also sets the track extension.
    return LookAndFeel_V3::getSliderThumbRadius(slider);
}
