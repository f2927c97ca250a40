/*
 * Checks each knob's film strip, a 10 by 20 grid of frames, against the knob's place in the editor
 * and against the background. open cuts the decoded grid into frame-sized clips. pointerDot finds
 * the pointer in a frame by comparing it with the frame about half a turn on, and axis averages
 * that dot over one turn to find the centre the pointer turns about. The parameterised suite runs
 * every test once per entry of pictures::knobs().
 */
#include "PictureSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int columns = 10, rows = 20, frames = columns * rows;

struct FilmFrames
{
    juce::Image film;
    int width, height;

    juce::Image frame (int n) const
    {
        // Frames run along a row first: frame 23 is column 3, row 2, so its clip starts at (3 *
        // width, 2 * height).
        return film.getClippedImage ({ (n % columns) * width, (n / columns) * height, width, height });
    }
};

FilmFrames open (const pictures::Knob& knob)
{
    const auto film = pictures::decode (knob.film);
    // Integer division; for knob_1_all the 1260 by 2300 grid gives 126 by 115 frames, which the
    // first test compares with the knob's bounds.
    return { film, film.getWidth() / columns, film.getHeight() / rows };
}

// The pointer dot of frame n: the pixels that are dark there but bright half a turn later.
juce::Point<double> pointerDot (const FilmFrames& film, int n)
{
    // The index wraps modulo 199 because frame 199 repeats frame 0; 100 of 199 frames is about 181
    // degrees, so a pixel on the pointer here usually lies on plain knob face in the other frame.
    const auto here = film.frame (n), opposite = film.frame ((n + 100) % 199);
    double sumX = 0.0, sumY = 0.0;
    int count = 0;
    for (int y = 0; y < film.height; ++y)
    {
        for (int x = 0; x < film.width; ++x)
        {
            const auto a = here.getPixelAt (x, y), b = opposite.getPixelAt (x, y);
            // Only pixels opaque in both frames count, so the transparent surround and partly
            // transparent rim cannot pass for the pointer.
            if (a.getAlpha() == 255 && b.getAlpha() == 255 && pictures::luminance (b) - pictures::luminance (a) > 90.0f)
            {
                // The half pixel places each pixel at its centre; the axis test subtracts it again
                // before indexing the background.
                sumX += x + 0.5;
                sumY += y + 0.5;
                ++count;
            }
        }
    }
    // (-1, -1) marks a frame where no pixel passed.
    return count > 0 ? juce::Point<double> (sumX / count, sumY / count) : juce::Point<double> (-1.0, -1.0);
}

// The axis the pointer turns about: the mean of the dot over one full turn of evenly spaced frames.
juce::Point<double> axis (const FilmFrames& film)
{
    juce::Point<double> sum;
    // Frames 0 to 198 are evenly spaced over one turn; frame 199 duplicates frame 0 and would
    // weight that angle twice.
    for (int n = 0; n < 199; ++n)
        sum += pointerDot (film, n);
    return sum / 199.0;
}

double angularDistance (double a, double b)
{
    // Folds any difference into 0 to 180: measured -179 against expected 180 gives 359, then 1
    // degree.
    const auto d = std::fmod (std::abs (a - b), 360.0);
    return std::min (d, 360.0 - d);
}

class Film : public testing::TestWithParam<pictures::Knob>
{
};

TEST_P (Film, FramesHaveTheKnobsSizeInTheEditor)
{
    const auto film = open (GetParam());
    EXPECT_EQ (film.width, GetParam().bounds.getWidth());
    EXPECT_EQ (film.height, GetParam().bounds.getHeight());
    // Also checks that the grid has no leftover pixels beyond whole frames.
    EXPECT_EQ (film.film.getWidth(), film.width * columns);
    EXPECT_EQ (film.film.getHeight(), film.height * rows);
}

TEST_P (Film, EveryFrameIsTransparentAroundTheKnob)
{
    const auto film = open (GetParam());
    for (int n = 0; n < frames; ++n)
    {
        const auto frame = film.frame (n);
        int opaque = 0;
        for (int y = 0; y < film.height; ++y)
        {
            for (int x = 0; x < film.width; ++x)
            {
                const auto alpha = frame.getPixelAt (x, y).getAlpha();
                // The outer two pixels on every side must be fully transparent; the first failing
                // pixel ends the whole test.
                const bool edge = x < 2 || y < 2 || x >= film.width - 2 || y >= film.height - 2;
                if (edge)
                {
                    ASSERT_EQ (alpha, 0) << "frame " << n << " at " << x << ", " << y;
                }
                opaque += alpha == 255 ? 1 : 0;
            }
        }
        // The knob fills most of the frame.
        EXPECT_GT (opaque, film.width * film.height / 4) << "frame " << n;
    }
}

TEST_P (Film, PointerFollowsTheFilmRule)
{
    const auto film = open (GetParam());
    const auto centre = axis (film);

    for (int n : { 0, 20, 50, 94, 100, 150, 169, 199 })
    {
        const auto dot = pointerDot (film, n);
        ASSERT_GE (dot.x, 0.0) << "no pointer found in frame " << n;
        // With y growing downward, atan2 (dx, -dy) gives degrees clockwise from straight up, in
        // -180 to 180.
        const auto measured = juce::radiansToDegrees (std::atan2 (dot.x - centre.x, centre.y - dot.y));
        // The rule has the pointer pointing down at frame 0 and turning clockwise by 360/199
        // degrees a frame: frame 50 expects about 270.5, pointing left, and frame 199 expects 540,
        // pointing down again.
        const auto expected = 180.0 + 360.0 * n / 199.0;
        EXPECT_LT (angularDistance (measured, expected), 3.0) << "frame " << n << " measured " << measured;
    }
}

TEST_P (Film, LastFrameRepeatsTheFirst)
{
    const auto film = open (GetParam());
    const auto first = film.frame (0), last = film.frame (199);
    for (int y = 0; y < film.height; ++y)
        for (int x = 0; x < film.width; ++x)
            ASSERT_EQ (first.getPixelAt (x, y).getARGB(), last.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST_P (Film, TheKnobsAxisStandsOverADarkWellOfTheBackground)
{
    const auto film = open (GetParam());
    const auto background = pictures::decode ("unspiller_background");
    // Moves the axis from frame coordinates into editor coordinates, which are also the
    // background's pixel coordinates.
    const auto centre = axis (film) + GetParam().bounds.getPosition().toDouble();
    // Removing the half pixel added in pointerDot turns the centre back into the index of the
    // pixel it falls in.
    const auto under = background.getPixelAt (juce::roundToInt (centre.x - 0.5), juce::roundToInt (centre.y - 0.5));
    EXPECT_LT (pictures::luminance (under), 45.0f) << "at " << centre.x << ", " << centre.y;
}

// Each instance is named after its film stem, so a failure reads as
// Knobs/Film.PointerFollowsTheFilmRule/knob_1_all.
INSTANTIATE_TEST_SUITE_P (Knobs, Film, testing::ValuesIn (pictures::knobs()),
                          [] (const testing::TestParamInfo<pictures::Knob>& info) { return std::string (info.param.film); });
} // namespace
