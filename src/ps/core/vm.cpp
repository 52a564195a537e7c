/*
 * Owns the memory of the interpreter: one global state and a stack of local levels, each with its
 * arena, streams and undo records. New objects go to the state that the allocation mode selects
 * and carry its level number. Stores into older objects log the former value in the newest level,
 * and CloseLevel plays that log back before the level goes. Before closing, the stacks must have
 * been through Rescue, which moves what it can and otherwise has whole levels kept.
 */
#include "ps/core/vm.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

#include "ps/core/operator.h"
#include "runtime/pse.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

// What a stream, a graphics state or a save level is taken to hold outside the arenas, so that a
// job that makes them without end meets VMerror.
constexpr size_t kNativeObjectSize = 4096;

// `vmstatus` reports a maximum that keeps ahead of the use, in whole steps.
constexpr int64_t kInitialMaximum = 10'000'000;
// With 9,200,000 bytes in use, one step more would pass 10,000,000, so GetStatus reports (9 + 2)
// steps, 11,000,000.
constexpr int64_t kMaximumStep = 1'000'000;

}  // namespace

void PsVm::Init() {
  Shutdown();
  global_ = std::make_unique<VmState>(budget_, 0, true);
  // The base level, which has no save. It makes an index into levels_ equal to the save depth.
  levels_.push_back(std::make_unique<VmState>(budget_, 0, false));
  released_file_ = FFsBuf::New(ByteView());
  released_file_->Close();
}

// A stream may flush into the memory of any older level, so all are closed before any is freed.
void PsVm::CloseStreams() {
  if (!global_) return;
  std::ranges::move(kept_, std::back_inserter(levels_));
  kept_.clear();
  // Kept levels were appended out of order; sorting by number lets the streams close from newest
  // to oldest.
  std::ranges::sort(levels_, {}, [](const auto& state) { return state->level; });
  std::for_each(levels_.rbegin(), levels_.rend(), std::mem_fn(&VmState::CloseStreams));
  global_->CloseStreams();
}

// Streams close while all memory is still there, then the levels go from the newest down, and the
// global state last. It may be called twice, or before Init.
void PsVm::Shutdown() {
  CloseStreams();
  while (!levels_.empty()) levels_.pop_back();
  global_.reset();
  released_file_ = nullptr;
  names_.Clear();
  level_ = highest_kept_level_ = 0;
  modes = {};
  access_limit = 0;
}

VmState& PsVm::StateFor(VmSpace space) {
  const bool global = space == VmSpace::kCurrent ? modes.global : space == VmSpace::kGlobal;
  return global ? *global_ : *levels_.back();
}

PsObject PsVm::Composite(PsType type, const void* body, size_t length, const VmState& home) {
  const PsObject object = PsObject::Pointing(type, body).WithLength(length).WithLevel(home.level);
  // Only a body in local memory carries the local mark, which IsGlobal and the store checks depend
  // on.
  return object.With(PsObject::kLocal, home.global ? 0 : PsObject::kLocal);
}

PsObject PsVm::NewString(size_t length) {
  if (length > kPsMaxLength) ERR_Raise(PSE::limitcheck);
  VmState& home = StateFor(VmSpace::kCurrent);
  auto* bytes = home.arena.Allocate<uint8_t>(length);
  std::fill_n(bytes, length, 0);
  return Composite(PsType::kString, bytes, length, home);
}

PsObject PsVm::NewString(std::span<const uint8_t> bytes) {
  const PsObject string = NewString(bytes.size());
  std::ranges::copy(bytes, string.AsString().begin());
  return string;
}

PsObject PsVm::NewString(std::string_view text) { return NewString(AsBytes(text)); }

PsObject* PsVm::NewElements(size_t length, VmState& home) {
  if (length > kPsMaxLength) ERR_Raise(PSE::rangecheck);
  return home.arena.Allocate<PsObject>(length);
}

PsObject PsVm::NewArray(size_t length) {
  VmState& home = StateFor(VmSpace::kCurrent);
  PsObject* elements = NewElements(length, home);
  std::uninitialized_value_construct_n(elements, length);
  return Composite(PsType::kArray, elements, length, home);
}

PsObject PsVm::NewArray(std::span<const PsObject> elements) {
  // A global array must take its elements through Store, which checks each one and logs those that
  // refer to a save level.
  if (modes.global) {
    const PsObject array = NewArray(elements.size());
    PutInterval(array, 0, elements);
    return array;
  }
  // An array of the current level may hold anything, and has nothing to log.
  VmState& home = *levels_.back();
  PsObject* copy = NewElements(elements.size(), home);
  std::ranges::transform(elements, copy, [&](PsObject object) { return object.StoredAt(level_); });
  return Composite(PsType::kArray, copy, elements.size(), home);
}

PsObject PsVm::NewRealArray(std::span<const float> numbers) {
  const PsObject array = NewArray(numbers.size());
  std::ranges::transform(numbers, array.Body<PsObject>(), PsObject::Real);
  return array;
}

PsObject PsVm::NewDict(size_t capacity) {
  if (capacity > kPsMaxLength) ERR_Raise(PSE::limitcheck);
  VmState& home = StateFor(VmSpace::kCurrent);
  return (new (home.arena.Allocate<PsDict>()) PsDict(*this, home, capacity))->Object();
}

PsObject PsVm::NewOperator(std::string_view name, const PsObject& body) {
  // An operator lives in global memory and outlasts every restore, so its body must not belong to
  // a save level.
  RT_ASSERT(body.Level() == 0);
  void* room = global_->arena.Allocate<PsProcedureOperator>();
  return PsObject::Operator(*new (room) PsProcedureOperator{{Name(name).AsText()}, body});
}

PsObject PsVm::NewOperator(std::string_view name, PsOpProc proc) {
  void* room = global_->arena.Allocate<PsOperator>();
  return PsObject::Operator(*new (room) PsOperator{Name(name).AsText(), proc});
}

PsObject PsVm::NewFile(Ref<FFs> stream, VmSpace space) {
  if (!stream) return BorrowedFile(nullptr);
  VmState& home = StateFor(space);
  // Counts the stream's native memory against the same budget as the arenas.
  home.arena.Charge(kNativeObjectSize + (stream->OwnsBuffer ? stream->BufferSize : 0));
  home.streams.push_back(std::move(stream));
  return BorrowedFile(home.streams.back().get()).WithLevel(home.level);
}

PsNativeCell& PsVm::NewCell(VmState& home) {
  home.arena.Charge(kNativeObjectSize);
  home.cells.push_front({nullptr, home.level});
  return home.cells.front();
}

void PsVm::SetCell(PsNativeCell& cell, Ref<Generic> object) {
  if (cell.store_level < level_) {
    // The copy is taken before store_level changes, so undoing brings back both the object and its
    // old level. Later changes at the same level need no record.
    levels_.back()->cell_log.push_back({&cell, cell});
    cell.store_level = level_;
  }
  cell.object = std::move(object);
}

size_t PsVm::Room() const {
  const size_t held = budget_.used + (budget_.held_outside ? budget_.held_outside() : 0);
  // The smaller of the two is subtracted, so that use above the limit gives 0 and does not wrap
  // around.
  return budget_.limit - std::min(held, budget_.limit);
}

void PsVm::Reserve(size_t bytes) {
  RequireRoom(bytes);
  budget_.used += bytes;
}

PsObject PsVm::NewGState(Ref<Generic> state, size_t held) {
  // Always local, since a graphics state refers to local objects whatever the allocation mode.
  levels_.back()->arena.Charge(held);
  PsNativeCell& cell = NewCell(*levels_.back());
  cell.object = std::move(state);
  return PsObject::Pointing(PsType::kGState, &cell).WithLevel(level_);
}

void PsVm::SetGState(const PsObject& gstate, Ref<Generic> state) {
  gstate.Require(PsType::kGState);
  SetCell(*gstate.Body<PsNativeCell>(), std::move(state));
}

void PsVm::Put(const PsObject& array, int64_t index, PsObject value) {
  PutInterval(array, index, {&value, 1});
}

void PsVm::PutInterval(const PsObject& array, int64_t index, std::span<const PsObject> values) {
  const size_t length = array.AsArray().size();
  // The sign is tested first, since a negative index would turn into a huge unsigned one in the
  // sum.
  if (index < 0 || index + values.size() > length) ERR_Raise(PSE::rangecheck);
  if (array.Access() != PsAccess::kUnlimited) RaiseInvalidAccess();

  PsObject* slots = array.Body<PsObject>() + index;
  // In order, so that a refused element leaves those before it stored; backwards only where the
  // source is a part of the same array that starts before the destination.
  const std::less<const PsObject*> before;
  // Putting the first three elements of [a b c d] at index 1 must give [a a b c]; going forwards
  // would overwrite b before it is read and give [a a a a]. std::less also orders pointers into
  // unrelated arrays.
  if (before(values.data(), slots) && before(slots, values.data() + values.size())) {
    for (size_t i = values.size(); i-- > 0;) Store(array, slots[i], values[i]);
  } else {
    for (size_t i = 0; i < values.size(); ++i) Store(array, slots[i], values[i]);
  }
}

// A global slot is logged when it receives an object of a save level. A local slot is logged when
// its array is older than the current level, and once per level: StoredAt marks the slot with the
// level, and the next store finds the mark.
void PsVm::Store(const PsObject& array, PsObject& slot, PsObject value) {
  CheckStore(array, value);
  if (slot.IsSameObject(value)) return;
  if (array.IsGlobal()) {
    if (value.Level() > 0)
      Log({.kind = UndoKind::kGlobalElement, .element = &slot, .old_value = slot});
  } else if (array.Level() < level_ && slot.StoreLevel() != level_) {
    Log({.kind = UndoKind::kLocalElement, .element = &slot, .old_value = slot});
  }
  slot = value.StoredAt(level_);
}

void PsVm::RaiseInvalidAccess() { ERR_Raise(PSE::invalidaccess); }

void PsVm::RaiseVmError() { ERR_Raise(PSE::VMerror); }

void PsVm::Log(const UndoRecord& record) {
  // No restore goes below the base level, so nothing there needs undoing.
  if (level_ == 0) return;
  VmState& state = *levels_.back();
  auto* logged = new (state.arena.Allocate<UndoRecord>()) UndoRecord(record);
  // The newest record comes first, so undoing ends with the oldest value, the one from before the
  // save. The records lie in the level's own arena and go with it.
  logged->older = std::exchange(state.undo_log, logged);
}

void PsVm::Undo(const UndoRecord& record) {
  if (record.dict) {
    // A global element gets its old value back only if it still refers to a save level; one that
    // has since received a level 0 object keeps it.
    record.dict->Undo(record);
  } else if (record.kind == UndoKind::kLocalElement || record.element->Level() > 0) {
    *record.element = record.old_value;
  }
}

PsVm::Status PsVm::GetStatus() {
  VmState& state = StateFor(VmSpace::kCurrent);
  // Global use is one arena, while local use is the sum over all open levels.
  int64_t used = state.global ? static_cast<int64_t>(state.arena.Used()) : 0;
  if (!state.global) {
    for (const auto& level : levels_) used += static_cast<int64_t>(level->arena.Used());
  }
  int64_t maximum = std::max<int64_t>(state.reported_maximum, kInitialMaximum);
  if (used + kMaximumStep >= maximum) maximum = (used / kMaximumStep + 2) * kMaximumStep;
  state.reported_maximum = SaturateCast<int32_t>(maximum);
  return {static_cast<int32_t>(SaveDepth()), SaturateCast<int32_t>(used), state.reported_maximum};
}

PsObject PsVm::OpenLevel() {
  // A kept level's number is never used again: its objects would pass for those of the new level,
  // and stores into them would go unlogged.
  const PsLevel below = std::max(level_, highest_kept_level_);
  // Numbers can run ahead of the depth: if level 3 was kept and level 1 is current, the next level
  // is 4.
  if (below == std::numeric_limits<PsLevel>::max()) ERR_Raise(PSE::limitcheck);

  auto state = std::make_unique<VmState>(budget_, below + 1, false);
  state->save_id = ++save_count_;
  state->modes_before = modes;
  state->reported_maximum = levels_.back()->reported_maximum;
  levels_.push_back(std::move(state));
  level_ = below + 1;
  // The save object holds a serial number, not a pointer, so DepthOf can tell that its level has
  // been closed.
  return {PsType::kSave, save_count_};
}

size_t PsVm::DepthOf(const PsObject& save) const {
  save.Require(PsType::kSave);
  for (size_t depth = SaveDepth(); depth > 0; --depth) {
    if (levels_[depth]->save_id == save.value_) return depth;
  }
  ERR_Raise(PSE::invalidrestore);
}

bool PsVm::IsLaterSave(const PsObject& object, size_t depth) const {
  if (object.Type() != PsType::kSave) return false;
  // Starts one past `depth`, because the save being restored may itself lie on the stack.
  return std::any_of(levels_.begin() + static_cast<ptrdiff_t>(depth) + 1, levels_.end(),
                     [&](const auto& state) { return state->save_id == object.value_; });
}

void PsVm::KeepOpenLevels() {
  for (const auto& state : levels_) state->kept = true;
  // An array or dictionary can refer to bodies in any open level, so all of them are kept, not
  // just its own.
  highest_kept_level_ = std::max(highest_kept_level_, level_);
}

void PsVm::Rescue(PsObject& object, size_t depth) {
  if (object.Level() < LevelAt(depth)) return;
  if (object.IsString()) {
    // The level below the one being closed survives the restore, so the copy can live there.
    VmState& home = *levels_[depth - 1];
    auto* bytes = home.arena.Allocate<uint8_t>(object.Length());
    std::ranges::copy(object.AsString(), bytes);
    object = object.WithLevel(home.level);
    object.value_ = reinterpret_cast<uintptr_t>(bytes);
  } else if (object.IsFile()) {
    object = object.WithLevel(0);
    object.value_ = reinterpret_cast<uintptr_t>(released_file_.get());
  } else {
    KeepOpenLevels();
  }
}

void PsVm::CloseLevel() {
  VmState& state = *levels_.back();
  // A stream may write to memory as it closes, so this comes before the undo. The streams of a
  // kept level stay open until CloseStreams.
  if (!state.kept) state.CloseStreams();
  for (; state.undo_log; state.undo_log = state.undo_log->older) Undo(*state.undo_log);
  for (; !state.cell_log.empty(); state.cell_log.pop_back()) {
    *state.cell_log.back().cell = std::move(state.cell_log.back().old);
  }
  modes = state.modes_before;

  // Moves the level out, so that the pop below removes an empty pointer and its memory stays
  // valid.
  if (state.kept) kept_.push_back(std::move(levels_.back()));
  levels_.pop_back();
  // Read from the level itself, as subtracting 1 would be wrong where numbers were skipped.
  level_ = levels_.back()->level;
}

}  // namespace veltrip
