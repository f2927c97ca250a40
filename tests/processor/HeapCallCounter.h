#pragma once

// Counts the heap calls the current thread makes while an instance lives: every allocation and
// every release, through the C allocator (malloc, calloc, realloc, aligned_alloc, posix_memalign,
// memalign, valloc, pvalloc, free) and through every form of operator new and delete. A program
// that links HeapCallCounter.cpp provides all of these functions itself and forwards them to the C
// library's allocator; a plug-in it loads binds its own calls to them, so the count covers the
// plug-in's code too. Other threads are never counted.
class HeapCallCounter
{
public:
    HeapCallCounter() noexcept;
    ~HeapCallCounter();

    HeapCallCounter(const HeapCallCounter&) = delete;
    HeapCallCounter& operator=(const HeapCallCounter&) = delete;

    long Allocations() const noexcept;
    long Releases() const noexcept;
};
