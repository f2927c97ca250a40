// The advanced panel: the running-state text and the knee knob.

#include "EditorTestHelpers.h"

#include "AldercottKnob.h"
#include "AldercottUnspillerAdvCtrls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using namespace editor_test;

// The label text the panel shows before UpdateFromDSP has a processor to read, compared as a whole
// string.
const char* const placeholder =
    "Running 4in, 2out\nFundamental \nBandwidth\nThreshold/Reach (V/V)\nReduction\nRange\nRelease";

class AdvPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The panel is built and destroyed on the message thread, where JUCE components must live.
        GuiTest::OnMessageThread([this] { panelHolder = std::make_unique<AldercottUnspillerAdvCtrls>(); });
    }
    void TearDown() override
    {
        GuiTest::OnMessageThread([this] { panelHolder.reset(); });
    }

    // Both accessors rely on the panel adding the knee slider as child 0 and the state label as
    // child 1; a different child order breaks them.
    juce::Slider& knee() { return *dynamic_cast<juce::Slider*>(panelHolder->getChildComponent(0)); }
    juce::String text() { return dynamic_cast<juce::Label*>(panelHolder->getChildComponent(1))->getText(); }

    // The panel is not attached to this processor until a test sets panelHolder->Processor, so
    // each test starts with a panel that has none.
    AldercottUnspillerAudioProcessor processor;
    std::unique_ptr<AldercottUnspillerAdvCtrls> panelHolder;
};

// One case: the channel counts the processor reports, the knee type set from the host, and the
// full text the panel must then show.
struct RunningStateRow
{
    int inputs;
    int outputs;
    float kneeType;
    const char* expected;
};

TEST_F(AdvPanelTest, RunningStateTextListsTheLayoutAndTheSettingsLineByLine)
{
    GuiTest::OnMessageThread([&] {
        // The "Default" program's texts; a hard knee shows no knee width.
        const RunningStateRow rows[] = {
            {4, 2, 1.0f,
             "  \t          (Running 4in, 2out)\n\n"
             "     Fundamental:         225 Hz\n"
             "     Bandwidth:      Q = 3.60\n"
             "     Threshold/Knee:    -24.0 dB / 24.0 dB\n"
             "     Reduction:             20.0 dB\n"
             "     Range:                  158 Hz\n"
             "     Release:                1000.9 mS"},
            {1, 1, 0.0f,
             "  \t          (Running 1in, 1out)\n\n"
             "     Fundamental:         225 Hz\n"
             "     Bandwidth:      Q = 3.60\n"
             "     Threshold/Knee:    -24.0 dB / Hard\n"
             "     Reduction:             20.0 dB\n"
             "     Range:                  158 Hz\n"
             "     Release:                1000.9 mS"},
            {4, 2, 0.0f,
             "  \t          (Running 4in, 2out)\n\n"
             "     Fundamental:         225 Hz\n"
             "     Bandwidth:      Q = 3.60\n"
             "     Threshold/Knee:    -24.0 dB / Hard\n"
             "     Reduction:             20.0 dB\n"
             "     Range:                  158 Hz\n"
             "     Release:                1000.9 mS"},
            {1, 1, std::numeric_limits<float>::quiet_NaN(), // anything but 0 is soft
             "  \t          (Running 1in, 1out)\n\n"
             "     Fundamental:         225 Hz\n"
             "     Bandwidth:      Q = 3.60\n"
             "     Threshold/Knee:    -24.0 dB / 24.0 dB\n"
             "     Reduction:             20.0 dB\n"
             "     Range:                  158 Hz\n"
             "     Release:                1000.9 mS"},
        };

        panelHolder->Processor = &processor;
        for (const auto& row : rows)
        {
            SCOPED_TRACE(juce::String(row.inputs) + "/" + juce::String(row.outputs) + " knee type "
                         + juce::String(row.kneeType));
            // The counts as the audio path last saw them.
            processor.NumInputs = row.inputs;
            processor.NumOutputs = row.outputs;
            // Only the Threshold/Knee line depends on the knee type: 1.0 and NaN show the 24.0 dB
            // width, 0.0 shows "Hard", as the rows for 4in/2out show.
            setFromHost(processor, KneeTypeIndex, row.kneeType);

            // UpdateFromDSP rebuilds the label from the counts and parameters just set, so each
            // row's text is independent of the row before it.
            panelHolder->UpdateFromDSP();

            EXPECT_EQ(text(), juce::String(juce::CharPointer_UTF8(row.expected)));
        }
    });
}

TEST_F(AdvPanelTest, WithoutAProcessorItKeepsThePlaceholderAndTheKnobWritesNothing)
{
    GuiTest::OnMessageThread([&] {
        // Created before the update and the knob move, so it records whatever either of them
        // sends.
        HostSpy host(processor);
        const float kneeBefore = parameterOf(processor, KneeIndex);

        panelHolder->UpdateFromDSP();
        // Synchronous notification runs the knob's listener before the checks below.
        knee().setValue(0.3, juce::sendNotificationSync);

        EXPECT_EQ(text(), placeholder);
        EXPECT_TRUE(host.changes.empty());
        EXPECT_EQ(parameterOf(processor, KneeIndex), kneeBefore);
    });
}

TEST_F(AdvPanelTest, TurningTheKneeKnobSendsMultiplesOfOneHundredthToTheHost)
{
    GuiTest::OnMessageThread([&] {
        panelHolder->Processor = &processor;
        // Every move below differs from the knob's position before it, so each one is expected to
        // send exactly one change.
        panelHolder->UpdateFromDSP(); // the knob now stands at the program's 0.6

        // Each move is rounded to the nearest hundredth: 0.337 sends 0.34, 0.999 sends 1.0, 0.125
        // sends 0.13 and 0.0049 sends 0.0.
        const double moves[] = {0.337, 0.999, 0.125, 0.0049};
        const float sent[] = {0.34f, 1.0f, 0.13f, 0.0f};
        for (size_t i = 0; i < std::size(moves); ++i)
        {
            SCOPED_TRACE(moves[i]);
            // A fresh spy for each move, so changes holds only what this move sent.
            HostSpy host(processor);
            knee().setValue(moves[i], juce::sendNotificationSync);

            ASSERT_EQ(host.changes.size(), 1u);
            EXPECT_EQ(host.changes[0].first, KneeIndex);
            EXPECT_FLOAT_EQ(host.changes[0].second, sent[i]);
            // For 0.34 this is 34.0; a value off the hundredths grid would leave a fraction and
            // fail the check.
            const float hundredths = host.changes[0].second * 100.0f;
            EXPECT_NEAR(hundredths, std::round(hundredths), 1e-4f);
        }
    });
}

TEST_F(AdvPanelTest, AHostKneeBetweenStepsShowsTheNearestStepAndSendsNothingBack)
{
    GuiTest::OnMessageThread([&] {
        panelHolder->Processor = &processor;
        setFromHost(processor, KneeIndex, 0.333f);
        HostSpy host(processor);

        panelHolder->UpdateFromDSP();

        // The knob shows 0.33 while the stored parameter keeps 0.333: rounding for display must
        // not write the rounded value back to the host.
        EXPECT_NEAR(knee().getValue(), 0.33, 1e-12);
        EXPECT_EQ(parameterOf(processor, KneeIndex), 0.333f);
        EXPECT_TRUE(host.changes.empty());
    });
}

} // namespace
