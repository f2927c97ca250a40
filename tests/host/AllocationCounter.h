#pragma once

// Counts the heap allocations (malloc, calloc, realloc, aligned_alloc, and so every form of
// operator new and juce::HeapBlock) made by the current thread while an instance lives. This
// program provides those functions itself, forwarding to the C library's allocator; a plug-in
// loaded into it binds its own calls to them, so the count covers the plug-in's code too.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long Count() const noexcept;
};
