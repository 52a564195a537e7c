// The base classes of filters: streams that decode what they read from the stream below, or encode
// what they write to it. Also the two filters that only rearrange bits.
#pragma once

#include "runtime/function_ref.h"
#include "stream/ffs.h"

namespace veltrip {

class FFsFilter : public FFs {
  GCO_CLASS(FFsFilter, FFs);

 public:
  static constexpr SlotCounts kSlots{7, FFS_INSTANCE_SLOTS};

  // An encoder flushes, writes its trailer and flushes again. The stream below is closed too when
  // nobody else holds it. Closing a decoder does not drain it.
  void Close() override;
  // Flushes the stream below as well.
  void Flush() override;
  // The position in the stream below, corrected by what is buffered here.
  int64_t Tell() override;

  Ref<FFs> Clone() override { return nullptr; }
  FFs* Base() override { return File->Base(); }
  FFs* Source() override { return File.get(); }
  Ref<FFs> SetBase(Ref<FFs> stream) override;
  int ChainDepth() const override { return depth_; }
  size_t FilterBufferSize() const override { return File->FilterBufferSize(); }

  // The source of a decoder, the destination of an encoder.
  Ref<FFs> File;

 protected:
  // Without a buffer size it takes file->FilterBufferSize(). Raises "LimitCheck" for a chain that
  // is too long.
  FFsFilter(Ref<FFs> file, StreamMode mode, std::optional<size_t> buffer_size = std::nullopt);

  // For a host's filter, which is given its stream afterwards.
  FFsFilter() : FFs(StreamMode{}, 0) {}

  // Called once, when an encoder closes and after its last FlushBuffer: writes what is still held
  // back, and the end marker, to File.
  virtual void WriteTrailer() {}

  // Closes File when this filter holds the only reference to it.
  void CloseFileIfUnshared();

 private:
  friend class FFsForeign;

  static void FillTables(MethodTables& tables);
  static Generic* ConstructForeign(void* memory);

  void StackOn(Ref<FFs> file);

  int depth_ = 1;
};

// A filter whose encoded data has an end of its own.
class FFswEOD : public FFsFilter {
  GCO_CLASS(FFswEOD, FFsFilter);

 public:
  // A decoder consumes the rest of its data, which leaves the source just after the end marker.
  void Flush() override;

  // Set once the encoded data has ended; buffered bytes may remain.
  bool EODFlag = false;

 protected:
  using FFsFilter::FFsFilter;

  // For Fill: `decode` writes into the buffer and keeps `count` up to date. If it raises after some
  // bytes, those are delivered first and the next call raises the error.
  int DeliverDecoded(FunctionRef<void(size_t& count)> decode);

 private:
  static void FillTables(MethodTables& tables);
  static Generic* ConstructForeign(void* memory);

  std::optional<ErrorRecord> deferred_error_;
};

// A filter that changes bytes in place, the same way in both directions.
class FFsInPlace : public FFsFilter {
  GCO_CLASS(FFsInPlace, FFsFilter);

 protected:
  using Transform = void (*)(ByteSpan);

  FFsInPlace(Ref<FFs> file, StreamMode mode, Transform transform);

 private:
  int Fill() override;
  void FlushBuffer() override;

  Transform transform_;
};

// Inverts every bit.
class FFsInvert final : public FFsInPlace {
  GCO_CLASS(FFsInvert, FFsInPlace);

 public:
  static Ref<FFsInvert> Open(Ref<FFs> file, StreamMode mode);

 private:
  using FFsInPlace::FFsInPlace;
};

// Exchanges bytes in pairs.
class FFsByteSwap final : public FFsInPlace {
  GCO_CLASS(FFsByteSwap, FFsInPlace);

 public:
  static Ref<FFsByteSwap> Open(Ref<FFs> file, StreamMode mode);

 private:
  using FFsInPlace::FFsInPlace;
};

}  // namespace veltrip
