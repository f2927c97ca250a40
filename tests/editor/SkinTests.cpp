#include "GuiTestSupport.h"
#include "LookAndFeel_Skeuomorphic.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

using GuiTest::OnMessageThread;

namespace
{
// A film of 10 x 20 frames of 126 x 115 pixels. Each frame is filled with a colour of its own and
// carries a white dot at its top-left and a black dot at its bottom-right corner, so a source
// rectangle that is off by one pixel in any direction shows.
constexpr int frameWidth = 126;
constexpr int frameHeight = 115;

// Red carries the frame number and green its complement, so each of the 200 frames has its own
// colour and one drawn pixel names its frame; frame 94 is (94, 161, 0x40).
juce::Colour FrameColour(int frame)
{
    return juce::Colour(static_cast<juce::uint8>(frame), static_cast<juce::uint8>(255 - frame), 0x40);
}

const juce::Image& StandInFilm()
{
    // Built once on first use, so every caller compares against the same pixels.
    static const juce::Image film = [] {
        juce::Image image(juce::Image::ARGB, 10 * frameWidth, 20 * frameHeight, true);
        juce::Graphics g(image);
        for (int frame = 0; frame < 200; ++frame)
        {
            // Frame n sits at column n mod 10, row n div 10: frame 94 is at x 4 x 126 = 504, y 9 x
            // 115 = 1035.
            const int x = (frame % 10) * frameWidth;
            const int y = (frame / 10) * frameHeight;
            g.setColour(FrameColour(frame));
            g.fillRect(x, y, frameWidth, frameHeight);
            // The dots go on after the fill, on the frame's own first and last pixels.
            image.setPixelAt(x, y, juce::Colours::white);
            image.setPixelAt(x + frameWidth - 1, y + frameHeight - 1, juce::Colours::black);
        }
        return image;
    }();
    return film;
}

const GuiTest::PngData& StandInFilmPng()
{
    // Static so the encoded bytes keep one address; a second encoding would look like a different
    // picture to the image cache.
    static const GuiTest::PngData png = GuiTest::KeepAsPng(StandInFilm());
    return png;
}

// The same film as the build compiles a film in: a PNG per piece of 5 neighbouring frames.
constexpr int framesPerPiece = 5;

const EmbeddedFilm& StandInFilmPieces()
{
    // These outlive the film, which points into their storage. Both are filled before the film
    // takes their data, so no later growth can move them.
    static std::vector<const char*> pieces;
    static std::vector<int> sizes;
    static const EmbeddedFilm film = [] {
        // Steps of 5 through 200 frames give 40 pieces. A piece starts at column 0 or 5, so its
        // five frames never cross a row; piece 18 starts at frame 90, at x 0, y 9 x 115.
        for (int first = 0; first < 200; first += framesPerPiece)
        {
            const auto png = GuiTest::KeepAsPng(StandInFilm().getClippedImage(
                { (first % 10) * frameWidth, (first / 10) * frameHeight, framesPerPiece * frameWidth, frameHeight }));
            pieces.push_back(png.data);
            sizes.push_back(png.size);
        }
        return EmbeddedFilm { pieces.data(), sizes.data(), 10, 20, framesPerPiece, frameWidth, frameHeight };
    }();
    return film;
}

// Returns a reference to the stored entry. A deque keeps earlier elements in place when appending,
// so references handed out by earlier calls stay valid.
const GuiTest::PngData& SolidPng(juce::Colour colour, int width, int height)
{
    // One stand-in per colour and size, encoded once.
    static std::deque<std::pair<juce::String, GuiTest::PngData>> made;
    // Lookup is a linear search on a text key built from the colour and the size.
    const juce::String key = colour.toString() + "/" + juce::String(width) + "x" + juce::String(height);
    for (const auto& entry : made)
        if (entry.first == key)
            return entry.second;
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    made.emplace_back(key, GuiTest::KeepAsPng(image));
    return made.back().second;
}

enum class FilmForm
{
    WholeGrid, // one picture
    InPieces   // an embedded film
};
// Every film test runs with both forms, which must draw alike.
const FilmForm filmForms[] = { FilmForm::WholeGrid, FilmForm::InPieces };

const char* Name(FilmForm form)
{
    return form == FilmForm::WholeGrid ? "the whole grid in one picture" : "in pieces";
}

// Both forms get the same first and end frame; the whole grid also needs the frame size and the 10
// x 20 layout.
void InstallFilm(LookAndFeel_Skeuomorphic& skin, int firstFrame, int endFrame, FilmForm form = FilmForm::WholeGrid)
{
    if (form == FilmForm::InPieces)
    {
        skin.setRotaryKnobFilm(StandInFilmPieces(), firstFrame, endFrame);
        return;
    }
    const auto& png = StandInFilmPng();
    skin.setRotaryKnobFilm(png.data, png.size, frameWidth, frameHeight, 10, 20, firstFrame, endFrame);
}

// The slider is only handed to the draw call, here for its enabled state, and is never shown. The
// start and end angles passed are 0 and pi.
juce::Image DrawRotary(LookAndFeel_Skeuomorphic& skin, float position, bool enabled = true)
{
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setEnabled(enabled);
    juce::Image image(juce::Image::ARGB, frameWidth, frameHeight, true);
    juce::Graphics g(image);
    skin.drawRotarySlider(g, 0, 0, frameWidth, frameHeight, position, 0.0f,
                          juce::MathConstants<float>::pi, slider);
    return image;
}

// Detaches afterwards so the component keeps no pointer to a look-and-feel that may be destroyed
// first.
juce::Image RenderWith(juce::LookAndFeel& lookAndFeel, juce::Component& component)
{
    component.setLookAndFeel(&lookAndFeel);
    auto image = GuiTest::Snapshot(component);
    component.setLookAndFeel(nullptr);
    return image;
}

// The bounds of the pixels at least half opaque.
juce::Rectangle<int> OpaqueBounds(const juce::Image& image)
{
    // Starts empty; the first qualifying pixel sets it and later ones extend it by union. An image
    // with no such pixel gives an empty rectangle.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() >= 128)
                bounds = bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                          : bounds.getUnion({ x, y, 1, 1 });
    return bounds;
}
} // namespace

//==============================================================================
struct FilmCase
{
    int firstFrame;
    int endFrame;
    float position;
    int frame;
    int sourceX;
    int sourceY;
};

TEST(SkinFilm, ShowsTheFrameForThePositionFromItsCell)
{
    // Worked cases for 20..170: 0.5 x 149 = 74.5 floors to 74, frame 94 at (504, 1035), and 0.999
    // x 149 = 148.85 gives frame 168. With end -1 the range runs to 200, so 1.0 x 179 = 179 gives
    // frame 199 at (1134, 2185). A value that is not a number shows the first frame.
    const FilmCase cases[] = {
        { 20, 170, 0.0f, 20, 0, 230 },
        { 20, 170, 0.5f, 94, 504, 1035 },
        { 20, 170, 0.999f, 168, 1008, 1840 }, // rounded down: the last frame needs the exact maximum
        { 20, 170, 1.0f, 169, 1134, 1840 },
        { 20, -1, 0.0f, 20, 0, 230 },         // an end below the first runs to the end of the grid
        { 20, -1, 1.0f, 199, 1134, 2185 },
        { 0, 200, 1.0f, 199, 1134, 2185 },
        { 20, 170, std::numeric_limits<float>::quiet_NaN(), 20, 0, 230 }, // a value that is not a number
    };

    OnMessageThread([&] {
        for (const auto form : filmForms)
            for (const auto& c : cases)
            {
                SCOPED_TRACE(testing::Message() << Name(form) << ": first " << c.firstFrame << ", end "
                                                << c.endFrame << ", position " << c.position);
                LookAndFeel_Skeuomorphic skin;
                InstallFilm(skin, c.firstFrame, c.endFrame, form);
                const auto drawn = DrawRotary(skin, c.position);
                const auto expected = StandInFilm().getClippedImage({ c.sourceX, c.sourceY, frameWidth, frameHeight });
                // The centre colour names the frame; the full comparison also catches a one-pixel
                // offset through the corner dots.
                EXPECT_EQ(drawn.getPixelAt(frameWidth / 2, frameHeight / 2), FrameColour(c.frame));
                EXPECT_TRUE(GuiTest::SamePixels(drawn, expected));
            }
    });
}

// The numbers are not checked against the film: a frame past the grid shows nothing.
TEST(SkinFilm, AFramePastTheGridDrawsNothing)
{
    // For 0..300 at position 1.0, 0 + 299 = 299 lies beyond the grid's 200 frames, so the draw is
    // empty. At 0.5, 0.5 x 299 = 149.5 floors to 149, which exists.
    OnMessageThread([] {
        const juce::Image nothing(juce::Image::ARGB, frameWidth, frameHeight, true);
        for (const auto form : filmForms)
        {
            SCOPED_TRACE(Name(form));
            LookAndFeel_Skeuomorphic skin;
            InstallFilm(skin, 0, 300, form);
            EXPECT_TRUE(GuiTest::SamePixels(DrawRotary(skin, 1.0f), nothing)); // frame 299
            EXPECT_EQ(DrawRotary(skin, 0.5f).getPixelAt(3, 3), FrameColour(149)); // frame 149
        }
    });
}

// Installing an embedded film decodes nothing; drawing decodes the piece of the frame drawn.
TEST(SkinFilm, AFilmInPiecesDecodesOnlyThePiecesOfTheFramesDrawn)
{
    OnMessageThread([] {
        // Drops cached pictures no longer in use, so pieces decoded by earlier tests in the
        // process don't count.
        juce::ImageCache::releaseUnusedImages();
        const auto& film = StandInFilmPieces();
        // Lists which of the 40 pieces the image cache holds, looked up by each piece's data
        // address.
        const auto decodedPieces = [&] {
            std::vector<int> pieces;
            for (int piece = 0; piece < 200 / framesPerPiece; ++piece)
                if (GuiTest::CachedPicture(film.piecePngs[piece]).isValid())
                    pieces.push_back(piece);
            return pieces;
        };
        ASSERT_EQ(decodedPieces(), std::vector<int>());

        LookAndFeel_Skeuomorphic skin;
        InstallFilm(skin, 20, 170, FilmForm::InPieces);
        EXPECT_EQ(decodedPieces(), std::vector<int>());
        // Frame 94 lies in piece 94 / 5 = 18.
        DrawRotary(skin, 0.5f); // frame 94
        EXPECT_EQ(decodedPieces(), std::vector<int>({ 18 }));
        // 0.48 x 149 = 71.52 gives frame 91, still piece 18. Position 1.0 gives frame 169, piece
        // 33, so only pieces 18 and 33 get decoded.
        DrawRotary(skin, 0.48f); // frame 91, the same piece
        DrawRotary(skin, 1.0f);  // frame 169
        EXPECT_EQ(decodedPieces(), std::vector<int>({ 18, 33 }));
    });
}

TEST(SkinFilm, DisabledSliderIsDrawnAtTheDisabledOpacity)
{
    struct Case
    {
        bool enabled;
        std::optional<float> disabledAlpha;
        int alpha;
    };
    // The expected centre alpha is the disabled opacity times 255, rounded: 0.45 gives 114.75,
    // about 115, and 0.75 gives 191.25, about 191. An enabled slider stays at 255 whatever the
    // setting.
    const Case cases[] = {
        { true, std::nullopt, 255 },
        { false, std::nullopt, 115 }, // 0.45 by default
        { false, 0.75f, 191 },
        { true, 0.75f, 255 },
    };

    OnMessageThread([&] {
        for (const auto form : filmForms)
            for (const auto& c : cases)
            {
                SCOPED_TRACE(testing::Message() << Name(form) << ": enabled " << c.enabled << ", alpha "
                                                << c.disabledAlpha.value_or(-1.0f));
                LookAndFeel_Skeuomorphic skin;
                InstallFilm(skin, 20, 170, form);
                if (c.disabledAlpha)
                    skin.DisabledAlpha = *c.disabledAlpha;
                const auto drawn = DrawRotary(skin, 0.5f, c.enabled);
                EXPECT_NEAR(drawn.getPixelAt(frameWidth / 2, frameHeight / 2).getAlpha(), c.alpha, 1);
            }
    });
}

TEST(SkinFilm, TakesPrecedenceOverALayeredSkin)
{
    OnMessageThread([] {
        // The grey background and red needle make a complete layered skin with no overlay.
        const auto& background = SolidPng(juce::Colours::grey, frameWidth, frameHeight);
        const auto& needle = SolidPng(juce::Colours::red, 10, 40);

        LookAndFeel_Skeuomorphic layeredOnly;
        layeredOnly.setRotaryKnobSkin(background.data, background.size, needle.data, needle.size,
                                      nullptr, 0, 1.0f);
        for (const auto form : filmForms)
        {
            SCOPED_TRACE(Name(form));
            LookAndFeel_Skeuomorphic both;
            both.setRotaryKnobSkin(background.data, background.size, needle.data, needle.size,
                                   nullptr, 0, 1.0f);
            // With both installed, the drawing matches the film alone and differs from the layered
            // skin alone.
            InstallFilm(both, 20, 170, form);
            LookAndFeel_Skeuomorphic filmOnly;
            InstallFilm(filmOnly, 20, 170, form);

            const auto drawn = DrawRotary(both, 0.5f);
            EXPECT_TRUE(GuiTest::SamePixels(drawn, DrawRotary(filmOnly, 0.5f)));
            EXPECT_FALSE(GuiTest::SamePixels(drawn, DrawRotary(layeredOnly, 0.5f)));
        }
    });
}

//==============================================================================
TEST(SkinLayered, RotatesTheNeedleAndBlendsTheOverlay)
{
    OnMessageThread([] {
        // A needle pointing up from the centre of a 21 x 21 knob.
        juce::Image needleImage(juce::Image::ARGB, 21, 21, true);
        // The needle is a red bar three pixels wide, columns 9 to 11 and rows 0 to 8, above the
        // centre pixel (10, 10).
        needleImage.clear({ 9, 0, 3, 9 }, juce::Colours::red);
        const auto needle = GuiTest::KeepAsPng(needleImage);
        const auto& background = SolidPng(juce::Colours::grey, 21, 21);
        const auto& overlay = SolidPng(juce::Colours::blue, 21, 21);

        juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        const auto draw = [&](LookAndFeel_Skeuomorphic& skin, float position) {
            juce::Image image(juce::Image::ARGB, 21, 21, true);
            juce::Graphics g(image);
            skin.drawRotarySlider(g, 0, 0, 21, 21, position, 0.0f, juce::MathConstants<float>::pi, slider);
            return image;
        };

        LookAndFeel_Skeuomorphic plain;
        plain.setRotaryKnobSkin(background.data, background.size, needle.data, needle.size, nullptr, 0, 1.0f);
        // At position 0 the needle keeps its own orientation, so (10, 3) is red and (10, 17) shows
        // the grey background.
        const auto atStart = draw(plain, 0.0f);
        const auto atEnd = draw(plain, 1.0f); // half a turn: the needle points down
        EXPECT_EQ(atStart.getPixelAt(10, 3), juce::Colours::red);
        EXPECT_EQ(atStart.getPixelAt(10, 17), juce::Colours::grey);
        EXPECT_EQ(atEnd.getPixelAt(10, 17), juce::Colours::red);
        EXPECT_EQ(atEnd.getPixelAt(10, 3), juce::Colours::grey);

        LookAndFeel_Skeuomorphic withOverlay;
        withOverlay.setRotaryKnobSkin(background.data, background.size, needle.data, needle.size,
                                      overlay.data, overlay.size, 0.5f);
        // Pixel (2, 18) is clear of the needle at position 0, so it shows only grey under blue at
        // 0.5. Both pictures are opaque, so the blend stays opaque.
        const auto blended = draw(withOverlay, 0.0f).getPixelAt(2, 18);
        const auto halfway = juce::Colours::grey.interpolatedWith(juce::Colours::blue, 0.5f);
        EXPECT_NEAR(blended.getRed(), halfway.getRed(), 2);
        EXPECT_NEAR(blended.getBlue(), halfway.getBlue(), 2);
        EXPECT_EQ(blended.getAlpha(), 255);
    });
}

//==============================================================================
TEST(SkinButton, DrawsTheImageOfTheToggleStateStretchedOverTheButton)
{
    OnMessageThread([] {
        // 4 x 4 pictures drawn over a 40 x 20 button. The three checked points lie near two
        // corners and at the centre, all inside the stretched picture.
        const auto& off = SolidPng(juce::Colours::green, 4, 4);
        const auto& on = SolidPng(juce::Colours::blue, 4, 4);
        LookAndFeel_Skeuomorphic skin;
        skin.setButtonImages(off.data, off.size, on.data, on.size);

        juce::TextButton button;
        button.setSize(40, 20);
        for (const bool state : { false, true })
        {
            button.setToggleState(state, juce::dontSendNotification);
            juce::Image image(juce::Image::ARGB, 40, 20, true);
            juce::Graphics g(image);
            // The colour passed here appears nowhere in the result: the picture for the toggle
            // state covers the button.
            skin.drawButtonBackground(g, button, juce::Colours::red, false, false);
            const auto expected = state ? juce::Colours::blue : juce::Colours::green;
            for (const auto& corner : { juce::Point<int>(2, 2), { 37, 17 }, { 20, 10 } })
                EXPECT_EQ(image.getPixelAt(corner.x, corner.y), expected) << "state " << state;
        }
    });
}

//==============================================================================
namespace
{
// The widgets the fallback is checked on: five slider styles, plus a text button both off and on.
enum class Widget
{
    rotary,
    linearHorizontal,
    linearVertical,
    linearBar,
    twoValue,
    textButton,
    toggledTextButton
};

// The two-value slider gets both thumbs set, at 0.2 and 0.7; the others get the value 0.3, so no
// thumb sits at an end.
std::unique_ptr<juce::Component> MakeWidget(Widget widget)
{
    const auto slider = [](juce::Slider::SliderStyle style, int width, int height) {
        auto s = std::make_unique<juce::Slider>(style, juce::Slider::NoTextBox);
        s->setRange(0.0, 1.0);
        if (style == juce::Slider::TwoValueHorizontal)
            s->setMinAndMaxValues(0.2, 0.7, juce::dontSendNotification);
        else
            s->setValue(0.3, juce::dontSendNotification);
        s->setSize(width, height);
        return s;
    };
    const auto button = [](bool toggled) {
        auto b = std::make_unique<juce::TextButton>("Press");
        b->setToggleState(toggled, juce::dontSendNotification);
        b->setSize(80, 30);
        return b;
    };

    switch (widget)
    {
    case Widget::rotary: return slider(juce::Slider::RotaryHorizontalVerticalDrag, 80, 80);
    case Widget::linearHorizontal: return slider(juce::Slider::LinearHorizontal, 120, 30);
    case Widget::linearVertical: return slider(juce::Slider::LinearVertical, 30, 120);
    case Widget::linearBar: return slider(juce::Slider::LinearBar, 120, 30);
    case Widget::twoValue: return slider(juce::Slider::TwoValueHorizontal, 120, 30);
    case Widget::textButton: return button(false);
    case Widget::toggledTextButton: return button(true);
    }
    // Returns null only for a value outside the enum.
    return {};
}

// Draws and measures one widget with both looks and expects nothing to tell them apart.
void ExpectSameAsV3(LookAndFeel_Skeuomorphic& skin, Widget widget)
{
    // The reference is LookAndFeel_V3 itself; each widget is drawn once with each look.
    SCOPED_TRACE(testing::Message() << "widget " << static_cast<int>(widget));
    juce::LookAndFeel_V3 reference;
    auto component = MakeWidget(widget);
    EXPECT_TRUE(GuiTest::SamePixels(RenderWith(skin, *component), RenderWith(reference, *component)));

    // Besides pixels, the measurements layout uses must match too: the thumb radius for sliders,
    // and the width that fits the text at height 30 for buttons.
    if (auto* slider = dynamic_cast<juce::Slider*>(component.get()))
    {
        EXPECT_EQ(skin.getSliderThumbRadius(*slider), reference.getSliderThumbRadius(*slider));
    }
    if (auto* button = dynamic_cast<juce::TextButton*>(component.get()))
    {
        EXPECT_EQ(skin.getTextButtonWidthToFitText(*button, 30),
                  reference.getTextButtonWidthToFitText(*button, 30));
    }
}
} // namespace

TEST(SkinFallback, DrawsLikeLookAndFeelV3WhereASkinIsIncomplete)
{
    struct Case
    {
        const char* name;
        std::function<void(LookAndFeel_Skeuomorphic&)> prepare;
        std::vector<Widget> widgets;
    };

    OnMessageThread([] {
        const auto& image = SolidPng(juce::Colours::orange, 12, 12);
        // Bytes that no image decoder accepts, giving a film whose picture fails to load.
        const char garbage[] = "not a picture at all";

        // Each case sets part of a skin and lists the widgets that must then fall back to V3.
        // Images given only for horizontal sliders, as the first pair of each setter, leave
        // vertical sliders drawn as V3.
        const Case cases[] = {
            { "nothing set", [](auto&) {},
              { Widget::rotary, Widget::linearHorizontal, Widget::linearVertical, Widget::linearBar,
                Widget::twoValue, Widget::textButton, Widget::toggledTextButton } },
            { "layered skin without a needle",
              [&](auto& skin) { skin.setRotaryKnobSkin(image.data, image.size, nullptr, 0, image.data, image.size, 1.0f); },
              { Widget::rotary } },
            { "film that does not decode",
              [&](auto& skin) { skin.setRotaryKnobFilm(garbage, sizeof garbage, 12, 12, 1, 1, 0, 1); },
              { Widget::rotary } },
            { "one button image", [&](auto& skin) { skin.setButtonImages(image.data, image.size, nullptr, 0); },
              { Widget::textButton, Widget::toggledTextButton } },
            { "horizontal linear images only",
              [&](auto& skin) {
                  skin.setLinearSliderSkin_Track(image.data, image.size, nullptr, 0);
                  skin.setLinearSliderSkin_Thumb(image.data, image.size, nullptr, 0);
              },
              { Widget::linearVertical } },
            { "every linear image, other slider styles",
              [&](auto& skin) {
                  skin.setLinearSliderSkin_Track(image.data, image.size, image.data, image.size);
                  skin.setLinearSliderSkin_Thumb(image.data, image.size, image.data, image.size);
                  // Even with every linear image and a thumb radius set, rotary, bar and two-value
                  // sliders still draw as V3.
                  skin.LinearThumbRadius = 9;
              },
              { Widget::rotary, Widget::linearBar, Widget::twoValue } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A fresh look-and-feel per case, so settings from one case can't leak into the next.
            LookAndFeel_Skeuomorphic skin;
            c.prepare(skin);
            for (const auto widget : c.widgets)
                ExpectSameAsV3(skin, widget);
        }
    });
}

//==============================================================================
TEST(SkinLinear, SizesAndPlacesTheThumbOnTheSliderPosition)
{
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        int imageWidth, imageHeight, radius;
        int areaWidth, areaHeight;
        float sliderPos;
        juce::Rectangle<int> drawn; // where the thumb lands, before clipping to the area
        int thumbRadius;
    };
    // With a radius, the thumb is 2 x radius along the axis and scaled across it, so 40 x 20 / 30
    // gives 27. Without a radius it keeps its own size unless it is wider than the slider, in
    // which case it shrinks to fit. It is centred on sliderPos: 50 - 10 = 40. A vertical thumb is
    // held at the top edge, so 4 - 10 = -6 becomes 0, while a horizontal one may start at -6. The
    // reported radius is the one set, or else half the drawn length: 15 / 2 = 7 and 30 / 2 = 15.
    const Case cases[] = {
        // 40 x 20/30 = 26.67 rounds to 27; left (40 - 27) / 2 = 6.5 rounds up to 7
        { "vertical, fixed radius", juce::Slider::LinearVertical, 40, 30, 10, 40, 100, 50.0f, { 7, 40, 27, 20 }, 10 },
        { "vertical, top held at 0", juce::Slider::LinearVertical, 40, 30, 10, 40, 100, 4.0f, { 7, 0, 27, 20 }, 10 },
        // wider than the slider: shrunk to 20 wide, 30 x 20/40 = 15 high; 50 - 7.5 rounds up to 43
        { "vertical, shrunk to the width", juce::Slider::LinearVertical, 40, 30, 0, 20, 100, 50.0f, { 0, 43, 20, 15 }, 7 },
        { "vertical, own size", juce::Slider::LinearVertical, 40, 30, 0, 50, 100, 50.0f, { 5, 35, 40, 30 }, 15 },
        { "horizontal, fixed radius", juce::Slider::LinearHorizontal, 30, 40, 10, 100, 40, 50.0f, { 40, 7, 20, 27 }, 10 },
        { "horizontal, may start left of 0", juce::Slider::LinearHorizontal, 30, 40, 10, 100, 40, 4.0f, { -6, 7, 20, 27 }, 10 },
        { "horizontal, shrunk to the height", juce::Slider::LinearHorizontal, 30, 40, 0, 100, 20, 50.0f, { 43, 0, 15, 20 }, 7 },
    };

    OnMessageThread([&] {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Shared through SolidPng with other tests that ask for the same colour and size.
            const auto& thumb = SolidPng(juce::Colours::magenta, c.imageWidth, c.imageHeight);
            LookAndFeel_Skeuomorphic skin;
            const bool vertical = c.style == juce::Slider::LinearVertical;
            // The setter takes the horizontal picture first and the vertical one second; the other
            // is left null.
            skin.setLinearSliderSkin_Thumb(vertical ? nullptr : thumb.data, vertical ? 0 : thumb.size,
                                           vertical ? thumb.data : nullptr, vertical ? thumb.size : 0);
            skin.LinearThumbRadius = c.radius;

            juce::Slider slider(c.style, juce::Slider::NoTextBox);
            slider.setSize(c.areaWidth, c.areaHeight);
            juce::Image image(juce::Image::ARGB, c.areaWidth, c.areaHeight, true);
            {
                juce::Graphics g(image);
                skin.drawLinearSliderThumb(g, 0, 0, c.areaWidth, c.areaHeight, c.sliderPos, 0.0f,
                                           0.0f, c.style, slider);
            }
            // Pixels outside the image can't be drawn, so the expected rectangle is clipped to the
            // area: (-6, 7, 20, 27) becomes (0, 7, 14, 27).
            EXPECT_EQ(OpaqueBounds(image), c.drawn.getIntersection(image.getBounds()));
            EXPECT_EQ(skin.getSliderThumbRadius(slider), c.thumbRadius);
        }
    });
}

TEST(SkinLinear, TrackIsLengthenedUnderTheThumbByRadiusLessInset)
{
    // The track is lengthened at each end by radius minus inset: 10 - 4 = 6, so vertically y 20 -
    // 6 = 14 and height 40 + 12 = 52. With an inset of -1 the track covers only the area.
    struct Case
    {
        juce::Slider::SliderStyle style;
        int inset;
        juce::Rectangle<int> drawn;
    };
    // Area 20, 20, 40 x 40 inside an 80 x 80 picture; thumb radius fixed at 10.
    const Case cases[] = {
        { juce::Slider::LinearVertical, -1, { 20, 20, 40, 40 } },
        { juce::Slider::LinearVertical, 4, { 20, 14, 40, 52 } },
        { juce::Slider::LinearHorizontal, -1, { 20, 20, 40, 40 } },
        { juce::Slider::LinearHorizontal, 4, { 14, 20, 52, 40 } },
    };

    OnMessageThread([&] {
        const auto& track = SolidPng(juce::Colours::cyan, 8, 8);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "style " << c.style << ", inset " << c.inset);
            LookAndFeel_Skeuomorphic skin;
            skin.setLinearSliderSkin_Track(track.data, track.size, track.data, track.size);
            skin.setLinearSliderSkin_Thumb(track.data, track.size, track.data, track.size);
            skin.LinearThumbRadius = 10;
            skin.LinearTrackInset = c.inset;

            juce::Slider slider(c.style, juce::Slider::NoTextBox);
            slider.setSize(80, 80);
            juce::Image image(juce::Image::ARGB, 80, 80, true);
            {
                juce::Graphics g(image);
                skin.drawLinearSliderBackground(g, 20, 20, 40, 40, 40.0f, 20.0f, 60.0f, c.style, slider);
            }
            // A square track image is fitted into the area keeping its proportions: it fills the
            // area's shorter side, so only that extent and the placement along the axis are known.
            const auto bounds = OpaqueBounds(image);
            if (c.style == juce::Slider::LinearVertical)
            {
                EXPECT_EQ(bounds.getWidth(), c.drawn.getWidth());
                EXPECT_EQ(bounds.getY(), c.drawn.getY());
            }
            else
            {
                EXPECT_EQ(bounds.getHeight(), c.drawn.getHeight());
                EXPECT_EQ(bounds.getX(), c.drawn.getX());
            }
        }
    });
}
