#include "EditorOnDesktop.h"
#include "HostedPluginTest.h"

#include <atomic>
#include <thread>

using Threads = HostedPluginTest;

// A host's three threads at once: the audio thread processing, an automation thread writing
// parameters through the host's parameter objects, and the message thread running the editor's
// timer. The outputs stay clean; under ThreadSanitizer this also shows any unsynchronised access.
TEST_P(Threads, AutomationAudioAndEditorTimerRunTogether)
{
    auto plugin = LoadPrepared(48000.0, 128);
    ASSERT_NE(plugin, nullptr);
    EditorOnDesktop editor(*plugin);

    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 };
    std::atomic<bool> automationDone{ false };
    juce::String audioFault; // written by the audio thread only, read after it was joined

    std::thread audio([&] {
        BlockRunner runner(*plugin, 128);
        DrumLikeSignal drum(48000.0);

        while (! stop.load())
        {
            if (auto fault = runner.Process(drum, 128); fault.isNotEmpty() && audioFault.isEmpty())
                audioFault = "block " + juce::String(blocks.load()) + ": " + fault;

            blocks.fetch_add(1);
        }
    });

    std::thread automation([&] {
        juce::Random random(3);
        const auto& parameters = plugin->getParameters();

        // Master Bypass stays off: the core must run for its state to be shared at all.
        for (int change = 0; change < 500; ++change)
        {
            const auto index = 1 + random.nextInt(numProductParameters - 1);
            parameters[index]->setValue(random.nextFloat());

            // At most a few changes per block, as automation arrives from a host.
            const auto target = change / 4;
            while (blocks.load() < target && ! stop.load())
                std::this_thread::yield();
        }

        automationDone.store(true);
    });

    // The editor's timer (25 ms) gets a few ticks while the other two threads run.
    const auto ticksFrom = juce::Time::getMillisecondCounter() + 150;
    DispatchMessagesUntil([&] {
        return automationDone.load() && juce::Time::getMillisecondCounter() >= ticksFrom;
    });

    stop.store(true);
    automation.join();
    audio.join();

    EXPECT_EQ(audioFault, "");
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Threads);
