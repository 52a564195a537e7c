// The life of an object, and the operations that every method table starts with.
#include "runtime/object.h"

#include <cstring>

#include "runtime/class_registry.h"
#include "runtime/memory.h"
#include "runtime/method_tables.h"
#include "runtime/pg_array.h"

namespace veltrip {
namespace {

static_assert(sizeof(ObjectHeader) == 24 && offsetof(ObjectHeader, flags) == 23);
static_assert(sizeof(ClassRecord) == 104 && sizeof(MethodTable) == 16);

// The count while an object is destroyed, which makes retaining and releasing it harmless.
constexpr int32_t kDying = -9876;
constexpr uint8_t kObjectPooled = 2;
constexpr size_t kVtablePointerSize = sizeof(Generic) - sizeof(ObjectHeader);

bool IsCounted(const Generic& object, const ClassRecord& record) {
  return !(object.flags & kObjectInPlace) || !HasClassFlag(record, kClassInPlaceUncounted);
}

void CountDeath(ClassRecord& record) {
  const std::atomic_ref live(record.fgLiveCount);
  // The end of the runtime has forgotten the objects that outlive it.
  if (live.fetch_sub(1, std::memory_order_relaxed) <= 0)
    live.fetch_add(1, std::memory_order_relaxed);
}

FxAlloc& PoolOf(const ClassRecord& record) { return *static_cast<FxAlloc*>(record.fgPool); }

// Whether instances can be made from the tables alone: those of Generic, and of a host's class
// whose nearest ancestor in the library provides ConstructForeign.
bool IsBuiltFromTables(ClassRecord& record) {
  return (IsForeign(record) || !ParentOf(record)) &&
         Declares(NativeClassOf(record), &NativeClass::Hooks::construct_foreign);
}

Generic* Alloc(ClassRecord* c, void* storage, size_t size) {
  if (HasClassFlag(*c, kClassAbstract)) {
    rt_Failure_Exit("assert: !(c->fgClassFlags & kClassAbstract)");
  }
  if (!IsBuiltFromTables(*c)) return nullptr;
  NativeClass& native = NativeClassOf(*c);
  if (size == 0) size = c->fgInstanceSize;
  RT_ASSERT(c->fgInstanceSize >= native.record.fgInstanceSize);

  void* memory = nullptr;
  uint8_t flags = 0;
  if (storage && size >= kVtablePointerSize + c->fgInstanceSize) {
    memory = std::memset(storage, 0, size);
    flags = kObjectInPlace;
  } else if (c->fgPool) {
    RT_ASSERT(size == c->fgInstanceSize);
    memory = std::memset(PoolOf(*c).AllocLocked(), 0, kVtablePointerSize + size);
    flags = kObjectPooled;
  } else {
    RT_ASSERT(size >= c->fgInstanceSize);
    memory = rt_calloc(CheckedAdd(kVtablePointerSize, size));
  }
  Generic* object = native.hooks.construct_foreign(memory);
  object->flags = flags;
  internal::Enroll(*object, *c);
  return object;
}

ClassRecord* IsAncestorOf(ClassRecord* record, ClassRecord* other) {
  for (const ClassRecord* at = other; at; at = ParentOf(*at))
    if (at == record) return other;
  return nullptr;
}

ObjectHeader* CastByRecord(ClassRecord* record, ObjectHeader* object) {
  if (!object || !object->methods || !object->methods->owner) return nullptr;
  return CallClassSlot<ClassRecord*>(record, GCO_IS_ANCESTOR_OF, object->methods->owner) ? object
                                                                                         : nullptr;
}

ObjectHeader* Clone(Generic& object) {
  ClassRecord* record = object.GetClass();
  if (const auto clone = NativeClassOf(*record).hooks.clone) return clone(object);
  if (!IsForeign(*record)) return nullptr;
  auto* copy =
      CallClassSlot<ObjectHeader*>(record, GCO_ALLOC, static_cast<void*>(nullptr), size_t{});
  if (copy)
    std::memcpy(copy + 1, ToHeader(&object) + 1, record->fgInstanceSize - sizeof(ObjectHeader));
  return copy;
}

void Dispose(Generic& object) { object.Dispose(); }

void DoNothing() {}

}  // namespace

void internal::Enroll(Generic& object, ClassRecord& record) {
  object.methods = record.fgInstanceMethods;
  if (!IsCounted(object, record)) return;
  const int32_t live =
      std::atomic_ref(record.fgLiveCount).fetch_add(1, std::memory_order_relaxed) + 1;
  const std::atomic_ref peak(record.fgPeakCount);
  if (live > peak.load(std::memory_order_relaxed)) peak.store(live, std::memory_order_relaxed);
}

Generic::~Generic() {
  if (props) FromHeader(std::exchange(props, nullptr))->Release();
}

// Not rt_calloc: the system's calloc passes by its fast per-thread cache.
void* Generic::operator new(size_t size) { return std::memset(rt_alloc(size), 0, size); }

void Generic::operator delete(void* memory) { rt_free(memory); }

void Generic::BecomePermanent() {
  refCount = INT32_MIN;
  rt_Warningf("Overly-Used object %x Class %s will never be freed", ToHeader(this),
              GetClass()->fgName);
}

void Generic::Destroy() noexcept {
  refCount = kDying;
  if (!IsForeign(*GetClass())) return Dispose();
  WarnOnError([this] { CallSlot(*this, GCO_DESTROY); });
}

void Generic::Dispose() noexcept {
  refCount = kDying;
  Finalize();
  ClassRecord& record = *GetClass();
  if (IsCounted(*this, record)) CountDeath(record);

  const uint8_t storage = flags;
  void* memory = dynamic_cast<void*>(this);
  this->~Generic();
  if (storage & kObjectPooled) {
    PoolOf(record).FreeLocked(memory);
  } else if (!(storage & kObjectInPlace)) {
    rt_free(memory);
  }
}

Generic* Generic::ConstructForeign(void* memory) { return ::new (memory) Generic(); }

void Generic::FillTables(MethodTables& tables) {
  tables.ClassSlots<&DoNothing, &ResetClass, &Alloc, &IsAncestorOf, &CastByRecord>(0);
  tables.InstanceSlots<&veltrip::Dispose, &Generic::Retain, &Generic::Release, &Clone>(0);
}

}  // namespace veltrip

using namespace veltrip;

void* GCO_Use(void* object) {
  if (object) CallSlot(*FromHeader(object), GCO_RETAIN);
  return object;
}

void GCO_Discard(void* object) {
  if (object) CallSlot<int32_t>(*FromHeader(object), GCO_RELEASE);
}

int32_t GCO_RefCount(const void* object) { return object ? FromHeader(object)->RefCount() : 0; }
