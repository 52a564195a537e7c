// Streams at the boundary: the slots through which a host calls any stream, and the adapter through
// which the library calls a stream or a filter that a host has defined.
#include <cstdlib>
#include <cstring>

#include "runtime/class_registry.h"
#include "runtime/method_tables.h"
#include "stream/ffs_filter.h"
#include "veltrip/filter.h"

namespace veltrip {

static_assert(sizeof(FFs) == sizeof(void*) + sizeof(FFsObject) && sizeof(FFsObject) == 88);

// The class operations that make a host's streams. They answer null for the library's own classes.
class FFsForeign {
 public:
  static Ref<FFs> New(ClassRecord* record, uint8_t* buffer, size_t size) {
    auto stream = Ref<FFs>::Adopt(FromHeader<FFs>(
        CallClassSlot<ObjectHeader*>(record, GCO_ALLOC, static_cast<void*>(nullptr), size_t{})));
    if (stream && buffer) stream->UseBuffer({buffer, size}, false);
    if (stream && !buffer) stream->AllocateBuffer(size ? size : DefaultBufferSize(*record));
    return stream;
  }

  static Ref<FFs> NewFilter(ClassRecord* record, Ref<FFs> file, StreamMode mode, uint8_t* buffer,
                            size_t size) {
    Ref<FFs> stream = New(record, buffer, size);
    if (FFsFilter* filter = Cast<FFsFilter>(stream)) {
      filter->StackOn(std::move(file));
      filter->Mode = mode;
    }
    return stream;
  }

  // Through the table, since a subclass may have a constructor of its own.
  static ObjectHeader* OpenFilter(ClassRecord* record, ObjectHeader* file, StreamMode mode) {
    return CallClassSlot<ObjectHeader*>(record, FFS_FILTER_NEW, file, mode,
                                        static_cast<uint8_t*>(nullptr), size_t{});
  }

 private:
  // A stream class may keep it as the first word of its static data.
  static size_t DefaultBufferSize(const ClassRecord& record) {
    uint32_t size = 0;
    if (record.fgClassSize >= sizeof record + sizeof size) {
      std::memcpy(&size, &record + 1, sizeof size);
    }
    return size ? size : FFs::kDefaultBufferSize;
  }
};

namespace {

// Sends the library's virtual calls to the slots of a host's subclass of Native. The host's fields
// follow those of Native, so this class must add none.
template <typename Native>
class TableStream final : public Native {
 public:
  template <typename... Arguments>
  explicit TableStream(Arguments... arguments) : Native(arguments...) {}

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
  FFs* CallForStream(int slot, auto... arguments) {
    return FromHeader<FFs>(CallSlot<ObjectHeader*>(*this, slot, arguments...));
  }
};

// A negative count of stop bytes adds the binary tokens to them.
size_t ReadUntil(FFs& stream, uint8_t* out, size_t size, const char* stops, int32_t stop_count,
                 int32_t* stop) {
  const StopBytes set({stops, static_cast<size_t>(std::abs(stop_count))}, stop_count < 0);
  const FFs::ReadUntilResult result = stream.ReadUntil({out, size}, set);
  if (stop) *stop = result.stop;
  return result.count;
}

// A host's stream arrives in these slots because it inherits them or calls its parent. It needs the
// behaviour of Native itself: a virtual call would lead back to its table.
#define CALL_NATIVE(stream, call) \
  (IsForeign(*(stream).GetClass()) ? (stream).Native::call : (stream).call)

template <typename Native>
struct StreamSlots {
  static void FillTable(MethodTables& tables) {
    tables.InstanceSlots<&Clone, &Base, &SetBase, &Source, &Read, &Write, &Close, &FFs::IsOpen,
                         &ReadUntil, &FFs::PutString, &FFs::CopyTo, &Flush, &Reset, &Seek, &Tell,
                         &Length, &Fill, &FlushBuffer>(GCO_CLONE);
  }

  static Ref<FFs> Clone(Native& stream) { return CALL_NATIVE(stream, Clone()); }
  static FFs* Base(Native& stream) { return CALL_NATIVE(stream, Base()); }
  static FFs* Source(Native& stream) { return CALL_NATIVE(stream, Source()); }
  static void Close(Native& stream) { CALL_NATIVE(stream, Close()); }
  static void Flush(Native& stream) { CALL_NATIVE(stream, Flush()); }
  static void Reset(Native& stream) { CALL_NATIVE(stream, Reset()); }
  static int64_t Tell(Native& stream) { return CALL_NATIVE(stream, Tell()); }
  static int64_t Length(Native& stream) { return CALL_NATIVE(stream, Length()); }
  static int32_t Fill(Native& stream) { return CALL_NATIVE(stream, Fill()); }

  static Ref<FFs> SetBase(Native& stream, Transferred<FFs> base) {
    return CALL_NATIVE(stream, SetBase(std::move(base.object)));
  }

  static size_t Read(Native& stream, uint8_t* out, size_t count) {
    return CALL_NATIVE(stream, Read({out, count}));
  }

  static size_t Write(Native& stream, const uint8_t* data, size_t count) {
    return CALL_NATIVE(stream, Write({data, count}));
  }

  static bool Seek(Native& stream, int64_t offset, SeekOrigin origin) {
    return CALL_NATIVE(stream, Seek(offset, origin));
  }

  static bool FlushBuffer(Native& stream) {
    const bool pending = stream.WritePtr != stream.Buffer;
    CALL_NATIVE(stream, FlushBuffer());
    return pending;
  }
};

}  // namespace

Generic* FFs::ConstructForeign(void* memory) {
  return ::new (memory) TableStream<FFs>(StreamMode{}, size_t{});
}

Generic* FFsFilter::ConstructForeign(void* memory) {
  return ::new (memory) TableStream<FFsFilter>();
}

Generic* FFswEOD::ConstructForeign(void* memory) { return ::new (memory) TableStream<FFswEOD>(); }

void FFs::FillTables(MethodTables& tables) {
  tables.ClassSlots<&FFsForeign::New>(FFS_NEW);
  StreamSlots<FFs>::FillTable(tables);
}

void FFsFilter::FillTables(MethodTables& tables) {
  tables.ClassSlots<&FFsForeign::OpenFilter, &FFsForeign::NewFilter>(FFS_FILTER_OPEN);
  StreamSlots<FFsFilter>::FillTable(tables);
}

void FFswEOD::FillTables(MethodTables& tables) { StreamSlots<FFswEOD>::FillTable(tables); }

}  // namespace veltrip
