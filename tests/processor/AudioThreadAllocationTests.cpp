// The audio thread never waits on the heap: no process call allocates or releases memory, over
// random sessions of switches, parameter moves, rate changes and block lengths, in every layout
// the processor can be given. The heap calls are counted on the calling thread around each call.

#include "HeapCallCounter.h"
#include "ProcessorTestSupport.h"
#include "RandomHostSession.h"
#include "SessionHeapCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
// Keeps the compiler from leaving out an allocation whose memory is never used.
void Keep(const void* memory)
{
    asm volatile("" : : "g"(memory) : "memory");
}

struct HeapCallForm
{
    const char* Name;
    void (*AllocateAndRelease)();
};

const HeapCallForm HeapCallForms[] = {
    {"new", [] { const auto p = std::make_unique<int>(1); Keep(p.get()); }},
    {"new[]", [] { const auto p = std::make_unique<float[]>(100); Keep(p.get()); }},
    {"aligned new", [] { struct alignas(64) Wide { float x[16]; }; const auto p = std::make_unique<Wide>(); Keep(p.get()); }},
    {"nothrow new", [] { int* p = new (std::nothrow) int(1); Keep(p); delete p; }},
    {"malloc", [] { void* p = std::malloc(100); Keep(p); std::free(p); }},
    {"calloc", [] { void* p = std::calloc(10, 10); Keep(p); std::free(p); }},
    {"realloc", [] { void* p = std::realloc(nullptr, 100); Keep(p); std::free(p); }},
    {"aligned_alloc", [] { void* p = std::aligned_alloc(64, 128); Keep(p); std::free(p); }},
    {"posix_memalign", [] { void* p = nullptr; if (posix_memalign(&p, 64, 128) == 0) { Keep(p); std::free(p); } }},
    {"std::vector", [] { std::vector<double> v(100); Keep(v.data()); }},
    {"juce::HeapBlock", [] { juce::HeapBlock<float> block(100); Keep(block.get()); }},
};

// The measurement itself: each form of allocation counts once and its release once, on this
// thread only.
TEST(HeapCallCounter, SeesEachFormOfThisThreadsHeapCallsOnce)
{
    for (const HeapCallForm& form : HeapCallForms)
    {
        SCOPED_TRACE(form.Name);
        const HeapCallCounter counter;
        form.AllocateAndRelease();
        EXPECT_EQ(counter.Allocations(), 1);
        EXPECT_EQ(counter.Releases(), 1);
    }

    std::atomic<bool> allocateNow{false};
    std::thread elsewhere([&] {
        while (!allocateNow.load())
            std::this_thread::yield();
        for (const HeapCallForm& form : HeapCallForms)
            form.AllocateAndRelease();
    });
    const HeapCallCounter counter;
    allocateNow = true;
    elsewhere.join();
    EXPECT_EQ(counter.Allocations(), 0) << "another thread's calls were counted";
    EXPECT_EQ(counter.Releases(), 0) << "another thread's calls were counted";
}

// A host that listens without allocating, as a host's audio thread must: the External switch-off
// reaches it from inside a block.
struct QuietHost : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++ParameterReports; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<int> ParameterReports{0};
};

struct Layout
{
    int Inputs;
    int Outputs;
    const char* What;
};

// The variants' layouts (Mono, Stereo, generic) and every narrower one the generic variant may be
// given, unusable ones included.
const Layout Layouts[] = {
    {1, 1, "Mono variant, or generic with one input"},
    {2, 2, "Stereo variant, or generic with two inputs"},
    {4, 2, "generic variant"},
    {3, 2, "three inputs"},
    {2, 1, "two inputs, one output"},
    {1, 2, "one input, two outputs"},
    {5, 2, "five inputs (unusable)"},
};

constexpr int MaxBlockSize = 512;
constexpr int MaxChannels = 5;
constexpr int SessionsPerLayout = 4;
constexpr int BlocksPerSession = 600;

using SessionAudio = RandomSessionAudio<MaxChannels, MaxBlockSize>;

// A session's host calls made straight to the processor, as JUCE's wrappers make them.
class ProcessorSessionHost
{
public:
    ProcessorSessionHost(AldercottUnspillerAudioProcessor& processor, const Layout& layout, unsigned seed)
        : processor(processor), numChannels(std::max(layout.Inputs, layout.Outputs)), audio(seed)
    {
    }

    void SetParameter(int index, float value) { processor.setParameter(index, value); }
    void SetHostBypass(bool on) { hostBypass = on; }

    // Unprepared: the rate a block finds set without a prepareToPlay before it.
    bool SetRate(double rate, bool prepared)
    {
        processor.setRateAndBufferSizeDetails(rate, MaxBlockSize);
        if (prepared)
            processor.prepareToPlay(rate, MaxBlockSize);
        return true;
    }

    void FillBlock(int numSamples) { buffer.setDataToReferTo(audio.Fill(numSamples), numChannels, numSamples); }
    void ProcessBlock(int)
    {
        if (hostBypass)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
    }

private:
    AldercottUnspillerAudioProcessor& processor;
    const int numChannels;
    SessionAudio audio;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool hostBypass = false;
};

struct SessionResult
{
    SessionHeapCalls HeapCalls;
    int HostToldInBlocks = 0; // parameter changes the processor reported from inside a block
};

// One session in one layout.
SessionResult RunSession(const Layout& layout, unsigned seed)
{
    AldercottUnspillerAudioProcessor processor;
    QuietHost listener;
    processor.addListener(&listener);
    PlayWith(processor, layout.Inputs, layout.Outputs, 48000.0, MaxBlockSize);

    ProcessorSessionHost host(processor, layout, seed);
    SessionResult result{SessionHeapCalls::Of(host, seed, MaxBlockSize, BlocksPerSession)};
    processor.removeListener(&listener);
    result.HostToldInBlocks = listener.ParameterReports;
    return result;
}

TEST(AudioThreadHeapCalls, NoBlockAllocatesOrReleasesInAnyLayoutOrSession)
{
    for (const Layout& layout : Layouts)
    {
        for (unsigned seed = 1; seed <= SessionsPerLayout; ++seed)
        {
            SCOPED_TRACE(testing::Message() << layout.Inputs << " in / " << layout.Outputs << " out (" << layout.What
                                            << "), session " << seed);
            const SessionResult result = RunSession(layout, seed);
            EXPECT_TRUE(result.HeapCalls.None());
            // With one input, External switched on is switched off again inside the next block.
            if (layout.Inputs == 1)
            {
                EXPECT_GT(result.HostToldInBlocks, 0) << "the session never met the External switch-off";
            }
        }
    }
}

// The first block of each layout after a fresh start takes the program's values and the host's
// channel count: also without the heap.
TEST(AudioThreadHeapCalls, TheFirstBlockInEachLayoutAllocatesNothing)
{
    for (const Layout& layout : Layouts)
    {
        for (const bool external : {false, true})
        {
            SCOPED_TRACE(testing::Message() << layout.Inputs << " in / " << layout.Outputs << " out, External "
                                            << (external ? "on" : "off"));
            AldercottUnspillerAudioProcessor processor;
            processor.setParameter(ExternalIndex, external ? 1.0f : 0.0f);
            PlayWith(processor, layout.Inputs, layout.Outputs, 44100.0, MaxBlockSize);
            SessionAudio audio(1);
            juce::AudioBuffer<float> buffer(audio.Fill(MaxBlockSize), std::max(layout.Inputs, layout.Outputs),
                                            MaxBlockSize);
            juce::MidiBuffer midi;

            const HeapCallCounter counter;
            processor.processBlock(buffer, midi);
            EXPECT_EQ(counter.Allocations(), 0);
            EXPECT_EQ(counter.Releases(), 0);
        }
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
