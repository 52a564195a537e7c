#include "runtime/memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/heap.h"
#include "platform/memory_advice.h"
#include "platform/thread.h"

namespace veltrip {
namespace {

// Threads count in separate cache lines, so that allocating does not make them wait for each other.
// With several threads the sum of the peaks is an upper bound.
struct alignas(64) BlockCounter {
  std::atomic<int64_t> live = 0;
  std::atomic<int64_t> peak = 0;
  std::atomic<int64_t> bytes = 0;  // of the live blocks, as the allocator spans them
};

constexpr size_t kCounterCount = 32;
constinit BlockCounter counters[kCounterCount];

// A block may be freed on another thread than made it, so one counter alone may go below zero.
void CountBlocks(int change, int64_t bytes) {
  BlockCounter& counter = counters[platform::CurrentThreadId() % kCounterCount];
  counter.bytes.fetch_add(bytes, std::memory_order_relaxed);
  const int64_t live = counter.live.fetch_add(change, std::memory_order_relaxed) + change;
  if (live > counter.peak.load(std::memory_order_relaxed))
    counter.peak.store(live, std::memory_order_relaxed);
}

int64_t Total(std::atomic<int64_t> BlockCounter::*field) {
  int64_t total = 0;
  for (const BlockCounter& counter : counters) total += counter.*field;
  return total;
}

// No machine has this much, and a sanitizer's allocator would stop the process for more.
constexpr size_t kLargestBlock = size_t{1} << 39;

bool IsPossible(size_t size) { return size > 0 && size <= kLargestBlock; }

void* Counted(void* block, size_t size) {
  if (!block) return nullptr;
  CountBlocks(1, static_cast<int64_t>(platform::BlockBytes(block)));
  platform::PreferLargePages(block, size);
  return block;
}

void* Required(void* block, size_t size) {
  if (!block && size > 0) ERR_Raise(Error::OutOfMemory);
  return block;
}

}  // namespace

void* TryAllocate(size_t size) {
  return IsPossible(size) ? Counted(std::malloc(size), size) : nullptr;
}

void* TryReallocate(void* block, size_t size) {
  if (!block) return TryAllocate(size);
  if (size == 0) rt_free(block);
  if (!IsPossible(size)) return nullptr;
  const auto before = static_cast<int64_t>(platform::BlockBytes(block));
  void* resized = std::realloc(block, size);
  if (resized) CountBlocks(0, static_cast<int64_t>(platform::BlockBytes(resized)) - before);
  return resized;
}

void* rt_alloc(size_t size) { return Required(TryAllocate(size), size); }

void* rt_calloc(size_t size) {
  return Required(IsPossible(size) ? Counted(std::calloc(size, 1), size) : nullptr, size);
}

void* rt_realloc(void* block, size_t size) { return Required(TryReallocate(block, size), size); }

void rt_free(void* block) {
  if (!block) return;
  CountBlocks(-1, -static_cast<int64_t>(platform::BlockBytes(block)));
  std::free(block);
}

int64_t LiveBlockCount() { return Total(&BlockCounter::live); }

int64_t PeakBlockCount() { return Total(&BlockCounter::peak); }

int64_t LiveBlockBytes() { return Total(&BlockCounter::bytes); }

}  // namespace veltrip
