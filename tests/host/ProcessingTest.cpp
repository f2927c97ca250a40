#include "HostedPluginTest.h"

#include "AudioHealth.h"

#include <cmath>
#include <vector>

namespace
{
const double hostRates[] = { 44100.0, 48000.0, 96000.0 };
const int hostBlockSizes[] = { 1, 64, 250, 512, 1024, 0 };

// Index of the largest magnitude in one channel of a recording.
int PeakIndex(const std::vector<float>& recording)
{
    int peak = 0;

    for (int i = 1; i < (int) recording.size(); ++i)
        if (std::abs(recording[(size_t) i]) > std::abs(recording[(size_t) peak]))
            peak = i;

    return peak;
}

// One sample of full scale at a chosen position, silence elsewhere, on every input.
class ClickSignal final : public TestSignal
{
public:
    explicit ClickSignal(int clickPosition) : click(clickPosition) {}

    void Fill(juce::AudioBuffer<float>& buffer, int numChannels) noexcept override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample(c, i, position == click ? 1.0f : 0.0f);
    }

private:
    int click;
    int position = 0;
};
} // namespace

using Processing = HostedPluginTest;

// One instance, stopped and started again at every rate and block size as a host does when the
// user changes the audio settings.
TEST_P(Processing, EveryRateAndBlockSizeGivesCleanOutput)
{
    auto plugin = LoadPrepared(48000.0, 512);
    ASSERT_NE(plugin, nullptr);

    for (const auto rate : hostRates)
    {
        for (const auto blockSize : hostBlockSizes)
        {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, blocks of " << blockSize);

            // A host announces a block size before it starts; blocks of 0 samples come from hosts
            // that only deliver parameter changes.
            plugin->releaseResources();
            plugin->prepareToPlay(rate, blockSize > 0 ? blockSize : 512);
            BlockRunner runner(*plugin, juce::jmax(1, blockSize));

            NoiseSignal noise(42);
            EXPECT_EQ(runner.ProcessBlocks(noise, 10, blockSize), "") << "noise";

            DrumLikeSignal drum(rate);
            EXPECT_EQ(runner.ProcessBlocks(drum, 10, blockSize), "") << "drum-like";
        }
    }
}

// With the shelf held at 0 dB (no reduction, threshold at its floor) the plug-in is a pure delay,
// and a host that lines up tracks by the reported latency must find the click exactly there.
TEST_P(Processing, ReportedLatencyIsTheDelayOfAClick)
{
    auto plugin = LoadPrepared(48000.0, 512);
    ASSERT_NE(plugin, nullptr);

    for (const auto rate : hostRates)
    {
        for (const auto blockSize : { 1, 64, 250, 1024 })
        {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, blocks of " << blockSize);

            plugin->releaseResources();
            plugin->prepareToPlay(rate, blockSize);

            Automate(*plugin, Parameter::masterBypass, 0.0f);
            Automate(*plugin, Parameter::reduction, 0.0f);
            Automate(*plugin, Parameter::threshold, 0.0f);
            Automate(*plugin, Parameter::audition, 0.0f);
            Automate(*plugin, Parameter::external, 0.0f);

            const int clickAt = 100;
            const int length = clickAt + 2 * (int) std::ceil(rate * 0.005) + 2048;
            ClickSignal click(clickAt);
            BlockRunner runner(*plugin, blockSize);
            std::vector<std::vector<float>> outputs((size_t) plugin->getTotalNumOutputChannels());

            for (int done = 0; done < length; done += blockSize)
            {
                ASSERT_EQ(runner.Process(click, blockSize), "");

                for (size_t c = 0; c < outputs.size(); ++c)
                    for (int i = 0; i < blockSize; ++i)
                        outputs[c].push_back(runner.Buffer().getSample((int) c, i));
            }

            const auto measured = PeakIndex(outputs[0]) - clickAt;
            const auto latency = LatencyOnceItReads(*plugin, (int) measured);
            EXPECT_GT(latency, 0);

            for (size_t c = 0; c < outputs.size(); ++c)
                EXPECT_EQ(PeakIndex(outputs[c]) - clickAt, latency) << "output " << c + 1;
        }
    }
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Processing);
