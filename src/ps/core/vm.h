// Virtual memory: makes names and composite objects, and keeps the save levels with their undo
// logs. A PsObject that native code holds stays valid for the whole of the operator that got it,
// whatever PostScript that operator runs; to keep one longer, keep it with a graphics state, a
// dictionary's attachment or anything else that `restore` drops with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/dv_progress.h"
#include "ps/core/dict.h"
#include "ps/core/name_table.h"
#include "ps/core/object.h"
#include "ps/core/operator.h"
#include "ps/core/vm_state.h"
#include "runtime/object.h"

namespace veltrip {

enum class VmSpace : uint8_t { kCurrent, kLocal, kGlobal };

class PsVm {
 public:
  PsVm() = default;
  PsVm(const PsVm&) = delete;
  PsVm& operator=(const PsVm&) = delete;
  ~PsVm() { Shutdown(); }

  void Init();
  // The first step of Shutdown, after which only Shutdown may follow.
  void CloseStreams();
  void Shutdown();

  // A literal name. Any length is accepted: the language's limit is its callers' to apply.
  PsObject Name(std::string_view text) {
    return PsObject::Name(names_.Intern(text, GlobalState().arena));
  }

  // New literal objects in the VM of the allocation mode. More than kPsMaxLength elements raise
  // limitcheck (rangecheck for an array), and exhausted memory VMerror.
  PsObject NewString(size_t length);  // zero bytes
  PsObject NewString(std::string_view text);
  PsObject NewString(std::span<const uint8_t> bytes);
  PsObject NewArray(size_t length);  // nulls
  PsObject NewArray(std::span<const PsObject> elements);
  PsObject NewRealArray(std::span<const float> numbers);
  PsObject NewDict(size_t capacity = 0);
  // An operator that runs `body`, which must be of level 0.
  PsObject NewOperator(std::string_view name, const PsObject& body);
  // A native operator named at run time.
  PsObject NewOperator(std::string_view name, PsOpProc proc);
  // The VM closes and releases the stream, which may be null, when it ends. A stream that refers
  // to a local object (a string, a procedure or a file of Level() above 0) belongs in kLocal.
  PsObject NewFile(Ref<FFs> stream, VmSpace space = VmSpace::kCurrent);
  // A file object over a stream that outlives the VM, or over none.
  static PsObject BorrowedFile(FFs* stream) { return PsObject::Pointing(PsType::kFile, stream); }
  // A gstate object never changes its state in place: SetGState gives it another, and `restore`
  // gives back the old one.
  // `held` is the memory that the state holds of its own, beyond a small native object.
  PsObject NewGState(Ref<Generic> state, size_t held = 0);
  void SetGState(const PsObject& gstate, Ref<Generic> state);

  // Store into an array, with its checks: typecheck, rangecheck, and invalidaccess for an array
  // that is not writable or for breaking the global/local rule.
  void Put(const PsObject& array, int64_t index, PsObject value);
  void PutInterval(const PsObject& array, int64_t index, std::span<const PsObject> values);
  // The global/local rule: raises invalidaccess for a local value in a global container, unless
  // `access_limit` is negative.
  void CheckStore(const PsObject& container, const PsObject& value) const {
    if (!value.IsGlobal() && container.IsGlobal() && access_limit >= 0) RaiseInvalidAccess();
  }

  struct Status {
    int32_t level = 0;
    int32_t used = 0;
    int32_t maximum = 0;
  };
  Status GetStatus();  // as `vmstatus` reports it
  // The memory that the job may hold, in its VM and in the native objects counted here; beyond it,
  // VMerror.
  void SetLimit(size_t bytes) { budget_.limit = bytes; }
  // Counts memory held outside VM against the same limit, until Unreserve gives it back.
  void Reserve(size_t bytes);
  void Unreserve(size_t bytes) { budget_.used -= std::min(bytes, budget_.used); }
  // Counts what the job holds outside VM, as `measure` answers it, with what VM holds. Null stops.
  void MeasureOutside(std::function<size_t()> measure) {
    budget_.held_outside = std::move(measure);
  }
  // How much more the job may hold.
  size_t Room() const;
  // Raises VMerror unless the job could hold that much more.
  void RequireRoom(size_t bytes) const {
    if (!budget_.Fits(bytes)) RaiseVmError();
  }

  // Told of long work inside one step of the executive, such as a large table built again, so
  // that a host that asks to stop is heard during it. Null for none.
  void SetProgress(DvProgress* progress) {
    progress_ = progress;
    names_.SetProgress(progress);
  }
  // One step of such work; raises Abort when the host asks for that.
  void PassWork() const {
    if (progress_) progress_->Pass(1);
  }

  // The number of open saves. PSMEM_Save and PSMEM_Restore (ps/core/save.h) change it.
  size_t SaveDepth() const { return levels_.size() - 1; }
  PsLevel Level() const { return level_; }

  // The steps of saving and restoring, for ps/core/save.cpp.
  PsObject OpenLevel();
  // The depth that a save object opened; raises invalidrestore when it is no longer open.
  size_t DepthOf(const PsObject& save) const;
  PsLevel LevelAt(size_t depth) const { return levels_[depth]->level; }
  bool IsLaterSave(const PsObject& object, size_t depth) const;
  // Makes sure that no open level is ever freed, since something still refers to them.
  void KeepOpenLevels();
  // Makes an object that will outlive the level at `depth` safe to use afterwards.
  void Rescue(PsObject& object, size_t depth);
  // Undoes the changes of the current level and frees it.
  void CloseLevel();

  // What `save` records and `restore` brings back.
  VmModes modes;
  // Moved by `limitaccess`.
  int64_t access_limit = 0;

 private:
  friend class PsDict;

  VmState& GlobalState() { return *global_; }
  VmState& StateFor(VmSpace space);
  static PsObject Composite(PsType type, const void* body, size_t length, const VmState& home);
  PsObject* NewElements(size_t length, VmState& home);
  void Store(const PsObject& array, PsObject& slot, PsObject value);
  void Log(const UndoRecord& record);
  static void Undo(const UndoRecord& record);
  PsNativeCell& NewCell(VmState& home);
  void SetCell(PsNativeCell& cell, Ref<Generic> object);
  [[noreturn]] static void RaiseInvalidAccess();
  [[noreturn]] static void RaiseVmError();

  VmBudget budget_;
  DvProgress* progress_ = nullptr;
  PsNameTable names_;
  std::unique_ptr<VmState> global_;
  std::vector<std::unique_ptr<VmState>> levels_;
  std::vector<std::unique_ptr<VmState>> kept_;  // restored, but still referred to
  Ref<FFs> released_file_;  // stands in for the stream of a file that has outlived its level
  PsLevel level_ = 0;
  PsLevel highest_kept_level_ = 0;
  uint32_t save_count_ = 0;
};

inline bool PsDict::MustRecordReplacement(const PsObject& found, const PsObject& value) const {
  const PsLevel level = vm_->Level();
  return home_->global ? value.Level() > 0 : home_->level < level && found.StoreLevel() != level;
}

inline void PsDict::Replace(const PsObject& key, const PsObject& found, PsObject value) {
  if (found.IsSameObject(value)) return;
  if (MustRecordReplacement(found, value)) Log(UndoKind::kDictValue, key, found);
  const_cast<PsObject&>(found) = value.StoredAt(vm_->Level());  // the entry is the dictionary's
  ++serial_;
}

inline bool PsDict::ReplaceUnrecorded(const PsObject& found, PsObject value) {
  if (found.IsSameObject(value)) return true;
  if (MustRecordReplacement(found, value)) return false;
  const_cast<PsObject&>(found) = value.StoredAt(vm_->Level());  // the entry is the dictionary's
  ++serial_;
  return true;
}

}  // namespace veltrip
