/*
 * Works directly on the buffers of streams: the loops look at the bytes at hand, use what they
 * need and consume only that, so a stream stands right after the last byte used. Files are opened
 * through FFsOS::Open, and so by the class that the calling thread has installed.
 */
#include "stream/services.h"

#include <algorithm>

#include "stream/ffs_os.h"
#include "stream/marker_matcher.h"

namespace veltrip {

Ref<FFs> FFS_Open(const std::string& path) { return FFsOS::Open(path, FFS_READ); }

Ref<FFs> FFS_Create(const std::string& path) { return FFsOS::Open(path, FFS_WRITE); }

Ref<FFs> FFS_OpenAppend(const std::string& path) {
  return FFsOS::Open(path, FFS_WRITE | FFS_APPEND);
}

Buffer<uint8_t> FFS_ReadAll(FFs& stream, size_t limit) {
  constexpr size_t kTerminatorSize = 2;
  Buffer<uint8_t> data;
  for (ByteView bytes = stream.Available(); !bytes.empty(); bytes = stream.Available()) {
    // Written as a subtraction because a sum could wrap; data.size() never exceeds limit here.
    if (bytes.size() > limit - data.size()) ERR_Raise(Error::LimitCheck);
    data.reserve(data.size() + bytes.size() + kTerminatorSize);
    data.append(bytes);
    stream.Consume(bytes.size());
  }
  // Growing by two and shrinking again leaves the two zero bytes in the storage, beyond the size.
  data.resize(data.size() + kTerminatorSize);
  data.resize(data.size() - kTerminatorSize);
  return data;
}

Buffer<uint8_t> FFS_ReadUpTo(FFs& stream, size_t limit) {
  Buffer<uint8_t> data;
  for (ByteView bytes = stream.Available(); !bytes.empty() && data.size() < limit;
       bytes = stream.Available()) {
    bytes = bytes.first(std::min(bytes.size(), limit - data.size()));
    data.append(bytes);
    stream.Consume(bytes.size());
  }
  return data;
}

int64_t FFS_Copy(FFs& source, int64_t count, FFs& destination) {
  int64_t copied = 0;
  while (copied < count && source.HasData()) {
    const size_t step = std::min<uint64_t>(count - copied, source.Unread());
    const size_t written = destination.Write(source.Available().first(step));
    // A destination that takes nothing would otherwise keep the loop going for ever.
    if (written == 0) break;
    source.Consume(written);
    copied += static_cast<int64_t>(written);
  }
  return copied;
}

std::optional<size_t> FFS_ReadLine(FFs& stream, std::string& line, size_t max_length) {
  line.clear();
  if (!stream.HasData()) return std::nullopt;
  size_t length = 0;
  while (stream.HasData()) {
    const std::string_view text = AsText(stream.Available());
    const size_t count =
        std::ranges::find_if(text, [](char c) { return c == '\r' || c == '\n'; }) - text.begin();
    // Bytes past max_length are still consumed and counted: "abc" with a maximum of 2 keeps "ab"
    // and answers 3.
    line += text.substr(0, std::min(count, max_length - line.size()));
    length += count;
    stream.Consume(count);
    // This buffer holds no line end, so the line goes on in the next one.
    if (count == text.size()) continue;
    if (stream.GetC() == '\r' && stream.PeekC() == '\n') stream.GetC();
    break;
  }
  return length;
}

bool FFS_SkipPast(FFs& stream, std::string_view marker) {
  // The matcher copes with overlaps without rereading: for "aab" in "aaab", the third 'a' falls
  // back from 2 matched bytes to 1 and advances to 2 again.
  MarkerMatcher matcher(marker);
  for (int byte = stream.GetC(); byte != kEndOfData; byte = stream.GetC())
    if (matcher.Advance(byte) == marker.size()) return true;
  return false;
}

void FFS_PutDouble(FFs& stream, double value, int decimals, const char* format) {
  FFS_printf(stream, format, FormatDouble(value, decimals));
}

}  // namespace veltrip
