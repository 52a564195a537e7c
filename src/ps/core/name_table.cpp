#include "ps/core/name_table.h"

#include <algorithm>

#include "graphics/dv_progress.h"
#include "ps/core/vm_state.h"

namespace veltrip {
namespace {

// Enough for the system dictionary and a font or two.
constexpr size_t kInitialSlots = 4096;
constexpr size_t kSlotSize = sizeof(void*);  // a slot holds one pointer
constexpr size_t kSlotsClearedPerStep = size_t{1} << 16;

constexpr uint32_t kFnvOffset = 2166136261;
constexpr uint32_t kFnvPrime = 16777619;

}  // namespace

uint32_t PsNameTable::Hash(std::string_view text) {
  uint32_t hash = kFnvOffset;
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * kFnvPrime;
  return hash ^ (hash >> 15);  // tables use the low bits, which the multiplication mixes least
}

const PsName& PsNameTable::Intern(std::string_view text, VmArena& arena) {
  if (count_ * 2 >= slots_.size()) Grow(arena);
  const uint32_t hash = Hash(text);
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  for (; slots_[slot]; slot = (slot + 1) & mask) {
    if (slots_[slot]->hash == hash && slots_[slot]->text == text) return *slots_[slot];
  }

  char* copy = arena.Allocate<char>(text.size() + 1);
  *std::copy(text.begin(), text.end(), copy) = '\0';
  slots_[slot] = new (arena.Allocate<PsName>()) PsName{.text = {copy, text.size()}, .hash = hash};
  ++count_;
  return *slots_[slot];
}

void PsNameTable::Grow(VmArena& arena) {
  const size_t count = std::max(kInitialSlots, slots_.size() * 2);
  arena.Charge((count - slots_.size()) * kSlotSize);
  std::vector<const PsName*> slots;
  slots.reserve(count);
  while (slots.size() < count) {  // cleared a piece at a time, which takes long for a large table
    slots.resize(std::min(count, slots.size() + kSlotsClearedPerStep));
    if (progress_) progress_->Pass(1);
  }
  const size_t mask = slots.size() - 1;
  size_t moved = 0;
  for (const PsName* name : slots_) {
    if (!name) continue;
    size_t slot = name->hash & mask;
    while (slots[slot]) slot = (slot + 1) & mask;
    slots[slot] = name;
    if (progress_ && ++moved % DvProgress::kEntriesPerStep == 0) progress_->Pass(1);
  }
  slots_ = std::move(slots);
}

}  // namespace veltrip
