/*
 * Keeps a whole stream in memory: a reader stands on given bytes, a writer on a buffer that grows,
 * and Reset and Rewrite turn one into the other. DataSize has to run before WritePtr moves back or
 * the mode changes, or the newest bytes are not counted. OwnsBuffer says whether the stream frees
 * the buffer, while borrowed_ forbids resizing it, and the two are set separately. FFsBufCSA uses
 * the same class to read a list of strings one after another.
 */
#include "stream/ffs_buf.h"

#include <algorithm>

#include "runtime/method_tables.h"

// Buffer..ReadLimit is the data. A writer raises ReadLimit to WritePtr whenever it is asked for.

namespace veltrip {
namespace {

constexpr size_t kSmallestWriter = 8;

ByteSpan Writable(ByteView bytes) { return {const_cast<uint8_t*>(bytes.data()), bytes.size()}; }

}  // namespace

FFsBuf::FFsBuf(ByteView data, bool owned) : FFs(FFS_READ | FFS_RANDOM, 0), borrowed_(!owned) {
  UseBuffer(Writable(data), owned);
  // UseBuffer leaves both read pointers at the start, which would mean no data.
  ReadLimit += data.size();
}

FFsBuf::FFsBuf(size_t initial_size)
    : FFs(FFS_WRITE | FFS_RANDOM, std::max(initial_size, kSmallestWriter)) {}

Ref<FFsBuf> FFsBuf::New(ByteView data) { return Make<FFsBuf>(data, false); }

Ref<FFsBuf> FFsBuf::OpenOwned(veltrip::Buffer<uint8_t> data) {
  Ref<FFsBuf> stream = Make<FFsBuf>(ByteView(data), false);
  // Ownership moves after the stream exists, so if making it raises, `data` still frees the bytes.
  // Empty data without storage leaves nothing to own.
  stream->OwnsBuffer = data.TakeData() != nullptr;
  stream->borrowed_ = false;
  return stream;
}

Ref<FFsBuf> FFsBuf::NewOwnedWriter(size_t initial_size) { return Make<FFsBuf>(initial_size); }

size_t FFsBuf::DataSize() {
  if (!Buffer) return 0;
  // The end rises but does not fall: with 10 bytes counted and WritePtr moved back to 6, the size
  // stays 10.
  if (IsWrite() && WritePtr > ReadLimit) ReadLimit = WritePtr;
  return ReadLimit - Buffer;
}

// Gives back the unused rest of a writer's buffer. Resizing can move the block, so pointers into
// it must be fetched again.
void FFsBuf::Trim() {
  if (trim_ && IsWrite() && DataSize() > 0 && DataSize() != BufferSize) Resize(DataSize());
}

ByteView FFsBuf::GetBuffer() {
  Trim();
  return {Buffer, DataSize()};
}

veltrip::Buffer<uint8_t> FFsBuf::TakeData() {
  const ByteView data = GetBuffer();
  auto taken = borrowed_ ? veltrip::Buffer<uint8_t>(data)
                         : veltrip::Buffer<uint8_t>::Adopt(Buffer, data.size());
  // Cleared first, or UseBuffer would free the bytes that `taken` has just adopted. Borrowed bytes
  // were copied instead and stay with their owner.
  OwnsBuffer = 0;
  UseBuffer({}, true);
  borrowed_ = false;
  return taken;
}

void FFsBuf::Reset() {
  if (!IsWrite()) return;
  Trim();
  // Trim may do nothing, so the end is fixed here, while the mode is still writing and WritePtr
  // still marks it.
  DataSize();
  Mode = FFS_READ | FFS_RANDOM;
  WritePtr = WriteLimit = Buffer;
  Seek(0);
}

void FFsBuf::Rewrite() {
  Mode = FFS_WRITE | FFS_RANDOM;
  // Borrowed bytes must not be overwritten, so writing starts in a new buffer. An own buffer is
  // reused from its start.
  if (std::exchange(borrowed_, false)) AllocateBuffer(kDefaultBufferSize);
  WritePtr = Buffer;
  WriteLimit = Buffer + BufferSize;
  DiscardInput();
}

void FFsBuf::Resize(size_t size) {
  if (borrowed_) ERR_Raise(Error::IOError);
  const size_t data_size = DataSize();
  // Kept as an offset, because rt_realloc may move the block and leave the old pointers dangling.
  const size_t write_position = WritePtr - Buffer;
  RT_ASSERT(data_size <= size);
  size = std::max<size_t>(size, 1);
  Buffer = static_cast<uint8_t*>(rt_realloc(Buffer, size));
  BufferSize = size;
  ReadPtr = Buffer;
  ReadLimit = Buffer + data_size;
  WritePtr = Buffer + write_position;
  // A closed stream gets no room, so resizing it does not make it writable again.
  WriteLimit = IsWrite() && !Closed ? Buffer + size : WritePtr;
}

// Moves as near as it can and answers whether that was the target. In 10 bytes, position 25 goes
// to 10 and a negative one to 0; both answer false, the latter because an empty optional equals no
// number.
bool FFsBuf::Seek(int64_t offset, SeekOrigin origin) {
  const std::optional<int64_t> target = SeekTarget(offset, origin, *this);
  const int64_t position = std::min(target.value_or(0), Length());
  if (!Buffer) {
    DiscardInput();
  } else {
    ReadPtr = Buffer + position;
    if (IsWrite() && !Closed) WritePtr = Buffer + position;
  }
  return target == position;
}

int64_t FFsBuf::Tell() {
  return IsWrite() ? WritePtr - Buffer : Length() - static_cast<int64_t>(Unread());
}

// Keeps the buffer, so the data can still be fetched after closing. With the limit at WritePtr,
// the next byte written goes to MakeRoom and raises.
void FFsBuf::Close() {
  Closed = 1;
  WriteLimit = WritePtr;
}

int FFsBuf::Fill() {
  // ReadLimit is left alone because it marks the end of the data; EndOfData would clear it and
  // lose the size.
  ReadPtr = nullptr;
  return 0;
}

void FFsBuf::FlushBuffer() {
  // Grows by half, as from 1024 to 1536, and to at least 8. Flush also comes here while there is
  // room, and then nothing needs doing.
  if (WritePtr == WriteLimit) Resize(std::max(BufferSize + BufferSize / 2, kSmallestWriter));
}

// A host may keep the buffer of a writer, and may supply the stream's own storage.
struct FFsBufSlots {
  static Ref<FFsBuf> NewOwning(bool owns, const uint8_t* data, size_t size) {
    if (data) return Make<FFsBuf>(ByteView(data, size), owns);
    Ref<FFsBuf> writer = FFsBuf::NewOwnedWriter(size ? size : FFs::kDefaultBufferSize);
    // Without ownership the stream leaves the buffer for the host to free, but can still grow it,
    // as borrowed_ stays false.
    writer->OwnsBuffer = owns;
    return writer;
  }

  static Ref<FFsBuf> New(const uint8_t* data, size_t size) { return NewOwning(false, data, size); }
  static Ref<FFsBuf> OpenOwned(const uint8_t* data, size_t size) {
    return NewOwning(true, data, size);
  }
  static Ref<FFsBuf> NewWriter() { return NewOwning(false, nullptr, 0); }
  static Ref<FFsBuf> NewOwnedWriter() { return NewOwning(true, nullptr, 0); }

  static Ref<FFsBuf> OpenInPlace(ClassRecord*, void* storage, size_t storage_size,
                                 const uint8_t* buf, size_t size) {
    RT_ASSERT(buf);
    // Storage that is absent or too small gives an ordinary stream, so the host must use the
    // returned pointer and not assume its own storage.
    if (!storage || storage_size < sizeof(FFsBuf)) return New(buf, size);
    FFsBuf* stream = ClassAccess::ConstructAt<FFsBuf>(storage, ByteView(buf, size), false);
    stream->flags = kObjectInPlace;
    internal::Enroll(*stream, *FFsBuf::Class());
    return Ref<FFsBuf>::Adopt(stream);
  }

  static const uint8_t* GetBuffer(FFsBuf& stream, size_t* length, size_t* position) {
    const ByteView data = stream.GetBuffer();
    if (length) *length = data.size();
    if (position) *position = data.size() - stream.Unread();
    return data.data();
  }
};

void FFsBuf::FillTables(MethodTables& tables) {
  using Slots = FFsBufSlots;
  tables.ClassSlots<&Slots::New, &Slots::NewOwning, &Slots::OpenOwned, &Slots::NewWriter,
                    &Slots::NewOwnedWriter, &Slots::OpenInPlace>(5);
  tables.InstanceSlots<&FFsBuf::Rewrite, &Slots::GetBuffer, &FFsBuf::Resize, &FFsBuf::SetTrim>(21);
}

FFsBufCSA::FFsBufCSA(std::span<const std::string_view> strings)
    : FFsBuf({}, false), strings_(strings.begin(), strings.end()) {
  // Drops the random flag that the base set, so Clone answers null: the buffer holds one string,
  // not the whole data.
  Mode = FFS_READ;
}

Ref<FFsBufCSA> FFsBufCSA::NewFromStrings(std::span<const std::string_view> strings) {
  return strings.empty() ? nullptr : Make<FFsBufCSA>(strings);
}

// Skips empty strings, since delivering no bytes would end the data early: "ab", "", "c" gives
// "ab", then "c", then the end.
int FFsBufCSA::Fill() {
  while (next_ < strings_.size() && strings_[next_].empty()) ++next_;
  const ByteView text = next_ < strings_.size() ? AsBytes(strings_[next_++]) : ByteView();
  // Must come before Deliver, as it resets the read pointers that Deliver sets.
  UseBuffer(Writable(text), false);
  return Deliver(text);
}

}  // namespace veltrip
