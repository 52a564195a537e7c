// Storage whose elements never move: a sparse array in pages, and a pool of equal blocks.
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "runtime/memory.h"

namespace veltrip {

// A page of value-initialised elements appears when one of them is first written.
template <typename T, size_t kPageSize = 64>
class PgArray {
 public:
  T& At(size_t index) {
    const size_t page = index / kPageSize;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) pages_[page] = std::make_unique<T[]>(kPageSize);
    return pages_[page][index % kPageSize];
  }

  // Null when the element's page was never written.
  T* Peek(size_t index) const {
    const size_t page = index / kPageSize;
    return page < pages_.size() && pages_[page] ? &pages_[page][index % kPageSize] : nullptr;
  }

  // The number of adjacent elements from `index` on.
  static size_t RunLength(size_t index) { return kPageSize - index % kPageSize; }

  void Write(size_t index, std::span<const T> values) {
    for (const T& value : values) At(index++) = value;
  }

  // Moves the elements from at + count up to `total` down to `at`.
  void Delete(size_t at, size_t count, size_t total) {
    for (size_t i = at + count; i < total; ++i) Move(i, i - count);
  }

  // Moves the elements from `at` up to `total` upward to make room for `values`.
  void Insert(size_t at, std::span<const T> values, size_t total) {
    for (size_t i = total; i > at; --i) Move(i - 1, i - 1 + values.size());
    Write(at, values);
  }

 private:
  void Move(size_t from, size_t to) {
    if (T* source = Peek(from)) {
      At(to) = std::move(*source);
    } else if (T* destination = Peek(to)) {
      *destination = T();
    }
  }

  std::vector<std::unique_ptr<T[]>> pages_;
};

// Blocks of one size, aligned for any scalar. They all go when the pool does.
class FxAlloc {
 public:
  FxAlloc(size_t block_size, size_t blocks_per_page);

  // A recycled block is not cleared.
  void* Alloc();
  void Free(void* block);
  // The same under one lock that all pools share.
  void* AllocLocked();
  void FreeLocked(void* block);

  size_t InUse() const { return in_use_; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  void AddPage();

  size_t block_size_;
  size_t blocks_per_page_;
  std::vector<Buffer<uint8_t>> pages_;
  FreeBlock* free_ = nullptr;
  size_t in_use_ = 0;
};

}  // namespace veltrip
