#include "AldercottKnob.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using GuiTest::OnMessageThread;

namespace
{
struct FilmData
{
    AldercottKnob::AldercottKnobFilms film;
    const char* data;
    int size;
    int frameWidth;
    int frameHeight;
};

FilmData Film(AldercottKnob::AldercottKnobFilms film)
{
    switch (film)
    {
    case AldercottKnob::KnobFilm1: return { film, AldercottKnob::knob_1_all_png, AldercottKnob::knob_1_all_pngSize, 126, 115 };
    case AldercottKnob::KnobFilm2: return { film, AldercottKnob::knob_2_all_png, AldercottKnob::knob_2_all_pngSize, 120, 116 };
    case AldercottKnob::KnobFilm3: return { film, AldercottKnob::knob_3_all_png, AldercottKnob::knob_3_all_pngSize, 116, 113 };
    case AldercottKnob::KnobFilm4: return { film, AldercottKnob::knob_4_all_png, AldercottKnob::knob_4_all_pngSize, 127, 117 };
    case AldercottKnob::KnobFilm5: return { film, AldercottKnob::knob_5_all_png, AldercottKnob::knob_5_all_pngSize, 55, 51 };
    case AldercottKnob::KnobFilm6: return { film, AldercottKnob::knob_6_all_png, AldercottKnob::knob_6_all_pngSize, 54, 51 };
    }
    return {};
}

// One frame of a film as the film holds it: frame n in column n mod 10, row n div 10.
juce::Image Frame(const FilmData& film, int frame)
{
    return juce::ImageCache::getFromMemory(film.data, film.size)
        .getClippedImage({ (frame % 10) * film.frameWidth, (frame / 10) * film.frameHeight,
                           film.frameWidth, film.frameHeight });
}

// A knob set up as the editor sets up its knobs, with the bounds of its film's frames.
template <typename Knob>
void SetUpLikeTheEditor(Knob& knob, double step, int width, int height)
{
    knob.setRange(0.0, 1.0, step);
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 80, 20);
    knob.setBounds(0, 0, width, height);
}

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
            const int neighbour = c.frame == 169 ? 168 : c.frame + 1;
            EXPECT_FALSE(GuiTest::SamePixels(shown, Frame(film, neighbour)));
        }
    });
}

TEST(Knob, UnknownFilmLeavesTheLookAsItWas)
{
    OnMessageThread([] {
        for (const auto bad : badFilms)
        {
            SCOPED_TRACE(testing::Message() << "film " << static_cast<int>(bad));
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

        int opaquePixels = 0;
        for (int y = 0; y < enabled.getHeight(); ++y)
            for (int x = 0; x < enabled.getWidth(); ++x)
            {
                const int alpha = enabled.getPixelAt(x, y).getAlpha();
                opaquePixels += alpha == 255 ? 1 : 0;
                ASSERT_LE(std::abs(disabled.getPixelAt(x, y).getAlpha() - alpha * 3 / 4), 1)
                    << "at " << x << ", " << y;
            }
        EXPECT_GT(opaquePixels, 0); // the knob itself is opaque
    });
}
