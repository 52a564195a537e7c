// Streams at the boundary: the slots through which a host calls any stream, and the adapter through
// which the library calls a stream that a host has defined.
#include <cstdlib>
#include <cstring>

#include "runtime/class_registry.h"
#include "runtime/method_tables.h"
#include "stream/ffs.h"

namespace veltrip {

static_assert(sizeof(FFs) == sizeof(void*) + sizeof(FFsObject) && sizeof(FFsObject) == 88);

// The host's fields follow those of FFs, so this class must add none.
class FFsForeign final : public FFs {
 public:
  FFsForeign() : FFs(StreamMode{}, 0) {}

  static Ref<FFs> New(ClassRecord* record, uint8_t* buffer, size_t size) {
    auto stream = Ref<FFs>::Adopt(FromHeader<FFs>(
        CallClassSlot<ObjectHeader*>(record, GCO_ALLOC, static_cast<void*>(nullptr), size_t{})));
    if (stream && buffer) stream->UseBuffer({buffer, size}, false);
    if (stream && !buffer) stream->AllocateBuffer(size ? size : DefaultBufferSize(*record));
    return stream;
  }

  size_t Read(ByteSpan out) override {
    return CallSlot<size_t>(*this, FFS_READ_BYTES, out.data(), out.size());
  }
  size_t Write(ByteView data) override {
    const size_t count = CallSlot<size_t>(*this, FFS_WRITE_BYTES, data.data(), data.size());
    if (count < data.size()) ERR_Raise(Error::IOError);
    return count;
  }
  void Flush() override { CallSlot(*this, FFS_FLUSH); }
  void Close() override { CallSlot(*this, FFS_CLOSE); }
  void Reset() override { CallSlot(*this, FFS_RESET); }
  bool Seek(int64_t offset, SeekOrigin origin) override {
    return CallSlot<int32_t>(*this, FFS_SEEK, offset, origin) != 0;
  }
  int64_t Tell() override { return CallSlot<int64_t>(*this, FFS_TELL); }
  int64_t Length() override { return CallSlot<int64_t>(*this, FFS_LENGTH); }
  Ref<FFs> Clone() override { return Ref<FFs>::Adopt(CallForStream(GCO_CLONE)); }
  FFs* Base() override { return CallForStream(FFS_BASE); }
  FFs* Source() override { return CallForStream(FFS_SOURCE); }
  Ref<FFs> SetBase(Ref<FFs> stream) override {
    return Ref<FFs>::Adopt(CallForStream(FFS_SET_BASE, ToHeader(stream.Leak())));
  }
  int Fill() override { return CallSlot<int32_t>(*this, FFS_FILL); }
  void FlushBuffer() override { CallSlot<int32_t>(*this, FFS_FLUSH_BUFFER); }

 private:
  // A stream class may keep it as the first word of its static data.
  static size_t DefaultBufferSize(const ClassRecord& record) {
    uint32_t size = 0;
    if (record.fgClassSize >= sizeof record + sizeof size)
      std::memcpy(&size, &record + 1, sizeof size);
    return size ? size : kDefaultBufferSize;
  }

  FFs* CallForStream(int slot, auto... arguments) {
    return FromHeader<FFs>(CallSlot<ObjectHeader*>(*this, slot, arguments...));
  }
};

namespace {
namespace slot {

// A host's stream arrives in these slots because it inherits them or calls its parent. It needs the
// behaviour of FFs itself: a virtual call would lead back to its table.
#define CALL_NATIVE(stream, call) (IsForeign(*stream.GetClass()) ? stream.FFs::call : stream.call)

Ref<FFs> Clone(FFs& stream) { return CALL_NATIVE(stream, Clone()); }
FFs* Base(FFs& stream) { return CALL_NATIVE(stream, Base()); }
FFs* Source(FFs& stream) { return CALL_NATIVE(stream, Source()); }
void Close(FFs& stream) { CALL_NATIVE(stream, Close()); }
void Flush(FFs& stream) { CALL_NATIVE(stream, Flush()); }
void Reset(FFs& stream) { CALL_NATIVE(stream, Reset()); }
int64_t Tell(FFs& stream) { return CALL_NATIVE(stream, Tell()); }
int64_t Length(FFs& stream) { return CALL_NATIVE(stream, Length()); }
int32_t Fill(FFs& stream) { return CALL_NATIVE(stream, Fill()); }

Ref<FFs> SetBase(FFs& stream, Transferred<FFs> base) {
  return CALL_NATIVE(stream, SetBase(std::move(base.object)));
}

size_t Read(FFs& stream, uint8_t* out, size_t count) {
  return CALL_NATIVE(stream, Read({out, count}));
}

size_t Write(FFs& stream, const uint8_t* data, size_t count) {
  return CALL_NATIVE(stream, Write({data, count}));
}

bool Seek(FFs& stream, int64_t offset, SeekOrigin origin) {
  return CALL_NATIVE(stream, Seek(offset, origin));
}

bool FlushBuffer(FFs& stream) {
  const bool pending = stream.WritePtr != stream.Buffer;
  CALL_NATIVE(stream, FlushBuffer());
  return pending;
}

// A negative count of stop bytes adds the binary tokens to them.
size_t ReadUntil(FFs& stream, uint8_t* out, size_t size, const char* stops, int32_t stop_count,
                 int32_t* stop) {
  const StopBytes set({stops, static_cast<size_t>(std::abs(stop_count))}, stop_count < 0);
  const FFs::ReadUntilResult result = stream.ReadUntil({out, size}, set);
  if (stop) *stop = result.stop;
  return result.count;
}

}  // namespace slot
}  // namespace

Generic* FFs::ConstructForeign(void* memory) { return ::new (memory) FFsForeign(); }

void FFs::FillTables(MethodTables& tables) {
  tables.ClassSlots<&FFsForeign::New>(FFS_NEW);
  tables.InstanceSlots<&slot::Clone, &slot::Base, &slot::SetBase, &slot::Source, &slot::Read,
                       &slot::Write, &slot::Close, &FFs::IsOpen, &slot::ReadUntil, &FFs::PutString,
                       &FFs::CopyTo, &slot::Flush, &slot::Reset, &slot::Seek, &slot::Tell,
                       &slot::Length, &slot::Fill, &slot::FlushBuffer>(GCO_CLONE);
}

}  // namespace veltrip
