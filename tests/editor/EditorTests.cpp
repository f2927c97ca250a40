// The main editor: its children, its knobs and the 25 ms refresh.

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

#include <map>
#include <memory>

namespace
{
using namespace editor_test;

// Tests of the skeuomorphic editor. Each test gets a fresh processor and editor, with the editor's
// timer stopped, so a test calls timerCallback itself to decide exactly when a refresh happens.
// The fixture's lookups find controls by child name: knobs, the toggle inside a bitmap button, and
// the running-state label in the hidden info window. The tests check three things. A tick while
// UIUpdateFlag is raised copies every parameter into the controls and lowers the flag. A tick
// without the flag only sets the gate light. A user's knob move reaches the host exactly once, as
// HostSpy records it. All GUI work runs through OnMessageThread.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests drive the editor's ticks themselves: a running timer could refresh between two
        // steps of a test and lower the flag it looks at.
        GuiTest::OnMessageThread([this] {
            // Building the editor raises processor.UIUpdateFlag, so each test starts with one
            // refresh pending.
            editor = std::make_unique<PluginEditor_Skeuomorphic>(&processor);
            editor->stopTimer();
        });
    }
    void TearDown() override
    {
        // Destroying the editor also takes its info window away, even if that window was shown.
        GuiTest::OnMessageThread([this] { editor.reset(); });
    }

    // Declared before editor, so it is constructed first and destroyed last; the editor is handed
    // its address.
    AldercottUnspillerAudioProcessor processor;
    std::unique_ptr<PluginEditor_Skeuomorphic> editor;

    AldercottKnob& knob(const char* name)
    {
        // The failure message carries the name, so a renamed or missing knob can be traced.
        auto* found = findChild<AldercottKnob>(*editor, name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // The toggle that takes a bitmap button's clicks.
    juce::ToggleButton& toggle(const char* buttonName, int index = 0)
    {
        // The named child is the bitmap button; the ToggleButton that takes its clicks is that
        // button's own child at index.
        auto* button = findChild<juce::Component>(*editor, buttonName);
        EXPECT_NE(button, nullptr) << buttonName;
        auto* found = dynamic_cast<juce::ToggleButton*>(button->getChildComponent(index));
        EXPECT_NE(found, nullptr) << buttonName;
        return *found;
    }

    juce::Label& runningStateBox()
    {
        // Exactly one info window is expected. The label is child 1 of the "Advance controls
        // holder" panel inside that window's Panel.
        auto windows = infoWindows();
        EXPECT_EQ(windows.size(), 1u);
        auto* panel = findChild<AldercottUnspillerAdvCtrls>(*windows.front()->Panel,
                                                            "Advance controls holder");
        auto* label = dynamic_cast<juce::Label*>(panel->getChildComponent(1));
        EXPECT_NE(label, nullptr);
        return *label;
    }
};

struct ChildRow
{
    const char* name;
    juce::Rectangle<int> bounds;
    double knobStep; // 0 for the children that are not knobs
};

// Creation order is stacking order: later rows lie above earlier ones.
const ChildRow editorChildren[] = {
    {"Audition Extension", {62, 119, 137, 84}, 0.0},
    {"MasterEnable", {61, 0, 117, 102}, 0.0},
    {"About Button", {1109, 1, 125, 92}, 0.0},
    {"LED Display Gate", {673, 158, 53, 53}, 0.0},
    {"Fundamental slider", {179, 59, 126, 115}, 0.0104167},
    {"Shelf Fc slider", {440, 59, 120, 116}, 0.01},
    {"Release mS slider", {951, 58, 127, 117}, 0.010101},
    {"Q slider", {299, 161, 55, 51}, 0.01},
    {"Threshold slider", {809, 161, 54, 51}, 0.01},
    {"Knee Selection", {816, 49, 65, 93}, 0.0},
    {"ReductionGain slider", {700, 59, 116, 113}, 0.01},
};

TEST_F(EditorTest, HasItsFixedSizeAndTheChildrenInStackingOrderWithNamesAndBounds)
{
    GuiTest::OnMessageThread([&] {
        EXPECT_EQ(editor->getWidth(), 1258);
        EXPECT_EQ(editor->getHeight(), 232);
        EXPECT_FALSE(editor->isResizable());
        ASSERT_EQ(editor->getNumChildComponents(), static_cast<int>(std::size(editorChildren)));

        // Children are compared by index against the table, so changing the editor's creation
        // order fails this test even if every name and bound is unchanged.
        for (int i = 0; i < editor->getNumChildComponents(); ++i)
        {
            const auto& row = editorChildren[i];
            auto* child = editor->getChildComponent(i);
            SCOPED_TRACE(row.name);
            EXPECT_EQ(child->getName(), row.name);
            EXPECT_EQ(child->getBounds(), row.bounds);
            EXPECT_TRUE(child->isVisible());
            // A child is an AldercottKnob exactly when its row gives a step above zero.
            EXPECT_EQ(dynamic_cast<AldercottKnob*>(child) != nullptr, row.knobStep > 0.0);
        }

        // Indices 0, 1, 2, 3 and 9 are the table's rows for Audition Extension, MasterEnable,
        // About Button, LED Display Gate and Knee Selection.
        EXPECT_NE(dynamic_cast<Button4Way*>(editor->getChildComponent(0)), nullptr);
        EXPECT_NE(dynamic_cast<EnableButton*>(editor->getChildComponent(1)), nullptr);
        EXPECT_NE(dynamic_cast<AboutButton*>(editor->getChildComponent(2)), nullptr);
        EXPECT_NE(dynamic_cast<GateLight*>(editor->getChildComponent(3)), nullptr);
        EXPECT_NE(dynamic_cast<Button2Way*>(editor->getChildComponent(9)), nullptr);
    });
}

TEST_F(EditorTest, KnobsTurnOverTheNormalisedRangeInTheirStepsWithoutTextBox)
{
    GuiTest::OnMessageThread([&] {
        for (const auto& row : editorChildren)
        {
            if (row.knobStep == 0.0)
                continue;
            SCOPED_TRACE(row.name);
            auto& k = knob(row.name);
            EXPECT_EQ(k.getMinimum(), 0.0);
            EXPECT_EQ(k.getMaximum(), 1.0);
            // An exact comparison, so the editor must use these same literals as intervals.
            EXPECT_EQ(k.getInterval(), row.knobStep);
            EXPECT_EQ(k.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ(k.getTextBoxPosition(), juce::Slider::NoTextBox);
            // Until the first tick the knobs stand at their lowest frame.
            EXPECT_EQ(k.getValue(), 0.0);
        }
    });
}

struct KnobRow
{
    const char* name;
    int parameter;
    float hostValue;
    // The nearest step is interval × round(hostValue / interval). For Fundamental, 0.5 / 0.0104167
    // ≈ 47.9998, which rounds to 48, and 48 × 0.0104167 = 0.5000016.
    double shown; // the knob's nearest step
};

const KnobRow knobRows[] = {
    {"Fundamental slider", FundamentalIndex, 0.5f, 0.5000016},  // 48 steps of 0.0104167
    {"Shelf Fc slider", RangeIndex, 0.257f, 0.26},
    {"ReductionGain slider", ReductionIndex, 0.8f, 0.8},
    {"Release mS slider", ReleaseIndex, 1.0f, 0.999999},        // the top step stays below 1
    {"Q slider", BandwidthIndex, 0.333f, 0.33},
    {"Threshold slider", ThresholdIndex, 0.004f, 0.0},
};

TEST_F(EditorTest, FirstTickSetsEveryControlFromTheParametersAndLowersTheFlag)
{
    GuiTest::OnMessageThread([&] {
        // Already raised by the editor built in SetUp.
        EXPECT_TRUE(processor.UIUpdateFlag.load());

        for (const auto& row : knobRows)
            setFromHost(processor, row.parameter, row.hostValue);
        setFromHost(processor, MasterBypassIndex, 1.0f);
        setFromHost(processor, AuditionIndex, 0.2f);
        setFromHost(processor, KneeTypeIndex, 0.0f);
        // Attached only after the host-side writes, so it records nothing but what the tick itself
        // reports to the host.
        HostSpy host(processor);

        editor->timerCallback();

        for (const auto& row : knobRows)
        {
            SCOPED_TRACE(row.name);
            EXPECT_NEAR(knob(row.name).getValue(), row.shown, 1e-9);
            // The refresh shows the host's value without writing it back.
            EXPECT_EQ(parameterOf(processor, row.parameter), row.hostValue);
        }
        EXPECT_FALSE(toggle("MasterEnable").getToggleState());            // bypassed: switch off
        EXPECT_TRUE(toggle("Audition Extension", 0).getToggleState());   // audition on
        EXPECT_TRUE(toggle("Knee Selection", 0).getToggleState());       // hard knee key down
        // The info window is refreshed by the same tick although it is hidden and off the desktop.
        EXPECT_TRUE(runningStateBox().getText().contains(" / Hard\n"));  // the hidden info window too

        EXPECT_FALSE(processor.UIUpdateFlag.load());
        EXPECT_TRUE(host.changes.empty());
    });
}

TEST_F(EditorTest, TickWithoutTheFlagRefreshesNothingButStillSetsTheLight)
{
    GuiTest::OnMessageThread([&] {
        // This first tick uses up the flag raised when the editor was built.
        editor->timerCallback();
        ASSERT_FALSE(processor.UIUpdateFlag.load());

        // Put every control out of line with its parameter behind the processor's back.
        std::map<juce::String, double> shown;
        for (const auto& row : knobRows)
        {
            // dontSendNotification keeps the processor unaware of the change.
            knob(row.name).setValue(0.77, juce::dontSendNotification);
            // The value read back is the knob's snapped one, not 0.77. For Fundamental, 0.77 /
            // 0.0104167 ≈ 73.92, rounded to 74 steps, so about 0.7708358.
            shown[row.name] = knob(row.name).getValue();
        }
        toggle("MasterEnable").setToggleState(false, juce::dontSendNotification);
        runningStateBox().setText("stale", juce::dontSendNotification);
        auto* light = findChild<GateLight>(*editor, "LED Display Gate");
        // The light's alpha is the only thing a flagless tick is expected to set.
        light->setAlpha(0.5f);

        editor->timerCallback();

        for (const auto& row : knobRows)
            EXPECT_EQ(knob(row.name).getValue(), shown[row.name]) << row.name;
        EXPECT_FALSE(toggle("MasterEnable").getToggleState());
        EXPECT_EQ(runningStateBox().getText(), "stale");
        EXPECT_EQ(light->getAlpha(), 0.0f); // no audio yet: the gate is open

        // Two changes between ticks: the next tick sets everything once, the one after nothing.
        setFromHost(processor, FundamentalIndex, 0.25f);
        setFromHost(processor, ThresholdIndex, 0.5f);
        editor->timerCallback();
        // 0.25 / 0.0104167 ≈ 23.9999, rounded to 24 steps.
        EXPECT_NEAR(knob("Fundamental slider").getValue(), 24 * 0.0104167, 1e-9);
        EXPECT_NEAR(knob("Threshold slider").getValue(), 0.5, 1e-9);
        // Bypass was never set here, and the refresh puts the switch back to on from that
        // parameter.
        EXPECT_TRUE(toggle("MasterEnable").getToggleState());
        EXPECT_NE(runningStateBox().getText(), "stale");
        EXPECT_FALSE(processor.UIUpdateFlag.load());
    });
}

struct MoveRow
{
    const char* name;
    int parameter;
    // movedTo is what the knob is given; sent is what the host and the parameter must then hold.
    double movedTo;
    float sent;
};

TEST_F(EditorTest, AUserMoveSendsTheSnappedValueToTheHostOnce)
{
    GuiTest::OnMessageThread([&] {
        // Snapping worked through: Fundamental 1.0 rounds to 96 steps, 1.0000032, which the
        // maximum limits to 1.0. Release 1.0 stays at 99 steps, 0.999999. Q 0.996 is 99.6 steps,
        // rounded to 100, so 1.0. Threshold 0.761 is 76.1 steps, rounded to 76, so 0.76.
        const MoveRow moves[] = {
            {"Fundamental slider", FundamentalIndex, 1.0, 1.0f},      // 96 steps overshoot; limited
            {"Release mS slider", ReleaseIndex, 1.0, 0.999999f},      // 99 steps, never 1
            {"Fundamental slider", FundamentalIndex, 0.5, 0.5000016f},
            {"Shelf Fc slider", RangeIndex, 0.123, 0.12f},
            {"ReductionGain slider", ReductionIndex, 0.4, 0.4f},
            {"Q slider", BandwidthIndex, 0.996, 1.0f},
            {"Threshold slider", ThresholdIndex, 0.761, 0.76f},
        };

        for (const auto& move : moves)
        {
            SCOPED_TRACE(move.name);
            // A fresh spy for each move, so each move is counted on its own.
            HostSpy host(processor);

            // What a drag ends in: the slider takes the value and tells its listener at once.
            knob(move.name).setValue(move.movedTo, juce::sendNotificationSync);

            ASSERT_EQ(host.changes.size(), 1u);
            EXPECT_EQ(host.changes[0].first, move.parameter);
            EXPECT_FLOAT_EQ(host.changes[0].second, move.sent);
            EXPECT_FLOAT_EQ(parameterOf(processor, move.parameter), move.sent);
            // A user move raises the flag, so the next tick redraws every control from the
            // parameters.
            EXPECT_TRUE(processor.UIUpdateFlag.load());
        }
    });
}

TEST_F(EditorTest, HostAutomationShowsTheNearestStepAndWritesNothing)
{
    GuiTest::OnMessageThread([&] {
        // Clears the flag raised at construction, so only the host write below can cause the next
        // refresh.
        editor->timerCallback();
        HostSpy host(processor);

        setFromHost(processor, FundamentalIndex, 0.5f);
        editor->timerCallback();

        EXPECT_NEAR(knob("Fundamental slider").getValue(), 0.5000016, 1e-9);
        // The parameter keeps the host's 0.5; only the knob shows the snapped 0.5000016.
        EXPECT_EQ(parameterOf(processor, FundamentalIndex), 0.5f);
        EXPECT_TRUE(host.changes.empty());
    });
}

TEST_F(EditorTest, ConsumesNoKey)
{
    GuiTest::OnMessageThread([&] {
        // Every key is refused, so keystrokes pass on to the host.
        for (const auto& key : {juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress(juce::KeyPress::spaceKey),
                                juce::KeyPress('a'), juce::KeyPress(juce::KeyPress::returnKey)})
            EXPECT_FALSE(editor->keyPressed(key)) << key.getTextDescription();
    });
}

TEST_F(EditorTest, RaisesTheRefreshFlagWhenOpenedAndTicksEvery25ms)
{
    GuiTest::OnMessageThread([&] {
        // Lowered by hand, so a raise caused by constructing the second editor can be seen.
        processor.UIUpdateFlag = false;
        PluginEditor_Skeuomorphic second(&processor);
        EXPECT_TRUE(processor.UIUpdateFlag.load());
        // The second editor's timer is not stopped, unlike the fixture's.
        EXPECT_EQ(second.getTimerInterval(), 25);
    });
}

// A host may create the editor before it has a window, or an X error handler, of its own: the
// editor, its info window included, brings no window of its own to the desktop until asked.
TEST_F(EditorTest, CreatingAndDestroyingTheEditorPutsNoWindowOnTheDesktop)
{
    GuiTest::OnMessageThread([&] {
        auto& desktop = juce::Desktop::getInstance();
        const int windowsBefore = desktop.getNumComponents();
        // Counted, not assumed, because the fixture's editor already owns one info window.
        const auto infoWindowsBefore = infoWindows().size();
        {
            PluginEditor_Skeuomorphic second(&processor);
            EXPECT_EQ(desktop.getNumComponents(), windowsBefore);
            ASSERT_EQ(infoWindows().size(), infoWindowsBefore + 1); // built, hidden, off the desktop
            for (auto* window : infoWindows())
            {
                EXPECT_FALSE(window->isOnDesktop());
                // No native window was created for it.
                EXPECT_EQ(window->getPeer(), nullptr);
            }
        }
        // Leaving the scope destroyed the second editor and its info window.
        EXPECT_EQ(desktop.getNumComponents(), windowsBefore);
        EXPECT_EQ(infoWindows().size(), infoWindowsBefore);
    });
}

TEST_F(EditorTest, DestroyingTheEditorRemovesTheInfoWindowEvenWhenOpen)
{
    GuiTest::OnMessageThread([&] {
        ASSERT_EQ(infoWindows().size(), 1u);
        // Showing the window puts it on the desktop, as the next line asserts.
        infoWindows().front()->setVisible(true);
        ASSERT_TRUE(infoWindows().front()->isOnDesktop());
        const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

        editor.reset();

        EXPECT_TRUE(infoWindows().empty());
        // Exactly that one desktop window goes with the editor.
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore - 1);
    });
}

} // namespace
