/*
 * Sizes the circular line from samples or milliseconds, growing its buffer only when a longer
 * length arrives, and restarts it silent at slot 0.
 */
#include "HybridDelay.h"

#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

void HybridDelay::SetParam(long samples)
{
    if (samples == Length)
        return;
    if (Capacity < samples)
    {
        Buffer.reset();
        Capacity = 0;
        Buffer = std::make_unique<float[]>(static_cast<std::size_t>(samples));
        Capacity = samples;
    }
    // A negative request never allocates, since no capacity is below it, and becomes length 0: a
    // pass-through.
    Length = std::max(0L, samples);
    Flush();
}

long HybridDelay::LengthFor(float sampleRate, float ms) noexcept
{
    // The same half-up rounding as the latency the core reports, so both always agree.
    return static_cast<long>(std::floor(std::max(0.0f, ms) * std::max(0.0f, sampleRate) / 1000.0f + 0.5f));
}

void HybridDelay::SetParam(float sampleRate, float ms)
{
    SetParam(LengthFor(sampleRate, ms));
}

void HybridDelay::Reserve(long samples)
{
    if (samples <= Capacity)
        return;
    auto grown = std::make_unique<float[]>(static_cast<std::size_t>(samples));
    if (Buffer != nullptr)
        std::copy_n(Buffer.get(), Capacity, grown.get());
    Buffer = std::move(grown);
    Capacity = samples;
}

void HybridDelay::Flush() noexcept
{
    if (Buffer != nullptr && Length > 0)
        ZeroMemory(Buffer.get(), static_cast<std::size_t>(Length) * sizeof(float));
    Position = 0;
}
