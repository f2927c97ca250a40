#pragma once

#include <array>
#include <cstddef>
#include <vector>

// What the main outputs carry while the plug-in is bypassed: the input delayed by exactly the
// latency the plug-in reports, so that a bypassed drum microphone stays in time with the rest of
// the kit. The last latency-many input samples are kept at every block, bypassed or not, so that
// bypass can start without a gap. Switching crossfades linearly, over one latency's length, between
// the delayed input and the processed signal, which are aligned. After a bypass the core starts
// from silence in its look-ahead: the delayed input stays on the outputs until the look-ahead has
// filled again, and only then does the crossfade hand over.
//
// The core is reached through two callables: process(offset, count) processes that stretch of the
// block's channels in place, flush() clears the core's signal state. Outside a crossfade, a
// processed block is one call of process over the whole block, as without this class.
class DelayedBypass
{
public:
    static constexpr int MaxChannels = 2;

    // Holds latencies up to maxLatency samples; the only allocation.
    explicit DelayedBypass(int maxLatency);

    // A new latency starts afresh, as the core's look-ahead does: the delay is cleared and a
    // crossfade in progress ends at once. A latency beyond the capacity is held at the capacity.
    void SetLatency(int samples) noexcept;
    int GetLatency() const noexcept { return Latency; }

    // Clears the delay and ends a crossfade, for a core that has just rebuilt its channels.
    void Restart() noexcept;

    // One block of numChannels (at most MaxChannels) main channels, in place.
    template <typename ProcessFn, typename FlushFn>
    void Process(float* const* channels, int numChannels, int numSamples, bool bypassed, ProcessFn&& process,
                 FlushFn&& flush);

private:
    // Samples of the delayed input that one step of a crossfade handles.
    static constexpr int StretchLength = 256;

    float* History(int channel) noexcept { return Delay.data() + static_cast<std::size_t>(channel) * static_cast<std::size_t>(Capacity); }

    // Writes input into the delay without touching the channels.
    void Record(float* const* channels, int numChannels, int offset, int count) noexcept;
    // Swaps the channels with the delay: they carry the delayed input, the delay the new input.
    void DelayInPlace(float* const* channels, int numChannels, int offset, int count) noexcept;
    // The stretch of a crossfade that starts here: how many samples, at most StretchLength, fit
    // before the delay wraps, the crossfade ends or the block ends.
    int CrossfadeStretch(int remaining, bool bypassed) const noexcept;
    // Moves the delayed input of the stretch into Stretch and writes the input into the delay.
    void TakeDelayed(float* const* channels, int numChannels, int offset, int count) noexcept;
    // Mixes the processed stretch in the channels with the delayed input in Stretch.
    void Crossfade(float* const* channels, int numChannels, int offset, int count, bool bypassed) noexcept;

    const int Capacity;
    std::vector<float> Delay; // MaxChannels histories of Capacity samples each
    int Latency = 0;
    int Position = 0; // the oldest sample of each history, overwritten next

    // Crossfade state. DryAmount runs from 0 (processed) to Latency (the delayed input alone);
    // WarmUp counts the samples the core still needs after a flush before its output is whole.
    int DryAmount = 0;
    int WarmUp = 0;
    bool CoreFlushed = false;
    bool LastBypassed = false;

    std::array<std::array<float, StretchLength>, MaxChannels> Stretch{};
};

template <typename ProcessFn, typename FlushFn>
void DelayedBypass::Process(float* const* channels, int numChannels, int numSamples, bool bypassed,
                            ProcessFn&& process, FlushFn&& flush)
{
    numChannels = numChannels < MaxChannels ? numChannels : MaxChannels;
    LastBypassed = bypassed;
    int done = 0;
    while (done < numSamples)
    {
        const int remaining = numSamples - done;
        if (bypassed && DryAmount == Latency)
        {
            DelayInPlace(channels, numChannels, done, remaining);
            flush();
            CoreFlushed = true;
            WarmUp = 0;
            return;
        }
        if (!bypassed && CoreFlushed)
        {
            WarmUp = Latency;
            CoreFlushed = false;
        }
        if (!bypassed && DryAmount == 0 && WarmUp == 0)
        {
            Record(channels, numChannels, done, remaining);
            process(done, remaining);
            return;
        }

        const int count = CrossfadeStretch(remaining, bypassed);
        TakeDelayed(channels, numChannels, done, count);
        process(done, count);
        Crossfade(channels, numChannels, done, count, bypassed);
        done += count;
    }
}
