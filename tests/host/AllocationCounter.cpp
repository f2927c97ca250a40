/*
 * Replaces the C allocator's entry points with versions that add one to a per-thread count while
 * counting is switched on, then hand the request to glibc's own allocator. An AllocationCounter
 * switches counting on for its thread from its construction until its destruction.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>

// glibc's allocator under its own names.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);

namespace
{
// Constant-initialised, so reading them inside malloc allocates nothing.
thread_local bool counting = false;
thread_local long count = 0;

void Note() noexcept
{
    if (counting)
        ++count;
}
} // namespace

extern "C" void* malloc(std::size_t size) noexcept
{
    Note();
    // Calling glibc's internal name rather than malloc keeps this function from calling itself.
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t n, std::size_t size) noexcept
{
    Note();
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, std::size_t size) noexcept
{
    Note();
    return __libc_realloc(p, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    Note();
    return __libc_memalign(alignment, size);
}

AllocationCounter::AllocationCounter() noexcept
{
    // Cleared before counting starts, so Count covers only allocations made since this
    // construction.
    count = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

long AllocationCounter::Count() const noexcept
{
    return count;
}
