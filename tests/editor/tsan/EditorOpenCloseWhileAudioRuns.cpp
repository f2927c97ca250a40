// A host opens and closes the editor again and again while its audio thread keeps processing and
// automating parameters. Run under ThreadSanitizer, this shows every value the editor shares with
// the audio side; in every build it checks that nothing is left behind.

#include "EditorTestHelpers.h"

#include "AboutButton.h"
#include "AldercottKnob.h"
#include "PluginEditor_Skeuomorphic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
using namespace editor_test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The host's audio thread: bursts of a tone on the key frequency between silences, so the gate
// opens and closes, and now and then an automated Reduction.
class AudioThread
{
public:
    explicit AudioThread(AldercottUnspillerAudioProcessor& p) : processor(p)
    {
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    // Returns once the audio thread has processed n more blocks.
    void waitForBlocks(long n) const
    {
        const long target = blocks.load() + n;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(processor.getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;
        const double phaseStep = juce::MathConstants<double>::twoPi * 225.0 / sampleRate;
        for (long block = 0; !stop; ++block)
        {
            const bool tone = (block / 40) % 2 == 0;
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(channel, i,
                                     tone ? 0.8f * static_cast<float>(std::sin(
                                                phaseStep * static_cast<double>(block * blockSize + i)))
                                          : 0.0f);
            processor.processBlock(buffer, midi);
            if (block % 16 == 0)
                setFromHost(processor, ReductionIndex, (block / 16) % 2 == 0 ? 0.4f : 0.8f);
            ++blocks;
        }
    }

    AldercottUnspillerAudioProcessor& processor;
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread thread;
};

TEST(EditorWhileAudioRuns, OpensAndClosesFiftyTimesWithoutLeavingAnythingBehind)
{
    AldercottUnspillerAudioProcessor processor;
    int windowsBefore = 0;
    GuiTest::OnMessageThread([&] { windowsBefore = juce::Desktop::getInstance().getNumComponents(); });

    {
        AudioThread audio(processor);
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        for (int round = 0; round < 50; ++round)
        {
            SCOPED_TRACE(round);
            // Opened the way JUCE's wrappers open it.
            GuiTest::OnMessageThread([&] { editor.reset(processor.createEditorIfNeeded()); });
            auto* ours = dynamic_cast<PluginEditor_Skeuomorphic*>(editor.get());
            ASSERT_NE(ours, nullptr);
            audio.waitForBlocks(4); // the editor's own timer runs meanwhile

            GuiTest::OnMessageThread([&] {
                ours->timerCallback();
                // The user turns a knob and, every other time, opens the info window.
                findChild<AldercottKnob>(*ours, "Fundamental slider")
                    ->setValue(round / 50.0, juce::sendNotificationSync);
                if (round % 2 == 0)
                {
                    auto* key = findChild<AboutButton>(*ours, "About Button");
                    dynamic_cast<juce::Button*>(key->getChildComponent(0))
                        ->setToggleState(true, juce::sendNotificationSync);
                }
                ours->timerCallback();
            });
            audio.waitForBlocks(4);

            // The host closes the window; the wrapper deletes the editor.
            GuiTest::OnMessageThread([&] { editor.reset(); });
        }
    }

    GuiTest::OnMessageThread([&] {
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore);
        EXPECT_TRUE(infoWindows().empty());
    });
}

} // namespace
