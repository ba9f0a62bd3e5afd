#pragma once

// Counts the program's heap allocations: every benchmark program replaces the global operator new and
// delete with versions that count calls before handing them to malloc and free.

#include <cstdint>

namespace AllocationCounter {
/// Calls to any operator new since the program started.
uint64_t allocations();
}  // namespace AllocationCounter
