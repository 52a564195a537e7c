// The byte stream. Files, memory, windows, filters and image codecs are all subclasses.
// A stream is a buffer with four public pointers, which callers use directly; a subclass supplies
// how the buffer is refilled (Fill) or emptied (FlushBuffer), and positioning where it can seek.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/bytes.h"
#include "runtime/flags.h"
#include "runtime/object.h"
#include "veltrip/stream.h"

RT_FLAG_OPERATORS(StreamMode);

namespace veltrip {

using FFsError = Error;

// What reading a byte gives at the end of the data.
inline constexpr int kEndOfData = -1;

// The bytes at which ReadUntil stops.
class StopBytes {
 public:
  // With `binary_tokens`, also 0x80 to 0x9F.
  constexpr explicit StopBytes(std::string_view bytes, bool binary_tokens = false) {
    for (const char byte : bytes) stops_[static_cast<uint8_t>(byte)] = true;
    for (int byte = 0x80; binary_tokens && byte <= 0x9F; ++byte) stops_[byte] = true;
  }

  constexpr bool Contains(uint8_t byte) const { return stops_[byte]; }

 private:
  std::array<bool, 256> stops_{};
};

// Inside a stream class, `Buffer` is the field; spell the container `veltrip::Buffer`.
class FFs : public Generic {
  GCO_CLASS(FFs, Generic);

 public:
  static constexpr SlotCounts kSlots{FFS_CLASS_SLOTS, FFS_INSTANCE_SLOTS};
  static constexpr size_t kDefaultBufferSize = 1024;
  // Chains of streams are read recursively, so their length is limited.
  static constexpr int kMaxChainDepth = 100;

  struct ReadUntilResult {
    size_t count;
    int stop;  // the byte that ended the copy, left unread, or kEndOfData when none did
  };

  FFs(const FFs&) = delete;
  ~FFs() override;

  bool IsRead() const { return HasAny(Mode, FFS_READ); }
  bool IsWrite() const { return HasAny(Mode, FFS_WRITE); }
  bool IsRandom() const { return HasAny(Mode, FFS_RANDOM); }
  bool IsOpen() const { return !Closed; }

  // Whether a byte can be read, refilling the buffer if need be.
  bool HasData() { return (ReadPtr && ReadPtr < ReadLimit) || Refill(); }
  // The next byte or kEndOfData, taken or left.
  int GetC() { return HasData() ? *ReadPtr++ : kEndOfData; }
  int PeekC() { return HasData() ? *ReadPtr : kEndOfData; }
  // The buffered bytes, to be used in place and then consumed; empty only at the end of the data.
  ByteView Available() { return HasData() ? ByteView(ReadPtr, ReadLimit) : ByteView(); }
  void Consume(size_t count) { ReadPtr += count; }
  // How many bytes are buffered, without refilling.
  size_t Unread() const { return ReadPtr ? ReadLimit - ReadPtr : 0; }

  // Less than asked only at the end of the data.
  virtual size_t Read(ByteSpan out);
  size_t Skip(size_t count);
  ReadUntilResult ReadUntil(ByteSpan out, const StopBytes& stops);
  // Copies all that is left, and answers how much that was.
  int64_t CopyTo(FFs& destination);

  // Writing to a stream that is closed or not writable raises "IOError".
  void PutC(uint8_t byte) {
    if (WritePtr >= WriteLimit) MakeRoom();
    *WritePtr++ = byte;
  }
  virtual size_t Write(ByteView data);
  size_t PutString(std::string_view text) { return Write(AsBytes(text)); }
  // The free part of the buffer, never empty, to be filled in place; then advance WritePtr.
  ByteSpan Room() {
    if (WritePtr >= WriteLimit) MakeRoom();
    return {WritePtr, WriteLimit};
  }

  // Passes buffered output on. On a file or a filter that is being read, discards all the rest.
  virtual void Flush();
  // Raises what went wrong in finishing the output; the stream is closed all the same. A stream
  // that is destroyed while open is closed then, where such an error is only a warning.
  virtual void Close();
  // Memory streams turn what was written into what is read.
  virtual void Reset() {}

  // Raises "AbstractMethod" on a stream that cannot seek. Tell and Length answer -1 for unknown.
  virtual bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN);
  virtual int64_t Tell() { return -1; }
  virtual int64_t Length();

  // An independent window from here to the end; null unless this is an open, read-only,
  // random-access stream with data left.
  virtual Ref<FFs> Clone();
  // The bottom stream of a chain of filters, and the stream directly below (or null).
  virtual FFs* Base() { return this; }
  virtual FFs* Source() { return nullptr; }
  // Replaces the bottom stream under a filter, and answers the old one.
  virtual Ref<FFs> SetBase(Ref<FFs> stream);
  // How many streams a read or write passes through, this one included.
  virtual int ChainDepth() const { return 1; }
  // The buffer size for a filter over this stream: small where reading ahead would take bytes that
  // belong to someone else, large where the filter has the data to itself.
  virtual size_t FilterBufferSize() const { return kDefaultBufferSize; }

  // Called when the buffer is used up: makes new bytes available in ReadPtr..ReadLimit, or sets
  // ReadPtr to null at the end of the data. Callers go by ReadPtr. Usually ends in Deliver.
  virtual int Fill() { return EndOfData(); }
  // Called when the buffer is full and by Flush: passes Buffer..WritePtr on and resets WritePtr.
  virtual void FlushBuffer();

  // Hosts see these fields as an FFsObject, and their own follow directly: add none.
  StreamMode Mode{};
  uint32_t Closed = 0;
  uint8_t* Buffer = nullptr;
  uint64_t BufferSize = 0;
  uint32_t OwnsBuffer = 0;
  const uint8_t* ReadPtr = nullptr;  // null at the end of the data, until a Seek succeeds
  const uint8_t* ReadLimit = nullptr;
  uint8_t* WritePtr = nullptr;
  uint8_t* WriteLimit = nullptr;

 protected:
  // With a buffer of its own. A size of 0 gives none, for a stream that points into others' bytes.
  explicit FFs(StreamMode mode, size_t buffer_size = kDefaultBufferSize);

  // Replaces the buffer with an empty one.
  void AllocateBuffer(size_t size);
  void UseBuffer(ByteSpan buffer, bool owned);
  ByteSpan WholeBuffer() const { return {Buffer, BufferSize}; }

  // The ways for Fill to end: with the first `count` bytes of the buffer, with bytes that lie
  // elsewhere, or with none. No bytes is the end of the data.
  int Deliver(size_t count) { return Deliver(ByteView(Buffer, count)); }
  int Deliver(ByteView bytes) {
    if (bytes.empty()) return EndOfData();
    ReadPtr = bytes.data();
    ReadLimit = ReadPtr + bytes.size();
    return 1;
  }
  int EndOfData() {
    ReadPtr = ReadLimit = nullptr;
    return 0;
  }
  // After a seek: nothing is buffered, and the end of the data is forgotten.
  void DiscardInput();

  // For FlushBuffer: what was written since the last time. The buffer counts as empty again.
  ByteSpan TakePending() { return {Buffer, std::exchange(WritePtr, Buffer)}; }

  void Finalize() noexcept override;

 private:
  friend class FFsForeign;
  static constexpr uint32_t kClassData = kDefaultBufferSize;

  static void FillTables(MethodTables& tables);
  static Generic* ConstructForeign(void* memory);

  bool Refill();
  void MakeRoom();
};

// For implementing Seek: the position that its arguments name; nothing when that is negative.
std::optional<int64_t> SeekTarget(int64_t offset, SeekOrigin origin, FFs& stream);

// The host's view of a stream, and back.
inline FFsObject* ToHost(FFs* stream) { return reinterpret_cast<FFsObject*>(ToHeader(stream)); }
inline FFs* FromHost(FFsObject* stream) { return FromHeader<FFs>(stream); }

}  // namespace veltrip
