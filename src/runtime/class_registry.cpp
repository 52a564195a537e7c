// Initialising, finding and ending classes, and the counted start and end of the runtime.
#include "runtime/class_registry.h"

#include <cstring>
#include <mutex>
#include <span>

#include "platform/fault.h"
#include "runtime/method_tables.h"
#include "runtime/pg_array.h"
#include "runtime/scope.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

// Whoever takes both takes the registry lock first.
constinit ThreadSpinLock registry_lock{ThreadSpinLock::Kind::kNesting};
constinit ThreadSpinLock start_lock;

constinit int32_t start_count = 0;
constinit bool started_implicitly = false;
// Keeps a class that is used during the shutdown, when the count is already zero, from counting as
// a new start.
constinit bool ending = false;

ClassRecord*& NewestClass() { return internal::RecordOf<Generic>()->fgRegistry; }

// Releases what was written before, for the acquiring load in HasClassFlag: a thread that sees
// kClassInitialized without the lock also sees the filled tables.
void SetFlags(ClassRecord& record, uint32_t flags) {
  std::atomic_ref(record.fgClassFlags).fetch_or(flags, std::memory_order_release);
}

void ClearFlags(ClassRecord& record, uint32_t flags) {
  std::atomic_ref(record.fgClassFlags).fetch_and(~flags, std::memory_order_release);
}

std::span<MethodSlot> SlotsOf(MethodTable* table) { return {GCO_SLOTS(table), table->count}; }

void UnimplementedMethod() { rt_Failure_Exit("unimplemented method"); }

// The parent's table is a prefix of the class's own. With a parent of A, B, own slots of null, C,
// null become A, C, null.
void InheritSlots(std::span<MethodSlot> own, std::span<MethodSlot> parent) {
  const size_t o = parent.size(), n = own.size();
  RT_ASSERT(o <= n);
  for (size_t i = 0; i < o; ++i)
    if (!own[i]) own[i] = parent[i];
}

// Answers whether every slot holds a real operation.
bool PlugEmptySlots(std::span<MethodSlot> slots) {
  bool complete = true;
  for (MethodSlot& slot : slots) {
    if (!slot) slot = UnimplementedMethod;
    complete &= slot != UnimplementedMethod;
  }
  return complete;
}

void CompleteTables(ClassRecord& record) {
  NativeClass& native = NativeClassOf(record);
  // Filled once, even if the class is reset and started again. For a foreign class this is its
  // native ancestor, filled already because parents go first.
  if (!std::exchange(native.tables_filled, true) &&
      Declares(native, &NativeClass::Hooks::fill_tables)) {
    MethodTables tables(native.record);
    native.hooks.fill_tables(tables);
  }
  if (const ClassRecord* parent = ParentOf(record)) {
    InheritSlots(SlotsOf(record.fgInstanceMethods), SlotsOf(parent->fgInheritInstanceMethods));
    InheritSlots(SlotsOf(record.fgClassMethods), SlotsOf(parent->fgInheritClassMethods));
  }
  if (!PlugEmptySlots(SlotsOf(record.fgInstanceMethods))) SetFlags(record, kClassAbstract);
  // RunFactory calls a foreign class through these slots, so a gap there ends the process; native
  // classes go by their hooks.
  if (!PlugEmptySlots(SlotsOf(record.fgClassMethods)) && IsForeign(record))
    rt_Failure_Exit("unimplemented factory methods");
}

void RunFactory(ClassRecord& record, int slot, void (*NativeClass::Hooks::*hook)()) {
  if (IsForeign(record)) return CallClassSlot(&record, slot);
  NativeClass& native = NativeClassOf(record);
  if (Declares(native, hook)) (native.hooks.*hook)();
}

void CountStart() {
  if (start_count++ == 0) platform::InstallFaultHandlers();
}

// The caller holds the registry lock. Parents come first, as CompleteTables copies from their
// finished tables. A class in the middle of its own FactoryInit counts as started, which stops the
// recursion.
void InitialiseClass(ClassRecord& record) {
  constexpr uint32_t kStarted = kClassInitialized | kClassInitializing;
  if (HasClassFlag(record, kStarted)) return;
  if (ClassRecord* parent = ParentOf(record)) {
    InitialiseClass(*parent);
  } else if (start_count == 0 && !ending) {
    started_implicitly = true;
    CountStart();
  }
  if (HasClassFlag(record, kStarted)) return;  // the parent's FactoryInit has used it

  SetFlags(record, kClassInitializing);
  // Runs on an exception too: a class whose FactoryInit raises is neither linked nor marked, and
  // its next use tries again.
  const ScopeExit no_longer_initialising = [&] { ClearFlags(record, kClassInitializing); };
  CompleteTables(record);
  // A pool with blocks still in use outlives ResetClass and is taken up again. Blocks have room
  // for a pointer besides the instance: 48 bytes for 40 where pointers take 8.
  if (record.fgPoolPage && !record.fgPool)
    record.fgPool = new FxAlloc(sizeof(void*) + record.fgInstanceSize, record.fgPoolPage);
  RunFactory(record, GCO_FACTORY_INIT, &NativeClass::Hooks::factory_init);
  record.fgNext = std::exchange(NewestClass(), &record);
  SetFlags(record, kClassInitialized);
}

// Takes the class that `link` points to out of the registry.
void EndClass(ClassRecord*& link) {
  // Unlinked before FactoryDone runs, since that may start classes and so change the list.
  ClassRecord& record = *std::exchange(link, link->fgNext);
  WarnOnError([&] { RunFactory(record, GCO_FACTORY_DONE, &NativeClass::Hooks::factory_done); });
  ResetClass(&record);
}

void EndRuntime() {
  const ScopedValue is_ending(ending, true);
  do {  // ending one class may use, and so start, another
    GCO_ThreadExit();
    if (NewestClass()) EndClass(NewestClass());
  } while (NewestClass());
  ExpireThreadVars();
  platform::RemoveFaultHandlers();
}

}  // namespace

void ResetClass(ClassRecord* record) {
  // With objects still alive the pool must stay, as their storage is in it.
  if (auto* pool = static_cast<FxAlloc*>(record->fgPool); pool && pool->InUse() == 0) {
    delete pool;
    record->fgPool = nullptr;
  }
  record->fgNext = nullptr;
  std::atomic_ref(record->fgLiveCount).store(0, std::memory_order_relaxed);
  std::atomic_ref(record->fgPeakCount).store(0, std::memory_order_relaxed);
  ClearFlags(*record, kClassInitialized);
}

void StartRuntime(void (*preload)()) {
  const std::lock_guard registry(registry_lock), start(start_lock);
  CountStart();
  // Comes after CountStart, so that starting the root class does not count as an implicit start.
  Generic::Class();
  if (start_count == 1 && !started_implicitly && preload) preload();
}

}  // namespace veltrip

using namespace veltrip;

// Answers how many starts remain; a call too many does nothing. After an implicit start and one
// StartRuntime it takes two calls to end.
int32_t GCO_Done() {
  const std::lock_guard registry(registry_lock), start(start_lock);
  if (start_count > 0 && --start_count == 0) EndRuntime();
  return start_count;
}

ClassRecord* GCO_ClassInit(ClassRecord* record) {
  if (HasClassFlag(*record, kClassInitialized)) return record;
  const std::lock_guard lock(registry_lock);
  InitialiseClass(*record);
  return record;
}

ClassRecord* GCO_Class(ClassRecord* record) { return GCO_ClassInit(record); }

ClassRecord* GCO_FindClass(const char* name) {
  const std::lock_guard lock(registry_lock);
  ClassRecord* record = NewestClass();
  while (record && std::strcmp(record->fgName, name) != 0) record = record->fgNext;
  return record;
}

// Classes started by the visitor go to the head of the list and are not visited. A nonzero answer
// ends the walk and is returned.
int32_t GCO_ForEachClass(void* context, int32_t (*visitor)(void*, ClassRecord*)) {
  const std::lock_guard lock(registry_lock);
  for (ClassRecord* next = NewestClass(); next;) {
    ClassRecord* record = std::exchange(next, next->fgNext);  // the visitor may unregister it
    if (const int32_t result = visitor(context, record)) return result;
  }
  return 0;
}

// Answers 0 when the class has been ended or was not initialised. Otherwise it stays, and the
// answer is the number of its direct subclasses.
int32_t GCO_UnregisterClass(ClassRecord* record) {
  const std::lock_guard lock(registry_lock);
  if (!HasClassFlag(*record, kClassInitialized)) return 0;
  ClassRecord** found = nullptr;
  int32_t subclasses = 0;
  for (ClassRecord** link = &NewestClass(); *link; link = &(*link)->fgNext) {
    if (*link == record) found = link;
    subclasses += ParentOf(**link) == record;
  }
  RT_ASSERT(found);
  if (subclasses == 0) EndClass(*found);
  return subclasses;
}

void GCO_KeepDebugInfo() {}
