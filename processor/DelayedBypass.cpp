/*
 * Holds the delay histories and the stretch-by-stretch steps that DelayedBypass::Process in the
 * header drives. Each history is a ring of Latency samples inside a Capacity-sized slot, and every
 * channel shares the one Position. Record and DelayInPlace keep the ring current outside a
 * crossfade. During a crossfade, CrossfadeStretch sizes a stretch, TakeDelayed saves its delayed
 * input to Stretch, the core processes it, and Crossfade mixes the two.
 */
#include "DelayedBypass.h"

#include <algorithm>
#include <cstring>

DelayedBypass::DelayedBypass(int maxLatency)
    : Capacity(std::max(maxLatency, 0)), Delay(static_cast<size_t>(Capacity) * MaxChannels, 0.0f)
{
}

void DelayedBypass::SetLatency(int samples) noexcept
{
    samples = std::clamp(samples, 0, Capacity);
    // An unchanged latency returns here, so repeated calls keep the history and any crossfade
    // running.
    if (samples == Latency)
        return;
    Latency = samples;
    Restart();
}

void DelayedBypass::Restart() noexcept
{
    for (int c = 0; c < MaxChannels; ++c)
        std::fill_n(History(c), Latency, 0.0f);
    Position = 0;
    // A plug-in that is bypassed stays wholly on the delayed input, and CoreFlushed makes the next
    // unbypassed block wait a full warm-up first.
    DryAmount = LastBypassed ? Latency : 0;
    WarmUp = 0;
    CoreFlushed = LastBypassed;
}

void DelayedBypass::Record(float* const* channels, int numChannels, int offset, int count) noexcept
{
    if (Latency == 0)
        return;
    // Only the last Latency samples of a long block stay in the delay.
    if (count >= Latency)
    {
        for (int c = 0; c < numChannels; ++c)
            std::memcpy(History(c), channels[c] + offset + count - Latency, sizeof(float) * static_cast<size_t>(Latency));
        // The copied samples now run oldest to newest from index 0, so the ring restarts there.
        Position = 0;
        return;
    }
    const int first = std::min(count, Latency - Position);
    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = channels[c] + offset;
        std::memcpy(History(c) + Position, in, sizeof(float) * static_cast<size_t>(first));
        std::memcpy(History(c), in + first, sizeof(float) * static_cast<size_t>(count - first));
    }
    // With Latency 100, Position 90 and count 30, first is 10: samples land at 90..99 and 0..19,
    // and Position becomes 20.
    Position = count - first > 0 ? count - first : Position + first;
    if (Position == Latency)
        Position = 0;
}

void DelayedBypass::DelayInPlace(float* const* channels, int numChannels, int offset, int count) noexcept
{
    if (Latency == 0)
        return;
    int position = Position;
    for (int c = 0; c < numChannels; ++c)
    {
        float* history = History(c);
        // Each channel starts from the same Position and advances the same way, so the last
        // channel's end position holds for all of them.
        position = Position;
        for (int done = 0; done < count;)
        {
            const int n = std::min(count - done, Latency - position);
            float* block = channels[c] + offset + done;
            std::swap_ranges(block, block + n, history + position);
            done += n;
            position = position + n == Latency ? 0 : position + n;
        }
    }
    Position = position;
}

int DelayedBypass::CrossfadeStretch(int remaining, bool bypassed) const noexcept
{
    // Bypassing stops when fully dry. Unbypassing stops at the end of the warm-up, so the warm-up
    // never shares a stretch with the fade; otherwise it stops when the dry share reaches 0.
    const int toEnd = bypassed ? Latency - DryAmount : WarmUp > 0 ? WarmUp : DryAmount;
    // Latency - Position keeps TakeDelayed's copies from wrapping, and StretchLength bounds the
    // Stretch buffer.
    return std::min({remaining, StretchLength, Latency - Position, toEnd});
}

void DelayedBypass::TakeDelayed(float* const* channels, int numChannels, int offset, int count) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* history = History(c) + Position;
        std::memcpy(Stretch[static_cast<size_t>(c)].data(), history, sizeof(float) * static_cast<size_t>(count));
        std::memcpy(history, channels[c] + offset, sizeof(float) * static_cast<size_t>(count));
    }
    Position = Position + count == Latency ? 0 : Position + count;
}

void DelayedBypass::Crossfade(float* const* channels, int numChannels, int offset, int count, bool bypassed) noexcept
{
    // While the core's look-ahead fills, its output is not yet the signal: the delayed input alone.
    if (!bypassed && WarmUp > 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::memcpy(channels[c] + offset, Stretch[static_cast<size_t>(c)].data(), sizeof(float) * static_cast<size_t>(count));
        WarmUp -= count;
        return;
    }

    const int step = bypassed ? 1 : -1;
    const float length = static_cast<float>(Latency);
    for (int c = 0; c < numChannels; ++c)
    {
        const float* dry = Stretch[static_cast<size_t>(c)].data();
        float* out = channels[c] + offset;
        int amount = DryAmount;
        for (int i = 0; i < count; ++i)
        {
            // The step is taken before mixing, so with Latency 512, a fade into bypass from 0
            // gives d = 1/512 on its first sample and 1 on its 512th.
            amount += step;
            // Exactly 1 at the end of a fade into bypass and exactly 0 at the end of a fade out.
            const float d = static_cast<float>(amount) / length;
            out[i] = d * dry[i] + (1.0f - d) * out[i];
        }
    }
    DryAmount += step * count;
}
