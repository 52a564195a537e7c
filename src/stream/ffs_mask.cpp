#include "stream/ffs_mask.h"

#include <algorithm>

#include "runtime/numeric.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

constexpr int64_t kLargestBlock = 64 * 1024;
// Roughly how much larger decoded data is than its encoding.
constexpr int64_t kExpectedExpansion = 8;

}  // namespace

FFsMask::FFsMask(Ref<FFs> source, std::span<const Segment> segments)
    : FFswEOD(std::move(source), FFS_READ | FFS_RANDOM, 0), starts_{0} {
  for (const Segment& segment : segments) {
    offsets_.push_back(segment.offset);
    starts_.push_back(CheckedAdd<int64_t>(starts_.back(), std::max<int64_t>(segment.length, 0)));
  }
}

Ref<FFsMask> FFsMask::New(Ref<FFs> source, std::span<const Segment> segments) {
  if (!source->IsRead() || !source->IsRandom() || segments.empty()) return nullptr;
  return Make<FFsMask>(std::move(source), segments);
}

Ref<FFsMask> FFsMask::New(Ref<FFs> source, int64_t offset, int64_t length) {
  const Segment segments[] = {{offset, length}};
  return New(std::move(source), segments);
}

size_t FFsMask::FilterBufferSize() const {
  if (!read_ahead_) return kDefaultBufferSize;
  const int64_t expected = std::min(starts_.back(), kLargestBlock) * kExpectedExpansion;
  return std::clamp<int64_t>(expected, kDefaultBufferSize, kLargestBlock);
}

bool FFsMask::Seek(int64_t offset, SeekOrigin origin) {
  if (Closed) return true;
  const int64_t target = std::min(SeekTarget(offset, origin, *this).value_or(0), Length());
  if (target < position_ && position_ - target <= std::ssize(block_)) {
    Deliver(block_.last(position_ - target));
  } else {
    if (std::exchange(position_, target) != target) block_ = {};
    DiscardInput();
  }
  EODFlag = false;
  return true;
}

void FFsMask::Flush() {
  Seek(0, FFS_END);
  EndOfData();
}

void FFsMask::Close() {
  block_ = {};
  FFswEOD::Close();
}

int FFsMask::Fill() {
  progress_.Report(position_, Length());
  if (EODFlag || position_ >= Length()) return EndOfData();

  const size_t index = std::ranges::upper_bound(starts_, position_) - starts_.begin() - 1;
  const size_t wanted = std::min(starts_[index + 1] - position_, kLargestBlock);
  int64_t offset = 0;
  const bool overflows =
      __builtin_add_overflow(offsets_[index], position_ - starts_[index], &offset);
  block_ = {};
  if (!overflows && offsets_[index] >= 0) block_ = ReadSource(offset, wanted);
  EODFlag = block_.size() < wanted;
  position_ += std::ssize(block_);
  return Deliver(block_);
}

ByteView FFsMask::ReadSource(int64_t offset, size_t count) {
  if (FFsBuf* memory = Cast<FFsBuf>(File)) {
    const ByteView data = memory->GetBuffer();
    if (offset >= std::ssize(data)) return {};
    return data.subspan(offset, std::min(count, data.size() - offset));
  }
  if (!Buffer) AllocateBuffer(std::min(Length(), kLargestBlock));
  if (File->Closed || !File->Seek(offset)) return {};
  return {Buffer, File->Read({Buffer, count})};
}

}  // namespace veltrip
