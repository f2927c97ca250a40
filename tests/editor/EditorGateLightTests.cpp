// The gate light follows the gain reduction of a processor that really runs audio.

#include "EditorTestHelpers.h"

#include "GateLight.h"
#include "PluginEditor_Skeuomorphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using namespace editor_test;

// The rate the processor is prepared with and the tone is computed at.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float defaultReduction = 0.40079501f; // the "Default" program: 20 dB of 50
// The light's alpha is kept in 8 bits.
constexpr float alphaStep = 1.0f / 255.0f;

// A processor running at 48 kHz with its editor open.
class GateLightRig
{
public:
    // Rate and block size are set before prepareToPlay, so the processor reports the same rate it
    // is prepared for.
    GateLightRig()
    {
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        // The shortest release, so that the gain settles at the full reduction quickly.
        setFromHost(processor, ReleaseIndex, 0.0f);
    }

    // Pairs the prepareToPlay of the constructor.
    ~GateLightRig() { processor.releaseResources(); }

    // Runs the audio: silence closes the gate, a loud tone on the key frequency opens it.
    void process(double seconds, float toneLevel, int samplesPerBlock = blockSize)
    {
        // One buffer for all blocks, refilled each time because processBlock writes its output
        // into it.
        juce::AudioBuffer<float> buffer(processor.getTotalNumInputChannels(), samplesPerBlock);
        juce::MidiBuffer midi;
        const double keyHz = 225.0;
        // The length is rounded up to whole blocks: 2.0 s is 96000 samples, run as 188 blocks of
        // 512, ending at 96256.
        for (long done = 0; done < static_cast<long>(seconds * sampleRate); done += samplesPerBlock)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < samplesPerBlock; ++i)
                    buffer.setSample(channel, i,
                                     toneLevel * static_cast<float>(std::sin(
                                         juce::MathConstants<double>::twoPi * keyHz
                                         * static_cast<double>(phase + i) / sampleRate)));
            // The phase carries over blocks and calls, so the sine continues without a jump.
            phase += samplesPerBlock;
            processor.processBlock(buffer, midi);
        }
    }

    void closeTheGate() { process(2.0, 0.0f); }
    float openness() const { return processor.DSP.GetUnspillerRatio(); }

    float lightAfterTick()
    {
        // Called directly, so the light is updated now rather than when the editor's timer fires.
        editor.timerCallback();
        return light->getAlpha();
    }

    AldercottUnspillerAudioProcessor processor;
    PluginEditor_Skeuomorphic editor{&processor};
    // Declared after the editor, so the editor exists when the light is looked up by name.
    GateLight* light = findChild<GateLight>(editor, "LED Display Gate");
    long phase = 0;
};

class EditorGateLightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiTest::OnMessageThread([this] { rig = std::make_unique<GateLightRig>(); });
    }
    void TearDown() override
    {
        GuiTest::OnMessageThread([this] { rig.reset(); });
    }

    std::unique_ptr<GateLightRig> rig;
};

struct OpacityRow
{
    const char* what;
    std::function<void(GateLightRig&)> arrange;
    float expected;
};

TEST(EditorGateLight, OpacityIsTheAppliedPartOfTheReductionTimesTheReductionSetting)
{
    GuiTest::OnMessageThread([&] {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        // After the gate closes the light shows the Reduction setting as a share of its range;
        // bypass, a Reduction of 0 or NaN leave it dark, and a value far above range is held at
        // full.
        const OpacityRow rows[] = {
            {"full reduction shows the normalised Reduction",
             [](GateLightRig& r) { r.closeTheGate(); }, defaultReduction},
            {"fully open", [](GateLightRig& r) { r.process(0.5, 0.9f); }, 0.0f},
            {"bypassed, whatever the gain",
             [](GateLightRig& r) {
                 r.closeTheGate();
                 setFromHost(r.processor, MasterBypassIndex, 1.0f);
             },
             0.0f},
            {"bypass switched on by a NaN from the host",
             [](GateLightRig& r) {
                 r.closeTheGate();
                 setFromHost(r.processor, MasterBypassIndex, nan);
             },
             0.0f},
            {"Reduction set to 0 while the core still holds the old reduction",
             [](GateLightRig& r) {
                 r.closeTheGate();
                 setFromHost(r.processor, ReductionIndex, 0.0f);
             },
             0.0f},
            {"Reduction 0 handed to the core",
             [](GateLightRig& r) {
                 setFromHost(r.processor, ReductionIndex, 0.0f);
                 r.closeTheGate();
             },
             0.0f},
            {"a host value far above the range lights it fully, no more",
             [](GateLightRig& r) {
                 r.closeTheGate();
                 setFromHost(r.processor, ReductionIndex, 1.0e10f);
             },
             1.0f},
            {"a Reduction that is not a number leaves it dark",
             [](GateLightRig& r) {
                 r.closeTheGate();
                 setFromHost(r.processor, ReductionIndex, nan);
             },
             0.0f},
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.what);
            // A fresh rig per row, so no row sees the gain or parameters of the one before.
            GateLightRig rig;
            row.arrange(rig);
            // Alpha is stored in 8 bits, so one step of 1/255 is the tolerance.
            EXPECT_NEAR(rig.lightAfterTick(), row.expected, alphaStep) << "openness " << rig.openness();
        }
    });
}

TEST_F(EditorGateLightTest, PartlyOpenShowsThePresentAttenuationOverFiftyDecibels)
{
    GuiTest::OnMessageThread([&] {
        setFromHost(rig->processor, ReductionIndex, 1.0f); // 50 dB
        rig->closeTheGate();
        ASSERT_LT(rig->openness(), 1e-3f);
        EXPECT_NEAR(rig->lightAfterTick(), 1.0f, alphaStep);

        // A tone starts to open the gate; stop while the gain is on its way up.
        float r = 0.0f;
        // Blocks of 16 samples, so the loop can stop while the gain is still rising; it stops
        // after at most 1000 blocks, 16000 samples.
        for (int block = 0; block < 1000 && r <= 0.05f; ++block)
        {
            rig->process(16.0 / sampleRate, 0.9f, 16);
            r = rig->openness();
        }
        ASSERT_GT(r, 0.05f);
        ASSERT_LT(r, 0.95f);
        // With the full 50 dB setting the light is one minus the openness: at 0.3 open it shows
        // 0.7.
        EXPECT_NEAR(rig->lightAfterTick(), 1.0f - r, alphaStep);
    });
}

TEST_F(EditorGateLightTest, GainStillBelowALessenedReductionLeavesTheLightDark)
{
    GuiTest::OnMessageThread([&] {
        setFromHost(rig->processor, ReductionIndex, 1.0f); // closes to -50 dB
        rig->closeTheGate();
        setFromHost(rig->processor, ReductionIndex, 0.2f); // -10 dB from the next block on

        // One short block: the core has the new reduction, the gain is still far below it.
        rig->process(32.0 / sampleRate, 0.0f, 32);
        ASSERT_GT(rig->openness(), 1.0f);
        // Exactly zero, not within one step.
        EXPECT_EQ(rig->lightAfterTick(), 0.0f);
    });
}

} // namespace
