#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr int NumBlocks = 3000;

// The audio thread runs blocks while automation, the state loader and the editor's timer work on
// the same processor from their own threads, as hosts do. Under ThreadSanitizer any unguarded
// shared value shows up as a race; in every build the last values stored must reach the core.
TEST(ProcessorConcurrency, BlocksRunWhileOtherThreadsChangeAndReadParameters)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, 48000.0, 64);

    juce::MemoryBlock state;
    processor.getStateInformation(state);

    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::atomic<int> refreshes{0};

    // The blocks start once every other thread runs, so that each of them meets the audio.
    std::thread audio([&] {
        while (started.load() < 3)
            std::this_thread::yield();
        juce::AudioBuffer<float> buffer(2, 64);
        for (int block = 0; block < NumBlocks; ++block)
        {
            FillNoise(buffer, 0, 0.2f, block);
            FillNoise(buffer, 1, 0.2f, block + 1);
            ProcessBlock(processor, buffer);
        }
        done = true;
    });

    // Host automation, including the switches the audio path reads directly and External, whose
    // changes make the core rebuild its channels on the audio thread.
    std::thread automation([&] {
        juce::Random random(1);
        ++started;
        while (!done)
        {
            const int index = random.nextInt(11);
            processor.setParameter(index, random.nextFloat());
        }
    });

    // Project save and load.
    std::thread stateLoader([&] {
        ++started;
        while (!done)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation(saved);
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        }
    });

    // The editor's timer: the gate light, and on a raised flag every control and text.
    std::thread editor([&] {
        juce::Random random(2);
        ++started;
        do
        {
            const float opacity = (1.0f - processor.DSP.GetUnspillerRatio()) * processor.getParameter(ReductionIndex);
            juce::ignoreUnused(opacity);
            if (processor.UIUpdateFlag.exchange(false))
            {
                for (int index = 0; index < 11; ++index)
                    juce::ignoreUnused(processor.getParameter(index), processor.getParameterText(index));
                juce::ignoreUnused(processor.NumInputs.load(), processor.NumOutputs.load(),
                                   processor.getInputChannelName(1), processor.getOutputChannelName(1));
                ++refreshes;
            }
            processor.setParameterNotifyingHost(random.nextInt({1, 8}), random.nextFloat());
        } while (!done);
    });

    audio.join();
    automation.join();
    stateLoader.join();
    editor.join();
    EXPECT_GT(refreshes.load(), 0);

    // Whatever was stored last reaches the core with the next block.
    processor.setParameter(MasterBypassIndex, 0.0f);
    processor.setParameter(ExternalIndex, 0.0f);
    juce::AudioBuffer<float> buffer(2, 64);
    FillNoise(buffer, 0, 0.2f, 99);
    FillNoise(buffer, 1, 0.2f, 98);
    ProcessBlock(processor, buffer);
    EXPECT_TRUE(AllFinite(buffer));

    const AldercottUnspiller::Param& core = processor.DSP.CoreParam;
    const auto real = [&](int index) { return NormalisedToRealUnits(index, processor.getParameter(index)); };
    EXPECT_EQ(core.Fundamental, real(FundamentalIndex));
    EXPECT_EQ(core.Bandwidth, real(BandwidthIndex));
    EXPECT_EQ(core.Threshold, real(ThresholdIndex));
    EXPECT_EQ(core.Knee, real(KneeIndex));
    EXPECT_EQ(core.ShelfFreq, real(RangeIndex));
    EXPECT_EQ(core.Release, real(ReleaseIndex));
    EXPECT_EQ(core.Reduction, real(ReductionIndex));
    EXPECT_EQ(core.Audition, processor.getParameter(AuditionIndex) != 0.0f);
    EXPECT_EQ(core.SoftKnee, processor.getParameter(KneeTypeIndex) != 0.0f);
    EXPECT_EQ(core.NumChannels, 2);
}

// A value stored while the audio thread is handing the previous ones over is not lost: after every
// block that follows the last store, the core holds that store.
TEST(ProcessorConcurrency, NoStoreDuringAHandOverIsLost)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, 48000.0, 32);
    std::atomic<int> lastStored{-1};
    std::atomic<bool> done{false};

    std::thread writer([&] {
        for (int step = 0; step <= 480; ++step)
        {
            processor.setParameter(FundamentalIndex, static_cast<float>(step) / 480.0f);
            lastStored = step;
        }
        done = true;
    });

    juce::AudioBuffer<float> buffer(2, 32);
    buffer.clear();
    bool finalBlockDone = false;
    while (!finalBlockDone)
    {
        finalBlockDone = done; // one more block after the writer's last store
        ProcessBlock(processor, buffer);
    }
    writer.join();

    EXPECT_EQ(lastStored.load(), 480);
    EXPECT_EQ(processor.DSP.CoreParam.Fundamental, 500.0f);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
