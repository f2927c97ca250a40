/*
 * Checks that the knob class paints, for each of its six film choices, the frame of the committed
 * resource picture that its value selects. Film maps each choice to its resource stem and frame
 * size. Frame cuts one frame out of the decoded 10 x 20 grid. SetUpLikeTheEditor gives a knob the
 * range, style and bounds the tests rely on. Each test builds widgets on the message thread,
 * paints them with Snapshot and compares exact pixels, so any change of chosen frame, offset or
 * opacity fails.
 */
#include "AldercottKnob.h"
#include "GuiTestSupport.h"
#include "LookAndFeel_Skeuomorphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using GuiTest::OnMessageThread;

namespace
{
// A film choice with its resource stem and the pixel size of one frame, which is also the size the
// knob is given.
struct FilmData
{
    AldercottKnob::AldercottKnobFilms film;
    const char* stem; // of its picture in resources/
    int frameWidth;
    int frameHeight;
};

// Values not in the switch fall through to an empty entry with a null stem and zero size.
FilmData Film(AldercottKnob::AldercottKnobFilms film)
{
    switch (film)
    {
    case AldercottKnob::KnobFilm1: return { film, "knob_1_all", 126, 115 };
    case AldercottKnob::KnobFilm2: return { film, "knob_2_all", 120, 116 };
    case AldercottKnob::KnobFilm3: return { film, "knob_3_all", 116, 113 };
    case AldercottKnob::KnobFilm4: return { film, "knob_4_all", 127, 117 };
    case AldercottKnob::KnobFilm5: return { film, "knob_5_all", 55, 51 };
    case AldercottKnob::KnobFilm6: return { film, "knob_6_all", 54, 51 };
    }
    return {};
}

// One frame of a film as the committed picture holds it: frame n in column n mod 10, row n div 10.
juce::Image Frame(const FilmData& film, int frame)
{
    return GuiTest::ResourceFrame(film.stem, 10, 20, frame);
}

// A knob set up as the editor sets up its knobs, with the bounds of its film's frames.
template <typename Knob>
void SetUpLikeTheEditor(Knob& knob, double step, int width, int height)
{
    // With the text box hidden, the whole bounds are the knob. A step of 0 makes the value
    // continuous.
    knob.setRange(0.0, 1.0, step);
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 80, 20);
    knob.setBounds(0, 0, width, height);
}

// Values outside the six film choices: one past the end and one negative.
const auto badFilms = { static_cast<AldercottKnob::AldercottKnobFilms>(6),
                        static_cast<AldercottKnob::AldercottKnobFilms>(-1) };
} // namespace

TEST(Knob, ShowsTheFrameOfItsValueFromItsFilm)
{
    struct Case
    {
        const char* knob;
        AldercottKnob::AldercottKnobFilms film;
        double step;
        double value;
        int frame;
    };
    // Value 0 shows frame 20 and the top shows 169, so the 150 frames 20..169 follow 20 +
    // floor(value x 149). Ninety-six Fundamental steps of 0.0104167 overshoot 1, so 1.0 is clamped
    // to the range and shows 169. The Release steps end at 99 x 0.010101 = 0.999999, and 0.999999
    // x 149 = 148.99985 floors to 148, giving frame 168. For the middle, 0.5 x 149 = 74.5 gives
    // frame 94.
    const Case cases[] = {
        { "Fundamental at its minimum", AldercottKnob::KnobFilm1, 0.0104167, 0.0, 20 },
        { "Fundamental at its top (exactly 1)", AldercottKnob::KnobFilm1, 0.0104167, 1.0, 169 },
        { "Release at its top (0.999999)", AldercottKnob::KnobFilm4, 0.010101, 1.0, 168 },
        { "Range in the middle", AldercottKnob::KnobFilm2, 0.01, 0.5, 94 },
        { "Reduction at its top", AldercottKnob::KnobFilm3, 0.01, 1.0, 169 },
        { "Bandwidth in the middle", AldercottKnob::KnobFilm5, 0.01, 0.5, 94 },
        { "Threshold at its minimum", AldercottKnob::KnobFilm6, 0.01, 0.0, 20 },
    };

    OnMessageThread([&] {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.knob);
            const auto film = Film(c.film);
            AldercottKnob knob(c.knob);
            SetUpLikeTheEditor(knob, c.step, film.frameWidth, film.frameHeight);
            knob.SetKnobFilm(c.film);
            knob.setValue(c.value, juce::dontSendNotification);

            const auto shown = GuiTest::Snapshot(knob);
            EXPECT_TRUE(GuiTest::SamePixels(shown, Frame(film, c.frame)));
            // The last frame has no successor, so 169 is compared with 168; this shows that the
            // match is not just any frame of the film.
            const int neighbour = c.frame == 169 ? 168 : c.frame + 1;
            EXPECT_FALSE(GuiTest::SamePixels(shown, Frame(film, neighbour)));
        }
    });
}

// Every frame a knob can show, at a value inside its step of the sweep, against the committed film.
TEST(Knob, EveryPositionShowsTheFrameOfTheCommittedFilm)
{
    OnMessageThread([] {
        for (const auto film : { AldercottKnob::KnobFilm1, AldercottKnob::KnobFilm2, AldercottKnob::KnobFilm3,
                                 AldercottKnob::KnobFilm4, AldercottKnob::KnobFilm5, AldercottKnob::KnobFilm6 })
        {
            const auto data = Film(film);
            AldercottKnob knob(data.stem);
            SetUpLikeTheEditor(knob, 0.0, data.frameWidth, data.frameHeight);
            knob.SetKnobFilm(film);
            // The value (step + 0.5) / 149 lands in the middle of each band: step 10 gives 10.5 /
            // 149, and times 149 that floors to frame 30. Step 149 would give 149.5 / 149, which
            // is above 1, so it is held at 1.0 and still shows 169.
            for (int step = 0; step < 150; ++step)
            {
                knob.setValue(std::min(1.0, (step + 0.5) / 149.0), juce::dontSendNotification);
                // ASSERT ends the whole check at the first frame that differs instead of reporting
                // every later one.
                ASSERT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(knob), Frame(data, 20 + step)))
                    << data.stem << ", frame " << 20 + step;
            }
        }
    });
}

// The info window's knee knob is a pixel wider than its film's frames, which it shows centred: drawn
// from the film compiled in, it looks as the committed film in one picture draws, enabled or not.
TEST(Knob, KneeKnobWiderThanItsFramesLooksAsTheCommittedFilmDraws)
{
    OnMessageThread([] {
        // The reference draws from the committed film as one whole picture: 54 x 51 frames, frames
        // 20 to 170, at opacity 0.75 when disabled. Both widgets get 55 x 51 bounds, as the editor
        // gives the knee knob.
        const auto committed = GuiTest::ResourcePng("knob_6_all");
        LookAndFeel_Skeuomorphic wholeFilm;
        wholeFilm.DisabledAlpha = 0.75f;
        wholeFilm.setRotaryKnobFilm(committed.data, committed.size, 54, 51, 10, 20, 20, 170);
        juce::Slider reference;
        SetUpLikeTheEditor(reference, 0.01, 55, 51);
        reference.setLookAndFeel(&wholeFilm);

        // A fully transparent image of the same size; differing from it proves that the reference
        // film decoded.
        const juce::Image nothing(juce::Image::ARGB, 55, 51, true);
        ASSERT_FALSE(GuiTest::SamePixels(GuiTest::Snapshot(reference), nothing)); // the film decoded

        AldercottKnob knee("Reach slider");
        SetUpLikeTheEditor(knee, 0.01, 55, 51);
        knee.SetKnobFilm(AldercottKnob::KnobFilm6);
        // Both widgets get the same value and state at each step: 101 values per state.
        for (const bool enabled : { true, false })
            for (int step = 0; step <= 100; ++step)
            {
                knee.setEnabled(enabled);
                reference.setEnabled(enabled);
                knee.setValue(step * 0.01, juce::dontSendNotification);
                reference.setValue(step * 0.01, juce::dontSendNotification);
                ASSERT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(knee), GuiTest::Snapshot(reference)))
                    << "value " << step * 0.01 << (enabled ? "" : ", disabled");
            }
        // Detaches the reference from the local look-and-feel before the scope ends.
        reference.setLookAndFeel(nullptr);
    });
}

TEST(Knob, UnknownFilmLeavesTheLookAsItWas)
{
    OnMessageThread([] {
        for (const auto bad : badFilms)
        {
            SCOPED_TRACE(testing::Message() << "film " << static_cast<int>(bad));
            // Each bad value is checked three ways: on a fresh knob, after a valid film was set,
            // and with a later valid film.
            const auto film2 = Film(AldercottKnob::KnobFilm2);

            // A new knob keeps the look it inherits, as a plain slider has it.
            juce::Slider plain;
            SetUpLikeTheEditor(plain, 0.01, film2.frameWidth, film2.frameHeight);
            plain.setValue(0.3, juce::dontSendNotification);
            AldercottKnob knob("knob");
            SetUpLikeTheEditor(knob, 0.01, film2.frameWidth, film2.frameHeight);
            knob.setValue(0.3, juce::dontSendNotification);
            knob.SetKnobFilm(bad);
            EXPECT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(knob), GuiTest::Snapshot(plain)));

            // A knob with a film keeps it; a later valid film replaces it.
            knob.SetKnobFilm(AldercottKnob::KnobFilm1);
            const auto withFilm1 = GuiTest::Snapshot(knob);
            EXPECT_FALSE(GuiTest::SamePixels(withFilm1, GuiTest::Snapshot(plain)));
            knob.SetKnobFilm(bad);
            EXPECT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(knob), withFilm1));
            knob.SetKnobFilm(AldercottKnob::KnobFilm2);
            // Once the valid film replaces the old one, value 0 shows that film's frame 20.
            knob.setValue(0.0, juce::dontSendNotification);
            EXPECT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(knob), Frame(film2, 20)));
        }
    });
}

TEST(Knob, DisabledKnobIsDrawnAtThreeQuartersOpacity)
{
    OnMessageThread([] {
        const auto film = Film(AldercottKnob::KnobFilm1);
        AldercottKnob knob("Fundamental slider");
        SetUpLikeTheEditor(knob, 0.0104167, film.frameWidth, film.frameHeight);
        knob.SetKnobFilm(AldercottKnob::KnobFilm1);
        knob.setValue(0.5, juce::dontSendNotification);

        const auto enabled = GuiTest::Snapshot(knob);
        knob.setEnabled(false);
        const auto disabled = GuiTest::Snapshot(knob);

        // Each pixel's disabled alpha must be three quarters of its enabled alpha, within 1. An
        // enabled alpha of 255 gives 191 by integer division.
        int opaquePixels = 0;
        for (int y = 0; y < enabled.getHeight(); ++y)
            for (int x = 0; x < enabled.getWidth(); ++x)
            {
                const int alpha = enabled.getPixelAt(x, y).getAlpha();
                opaquePixels += alpha == 255 ? 1 : 0;
                ASSERT_LE(std::abs(disabled.getPixelAt(x, y).getAlpha() - alpha * 3 / 4), 1)
                    << "at " << x << ", " << y;
            }
        // Guards against a fully transparent knob, which would pass the alpha check trivially.
        EXPECT_GT(opaquePixels, 0); // the knob itself is opaque
    });
}
