// The bytes that a page record keeps: in memory up to a bound, and beyond it in a temporary file,
// which has no name and goes with the store.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/file.h"
#include "runtime/memory.h"

namespace veltrip {

class PageStore {
 public:
  // Where some bytes lie.
  struct Place {
    static constexpr uint32_t kInFile = UINT32_MAX;

    uint32_t block = kInFile;
    uint64_t offset = 0;
    uint64_t size = 0;
  };

  explicit PageStore(size_t memory_bound) : memory_bound_(memory_bound) {}

  // Room for `size` bytes, which Write then fills.
  Place Allocate(uint64_t size);
  void Write(const Place& place, uint64_t at, std::span<const uint8_t> bytes);
  Place Add(std::span<const uint8_t> bytes);

  // As much of the file from `offset` on as it holds, up to `size` bytes.
  Place FileWindow(uint64_t offset, uint64_t size) const {
    return {Place::kInFile, offset, std::min(size, file_size_ - std::min(offset, file_size_))};
  }
  // The bytes where they lie in memory; empty for those in the file.
  std::span<const uint8_t> View(const Place& place) const;
  // Raises IOError when the file cannot be read.
  void Read(const Place& place, uint64_t at, std::span<uint8_t> out) const;

 private:
  struct Block {
    Buffer<uint8_t> bytes;
    size_t used = 0;
  };

  bool OpenFile();
  // Writes what waits to be written.
  void Flush() const;

  size_t memory_bound_;
  size_t memory_used_ = 0;
  std::vector<Block> blocks_;
  std::optional<uint32_t> shared_;  // the block that small pieces go to
  platform::File file_;
  bool file_failed_ = false;
  uint64_t file_size_ = 0;
  // Bytes for the end of the file, which go there together.
  mutable std::vector<uint8_t> pending_;
  mutable uint64_t pending_offset_ = 0;
  mutable bool file_broken_ = false;  // then the rest stays in `pending_`
};

}  // namespace veltrip
