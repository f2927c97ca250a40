/*
 * Replaces the C allocator entry points and every form of operator new and delete with versions
 * that forward to glibc's internal functions and count calls on the calling thread. Each
 * allocating entry goes through NoteAllocation and each release goes through Delete, which calls
 * NoteRelease. The counters and the counting switch are thread_local, so only the thread that owns
 * a live HeapCallCounter is counted. Its constructor zeroes the counts and turns counting on, and
 * its destructor turns counting off.
 */
#include "HeapCallCounter.h"

#include <cerrno>
#include <cstddef>
#include <new>

// glibc's allocator under its own names.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
extern "C" void* __libc_valloc(std::size_t);
extern "C" void* __libc_pvalloc(std::size_t);
extern "C" void __libc_free(void*);

namespace
{
// Constant-initialised, so reading them inside malloc allocates nothing.
thread_local bool counting = false;
// Counts calls, not bytes; realloc counts as one allocation whatever it does to the old block.
thread_local long allocations = 0;
thread_local long releases = 0;

void NoteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

void NoteRelease(const void* memory) noexcept
{
    // free(nullptr) and delete of a null pointer are not counted as releases.
    if (counting && memory != nullptr)
        ++releases;
}

void* NewOrThrow(std::size_t size)
{
    NoteAllocation();
    // A request of 0 bytes becomes 1, so new still returns a distinct non-null block. The count is
    // taken before the call, so a failed request still counts.
    if (void* memory = __libc_malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* AlignedNewOrThrow(std::size_t size, std::align_val_t alignment)
{
    NoteAllocation();
    // The alignment arrives as std::align_val_t and is passed to memalign as a plain size.
    if (void* memory = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void Delete(void* memory) noexcept
{
    NoteRelease(memory);
    __libc_free(memory);
}
} // namespace

HeapCallCounter::HeapCallCounter() noexcept
{
    // These counts are per thread, so a second counter made on the same thread zeroes them for the
    // first. The first one's destructor then also stops counting for the second.
    allocations = 0;
    releases = 0;
    counting = true;
}

HeapCallCounter::~HeapCallCounter()
{
    counting = false;
}

long HeapCallCounter::Allocations() const noexcept
{
    // Reads the count of whichever thread calls it, not the thread that made the instance.
    return allocations;
}

long HeapCallCounter::Releases() const noexcept
{
    return releases;
}

// The C allocator.

extern "C" void* malloc(std::size_t size) noexcept
{
    NoteAllocation();
    // Unlike operator new, malloc passes a size of 0 through unchanged.
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t n, std::size_t size) noexcept
{
    NoteAllocation();
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* memory, std::size_t size) noexcept
{
    NoteAllocation();
    return __libc_realloc(memory, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    NoteAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    NoteAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    NoteAllocation();
    // The alignment must be a power of two and a multiple of sizeof(void*); on a 64-bit build, 24
    // gives 24 & 23 = 16 and returns EINVAL. The call has already been counted, and *result is
    // left untouched on either error.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* memory = __libc_memalign(alignment, size);
    if (memory == nullptr)
        return ENOMEM;
    *result = memory;
    return 0;
}

extern "C" void* valloc(std::size_t size) noexcept
{
    NoteAllocation();
    return __libc_valloc(size);
}

extern "C" void* pvalloc(std::size_t size) noexcept
{
    NoteAllocation();
    return __libc_pvalloc(size);
}

extern "C" void free(void* memory) noexcept
{
    // Shares Delete with operator delete, so C and C++ releases add to one count.
    Delete(memory);
}

// Every form of operator new and delete, so that none of them escapes through the C++ library's
// own definitions.

void* operator new(std::size_t size)
{
    return NewOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return NewOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    NoteAllocation();
    // The nothrow forms return the null pointer from glibc instead of throwing.
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    NoteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AlignedNewOrThrow(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AlignedNewOrThrow(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    NoteAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    NoteAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

void operator delete(void* memory) noexcept
{
    Delete(memory);
}

void operator delete[](void* memory) noexcept
{
    Delete(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    // The size and alignment arguments are ignored, because __libc_free releases memalign blocks
    // as well.
    Delete(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    Delete(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    Delete(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    Delete(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    Delete(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept
{
    Delete(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    Delete(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    Delete(memory);
}

void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Delete(memory);
}

void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Delete(memory);
}
