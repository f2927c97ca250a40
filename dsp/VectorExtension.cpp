#include "VectorExtension.h"

#include <atomic>

namespace
{
VectorExtension Detect() noexcept
{
#ifdef UNSPILLER_VECTOR_VERSIONS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        return VectorExtension::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return VectorExtension::Avx2;
#endif
    return VectorExtension::Plain;
}

// Zero (Plain) until this initialiser has run: a loop run earlier, from another static object's
// constructor, takes the plain version, which gives the same bits.
const VectorExtension ThisCpu = Detect();
std::atomic<VectorExtension> InUse{ThisCpu};
static_assert(std::atomic<VectorExtension>::is_always_lock_free, "read on the audio thread");
} // namespace

VectorExtension VectorExtensionOfThisCpu() noexcept
{
    return ThisCpu;
}

VectorExtension VectorExtensionInUse() noexcept
{
    return InUse.load(std::memory_order_relaxed);
}

bool UseVectorExtensionForTesting(VectorExtension extension) noexcept
{
    if (static_cast<uint8_t>(extension) > static_cast<uint8_t>(ThisCpu))
        return false;
    InUse.store(extension, std::memory_order_relaxed);
    return true;
}
