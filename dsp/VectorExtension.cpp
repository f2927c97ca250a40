#include "VectorExtension.h"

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
} // namespace

VectorExtension VectorExtensionOfThisCpu() noexcept
{
    return ThisCpu;
}
