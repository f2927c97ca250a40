#include "HostedPluginTest.h"

#include <pluginterfaces/vst2.x/aeffect.h>

#include <limits>

namespace
{
// The VST 2.4 interface of a hosted VST 2.4 plug-in, for the calls JUCE's host makes only in
// a well-behaved order.
struct Vst2Effect : juce::ExtensionsVisitor
{
    void visitVSTClient(const VSTClient& client) override
    {
        effect = reinterpret_cast<::AEffect*>(client.getAEffectPtr());
    }

    void Dispatch(int opcode, t_fstPtrInt value, float opt) const
    {
        effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
    }

    ::AEffect* effect = nullptr;
};
} // namespace

using HostMisbehaviour = HostedPluginTest;

// Some VST 2.4 hosts hand over a block longer than the size they announced.
TEST_P(HostMisbehaviour, BlocksLongerThanAnnouncedAreProcessed)
{
    // JUCE 7.0.5's VST3 wrapper copies every block into scratch buffers sized by the host's
    // maxSamplesPerBlock before the processor sees it, so a longer block overruns them; VST3 makes
    // that maximum binding on the host, and no code of the plug-in runs early enough to guard it.
    if (GetParam().formatName == "VST3")
        GTEST_SKIP() << "VST3 hosts must keep to maxSamplesPerBlock (JUCE's wrapper relies on it)";

    auto plugin = LoadPrepared(48000.0, 64);
    ASSERT_NE(plugin, nullptr);
    BlockRunner runner(*plugin, 4096);
    DrumLikeSignal drum(48000.0);

    for (const auto blockSize : { 65, 1024, 4096, 64 })
        EXPECT_EQ(runner.ProcessBlocks(drum, 5, blockSize), "") << "blocks of " << blockSize;
}

// A host before its first start, or a broken one, announces a rate of 0 or one that is not a
// number. The plug-in keeps processing cleanly at the rate it had, and a later proper rate
// gives the same latency as on a fresh instance.
TEST_P(HostMisbehaviour, UnusableSampleRatesAreIgnored)
{
    const double rates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity() };

    // The 5 ms look-ahead at 96 kHz. A fresh instance prepared at that rate comes to it too, but a
    // VST3 plug-in reports its latency through the host's message loop, so it is read with a wait:
    // read at once, it can still be the 48 kHz figure the instance was built with.
    constexpr int latencyAt96k = 480;
    auto reference = LoadPrepared(96000.0, 256);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(LatencyOnceItReads(*reference, latencyAt96k), latencyAt96k);

    for (const auto rate : rates)
    {
        SCOPED_TRACE(::testing::Message() << "host rate " << rate);
        auto plugin = LoadPrepared(48000.0, 256);
        ASSERT_NE(plugin, nullptr);
        BlockRunner runner(*plugin, 256);
        DrumLikeSignal drum(48000.0);
        ASSERT_EQ(runner.ProcessBlocks(drum, 5, 256), "");

        plugin->releaseResources();
        plugin->prepareToPlay(rate, 256);
        SettleAfterPreparing();
        EXPECT_EQ(runner.ProcessBlocks(drum, 50, 256), "") << "at the unusable rate";

        plugin->releaseResources();
        plugin->prepareToPlay(96000.0, 256);
        SettleAfterPreparing();
        EXPECT_EQ(runner.ProcessBlocks(drum, 50, 256), "") << "back at 96000 Hz";
        EXPECT_EQ(LatencyOnceItReads(*plugin, latencyAt96k), latencyAt96k);
    }
}

// A VST 2.4 host may send a new sample rate and block size while the plug-in is running, without
// stopping it; the plug-in goes on and takes the new rate at the next start.
TEST_P(HostMisbehaviour, RateChangedWhileRunningTakesEffectCleanly)
{
    auto plugin = LoadPrepared(48000.0, 256);
    ASSERT_NE(plugin, nullptr);

    Vst2Effect vst2;
    plugin->getExtensions(vst2);

    if (vst2.effect == nullptr)
        GTEST_SKIP() << "VST3 hosts change the rate through setupProcessing, which re-prepares";

    BlockRunner runner(*plugin, 1024);
    DrumLikeSignal drum(48000.0);
    ASSERT_EQ(runner.ProcessBlocks(drum, 5, 256), "");

    for (const auto rate : { 96000.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 44100.0f })
    {
        SCOPED_TRACE(::testing::Message() << "effSetSampleRate " << rate);
        vst2.Dispatch(effSetSampleRate, 0, rate);
        vst2.Dispatch(effSetBlockSize, 1024, 0.0f);
        EXPECT_EQ(runner.ProcessBlocks(drum, 20, 1024), "");
    }

    auto reference = LoadPrepared(44100.0, 256);
    ASSERT_NE(reference, nullptr);

    vst2.Dispatch(effMainsChanged, 0, 0.0f);
    vst2.Dispatch(effMainsChanged, 1, 0.0f);
    EXPECT_EQ(runner.ProcessBlocks(drum, 20, 1024), "");
    EXPECT_EQ(vst2.effect->initialDelay, reference->getLatencySamples());
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(HostMisbehaviour);
