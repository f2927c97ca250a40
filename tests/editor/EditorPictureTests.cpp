// The editor's pictures: what it shows, pixel for pixel, against the pictures of resources/ decoded
// straight from the files; which pictures are decoded when; and that editors share them.

#include "EditorTestHelpers.h"

#include "AboutAldercottUnspiller.h"
#include "AboutButton.h"
#include "AldercottKnob.h"
#include "AldercottUnspillerAdvCtrls.h"
#include "Button2Way.h"
#include "Button4Way.h"
#include "EnableButton.h"
#include "GateLight.h"
#include "PluginEditor_Skeuomorphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace editor_test;

// Where each picture of the editor and its info window is compiled in: a single picture, or a film
// stored piece by piece.
struct Embedded
{
    const char* data = nullptr;
    const EmbeddedFilm* film = nullptr;
};

const std::map<std::string, Embedded>& EmbeddedByStem()
{
#define UNSPILLER_PICTURE(owner, stem) { #stem, { owner::stem##_png, nullptr } }
#define UNSPILLER_FILM(stem) { #stem, { nullptr, &AldercottKnob::stem##_film } }
    static const std::map<std::string, Embedded> table {
        UNSPILLER_PICTURE(PluginEditor_Skeuomorphic, unspiller_background),
        UNSPILLER_FILM(knob_1_all), UNSPILLER_FILM(knob_2_all), UNSPILLER_FILM(knob_3_all),
        UNSPILLER_FILM(knob_4_all), UNSPILLER_FILM(knob_5_all), UNSPILLER_FILM(knob_6_all),
        UNSPILLER_PICTURE(GateLight, led_on_glow),
        UNSPILLER_PICTURE(Button2Way, knee_hard), UNSPILLER_PICTURE(Button2Way, knee_soft),
        UNSPILLER_PICTURE(EnableButton, unspiller_on), UNSPILLER_PICTURE(EnableButton, unspiller_off),
        UNSPILLER_PICTURE(Button4Way, aud_out_ext_out), UNSPILLER_PICTURE(Button4Way, aud_out_ext_in),
        UNSPILLER_PICTURE(Button4Way, aud_in_ext_out), UNSPILLER_PICTURE(Button4Way, aud_in_ext_in),
        UNSPILLER_PICTURE(AboutButton, info_button_in), UNSPILLER_PICTURE(AboutButton, info_button_out),
        UNSPILLER_PICTURE(AldercottUnspillerAdvCtrls, info_window_plus_sign),
        UNSPILLER_PICTURE(AboutAldercottUnspiller, advCtrl),
        UNSPILLER_PICTURE(AboutAldercottUnspiller, fenmoorAudioShield100x60),
        UNSPILLER_PICTURE(AboutAldercottUnspiller, ac_icon),
    };
#undef UNSPILLER_PICTURE
#undef UNSPILLER_FILM
    return table;
}

// Every piece of embedded data that decodes on its own, named "<stem>" or "<stem> piece <n>".
std::map<std::string, const char*> EmbeddedPieces()
{
    std::map<std::string, const char*> pieces;
    for (const auto& [stem, embedded] : EmbeddedByStem())
    {
        if (embedded.film == nullptr)
            pieces[stem] = embedded.data;
        else
        {
            const auto& film = *embedded.film;
            for (int piece = 0; piece < film.columns * film.rows / film.framesPerPiece; ++piece)
                pieces[stem + " piece " + std::to_string(piece)] = film.piecePngs[piece];
        }
    }
    return pieces;
}

// The pieces the image cache holds decoded.
std::set<std::string> DecodedPieces()
{
    std::set<std::string> decoded;
    for (const auto& [name, data] : EmbeddedPieces())
        if (GuiTest::CachedPicture(data).isValid())
            decoded.insert(name);
    return decoded;
}

// A picture shown at a place: a single picture, or frame `frame` of a film.
struct Shown
{
    std::string stem;
    int frame;
    juce::Point<int> at;

    // The embedded data it is decoded from.
    std::string piece() const
    {
        if (frame < 0)
            return stem;
        return stem + " piece " + std::to_string(frame / EmbeddedByStem().at(stem).film->framesPerPiece);
    }
};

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

// What the editor shows over its background, in stacking order: each child's picture for the
// parameters, the gate light only while it is lit.
std::vector<Shown> ShownOverTheBackground(PluginEditor_Skeuomorphic& editor, AldercottUnspillerAudioProcessor& processor)
{
    const auto on = [&](int index) { return parameterOf(processor, index) != 0.0f; };
    const auto place = [&](const char* child) { return findChild<juce::Component>(editor, child)->getPosition(); };
    const char* const doubleKey[] = { "aud_out_ext_out", "aud_out_ext_in", "aud_in_ext_out", "aud_in_ext_in" };

    std::vector<Shown> shown {
        { doubleKey[2 * (on(AuditionIndex) ? 1 : 0) + (on(ExternalIndex) ? 1 : 0)], -1, place("Audition Extension") },
        { on(MasterBypassIndex) ? "unspiller_off" : "unspiller_on", -1, place("MasterEnable") },
        { "info_button_out", -1, place("About Button") },
    };
    if (findChild<GateLight>(editor, "LED Display Gate")->getAlpha() == 1.0f)
        shown.push_back({ "led_on_glow", -1, place("LED Display Gate") });
    for (const auto& knob : editorKnobs)
    {
        if (std::string(knob.name) == "ReductionGain slider")
            shown.push_back({ on(KneeTypeIndex) ? "knee_soft" : "knee_hard", -1, place("Knee Selection") });
        auto& slider = *findChild<AldercottKnob>(editor, knob.name);
        shown.push_back({ knob.film, FrameOf(slider), slider.getPosition() });
    }
    return shown;
}

juce::Image ExpectedEditor(PluginEditor_Skeuomorphic& editor, AldercottUnspillerAudioProcessor& processor)
{
    juce::Image expected(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(expected);
    g.drawImageAt(GuiTest::ResourcePicture("unspiller_background"), 0, 0);
    for (const auto& picture : ShownOverTheBackground(editor, processor))
    {
        const auto image = picture.frame < 0 ? GuiTest::ResourcePicture(picture.stem.c_str())
                                             : GuiTest::ResourceFrame(picture.stem.c_str(), 10, 20, picture.frame);
        g.drawImageAt(image, picture.at.x, picture.at.y);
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

// The keys that take the bitmap buttons' clicks lie under their opaque pictures: the editor draws
// none of them, so its first picture lays out no key's text, for which JUCE would read every font.
TEST(EditorPictures, DrawsNoKeyUnderItsPictures)
{
    struct KeyCounter : juce::LookAndFeel_V4
    {
        void drawToggleButton(juce::Graphics& g, juce::ToggleButton& key, bool highlighted, bool down) override
        {
            ++drawn;
            juce::LookAndFeel_V4::drawToggleButton(g, key, highlighted, down);
        }
        int drawn = 0;
    };

    GuiTest::OnMessageThread([] {
        AldercottUnspillerAudioProcessor processor;
        PluginEditor_Skeuomorphic editor(&processor);
        editor.stopTimer();
        KeyCounter counter;
        editor.setLookAndFeel(&counter);
        const auto shown = GuiTest::Snapshot(editor);
        editor.setLookAndFeel(nullptr);

        EXPECT_EQ(counter.drawn, 0);
        EXPECT_TRUE(GuiTest::SamePixels(shown, ExpectedEditor(editor, processor)));
    });
}

//==============================================================================
// Each test runs in a process of its own under CTest; run by hand after others, pictures that a
// finished test left in the cache are released first.
class EditorDecoding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiTest::OnMessageThread([] { juce::ImageCache::releaseUnusedImages(); });
        ASSERT_EQ(DecodedPieces(), std::set<std::string>()) << "a picture is still held from before";
    }

    static void Add(std::set<std::string>& pieces, const std::vector<Shown>& shown)
    {
        for (const auto& picture : shown)
            pieces.insert(picture.piece());
    }

    // An ImageButton and a window's title bar take their pictures when they are set up.
    const std::set<std::string> takenWhenBuilt { "fenmoorAudioShield100x60", "ac_icon" };
};

TEST_F(EditorDecoding, OpeningDecodesNothingShownAndPaintingOnlyWhatIsShown)
{
    GuiTest::OnMessageThread([&] {
        AldercottUnspillerAudioProcessor processor;
        setFromHost(processor, FundamentalIndex, 0.9f);
        setFromHost(processor, ThresholdIndex, 0.1f);
        setFromHost(processor, KneeIndex, 0.55f);
        PluginEditor_Skeuomorphic editor(&processor);
        editor.stopTimer();
        auto expected = takenWhenBuilt;
        EXPECT_EQ(DecodedPieces(), expected);

        // The first picture: the knobs at their minimum until the first tick.
        GuiTest::Snapshot(editor);
        expected.insert("unspiller_background");
        Add(expected, ShownOverTheBackground(editor, processor));
        EXPECT_EQ(DecodedPieces(), expected);

        // The first tick turns the knobs: the pieces of their new frames join the first ones.
        editor.timerCallback();
        GuiTest::Snapshot(editor);
        Add(expected, ShownOverTheBackground(editor, processor));
        EXPECT_EQ(DecodedPieces(), expected);

        // The info window's pictures wait until it is drawn.
        auto& panel = *infoWindows().front()->Panel;
        GuiTest::Snapshot(panel);
        auto* knee = findChild<AldercottKnob>(*findChild<juce::Component>(panel, "Advance controls holder"),
                                              "Reach slider");
        ASSERT_NE(knee, nullptr);
        expected.insert({ "advCtrl", "info_window_plus_sign" });
        expected.insert(Shown { "knob_6_all", FrameOf(*knee), {} }.piece());
        EXPECT_EQ(DecodedPieces(), expected);
    });
}

TEST_F(EditorDecoding, EditorsOfSeveralInstancesShareEveryDecodedPicture)
{
    GuiTest::OnMessageThread([&] {
        AldercottUnspillerAudioProcessor first, second;
        PluginEditor_Skeuomorphic firstEditor(&first);
        firstEditor.stopTimer();
        firstEditor.timerCallback();
        GuiTest::Snapshot(firstEditor);
        const auto decoded = DecodedPieces();
        auto shown = takenWhenBuilt;
        shown.insert("unspiller_background");
        Add(shown, ShownOverTheBackground(firstEditor, first));
        ASSERT_EQ(decoded, shown);
        std::map<std::string, int> users;
        for (const auto& piece : decoded)
            users[piece] = GuiTest::CachedPicture(EmbeddedPieces()[piece]).getReferenceCount();

        // The same settings: the second editor shows the same pictures, each from the same
        // decoded copy, which it holds as well.
        PluginEditor_Skeuomorphic secondEditor(&second);
        secondEditor.stopTimer();
        secondEditor.timerCallback();
        EXPECT_TRUE(GuiTest::SamePixels(GuiTest::Snapshot(secondEditor), GuiTest::Snapshot(firstEditor)));
        EXPECT_EQ(DecodedPieces(), decoded);
        for (const auto& piece : decoded)
            EXPECT_GT(GuiTest::CachedPicture(EmbeddedPieces()[piece]).getReferenceCount(), users[piece]) << piece;
    });
}
} // namespace
