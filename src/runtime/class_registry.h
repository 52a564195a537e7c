// What the runtime's own files share about classes, beyond the public functions.
#pragma once

#include <atomic>
#include <cstddef>

#include "runtime/object.h"

namespace veltrip {

inline ClassRecord* ParentOf(const ClassRecord& record) {
  return record.fgParent ? *record.fgParent : nullptr;
}

inline bool HasClassFlag(const ClassRecord& record, uint32_t flags) {
  return __atomic_load_n(&record.fgClassFlags, __ATOMIC_ACQUIRE) & flags;
}

// Whether a host or a plug-in has defined the class, by its tables alone.
inline bool IsForeign(const ClassRecord& record) { return !HasClassFlag(record, kClassNative); }

// The class itself, or its nearest ancestor that the library defines.
inline NativeClass& NativeClassOf(ClassRecord& record) {
  if (IsForeign(record)) return NativeClassOf(*ParentOf(record));
  char* start = reinterpret_cast<char*>(&record) - offsetof(NativeClass, record);
  return *reinterpret_cast<NativeClass*>(start);
}

// Whether a native class declares a hook itself, and does not just inherit it.
template <typename Hook>
bool Declares(NativeClass& native, Hook NativeClass::Hooks::*hook) {
  ClassRecord* parent = ParentOf(native.record);
  return !parent || native.hooks.*hook != NativeClassOf(*parent).hooks.*hook;
}

// Returns a class to its uninitialised state; the FactoryDone slot of Generic.
void ResetClass(ClassRecord* record);

}  // namespace veltrip
