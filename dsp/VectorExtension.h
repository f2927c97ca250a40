#pragma once

#include <cstdint>

// Hot loops of the core come in versions compiled for wider vector extensions, picked by what the
// CPU has. The compiler may not fuse a multiply and an add in any of them (-ffp-contract=off), so
// every version rounds each operation as the plain one does and gives the same bits.
#if defined(__x86_64__) && defined(__GNUC__)
#define UNSPILLER_VECTOR_VERSIONS
#define UNSPILLER_AVX2 [[gnu::target("avx2")]]
#define UNSPILLER_AVX512 [[gnu::target("avx512f,avx512vl")]]
#endif

enum class VectorExtension : uint8_t
{
    Plain, // SSE2 on x86-64: first, so that a read before the library's initialisers finds it
    Avx2,
    Avx512
};

// The widest this CPU has, found once as the library loads; never on the audio thread.
VectorExtension VectorExtensionOfThisCpu() noexcept;

// The version the loops run: this CPU's widest, unless a test has chosen a narrower one.
VectorExtension VectorExtensionInUse() noexcept;

// For tests, so that every version runs on a CPU that has it: the loops run `extension` from now
// on. Returns false, and changes nothing, when this CPU lacks it.
bool UseVectorExtensionForTesting(VectorExtension extension) noexcept;
