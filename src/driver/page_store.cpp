/*
 * Places pieces of bytes in memory blocks or in a temporary file and reads them back. Allocate
 * picks the spot, Write fills it, and View or Read finds the bytes again through the same Place.
 * Bytes for the file gather in pending_ until Flush sends them on, which a Read from the file also
 * brings about. Writes to the file must come with rising offsets; pieces in memory take them in
 * any order.
 */
#include "driver/page_store.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/error.h"
#include "runtime/memory.h"

namespace veltrip {
namespace {

// Small pieces share blocks of this size; a larger one has a block of its own.
constexpr size_t kBlockSize = size_t{256} << 10;
constexpr size_t kOwnBlockSize = kBlockSize / 4;
// Bytes for the file are written this many at a time.
constexpr size_t kWriteAhead = size_t{1} << 20;

}  // namespace

PageStore::Place PageStore::Allocate(uint64_t size) {
  // The bound counts whole blocks, not the bytes used in them, so a first piece of 100 bytes takes
  // up 262144. The file is tried only once a piece does not fit; if it cannot be opened, memory
  // grows past the bound.
  const bool in_memory = memory_used_ + size <= memory_bound_ || (!file_ && !OpenFile());
  if (!in_memory) {
    const Place place = {Place::kInFile, file_size_, size};
    file_size_ += size;
    return place;
  }
  const size_t bytes = static_cast<size_t>(size);
  const auto add_block = [&](size_t capacity) {
    blocks_.push_back({Buffer<uint8_t>::Uninitialized(capacity), 0});
    memory_used_ += capacity;
    return static_cast<uint32_t>(blocks_.size() - 1);
  };
  if (bytes >= kOwnBlockSize) {
    const uint32_t own = add_block(bytes);
    blocks_[own].used = bytes;
    return {own, 0, size};
  }
  // What is left of the old shared block is given up. Four pieces of 60000 bytes fill 240000 of
  // 262144, so a fifth starts a new block.
  if (!shared_ || blocks_[*shared_].bytes.size() - blocks_[*shared_].used < bytes) {
    shared_ = add_block(kBlockSize);
  }
  Block& block = blocks_[*shared_];
  const Place place = {*shared_, block.used, size};
  block.used += bytes;
  return place;
}

// Not before it is needed, and only once.
bool PageStore::OpenFile() {
  if (file_failed_) return false;
  const std::string path = platform::CreateTemporaryFile("veltrip-page");
  if (!path.empty()) {
    file_ = platform::File::Open(path, {.read = true, .write = true});
    platform::RemoveFile(path);
  }
  file_failed_ = !file_;
  return !file_failed_;
}

void PageStore::Write(const Place& place, uint64_t at, std::span<const uint8_t> bytes) {
  RT_ASSERT(at + bytes.size() <= place.size);
  if (bytes.empty()) return;
  if (place.block != Place::kInFile) {
    std::memcpy(blocks_[place.block].bytes.data() + place.offset + at, bytes.data(), bytes.size());
    return;
  }
  // Pieces are written in the order they were allocated, so they only leave gaps.
  const uint64_t offset = place.offset + at;
  const uint64_t end = pending_offset_ + pending_.size();
  RT_ASSERT(offset >= end);
  // With 200 bytes waiting from offset 1000, a write at 1500 sends them out and starts anew at
  // 1500. With a broken file pending_ keeps its start, and the resize below fills 1200 to 1500
  // with zeros, so that a position in pending_ still tells the file offset.
  if (!file_broken_ && (offset != end || pending_.size() >= kWriteAhead)) {
    Flush();
    if (!file_broken_) pending_offset_ = offset;
  }
  pending_.resize(static_cast<size_t>(offset - pending_offset_));  // over a piece left unfilled
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

// What the file does not take, as when the disk is full, stays in memory.
void PageStore::Flush() const {
  if (pending_.empty() || file_broken_) return;
  if (!file_.Write(static_cast<int64_t>(pending_offset_), pending_)) {
    file_broken_ = true;
    return;
  }
  pending_offset_ += pending_.size();
  pending_.clear();
}

PageStore::Place PageStore::Add(std::span<const uint8_t> bytes) {
  const Place place = Allocate(bytes.size());
  Write(place, 0, bytes);
  return place;
}

std::span<const uint8_t> PageStore::View(const Place& place) const {
  if (place.block == Place::kInFile) return {};
  return {blocks_[place.block].bytes.data() + place.offset, static_cast<size_t>(place.size)};
}

void PageStore::Read(const Place& place, uint64_t at, std::span<uint8_t> out) const {
  RT_ASSERT(at + out.size() <= place.size);
  if (const std::span<const uint8_t> kept = View(place); !kept.empty()) {
    std::copy_n(kept.begin() + static_cast<ptrdiff_t>(at), out.size(), out.begin());
    return;
  }
  Flush();
  const uint64_t from = place.offset + at;
  // A successful flush empties pending_, so this serves the bytes that a broken file did not take.
  if (from >= pending_offset_ && from + out.size() <= pending_offset_ + pending_.size()) {
    std::copy_n(pending_.begin() + static_cast<ptrdiff_t>(from - pending_offset_), out.size(),
                out.begin());
    return;
  }
  // A read may bring fewer bytes than asked: after 600 of 1000, the next starts 600 further on for
  // the other 400. Zero bytes count as a failure, or the loop would not end.
  for (size_t done = 0; done < out.size();) {
    const std::optional<size_t> read =
        file_.Read(static_cast<int64_t>(place.offset + at + done), out.subspan(done));
    if (!read || *read == 0) {
      ERR_RaiseMsg(Error::IOError, "cannot read the kept page: " + platform::LastErrorText());
    }
    done += *read;
  }
}

}  // namespace veltrip
