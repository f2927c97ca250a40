// The audio thread never waits on the heap: no process call allocates or releases memory, over
// random sessions of switches, parameter moves, rate changes and block lengths, in every layout
// the processor can be given. The heap calls are counted on the calling thread around each call.

#include "HeapCallCounter.h"
#include "ProcessorTestSupport.h"
#include "RandomHostSession.h"

#include <gtest/gtest.h>

#include <array>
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
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override { ++OtherReports; }

    std::atomic<int> ParameterReports{0};
    std::atomic<int> OtherReports{0};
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

// Input audio, written before each block outside the count: quiet noise with a loud burst now and
// then on every channel, so the expander opens and closes and the key inputs matter.
class SessionAudio
{
public:
    explicit SessionAudio(unsigned seed) : random(seed)
    {
        for (int c = 0; c < MaxChannels; ++c)
            pointers[static_cast<size_t>(c)] = storage[static_cast<size_t>(c)].data();
    }

    float* const* Fill(int numSamples)
    {
        const bool burst = std::uniform_int_distribution<int>(0, 7)(random) == 0;
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        for (auto& channel : storage)
            for (int i = 0; i < numSamples; ++i)
                channel[static_cast<size_t>(i)] = noise(random) * (burst && i < 64 ? 40.0f : 1.0f);
        return pointers.data();
    }

private:
    std::mt19937 random;
    std::array<std::array<float, MaxBlockSize>, MaxChannels> storage{};
    std::array<float*, MaxChannels> pointers{};
};

struct HeapCalls
{
    long Allocations = 0;
    long Releases = 0;
};

// One session in one layout; returns a description of each block that made heap calls.
std::vector<std::string> BlocksWithHeapCalls(const Layout& layout, unsigned seed)
{
    AldercottUnspillerAudioProcessor processor;
    QuietHost host;
    processor.addListener(&host);
    PlayWith(processor, layout.Inputs, layout.Outputs, 48000.0, MaxBlockSize);

    RandomHostSession session(seed, MaxBlockSize);
    SessionAudio audio(seed);
    juce::MidiBuffer midi;
    bool hostBypass = false;
    std::vector<std::string> faults;
    for (int block = 0; block < BlocksPerSession; ++block)
    {
        // What the host does between blocks, from whichever thread it uses.
        const HostSessionStep step = session.Next();
        if (step.Parameter >= 0)
            processor.setParameter(step.Parameter, step.Value);
        if (step.ToggleHostBypass)
            hostBypass = !hostBypass;
        if (step.Rate != 0.0)
        {
            processor.setRateAndBufferSizeDetails(step.Rate, MaxBlockSize);
            if (step.RatePrepared)
                processor.prepareToPlay(step.Rate, MaxBlockSize);
        }
        juce::AudioBuffer<float> buffer(audio.Fill(step.BlockSize), std::max(layout.Inputs, layout.Outputs),
                                        step.BlockSize);

        HeapCalls calls;
        {
            const HeapCallCounter counter;
            if (hostBypass)
                processor.processBlockBypassed(buffer, midi);
            else
                processor.processBlock(buffer, midi);
            calls = {counter.Allocations(), counter.Releases()};
        }
        if (calls.Allocations != 0 || calls.Releases != 0)
            faults.push_back("block " + std::to_string(block) + ", " + step.Describe() + ": "
                             + std::to_string(calls.Allocations) + " allocations, "
                             + std::to_string(calls.Releases) + " releases");
    }
    processor.removeListener(&host);
    return faults;
}

TEST(AudioThreadHeapCalls, NoBlockAllocatesOrReleasesInAnyLayoutOrSession)
{
    for (const Layout& layout : Layouts)
    {
        for (unsigned seed = 1; seed <= SessionsPerLayout; ++seed)
        {
            SCOPED_TRACE(testing::Message() << layout.Inputs << " in / " << layout.Outputs << " out (" << layout.What
                                            << "), session " << seed);
            const std::vector<std::string> faults = BlocksWithHeapCalls(layout, seed);
            EXPECT_TRUE(faults.empty()) << faults.size() << " blocks made heap calls, the first: " << faults.front();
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
