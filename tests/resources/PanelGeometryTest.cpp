/*
 * Checks the background and the button pictures against each other where they overlap in the
 * editor. The buttons table gives each button's place in the editor and its state pictures. The
 * tests check that the background's black holes lie under button places, that unlit lamps sit
 * where the editor lights them, that each picture's border matches the background beneath it, and
 * that two states of a button differ only around the keys that change. Positions are pixel
 * indices: editor coordinates on the background, picture coordinates within a button picture.
 */
#include "PictureSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using juce::Rectangle;

struct ButtonPictures
{
    const char* name;
    Rectangle<int> place;              // the button's bounds in the editor
    std::vector<const char*> stems;    // its state pictures
};

// Built once on the first call; each place comes from pictures::editor, so the tests and the
// header share one placement.
const std::vector<ButtonPictures>& buttons()
{
    static const std::vector<ButtonPictures> table {
        { "knee", pictures::editor::kneeSelection, { "knee_hard", "knee_soft" } },
        { "enable", pictures::editor::masterEnable, { "unspiller_on", "unspiller_off" } },
        { "audition", pictures::editor::auditionExtension, { "aud_out_ext_out", "aud_out_ext_in", "aud_in_ext_out", "aud_in_ext_in" } },
        { "info", pictures::editor::infoButton, { "info_button_in", "info_button_out" } },
    };
    return table;
}

// luminance runs from 0 to 255; below 8 is near black.
bool isHoleBlack (juce::Colour c) { return pictures::luminance (c) < 8.0f; }

bool isVioletLamp (juce::Colour c)
{
    // Violet here means blue above red by more than 20, red above green, and dim: (60, 30, 100)
    // passes, with luminance about 41.
    return c.getBlue() > c.getRed() + 20 && c.getRed() > c.getGreen() && pictures::luminance (c) < 90.0f;
}

TEST (Background, HolesForTheButtonsAreBlackWhereTheButtonsSit)
{
    // Each listed hole is checked without its outermost ring of pixels: (80, 33, 32, 50) covers x
    // 81 to 110 and y 34 to 81, so the rim pixels may be any shade.
    const auto background = pictures::decode ("unspiller_background");

    // Where the rocker, the double key and the info key go through the panel.
    for (auto hole : { Rectangle<int> (80, 33, 32, 50), Rectangle<int> (78, 136, 95, 30), Rectangle<int> (1150, 25, 34, 34) })
        for (int y = hole.getY() + 1; y < hole.getBottom() - 1; ++y)
            for (int x = hole.getX() + 1; x < hole.getRight() - 1; ++x)
                ASSERT_TRUE (isHoleBlack (background.getPixelAt (x, y))) << x << ", " << y;

    // No hole shows beside a button: every hole-black pixel is covered by a button picture.
    for (int y = 0; y < background.getHeight(); ++y)
    {
        // The whole background is scanned, so a near-black pixel anywhere outside every button
        // place fails, not only within the listed holes.
        for (int x = 0; x < background.getWidth(); ++x)
        {
            if (! isHoleBlack (background.getPixelAt (x, y)))
                continue;
            // Rectangle::contains is half-open, so a pixel on the right or bottom edge of a place
            // counts as outside it.
            const auto covered = std::any_of (buttons().begin(), buttons().end(),
                                              [x, y] (const ButtonPictures& b) { return b.place.contains (x, y); });
            ASSERT_TRUE (covered) << "uncovered hole at " << x << ", " << y;
        }
    }
}

TEST (Background, UnlitLampsSitUnderThePilotLampAndTheGateLight)
{
    const auto background = pictures::decode ("unspiller_background");
    // The centre of the gate light's place is (673 + 26, 158 + 26) = (699, 184) on the background.
    const auto glowCentre = pictures::editor::gateLight.getCentre();
    EXPECT_TRUE (isVioletLamp (background.getPixelAt (glowCentre.x, glowCentre.y)))
        << background.getPixelAt (glowCentre.x, glowCentre.y).toString();

    const juce::Point<int> pilot (139, 40);
    EXPECT_TRUE (isVioletLamp (background.getPixelAt (pilot.x, pilot.y)));

    // The pilot point in the enable pictures' own coordinates: (139, 40) minus (61, 0) gives (78,
    // 40).
    const auto local = pilot - pictures::editor::masterEnable.getPosition();
    const auto lit = pictures::decode ("unspiller_on").getPixelAt (local.x, local.y);
    const auto dark = pictures::decode ("unspiller_off").getPixelAt (local.x, local.y);
    // At that pixel the on picture must be bright, while the off picture stays violet like the
    // background.
    EXPECT_GT (pictures::luminance (lit), 200.0f) << lit.toString();
    EXPECT_TRUE (isVioletLamp (dark)) << dark.toString();
}

TEST (ButtonPicture, ShowsThePanelAsTheBackgroundDoesAtItsPlace)
{
    const auto background = pictures::decode ("unspiller_background");
    // Only a band 3 pixels wide along each edge is compared; the inside, where the button itself
    // is drawn, is skipped.
    constexpr int border = 3;
    for (const auto& button : buttons())
    {
        for (const char* stem : button.stems)
        {
            SCOPED_TRACE (stem);
            const auto picture = pictures::decode (stem);
            // Every state picture must be exactly its place's size, so that a picture pixel and
            // the background pixel it is compared with lie at the same editor position.
            ASSERT_EQ (picture.getBounds(), button.place.withZeroOrigin());
            for (int y = 0; y < picture.getHeight(); ++y)
            {
                for (int x = 0; x < picture.getWidth(); ++x)
                {
                    if (x >= border && y >= border && x < picture.getWidth() - border && y < picture.getHeight() - border)
                        continue;
                    const auto a = picture.getPixelAt (x, y);
                    const auto b = background.getPixelAt (button.place.getX() + x, button.place.getY() + y);
                    // Alpha is ignored, and the summed absolute channel difference may be at most
                    // 3: differences of 1, 1, 1 pass, while 2, 2, 0 fails.
                    ASSERT_LE (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()), 3)
                        << x << ", " << y;
                }
            }
        }
    }
}

// Two state pictures of one button differ only over the keys (and lamp) that change between them,
// each of which lies under the toggle that takes its clicks.
struct StateChange
{
    // Stems of two states of one button.
    const char* from;
    const char* to;
    // The rectangles are in picture coordinates, not editor coordinates.
    std::vector<Rectangle<int>> changing;   // toggle bounds of the keys that move, in the picture
};

TEST (ButtonPicture, StatesDifferOnlyOverTheKeysThatMove)
{
    const Rectangle<int> hardKey (16, 8, 32, 32), softKey (16, 48, 32, 32), rocker (16, 32, 40, 48),
        pilotLamp (68, 30, 21, 20), auditionKey (0, 8, 55, 48), externalKey (65, 8, 47, 48), infoKey (40, 24, 48, 40);

    // Each of the four audition pictures is paired with the two that differ from it in one key, so
    // each key is tested in both states of the other key.
    const StateChange changes[] = {
        { "knee_hard", "knee_soft", { hardKey, softKey } },
        { "unspiller_off", "unspiller_on", { rocker, pilotLamp } },
        { "aud_out_ext_out", "aud_in_ext_out", { auditionKey } },
        { "aud_out_ext_in", "aud_in_ext_in", { auditionKey } },
        { "aud_out_ext_out", "aud_out_ext_in", { externalKey } },
        { "aud_in_ext_out", "aud_in_ext_in", { externalKey } },
        { "info_button_out", "info_button_in", { infoKey } },
    };

    // A raised key's flank and bevel, or a lamp's light on the panel, may reach a little past the toggle.
    constexpr int reach = 8, lampReach = 20;

    for (const auto& change : changes)
    {
        SCOPED_TRACE (std::string (change.from) + " -> " + change.to);
        const auto a = pictures::decode (change.from), b = pictures::decode (change.to);
        // For each area, the count of changed pixels inside the area itself, not grown.
        std::vector<int> changedIn (change.changing.size(), 0);
        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                // Colour equality compares all four channels, so a change in alpha alone still
                // counts as a change.
                if (a.getPixelAt (x, y) == b.getPixelAt (x, y))
                    continue;
                bool allowed = false;
                for (size_t i = 0; i < change.changing.size(); ++i)
                {
                    const auto& area = change.changing[i];
                    if (area.contains (x, y))
                        ++changedIn[i];
                    // A changed pixel may lie in any listed area grown on every side by 8 pixels,
                    // or by 20 for an area equal to pilotLamp: hardKey (16, 8, 32, 32) then allows
                    // x 8 to 55 and y 0 to 47.
                    allowed = allowed || area.expanded (area == pilotLamp ? lampReach : reach).contains (x, y);
                }
                ASSERT_TRUE (allowed) << "changed at " << x << ", " << y;
            }
        }
        // Each area must itself change over more than a quarter of its pixels: hardKey needs more
        // than 32 * 32 / 4 = 256, so a listed key that does not move fails.
        for (size_t i = 0; i < changedIn.size(); ++i)
            EXPECT_GT (changedIn[i], change.changing[i].getWidth() * change.changing[i].getHeight() / 4)
                << "too little changes under " << change.changing[i].toString();
    }
}
} // namespace
