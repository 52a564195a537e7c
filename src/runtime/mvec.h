// Scratch arrays that start in the caller's storage and move to the heap only when they outgrow it.
#pragma once

#include <algorithm>
#include <span>

#include "runtime/memory.h"

namespace veltrip {

template <typename T>
class MVec {
 public:
  explicit MVec(size_t count = 0) : heap_(count), data_(heap_) {}
  explicit MVec(Buffer<T> adopted) : heap_(std::move(adopted)), data_(heap_) {}
  explicit MVec(std::span<T> storage) : data_(storage) {}
  MVec(const MVec& other) : MVec(Buffer<T>(other.data_)) {}
  MVec& operator=(const MVec&) = delete;

  std::span<T> Data() const { return data_; }
  size_t Count() const { return data_.size(); }

  // Keeps the elements that still fit.
  std::span<T> Resize(size_t count) {
    if (count == Count()) return data_;
    if (data_.data() != heap_.data()) heap_.append(data_.first(std::min(count, Count())));
    heap_.resize(count);
    return data_ = heap_;
  }

  // Grows to a multiple of the present count.
  std::span<T> Reserve(size_t count) {
    if (count <= Count()) return data_;
    if (data_.empty()) return Resize(count);
    return Resize(CheckedMul(Count(), count <= 2 * Count() ? 2 : count / Count() + 1));
  }

  Buffer<T> TakeData() {
    if (data_.data() != heap_.data()) heap_.append(data_);
    data_ = {};
    return std::move(heap_);
  }

 private:
  Buffer<T> heap_;
  std::span<T> data_;
};

using MBuf = MVec<uint8_t>;

}  // namespace veltrip
