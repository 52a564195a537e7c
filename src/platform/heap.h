// What the allocator says of its blocks, for the tracked allocator and for caches that keep to a
// budget of memory.
#pragma once

#include <cstddef>

namespace veltrip::platform {

// The bytes that a block from malloc spans, which may be more than were asked for; 0 for null or
// where the allocator does not tell. It costs the same however much the heap holds.
size_t BlockBytes(void* block);
// Gives the pages that the heap holds free back to the system, where the allocator can.
void ReturnFreeHeap();

}  // namespace veltrip::platform
