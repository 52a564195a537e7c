// What the process's heap holds, for caches that keep to a budget of memory.
#pragma once

#include <cstddef>
#include <optional>

namespace veltrip::platform {

// The bytes that the allocator has handed out and not yet taken back, on all threads; absent where
// the allocator does not tell.
std::optional<size_t> HeapBytesInUse();
// Gives the pages that the heap holds free back to the system, where the allocator can.
void ReturnFreeHeap();

}  // namespace veltrip::platform
