#include "stream/ffs_mmap.h"

#include <algorithm>

#include "stream/search_path.h"

namespace veltrip {

FFsMMap::FFsMMap(platform::MappedFile mapping, StreamMode mode)
    : FFs(mode | FFS_RANDOM, 0), mapping_(std::move(mapping)) {
  UseBuffer(View(), false);
  if (!IsWrite()) Deliver(BufferSize);
}

Ref<FFsMMap> FFsMMap::Open(const std::string& path) {
  platform::MappedFile mapping = platform::MappedFile::Open(path);
  if (!mapping) {
    if (const auto found = FFS_ApplySearchPath(path)) mapping = platform::MappedFile::Open(*found);
  }
  return mapping ? Make<FFsMMap>(std::move(mapping), FFS_READ) : nullptr;
}

Ref<FFsMMap> FFsMMap::Create(const std::string& path, int64_t size) {
  platform::MappedFile mapping = platform::MappedFile::Create(path, size);
  return mapping ? Make<FFsMMap>(std::move(mapping), FFS_READ | FFS_WRITE) : nullptr;
}

void FFsMMap::Close() {
  mapping_ = {};
  FFs::Close();
}

void FFsMMap::Flush() {
  if (!IsWrite()) Seek(0, FFS_END);
}

bool FFsMMap::Seek(int64_t offset, SeekOrigin origin) {
  if (Closed) return true;
  const int64_t readable = ReadLimit - Buffer;
  if (origin == FFS_END) offset = std::min<int64_t>(offset, 0) + readable;
  const auto target = SeekTarget(offset, origin == FFS_END ? FFS_BEGIN : origin, *this);
  ReadPtr = Buffer + std::min(target.value_or(0), readable);
  return true;
}

int64_t FFsMMap::Tell() { return ReadLimit - Buffer - static_cast<int64_t>(Unread()); }

// What has been written since the last time becomes readable. ReadLimit stays at the data's end.
int FFsMMap::Fill() {
  if (WritePtr > ReadLimit) return Deliver(ByteView(ReadLimit, WritePtr));
  ReadPtr = nullptr;
  return 0;
}

}  // namespace veltrip
