#include "runtime/pg_array.h"

#include <cstddef>
#include <mutex>
#include <new>

#include "runtime/thread_var.h"

namespace veltrip {
namespace {

constinit ThreadSpinLock pool_lock;

constexpr size_t kAlignment = alignof(std::max_align_t);

}  // namespace

FxAlloc::FxAlloc(size_t block_size, size_t blocks_per_page)
    : block_size_(DivideRoundingUp(std::max<size_t>(block_size, 1), kAlignment) * kAlignment),
      blocks_per_page_(std::max<size_t>(blocks_per_page, 2)) {}

void FxAlloc::AddPage() {
  Buffer<uint8_t>& page = pages_.emplace_back(CheckedMul(block_size_, blocks_per_page_));
  for (size_t i = blocks_per_page_; i > 0; --i)
    free_ = new (&page[(i - 1) * block_size_]) FreeBlock{free_};
}

void* FxAlloc::Alloc() {
  if (!free_) AddPage();
  ++in_use_;
  return std::exchange(free_, std::exchange(free_->next, nullptr));
}

void FxAlloc::Free(void* block) {
  --in_use_;
  free_ = new (block) FreeBlock{free_};
}

void* FxAlloc::AllocLocked() {
  const std::lock_guard lock(pool_lock);
  return Alloc();
}

void FxAlloc::FreeLocked(void* block) {
  const std::lock_guard lock(pool_lock);
  Free(block);
}

}  // namespace veltrip
