// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#include "UnheardRing.h"

#include <algorithm>
#include <cmath>

namespace reference
{

void UnheardRing::AfterRequest(EQ_RBJ* keyFilters, int32_t channels, int32_t glideSamples) noexcept
{
    for (int32_t c = 0; c < channels; ++c)
        Add(keyFilters[c].TakeUnheardRing(), 0);
    SamplesSinceRequest = 0;
    GlideSamples = glideSamples;
}

void UnheardRing::BeforeBlock(const EQ_RBJ* keyFilters, int32_t channels, float* const* key, long n) noexcept
{
    GlideUnheard = false;
    for (int32_t c = 0; c < channels; ++c)
        GlideUnheard = GlideUnheard || keyFilters[c].RunsUnheardGlide();
    if (!(GlideUnheard || Amplitude > 0.0) || n <= 0)
        return;
    float peak = 0.0f;
    for (int32_t c = 0; c < channels; ++c)
        for (long i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(key[c][i]));
    KeyPeak = std::max(KeyPeak, static_cast<double>(peak));
}

void UnheardRing::AfterBlock(EQ_RBJ* keyFilters, int32_t channels, long n) noexcept
{
    if (n <= 0)
        return;
    SamplesSinceRequest += n;
    if (Amplitude > 0.0)
    {
        Amplitude *= std::pow(Radius, static_cast<double>(n));
        if (!IsLoud())
            Forget();
    }
    if (GlideUnheard)
    {
        // The glide ended its samples after the request; the ring has been dying away since.
        const int64_t age = std::max<int64_t>(0, SamplesSinceRequest - GlideSamples);
        for (int32_t c = 0; c < channels; ++c)
            Add(keyFilters[c].TakeUnheardRing(), age);
    }
}

void UnheardRing::Add(const IIR_DynamicSOS::Ring& ring, int64_t age) noexcept
{
    if (!(ring.Amplitude > 0.0))
        return;
    Amplitude = std::max(Amplitude, ring.Amplitude * std::pow(ring.Radius, static_cast<double>(age)));
    Radius = std::max(Radius, ring.Radius);
    KeyPeak = std::max(KeyPeak, ring.LargestInput);
    if (!IsLoud())
        Forget();
}

void UnheardRing::Forget() noexcept
{
    Amplitude = 0.0;
    Radius = 0.0;
    KeyPeak = 0.0;
}
} // namespace reference
