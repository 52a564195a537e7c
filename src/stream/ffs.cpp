/*
 * Moves bytes between callers and a stream's buffer, and turns to the subclass when the buffer
 * runs out. Reading goes through HasData to Refill and on to Fill; writing goes through Room or
 * PutC to MakeRoom and on to FlushBuffer. The pointers carry the state between these steps:
 * ReadPtr at ReadLimit asks for a refill, a null ReadPtr means the end of the data, and WritePtr
 * at WriteLimit asks for room. Seek and FlushBuffer raise here, so a stream that supports them has
 * to override them.
 */
#include "stream/ffs.h"

#include <algorithm>

#include "runtime/memory.h"
#include "stream/ffs_tap.h"
#include "stream/services.h"

namespace veltrip {
namespace {

// Where the read pointers of a stream without a buffer rest: null would mean the end of the data.
constexpr uint8_t kNoBytes[1] = {};

bool IsSeekableReader(const FFs& stream) {
  return stream.IsOpen() && stream.IsRead() && stream.IsRandom() && !stream.IsWrite();
}

}  // namespace

FFs::FFs(StreamMode mode, size_t buffer_size) : Mode(mode) { AllocateBuffer(buffer_size); }

FFs::~FFs() {
  if (OwnsBuffer) rt_free(Buffer);
}

// An error that left this noexcept function would end the program, so it becomes a warning.
void FFs::Finalize() noexcept {
  if (!Closed) WarnOnError([this] { Close(); });
}

void FFs::AllocateBuffer(size_t size) {
  UseBuffer({static_cast<uint8_t*>(rt_alloc(size)), size}, true);
}

// Frees the old buffer first, so an owned old buffer must not contain the new one. Unread input is
// dropped.
void FFs::UseBuffer(ByteSpan buffer, bool owned) {
  if (OwnsBuffer) rt_free(Buffer);
  Buffer = WritePtr = buffer.data();
  BufferSize = buffer.size();
  OwnsBuffer = owned;
  // A stream that is just read gets no room at all, which sends each write to MakeRoom, where it
  // raises.
  WriteLimit = IsRead() && !IsWrite() ? Buffer : Buffer + BufferSize;
  DiscardInput();
}

void FFs::DiscardInput() { ReadPtr = ReadLimit = Buffer ? Buffer : kNoBytes; }

bool FFs::Refill() {
  // Loops because a Fill may report success without giving bytes. An answer of 0 ends the data
  // unless bytes were left all the same.
  while (ReadPtr && ReadPtr >= ReadLimit) {
    if (Closed || (!Fill() && Unread() == 0)) ReadPtr = nullptr;
  }
  return ReadPtr != nullptr;
}

void FFs::MakeRoom() {
  if (Closed || !IsWrite()) ERR_Raise(Error::IOError);
  FlushBuffer();
  // Catches a FlushBuffer that freed nothing. Without it Room could be empty and Write would loop
  // forever.
  if (WritePtr >= WriteLimit) ERR_Raise(Error::IOError);
}

size_t FFs::Read(ByteSpan out) {
  size_t count = 0;
  while (count < out.size() && HasData()) {
    const size_t step = std::min(out.size() - count, Unread());
    std::copy_n(ReadPtr, step, &out[count]);
    Consume(step);
    count += step;
  }
  return count;
}

size_t FFs::Skip(size_t wanted) {
  size_t count = 0;
  while (count < wanted && HasData()) {
    const size_t step = std::min(wanted - count, Unread());
    Consume(step);
    count += step;
  }
  return count;
}

// With a stop at the space, "ab c" gives count 2 and leaves the space unread. Filling `out` first
// also answers kEndOfData, so that value does not prove that the data has ended.
FFs::ReadUntilResult FFs::ReadUntil(ByteSpan out, const StopBytes& stops) {
  size_t count = 0;
  while (count < out.size() && HasData()) {
    const ByteView bytes(ReadPtr, std::min(out.size() - count, Unread()));
    const auto stop = std::ranges::find_if(bytes, [&](uint8_t b) { return stops.Contains(b); });
    std::copy(bytes.begin(), stop, &out[count]);
    Consume(stop - bytes.begin());
    count += stop - bytes.begin();
    if (stop != bytes.end()) return {count, *stop};
  }
  return {count, kEndOfData};
}

int64_t FFs::CopyTo(FFs& destination) { return FFS_Copy(*this, INT64_MAX, destination); }

size_t FFs::Write(ByteView data) {
  // Checked up front, so that even an empty write to a closed stream raises.
  if (Closed || !IsWrite()) ERR_Raise(Error::IOError);
  for (ByteView rest = data; !rest.empty();) {
    const size_t step = std::min(rest.size(), Room().size());
    WritePtr = std::copy_n(rest.data(), step, WritePtr);
    rest = rest.subspan(step);
  }
  return data.size();
}

void FFs::FlushBuffer() { ERR_Raise(Error::IOError); }

void FFs::Flush() {
  if (IsWrite() && WritePtr != Buffer) FlushBuffer();
}

void FFs::Close() {
  Closed = 1;
  UseBuffer({}, false);
  // Must follow UseBuffer, which leaves ReadPtr on kNoBytes instead of null.
  EndOfData();
}

bool FFs::Seek(int64_t, SeekOrigin) { ERR_Raise(Error::AbstractMethod); }

// Moves to the end and back. A subclass whose Seek uses SeekTarget needs its own Length, because
// SeekTarget asks for Length at FFS_END and the two would call each other without end.
int64_t FFs::Length() {
  const int64_t position = IsSeekableReader(*this) ? Tell() : -1;
  if (position < 0) ERR_Raise(Error::AbstractMethod);
  if (!Seek(0, FFS_END)) return -1;
  const int64_t length = Tell();
  Seek(position);
  return length;
}

Ref<FFs> FFs::Clone() { return IsSeekableReader(*this) && ReadPtr ? FFsTap::New(this) : nullptr; }

Ref<FFs> FFs::SetBase(Ref<FFs>) { rt_Failure_Exit("Can't SetBase on FFsBase"); }

std::optional<int64_t> SeekTarget(int64_t offset, SeekOrigin origin, FFs& stream) {
  RT_ASSERT(origin == FFS_BEGIN || origin == FFS_CURRENT || origin == FFS_END);
  const int64_t base = origin == FFS_BEGIN ? 0
                       : origin == FFS_END ? stream.Length()
                                           : stream.Tell();
  int64_t target = 0;
  // From position 10, an offset of -4 gives 6 and -11 gives nothing. A sum too large for the type
  // becomes the largest position, which the caller can clamp.
  if (__builtin_add_overflow(base, offset, &target)) return INT64_MAX;
  return target < 0 ? std::nullopt : std::optional(target);
}

}  // namespace veltrip
