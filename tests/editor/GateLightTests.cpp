/*
 * Checks that GateLight paints the embedded LED picture unchanged at full alpha, and that
 * component alpha alone dims it: nothing is visible at 0, and the centre pixel's alpha halves at
 * 0.5.
 */
#include "GateLight.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using GuiTest::OnMessageThread;

TEST(GateLight, ComponentAlphaAloneDimsTheLedPicture)
{
    OnMessageThread([] {
        const auto led = juce::ImageCache::getFromMemory(GateLight::led_on_glow_png,
                                                         GateLight::led_on_glow_pngSize);
        juce::Component panel;
        panel.setSize(53, 53);
        GateLight light;
        panel.addAndMakeVisible(light);
        // The light takes these bounds without being sized here.
        EXPECT_EQ(light.getBounds(), juce::Rectangle<int>(0, 0, 53, 53));

        light.setAlpha(1.0f);
        EXPECT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(panel), led));

        light.setAlpha(0.0f);
        const auto dark = GuiTest::Snapshot(panel);
        int visible = 0;
        for (int y = 0; y < dark.getHeight(); ++y)
            for (int x = 0; x < dark.getWidth(); ++x)
                visible += dark.getPixelAt(x, y).getAlpha() != 0 ? 1 : 0;
        EXPECT_EQ(visible, 0);

        // The glow's core is nearly opaque: half the alpha, half the light.
        light.setAlpha(0.5f);
        const auto centre = led.getPixelAt(26, 26).getAlpha();
        ASSERT_GT(centre, 200);
        // Within 2 of half, to allow for rounding when compositing.
        EXPECT_NEAR(GuiTest::Snapshot(panel).getPixelAt(26, 26).getAlpha(), centre / 2, 2);
    });
}
