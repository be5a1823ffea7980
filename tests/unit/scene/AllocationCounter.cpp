// Replaces the global operator new and delete for the test executable: each
// block carries its size in a small header so the live byte count is exact.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Running totals shared by the operators below. They are atomic because any thread may allocate,
// and the updates can be relaxed because no other data is published through them.
std::atomic<size_t> AllocationCount{0};
std::atomic<size_t> FreeCount{0};
std::atomic<long long> LiveBytes{0};

// malloc aligns its block for std::max_align_t, and a header of that same size keeps the caller's
// pointer equally aligned.
constexpr size_t HeaderSize = alignof(std::max_align_t);

void* CountedAllocate(size_t size)
{
    void* block = std::malloc(size + HeaderSize);
    if (!block) {
        return nullptr;
    }
    *static_cast<size_t*>(block) = size;
    // Counted only once malloc has succeeded, so failed requests leave the totals alone.
    AllocationCount.fetch_add(1, std::memory_order_relaxed);
    LiveBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    return static_cast<char*>(block) + HeaderSize;
}

// The pointer must come from CountedAllocate, because the size is read from the header in front of
// it. It is read before the block is freed.
void CountedFree(void* pointer)
{
    if (!pointer) {
        return;
    }
    void* block = static_cast<char*>(pointer) - HeaderSize;
    FreeCount.fetch_add(1, std::memory_order_relaxed);
    LiveBytes.fetch_sub(static_cast<long long>(*static_cast<size_t*>(block)), std::memory_order_relaxed);
    std::free(block);
}

void* CountedAllocateOrThrow(size_t size)
{
    void* pointer = CountedAllocate(size);
    if (!pointer) {
        throw std::bad_alloc();
    }
    return pointer;
}

}  // namespace

AllocationSnapshot Allocations()
{
    // The three loads are separate, so a snapshot is consistent only while no other thread
    // allocates or frees.
    return AllocationSnapshot{AllocationCount.load(), FreeCount.load(), LiveBytes.load()};
}

// These forms are replaced together, since a pointer past the header cannot go to another
// allocator's delete.
void* operator new(size_t size) { return CountedAllocateOrThrow(size); }
void* operator new[](size_t size) { return CountedAllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, size_t) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }
