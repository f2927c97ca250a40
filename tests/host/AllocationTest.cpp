#include "HeapCallCounter.h"
#include "HostedPluginTest.h"

#include <atomic>
#include <thread>

using Allocation = HostedPluginTest;

// Steady processing (no change of parameter, layout or External) allocates nothing on the audio
// thread: an allocation there can wait on a lock inside the allocator and drop out the audio.
TEST_P(Allocation, SteadyProcessingAllocatesNothingOnTheAudioThread)
{
    for (const auto blockSize : { 1, 64, 512 })
    {
        SCOPED_TRACE(::testing::Message() << "blocks of " << blockSize);
        auto plugin = LoadPrepared(48000.0, blockSize);
        ASSERT_NE(plugin, nullptr);

        long allocations = -1;
        juce::String fault;
        const int steadyBlocks = 200;

        std::thread audio([&] {
            BlockRunner runner(*plugin, blockSize);
            DrumLikeSignal drum(48000.0);

            // The first blocks take the parameters and the layout and may set things up.
            fault = runner.ProcessBlocks(drum, 20, blockSize);

            const HeapCallCounter counter;
            fault += runner.ProcessBlocks(drum, steadyBlocks, blockSize);
            allocations = counter.Allocations();
        });
        audio.join();

        // Also none in JUCE's VST3 wrapper, which as released copies a vector per input bus and
        // block (the build compiles it against a corrected header).
        EXPECT_EQ(fault, "");
        EXPECT_EQ(allocations, 0);
    }
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Allocation);

namespace
{
// Stops the compiler from leaving out an allocation whose memory is never used.
void KeepAllocation(void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}
} // namespace

// The measurement itself: allocations through the C++ library's operator new and through the C
// allocator on this thread are seen, and those of other threads are not.
TEST(HeapCallCounter, SeesThisThreadsAllocationsOnly)
{
    std::atomic<bool> allocateNow{ false };
    std::thread elsewhere([&] {
        while (! allocateNow.load())
            std::this_thread::yield();

        auto value = std::make_unique<int>(1);
    });

    const HeapCallCounter counter;
    auto viaNew = std::make_unique<std::vector<double>>(100);
    juce::HeapBlock<float> viaMalloc(100);
    KeepAllocation(viaNew.get());
    KeepAllocation(viaNew->data());
    KeepAllocation(viaMalloc.get());
    allocateNow.store(true);
    elsewhere.join();

    EXPECT_EQ(counter.Allocations(), 3 /* the vector, its storage, the heap block */);
}
