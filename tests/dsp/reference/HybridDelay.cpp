// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#include "HybridDelay.h"

#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace reference
{

void HybridDelay::SetParam(long samples)
{
    if (samples == Length)
        return;
    if (Capacity < samples)
    {
        Buffer.reset();
        Capacity = samples;
        if (samples > 0)
            Buffer = std::make_unique<float[]>(static_cast<std::size_t>(samples));
    }
    Length = samples;
    Flush();
}

void HybridDelay::SetParam(float sampleRate, float ms)
{
    // The same half-up rounding as the latency the core reports, so both always agree.
    const float samples = std::floor(std::max(0.0f, ms) * std::max(0.0f, sampleRate) / 1000.0f + 0.5f);
    SetParam(static_cast<long>(samples));
}

void HybridDelay::Flush() noexcept
{
    if (Buffer != nullptr && Capacity > 0)
        ZeroMemory(Buffer.get(), static_cast<std::size_t>(Capacity) * sizeof(float));
    Position = 0;
}
} // namespace reference
