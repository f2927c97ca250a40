// What the editor shows, pixel for pixel, against the pictures of resources/ decoded straight from
// the files.

#include "EditorTestHelpers.h"

#include "AldercottKnob.h"
#include "GateLight.h"
#include "PluginEditor_Skeuomorphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace editor_test;

struct KnobPlace
{
    const char* name;
    const char* film;
};

// In stacking order, as the editor adds them.
const KnobPlace editorKnobs[] = {
    { "Fundamental slider", "knob_1_all" }, { "Shelf Fc slider", "knob_2_all" },
    { "Release mS slider", "knob_4_all" },  { "Q slider", "knob_5_all" },
    { "Threshold slider", "knob_6_all" },   { "ReductionGain slider", "knob_3_all" },
};

// The frame a knob shows: the first of its 150 frames at the minimum, the last only at the top.
int FrameOf(juce::Slider& knob)
{
    const auto position = static_cast<float>(knob.valueToProportionOfLength(knob.getValue()));
    return 20 + static_cast<int>(std::floor(149.0f * position));
}

void Draw(juce::Graphics& g, const char* stem, const juce::Component& where)
{
    g.drawImageAt(GuiTest::ResourcePicture(stem), where.getX(), where.getY());
}

// The editor as its pictures compose it: the background, then each child's picture in stacking
// order, the gate light only while it is lit.
juce::Image ExpectedEditor(PluginEditor_Skeuomorphic& editor, AldercottUnspillerAudioProcessor& processor)
{
    const auto on = [&](int index) { return parameterOf(processor, index) != 0.0f; };
    const char* const doubleKey[] = { "aud_out_ext_out", "aud_out_ext_in", "aud_in_ext_out", "aud_in_ext_in" };

    juce::Image expected(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(expected);
    g.drawImageAt(GuiTest::ResourcePicture("unspiller_background"), 0, 0);
    Draw(g, doubleKey[2 * (on(AuditionIndex) ? 1 : 0) + (on(ExternalIndex) ? 1 : 0)],
         *findChild<juce::Component>(editor, "Audition Extension"));
    Draw(g, on(MasterBypassIndex) ? "unspiller_off" : "unspiller_on", *findChild<juce::Component>(editor, "MasterEnable"));
    Draw(g, "info_button_out", *findChild<juce::Component>(editor, "About Button"));
    auto& light = *findChild<GateLight>(editor, "LED Display Gate");
    if (light.getAlpha() == 1.0f)
        Draw(g, "led_on_glow", light);
    for (const auto& place : editorKnobs)
    {
        if (std::string(place.name) == "ReductionGain slider")
            Draw(g, on(KneeTypeIndex) ? "knee_soft" : "knee_hard", *findChild<juce::Component>(editor, "Knee Selection"));
        auto& knob = *findChild<AldercottKnob>(editor, place.name);
        g.drawImageAt(GuiTest::ResourceFrame(place.film, 10, 20, FrameOf(knob)), knob.getX(), knob.getY());
    }
    return expected;
}

struct Setting
{
    const char* what;
    std::vector<std::pair<int, float>> values;
    bool ticked; // the first tick has set the controls (and put the light out: no audio, no reduction)
};

std::vector<Setting> Settings()
{
    const int knobs[] = { FundamentalIndex, BandwidthIndex, ThresholdIndex, RangeIndex, ReleaseIndex, ReductionIndex };
    const int switches[] = { MasterBypassIndex, AuditionIndex, ExternalIndex, KneeTypeIndex };

    std::vector<Setting> settings {
        { "just opened, the program's values", {}, false },
        { "the program's values", {}, true },
    };
    for (const float value : { 0.0f, 1.0f })
    {
        Setting every { value == 0.0f ? "everything at its minimum" : "everything at its top", {}, true };
        for (const int index : knobs)
            every.values.emplace_back(index, value);
        for (const int index : switches)
            every.values.emplace_back(index, value);
        settings.push_back(every);
    }

    std::mt19937 random(22);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    for (int i = 0; i < 12; ++i)
    {
        Setting drawn { "random values", {}, true };
        for (const int index : knobs)
            drawn.values.emplace_back(index, anyValue(random));
        for (const int index : switches)
            drawn.values.emplace_back(index, anyValue(random) < 0.5f ? 0.0f : 1.0f);
        settings.push_back(drawn);
    }
    return settings;
}

TEST(EditorPictures, ShowsThePicturesOfResourcesPixelForPixel)
{
    for (const auto& setting : Settings())
    {
        SCOPED_TRACE(setting.what);
        GuiTest::OnMessageThread([&] {
            AldercottUnspillerAudioProcessor processor;
            for (const auto& [index, value] : setting.values)
                setFromHost(processor, index, value);
            PluginEditor_Skeuomorphic editor(&processor);
            editor.stopTimer();
            if (setting.ticked)
                editor.timerCallback();

            EXPECT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(editor), ExpectedEditor(editor, processor)));
        });
    }
}
} // namespace
