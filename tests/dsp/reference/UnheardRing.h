// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#pragma once

#include "EQ_RBJ.h"

#include <cstdint>

namespace reference
{

// Keeps track of what key filters rang up in glides while nobody heard them
// (IIR_DynamicSOS::Ring), against the loudest key since. The ring dies away with its poles, block
// by block; once it lies below that key peak it can never matter again and is forgotten.
class UnheardRing
{
public:
    // The key filters were given a request: their glides start here and last glideSamples. Takes
    // the ring of a glide that the request cut short.
    void AfterRequest(EQ_RBJ* keyFilters, int32_t channels, int32_t glideSamples) noexcept;
    // While a ring lasts or a glide may make one, the key's own peak is what it is measured against.
    void BeforeBlock(const EQ_RBJ* keyFilters, int32_t channels, float* const* key, long n) noexcept;
    // The ring dies away by the block; glides that ended in it add theirs.
    void AfterBlock(EQ_RBJ* keyFilters, int32_t channels, long n) noexcept;

    // Heard now, the ring alone would be louder than the key has been: with the key's own band on
    // top, the output could then reach twice the key's peak.
    bool IsLoud() const noexcept { return Amplitude > KeyPeak; }

    // Drops the ring (the key filters were cleared or restarted).
    void Forget() noexcept;

private:
    // A ring measured `age` samples ago.
    void Add(const IIR_DynamicSOS::Ring& ring, int64_t age) noexcept;

    double Amplitude = 0.0;
    double Radius = 0.0;
    double KeyPeak = 0.0;
    int64_t SamplesSinceRequest = 0;
    int64_t GlideSamples = 0;
    bool GlideUnheard = false; // a key filter ran such a glide when the block began
};
} // namespace reference
