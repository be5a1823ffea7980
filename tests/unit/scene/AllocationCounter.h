// Counts what the test executable takes from the heap through operator new,
// which every standard container and the scene's own storage go through.
// The counting operators are defined in AllocationCounter.cpp.
#pragma once

#include <cstddef>

struct AllocationSnapshot {
    size_t allocations;  // operator new calls so far
    size_t frees;        // operator delete calls on non-null pointers so far
    long long liveBytes; // bytes currently held
};

AllocationSnapshot Allocations();

// False when something else has taken over operator new (a memory checker
// such as valgrind does); the counting tests skip themselves then.
// Defined here, outside the counting operators' own file, so the probe goes
// through the same operator new as the code under test.
inline bool AllocationCountingWorks()
{
    const size_t before = Allocations().allocations;
    void* probe = ::operator new(16);
    const bool counted = Allocations().allocations != before;
    ::operator delete(probe);
    return counted;
}
