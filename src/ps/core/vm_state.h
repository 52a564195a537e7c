// The storage behind PsVm: one VmState for global VM and one for each save level.
// Each holds an arena that is freed in one sweep, the native objects it owns, and an undo log.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "ps/core/object.h"
#include "runtime/memory.h"
#include "runtime/object.h"

namespace veltrip {

struct VmModes {
  bool global = true;    // new composite objects go to global VM
  bool packing = false;  // scanned procedures are packed
  int32_t object_format = 1;
};

// The bytes that all arenas of one interpreter hold, and may hold together with what the job holds
// elsewhere.
struct VmBudget {
  // Whether `more` bytes would still fit.
  bool Fits(size_t more) const {
    const size_t outside = held_outside ? held_outside() : 0;
    return used <= limit && outside <= limit - used && more <= limit - used - outside;
  }

  size_t used = 0;
  size_t limit = std::numeric_limits<int32_t>::max();
  std::function<size_t()> held_outside;  // memory that changes too often to be charged
};

class VmArena {
 public:
  explicit VmArena(VmBudget& budget) : budget_(budget) {}
  VmArena(const VmArena&) = delete;
  VmArena& operator=(const VmArena&) = delete;
  ~VmArena() { budget_.used -= charged_; }

  // Uninitialised room, at an address of its own even for a count of 0. Raises VMerror.
  template <typename T>
  T* Allocate(size_t count = 1) {
    const size_t size = (std::max<size_t>(count * sizeof(T), 1) + kAlignment - 1) & -kAlignment;
    if (size > left_) return reinterpret_cast<T*>(AllocateInNewChunk(size));
    left_ -= size;
    return reinterpret_cast<T*>(std::exchange(next_, next_ + size));
  }
  // Counts memory held elsewhere against the budget, until the arena ends.
  void Charge(size_t size);
  size_t Used() const { return charged_ - left_; }

 private:
  static constexpr size_t kAlignment = 8;

  std::byte* AllocateInNewChunk(size_t size);

  VmBudget& budget_;
  std::vector<Buffer<std::byte>> chunks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t charged_ = 0;
};

// A place in VM for a native object: the body of a gstate, or a dictionary's attachment.
struct PsNativeCell {
  Ref<Generic> object;
  PsLevel store_level = 0;  // at first, the level that the cell belongs to
};

enum class UndoKind : uint8_t { kLocalElement, kGlobalElement, kDictValue, kDictInsert };

// How to take one change back. A change to a global container is logged only when it stores an
// object that `restore` may free, and is taken back only if such an object is still there.
struct UndoRecord {
  const UndoRecord* older = nullptr;
  UndoKind kind = UndoKind::kLocalElement;
  PsObject* element = nullptr;
  PsDict* dict = nullptr;
  PsObject key;
  PsObject old_value;
};

struct VmState {
  struct CellChange {
    PsNativeCell* cell = nullptr;
    PsNativeCell old;
  };

  VmState(VmBudget& budget, PsLevel save_level, bool is_global);
  ~VmState();

  // Closes the streams, newest first, so that each flushes into a target that is still open.
  void CloseStreams();

  VmArena arena;
  PsLevel level;
  bool global;
  bool kept = false;  // stays until shutdown, even when it is restored
  uint32_t save_id = 0;
  int32_t reported_maximum = 0;
  VmModes modes_before;
  const UndoRecord* undo_log = nullptr;
  std::vector<CellChange> cell_log;
  std::forward_list<PsNativeCell> cells;
  std::vector<Ref<FFs>> streams;
};

}  // namespace veltrip
