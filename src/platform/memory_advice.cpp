/*
 * Advises the kernel about only the whole 2 MiB pages inside a block.
 */
#include "platform/memory_advice.h"

#include <sys/mman.h>

#include <memory>

namespace veltrip::platform {

void PreferLargePages(void* block, size_t size) {
  constexpr size_t kLargePageSize = size_t{2} << 20;
  // std::align moves `block` up to a boundary and takes the skipped bytes off `size`.
  if (size < 2 * kLargePageSize || !std::align(kLargePageSize, kLargePageSize, block, size)) return;
  madvise(block, size - size % kLargePageSize, MADV_HUGEPAGE);
}

}  // namespace veltrip::platform
