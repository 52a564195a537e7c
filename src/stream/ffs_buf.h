// Streams over memory: a reader of bytes that are already there, a writer whose buffer grows, and
// a reader of several strings in turn.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "runtime/memory.h"
#include "stream/ffs.h"

namespace veltrip {

class FFsBuf : public FFs {
  GCO_CLASS(FFsBuf, FFs);

 public:
  static constexpr SlotCounts kSlots{11, 25};

  // Reads borrowed bytes, which must outlive the stream.
  static Ref<FFsBuf> New(ByteView data);
  static Ref<FFsBuf> New(std::string_view text) { return New(AsBytes(text)); }
  // Reads bytes that it owns.
  static Ref<FFsBuf> OpenOwned(veltrip::Buffer<uint8_t> data);
  static Ref<FFsBuf> NewOwnedWriter(size_t initial_size = kDefaultBufferSize);

  // All the data, wherever the position is and also after Close. Valid until the next write.
  ByteView GetBuffer();
  // The same, given up to the caller; the stream is left empty.
  veltrip::Buffer<uint8_t> TakeData();

  // Turns a writer into a reader of what was written.
  void Reset() override;
  // Empties the stream and makes it a writer.
  void Rewrite();
  // Changes the room for data, which must still fit; the read position goes to the start.
  void Resize(size_t size);
  // Whether finishing the written data gives spare room back. It does unless told otherwise.
  void SetTrim(bool trim) { trim_ = trim; }

  // A target outside the data stops at its edge and answers false.
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Tell() override;
  int64_t Length() override { return static_cast<int64_t>(DataSize()); }
  void Flush() override {}
  void Close() override;

  int Fill() override;
  void FlushBuffer() override;

 protected:
  // A reader. It frees `data` when it is `owned`.
  FFsBuf(ByteView data, bool owned);
  // A writer.
  explicit FFsBuf(size_t initial_size);

 private:
  friend struct FFsBufSlots;
  static constexpr uint32_t kClassFlags = kClassInPlaceUncounted;

  static void FillTables(MethodTables& tables);

  size_t DataSize();
  void Trim();

  bool borrowed_ = false;  // the buffer is someone else's: never written, resized or freed
  bool trim_ = true;
};

class FFsBufCSA final : public FFsBuf {
  GCO_CLASS(FFsBufCSA, FFsBuf);

 public:
  // The strings are borrowed. Null when there are none.
  static Ref<FFsBufCSA> NewFromStrings(std::span<const std::string_view> strings);

 private:
  explicit FFsBufCSA(std::span<const std::string_view> strings);

  int Fill() override;

  std::vector<std::string_view> strings_;
  size_t next_ = 0;
};

}  // namespace veltrip
