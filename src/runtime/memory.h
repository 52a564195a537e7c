// The tracked allocator, which counts live blocks for the leak report, and Buffer, the owner of
// such a block. These forms raise "OutOfMemory"; fatal_memory.h has those that plug-ins get.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "runtime/numeric.h"

namespace veltrip {

// A size of 0 gives null.
void* rt_alloc(size_t size);
void* rt_calloc(size_t size);
// `block` may be null. It stays valid when this raises.
void* rt_realloc(void* block, size_t size);
void rt_free(void* block);

// For the allocation hooks of C libraries: null instead of an error.
void* TryAllocate(size_t size);
void* TryReallocate(void* block, size_t size);

int64_t LiveBlockCount();
int64_t PeakBlockCount();
// What the live blocks span, summed over a few counters: it costs the same however many there are.
// Zero where the allocator does not tell.
int64_t LiveBlockBytes();

// A growable array of plain values in tracked memory. It converts to std::span.
template <typename T>
class Buffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  constexpr Buffer() = default;
  // Zeroed. Large blocks cost nothing until they are touched.
  explicit Buffer(size_t count) : Buffer(static_cast<T*>(rt_calloc(Bytes(count))), count) {}
  explicit Buffer(std::span<const T> values) { append(values); }
  Buffer(const Buffer& other) { append(other); }
  Buffer(Buffer&& other) noexcept { swap(other); }
  Buffer& operator=(Buffer other) noexcept {
    swap(other);
    return *this;
  }
  ~Buffer() {
    if (data_) rt_free(data_);
  }

  static Buffer Uninitialized(size_t count) {
    return Buffer(static_cast<T*>(rt_alloc(Bytes(count))), count);
  }
  // Takes over a block from rt_alloc.
  static Buffer Adopt(T* block, size_t count) { return Buffer(block, count); }
  // Gives the block up; the caller frees it with rt_free.
  [[nodiscard]] T* TakeData() {
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t index) { return data_[index]; }
  const T& operator[](size_t index) const { return data_[index]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  // Grows at least by half, so that repeated growth stays linear.
  void reserve(size_t count) {
    if (count <= capacity_) return;
    count = std::max(count, capacity_ + capacity_ / 2);
    data_ = static_cast<T*>(rt_realloc(data_, Bytes(count)));
    capacity_ = count;
  }
  // New elements are zero.
  void resize(size_t count) {
    reserve(count);
    if (count > size_) std::memset(static_cast<void*>(end()), 0, (count - size_) * sizeof(T));
    size_ = count;
  }
  void resize_uninitialized(size_t count) {
    reserve(count);
    size_ = count;
  }
  void clear() { size_ = 0; }
  void push_back(T value) {
    reserve(size_ + 1);
    data_[size_++] = value;
  }
  // `values` must lie outside this buffer.
  void append(std::span<const T> values) {
    reserve(size_ + values.size());
    std::copy(values.begin(), values.end(), end());
    size_ += values.size();
  }
  void swap(Buffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  Buffer(T* data, size_t count) : data_(data), size_(count), capacity_(count) {}
  static size_t Bytes(size_t count) { return CheckedMul(count, sizeof(T)); }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace veltrip
