/*
 * Checks the three bitmap button widgets (the two-key knee selector, the master switch and the
 * audition/external double key) by clicking at fixed points, recording every parameter change that
 * reaches the processor's listeners, and comparing a snapshot of the widget with the embedded
 * pictures it may show. SetUp gives each test a fresh processor with the HostRecorder attached,
 * and TearDown closes any leftover message box before detaching the recorder and destroying the
 * processor. A test seeds parameters with SetFromHost, clears the record, then builds the widget,
 * hands it the processor and acts. All widget work runs inside OnMessageThread; only Settle calls
 * stand outside it.
 */
#include "AldercottUnspillerAudioProcessor.h"
#include "Button2Way.h"
#include "Button4Way.h"
#include "EnableButton.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using GuiTest::OnMessageThread;

namespace
{
using Change = std::pair<int, float>;

// What the host is told: every parameter change that reaches the processor's listeners.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        // Kept in arrival order, so the tests can check the order of reports as well as their
        // values.
        changes.emplace_back(index, value);
    }
    // Structural changes are not recorded; only parameter values are compared.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<Change> changes;
};

juce::Image Picture(const char* data, int size)
{
    // ImageCache keeps each decoded picture under its data pointer, so these are the same images
    // the widgets load from the same data.
    return juce::ImageCache::getFromMemory(data, size);
}

std::vector<juce::Image> KneePictures()
{
    // Index 0 is the hard-knee picture, index 1 the soft one, matching Case::picture.
    return { Picture(Button2Way::knee_hard_png, Button2Way::knee_hard_pngSize),
             Picture(Button2Way::knee_soft_png, Button2Way::knee_soft_pngSize) };
}

std::vector<juce::Image> EnablePictures()
{
    return { Picture(EnableButton::unspiller_off_png, EnableButton::unspiller_off_pngSize),
             Picture(EnableButton::unspiller_on_png, EnableButton::unspiller_on_pngSize) };
}

std::vector<juce::Image> DoubleKeyPictures()
{
    // Indexed as 2 x audition + external: 0 both up, 1 external down, 2 audition down, 3 both
    // down.
    return { Picture(Button4Way::aud_out_ext_out_png, Button4Way::aud_out_ext_out_pngSize),
             Picture(Button4Way::aud_out_ext_in_png, Button4Way::aud_out_ext_in_pngSize),
             Picture(Button4Way::aud_in_ext_out_png, Button4Way::aud_in_ext_out_pngSize),
             Picture(Button4Way::aud_in_ext_in_png, Button4Way::aud_in_ext_in_pngSize) };
}

// The component shows pictures[index] and none of the others.
void ExpectShows(juce::Component& component, const std::vector<juce::Image>& pictures, size_t index)
{
    // Exactly one picture may match, so the pictures of one widget must differ from each other in
    // at least one pixel.
    const auto shown = GuiTest::Snapshot(component);
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(GuiTest::SamePixels(shown, pictures[i]), i == index) << "picture " << i;
}

// Where the keys of each widget lie.
const juce::Point<int> hardKey { 32, 24 }, softKey { 32, 64 };
const juce::Point<int> rocker { 36, 56 };
// Points in each widget's own coordinates; the miss points in ClicksOutsideTheKeysDoNothing lie
// around these keys.
const juce::Point<int> auditionKey { 27, 32 }, externalKey { 88, 32 };

class Buttons : public testing::Test
{
protected:
    void SetUp() override
    {
        OnMessageThread([this] {
            processor = std::make_unique<AldercottUnspillerAudioProcessor>();
            processor->addListener(&host);
        });
    }

    void TearDown() override
    {
        // A refused external click leaves a message box open; closing and deleting it here keeps
        // it from outliving the test and counting as open in the next one.
        CloseMessageBoxes();
        OnMessageThread([this] {
            processor->removeListener(&host);
            processor.reset();
        });
    }

    // As host automation or a loaded state sets a value: straight to setParameter, no notification.
    void SetFromHost(int index, float value)
    {
        // setParameter is deprecated, hence the silenced warning; the tests clear host.changes
        // after seeding anyway, so the record starts empty whatever this call reports.
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
        processor->setParameter(index, value);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }

    // Reads the stored value through the same deprecated path, so checks see what the processor
    // holds rather than what a widget shows.
    float Parameter(int index)
    {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
        return processor->getParameter(index);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }

    static void CloseMessageBoxes()
    {
        OnMessageThread([] {
            // Without a manager no modal box can be open, and none is created just to look.
            if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
                modal->cancelAllModalComponents();
        });
        GuiTest::Settle(); // the closed boxes are deleted by a message of their own
    }

    static int OpenModalComponents()
    {
        // getInstance creates the manager if needed, in which case the count is 0.
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    std::unique_ptr<AldercottUnspillerAudioProcessor> processor;
    HostRecorder host;
};
} // namespace

//==============================================================================
TEST_F(Buttons, KneeSelectorReportsTheKeyGoingOffThenTheKeyGoingOn)
{
    struct Case
    {
        float kneeType;
        juce::Point<int> key;
        std::vector<Change> seen;
        size_t picture; // 0 hard, 1 soft
    };
    // The widget reports the key it shows as going off before the clicked key goes on; a click on
    // the key already down reports only that key. With 0.3 the soft key shows down, so the off
    // report is 1.0, not the stored 0.3.
    const Case cases[] = {
        { 0.0f, softKey, { { 10, 0.0f }, { 10, 1.0f } }, 1 },
        { 0.0f, hardKey, { { 10, 0.0f } }, 0 },
        { 1.0f, hardKey, { { 10, 1.0f }, { 10, 0.0f } }, 0 },
        { 1.0f, softKey, { { 10, 1.0f } }, 1 },
        { 0.3f, hardKey, { { 10, 1.0f }, { 10, 0.0f } }, 0 }, // any value but 0 shows the soft key down
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "knee type " << c.kneeType << ", key at y " << c.key.y);
        OnMessageThread([&] {
            // Seeded before the widget exists, so a fresh widget starts from this value in every
            // case.
            SetFromHost(10, c.kneeType);
            host.changes.clear();
            Button2Way knee;
            knee.SetProcessor(processor.get());
            // The widget is on the desktop only while this lambda runs, long enough for the click
            // and the snapshot.
            const GuiTest::ShownOnDesktop shown(knee);

            GuiTest::ClickAt(knee, c.key);

            EXPECT_EQ(host.changes, c.seen);
            // The stored value ends as the last report, e.g. 1.0 after clicking soft from hard.
            EXPECT_EQ(Parameter(10), c.seen.back().second);
            ExpectShows(knee, KneePictures(), c.picture);
        });
    }
}

TEST_F(Buttons, ChoosingTheSoftKneeWithNoKneeWidthSetsItTo24Decibels)
{
    OnMessageThread([&] {
        // Parameter 4 at 0 is the knee width the title calls missing; the soft click must fill it
        // in.
        SetFromHost(4, 0.0f);
        SetFromHost(10, 0.0f);
        host.changes.clear();
        Button2Way knee;
        knee.SetProcessor(processor.get());
        const GuiTest::ShownOnDesktop shown(knee);

        GuiTest::ClickAt(knee, softKey);

        EXPECT_EQ(Parameter(4), 0.6f);
        // The width is written between the hard key going off and the soft key going on.
        const std::vector<Change> seen { { 10, 0.0f }, { 4, 0.6f }, { 10, 1.0f } };
        EXPECT_EQ(host.changes, seen);
    });
}

TEST_F(Buttons, MasterSwitchOnMeansNotBypassed)
{
    struct Case
    {
        float bypass;
        int clicks;
        std::vector<Change> seen;
        size_t picture; // 0 off, 1 on
    };
    // Bypass 0 shows the switch on, so one click sends bypass 1 and shows off; a second click
    // sends 0 and shows on again. Bypass 0.5 shows off, so its click sends 0.
    const Case cases[] = {
        { 0.0f, 1, { { 0, 1.0f } }, 0 },
        { 0.0f, 2, { { 0, 1.0f }, { 0, 0.0f } }, 1 },
        { 0.5f, 1, { { 0, 0.0f } }, 1 }, // any bypass value but 0 shows the switch off
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bypass " << c.bypass << ", clicks " << c.clicks);
        OnMessageThread([&] {
            SetFromHost(0, c.bypass);
            host.changes.clear();
            EnableButton master;
            master.SetProcessor(processor.get());
            const GuiTest::ShownOnDesktop shown(master);

            for (int i = 0; i < c.clicks; ++i)
                GuiTest::ClickAt(master, rocker);

            EXPECT_EQ(host.changes, c.seen);
            EXPECT_EQ(Parameter(0), c.seen.back().second);
            ExpectShows(master, EnablePictures(), c.picture);
        });
    }
}

TEST_F(Buttons, DoubleKeySetsAuditionAndExternalKey)
{
    struct Case
    {
        const char* name;
        int inputs;
        float audition, external;
        juce::Point<int> key;
        std::vector<Change> seen;
        size_t picture; // 2 x audition + external
        bool refused;
    };
    // An external click with fewer than two inputs is refused: it reports 0 twice, leaves the
    // parameter at 0 even when it was 1, and opens one message box. The audition key is never
    // refused, and with audition at 1 and no input the picture stays 2.
    const Case cases[] = {
        { "audition on", 2, 0.0f, 0.0f, auditionKey, { { 8, 1.0f } }, 2, false },
        { "audition off", 2, 1.0f, 0.0f, auditionKey, { { 8, 0.0f } }, 0, false },
        { "audition at 0.2 shows down, a click lifts it", 2, 0.2f, 0.0f, auditionKey, { { 8, 0.0f } }, 0, false },
        { "external on", 2, 0.0f, 0.0f, externalKey, { { 9, 1.0f } }, 1, false },
        { "external off", 2, 0.0f, 1.0f, externalKey, { { 9, 0.0f } }, 0, false },
        { "both keys down", 2, 1.0f, 0.0f, externalKey, { { 9, 1.0f } }, 3, false },
        { "audition is never refused", 1, 0.0f, 0.0f, auditionKey, { { 8, 1.0f } }, 2, false },
        { "external refused with one input", 1, 0.0f, 0.0f, externalKey, { { 9, 0.0f }, { 9, 0.0f } }, 0, true },
        { "external refused also when it would go off", 1, 0.0f, 1.0f, externalKey, { { 9, 0.0f }, { 9, 0.0f } }, 0, true },
        { "external refused with no input", 0, 1.0f, 0.0f, externalKey, { { 9, 0.0f }, { 9, 0.0f } }, 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Held outside the lambdas because a refused case closes its box in later OnMessageThread
        // calls with Settle between them.
        std::unique_ptr<Button4Way> keys;
        std::unique_ptr<GuiTest::ShownOnDesktop> shown;

        OnMessageThread([&] {
            keys = std::make_unique<Button4Way>();
            // The refusal depends on this count, so it is set before the click.
            processor->NumInputs = c.inputs;
            SetFromHost(8, c.audition);
            SetFromHost(9, c.external);
            host.changes.clear();
            keys->SetProcessor(processor.get());
            shown = std::make_unique<GuiTest::ShownOnDesktop>(*keys);

            GuiTest::ClickAt(*keys, c.key);

            // Without modal loops the refusal is complete while its message is still on screen.
            EXPECT_EQ(host.changes, c.seen);
            // The clicked key's parameter must end at its last report, 0 for every refusal.
            EXPECT_EQ(Parameter(c.key == externalKey ? 9 : 8), c.seen.back().second);
            ExpectShows(*keys, DoubleKeyPictures(), c.picture);
            // A refusal leaves exactly one box open when the click returns; accepted clicks leave
            // none.
            EXPECT_EQ(OpenModalComponents(), c.refused ? 1 : 0);
        });

        if (c.refused)
        {
            OnMessageThread([&] {
                // With one box open, modal component 0 is that box.
                auto* box = dynamic_cast<juce::AlertWindow*>(
                    juce::ModalComponentManager::getInstance()->getModalComponent(0));
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->getName(), "Aldercott Audio Unspiller");
                // The message is readable only through the text the box gives to screen readers.
                EXPECT_TRUE(box->getDescription().endsWith("EXT. Not Available in Mono Mode!"));
                EXPECT_EQ(box->getAlertType(), juce::MessageBoxIconType::InfoIcon);
                ASSERT_EQ(box->getNumButtons(), 1);
                juce::StringArray buttonTexts;
                // The button texts are gathered from the box's TextButton children; there must be
                // exactly one, reading "OK".
                for (auto* child : box->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*>(child))
                        buttonTexts.add(button->getButtonText());
                EXPECT_EQ(buttonTexts, juce::StringArray("OK"));
                box->triggerButtonClick("OK");
            });
            GuiTest::Settle(); // the OK click
            GuiTest::Settle(); // the box's removal
            OnMessageThread([&] {
                EXPECT_EQ(OpenModalComponents(), 0);
                EXPECT_EQ(host.changes, c.seen); // dismissing the box changes nothing more
            });
        }

        OnMessageThread([&] {
            // The desktop holder goes before the widget it shows.
            shown.reset();
            keys.reset();
        });
    }
}

//==============================================================================
TEST_F(Buttons, RefreshShowsTheParametersAndWritesNothingBack)
{
    enum class Widget
    {
        knee,
        master,
        keys
    };
    struct Case
    {
        const char* name;
        Widget widget;
        std::vector<Change> before; // what the widget shows first
        std::vector<Change> after;  // what the refresh must show
        size_t picture;
    };
    // The before values are in place when the widget is built; the after values change underneath
    // it, and the refresh must show them without writing anything back. External at 0.7 shows down
    // even with one input, which a click would refuse.
    const Case cases[] = {
        { "knee 0.3 shows soft", Widget::knee, { { 10, 0.0f } }, { { 10, 0.3f } }, 1 },
        { "knee 0 shows hard", Widget::knee, { { 10, 1.0f } }, { { 10, 0.0f } }, 0 },
        { "bypass 0.5 shows off", Widget::master, { { 0, 0.0f } }, { { 0, 0.5f } }, 0 },
        { "bypass 0 shows on", Widget::master, { { 0, 1.0f } }, { { 0, 0.0f } }, 1 },
        { "audition 0.2 shows down", Widget::keys, { { 8, 0.0f }, { 9, 0.0f } }, { { 8, 0.2f } }, 2 },
        { "external shows down whatever the inputs", Widget::keys, { { 8, 0.0f }, { 9, 0.0f } }, { { 9, 0.7f } }, 1 },
        { "both down", Widget::keys, { { 8, 0.0f }, { 9, 0.0f } }, { { 8, 1.0f }, { 9, 1.0f } }, 3 },
        { "both up", Widget::keys, { { 8, 1.0f }, { 9, 1.0f } }, { { 8, 0.0f }, { 9, 0.0f } }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OnMessageThread([&] {
            // One input, so the external key here is one a click would refuse; a refresh must show
            // it regardless.
            processor->NumInputs = 1;
            for (const auto& [index, value] : c.before)
                SetFromHost(index, value);

            std::unique_ptr<juce::Component> widget;
            std::function<void()> refresh;
            std::vector<juce::Image> pictures;
            switch (c.widget)
            {
            case Widget::knee:
            {
                auto w = std::make_unique<Button2Way>();
                w->SetProcessor(processor.get());
                // The raw pointer is taken before the unique_ptr moves into widget; the object
                // itself stays put, so the lambda is valid while widget lives.
                refresh = [raw = w.get()] { raw->UpdateFromDSP(); };
                widget = std::move(w);
                pictures = KneePictures();
                break;
            }
            case Widget::master:
            {
                auto w = std::make_unique<EnableButton>();
                w->SetProcessor(processor.get());
                refresh = [raw = w.get()] { raw->UpdateFromDSP(); };
                widget = std::move(w);
                pictures = EnablePictures();
                break;
            }
            case Widget::keys:
            {
                auto w = std::make_unique<Button4Way>();
                w->SetProcessor(processor.get());
                refresh = [raw = w.get()] { raw->UpdateFromDSP(); };
                widget = std::move(w);
                pictures = DoubleKeyPictures();
                break;
            }
            }

            for (const auto& [index, value] : c.after)
                SetFromHost(index, value);
            // Cleared after the after values, so only what the refresh sends is counted.
            host.changes.clear();

            refresh();

            EXPECT_TRUE(host.changes.empty());
            for (const auto& [index, value] : c.after)
                EXPECT_EQ(Parameter(index), value) << "parameter " << index;
            ExpectShows(*widget, pictures, c.picture);
        });
    }
}

TEST_F(Buttons, WithoutProcessorClicksAndRefreshesChangeNothing)
{
    OnMessageThread([&] {
        SetFromHost(0, 0.0f); // enabled: a refresh would show the switch on
        host.changes.clear();

        Button2Way knee;
        EnableButton master;
        Button4Way keys;
        // Without a processor the refreshes leave every widget as built: the switch still shows
        // off although bypass is 0.
        knee.UpdateFromDSP();
        master.UpdateFromDSP();
        keys.UpdateFromDSP();
        ExpectShows(master, EnablePictures(), 0);

        // One window at a time: JUCE gives a click to the topmost of overlapping windows.
        {
            const GuiTest::ShownOnDesktop shown(knee);
            GuiTest::ClickAt(knee, softKey);
        }
        {
            const GuiTest::ShownOnDesktop shown(master);
            GuiTest::ClickAt(master, rocker);
        }
        {
            const GuiTest::ShownOnDesktop shown(keys);
            GuiTest::ClickAt(keys, auditionKey);
            // An external click without a processor opens no box either, as the count below
            // checks.
            GuiTest::ClickAt(keys, externalKey);
        }

        EXPECT_TRUE(host.changes.empty());
        EXPECT_EQ(OpenModalComponents(), 0);
    });
}

TEST_F(Buttons, ClicksOutsideTheKeysDoNothing)
{
    // Above the hard key, the gap between the two keys, left of them and below the soft key.
    const std::vector<juce::Point<int>> kneeMisses { { 32, 4 }, { 32, 44 }, { 8, 24 }, { 32, 86 } };
    // Above, right of and below the rocker.
    const std::vector<juce::Point<int>> masterMisses { { 36, 20 }, { 80, 56 }, { 36, 90 } };
    // the strip between the keys, above, below and right of them
    const std::vector<juce::Point<int>> keysMisses { { 60, 32 }, { 27, 4 }, { 88, 60 }, { 120, 32 } };

    OnMessageThread([&] {
        processor->NumInputs = 1; // a click on the external key would show a message
        Button2Way knee;
        EnableButton master;
        Button4Way keys;
        knee.SetProcessor(processor.get());
        master.SetProcessor(processor.get());
        keys.SetProcessor(processor.get());
        host.changes.clear();

        // Each widget is on the desktop only while its own points are clicked, so no other window
        // lies over it.
        const auto clickAll = [](juce::Component& widget, const std::vector<juce::Point<int>>& points) {
            const GuiTest::ShownOnDesktop shown(widget);
            for (const auto point : points)
                GuiTest::ClickAt(widget, point);
        };
        clickAll(knee, kneeMisses);
        clickAll(master, masterMisses);
        clickAll(keys, keysMisses);

        EXPECT_TRUE(host.changes.empty());
        EXPECT_EQ(OpenModalComponents(), 0);
    });
}
