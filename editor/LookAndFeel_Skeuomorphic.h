#pragma once

#include "FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A look-and-feel that paints sliders and buttons from bitmaps: a rotary film strip, a layered
// rotary skin (background, rotating needle, overlay), linear track and thumb images, and two-state
// button images. Each skin is switched on by handing it images that decode; whatever has no images
// is drawn exactly as LookAndFeel_V3 draws it. Every skin drawing goes through a transparency layer
// that dims a disabled component to DisabledAlpha.
class LookAndFeel_Skeuomorphic : public juce::LookAndFeel_V3
{
public:
    LookAndFeel_Skeuomorphic();
    ~LookAndFeel_Skeuomorphic() override;

    // Each image argument is encoded picture data (PNG) and its size in bytes, decoded through
    // JUCE's image cache; data that does not decode (or a null pointer) switches that skin off.
    void setLinearSliderSkin_Track(const char* horizontalData, int horizontalSize,
                                   const char* verticalData, int verticalSize);
    void setLinearSliderSkin_Thumb(const char* horizontalData, int horizontalSize,
                                   const char* verticalData, int verticalSize);
    void setRotaryKnobSkin(const char* backgroundData, int backgroundSize,
                           const char* needleData, int needleSize,
                           const char* overlayData, int overlaySize, float overlayAlpha);
    // The film is a grid of columns x rows frames numbered row by row from the top left. The slider's
    // minimum shows firstFrame; endFrame is one past the last frame shown, and an endFrame below
    // firstFrame uses every frame up to the end of the grid. The numbers are not checked against
    // the image.
    void setRotaryKnobFilm(const char* data, int size, int frameWidth, int frameHeight,
                           int columns, int rows, int firstFrame, int endFrame);
    // The same for a film compiled in pieces: nothing is decoded here, a piece only when one of its
    // frames is first drawn. The film must outlive the look-and-feel.
    void setRotaryKnobFilm(const EmbeddedFilm& film, int firstFrame, int endFrame);
    void setButtonImages(const char* offData, int offSize, const char* onData, int onSize);

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isMouseOverButton,
                        bool isButtonDown) override;
    int getTextButtonWidthToFitText(juce::TextButton&, int buttonHeight) override;

    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;

    // Read at drawing time; the owner may change them at any moment.
    float DisabledAlpha = 0.45f;      // opacity of every skin drawing of a disabled component
    int LinearThumbRadius = 0;        // above 0: fixes the thumb radius; else taken from the image
    int LinearTrackInset = -1;        // negative: track fills its area; else lengthened by radius - inset
    bool UseButtonTextSettings = false;
    juce::String ButtonTextOff;
    juce::String ButtonTextOn;
    juce::Colour ButtonTextColourOff;
    juce::Colour ButtonTextColourOn;
    float ButtonTextMarginX = 0.0f;   // percent of the button's width
    float ButtonTextMarginY = 0.0f;   // percent of the button's height

private:
    void setFilmRange(int firstFrame, int endFrame, int framesInGrid) noexcept;
    void drawFilmFrame(juce::Graphics&, int x, int y, int width, int height, float position);
    void drawLayeredKnob(juce::Graphics&, int x, int y, int width, int height, float angle);
    float opacityFor(const juce::Component&) const noexcept;

    juce::Image LinearThumbHorizontal;
    juce::Image LinearTrackHorizontal;
    juce::Image LinearThumbVertical;
    juce::Image LinearTrackVertical;

    juce::Image KnobBackground;
    juce::Image KnobNeedle;
    juce::Image KnobOverlay;
    float KnobOverlayAlpha = 1.0f;
    // The needle is rotated into this buffer at its own resolution before it is scaled like the
    // background, so background, needle and overlay of one pixel size line up.
    std::unique_ptr<juce::Image> KnobNeedleBuffer;

    FilmStrip Film;
    int FilmNumFrames = 0;
    int FilmFirstFrame = 0;

    juce::Image ButtonImageOff;
    juce::Image ButtonImageOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LookAndFeel_Skeuomorphic)
};
