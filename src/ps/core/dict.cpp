/*
 * Keeps entries in an array in the order of insertion and finds them through a separate hash table
 * of positions. Lookups run through Probe with a matcher for the kind of key. Put and Undef locate
 * the entry, log what `restore` will need and only then change the tables; Undo later reverses a
 * record through the same Insert and Remove. The tables come from the home VM's arena, the first
 * of them at the first insertion. Adding, moving or removing a name's entry also clears that
 * name's remembered lookup, on which the dictionary stack relies.
 */
#include "ps/core/dict.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "ps/core/vm.h"
#include "runtime/pse.h"

namespace veltrip {
namespace {

constexpr uint32_t kSmallestRoom = 4;
// Programs ask for far more than they use, so a capacity is believed only this far.
constexpr uint32_t kLargestFirstRoom = 1024;

constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;

// The order of `forall` is that of a table of 512 buckets under this Pearson hash.
constexpr uint32_t kForallBuckets = 512;
constexpr std::array<uint8_t, 256> kPermutation = {
    59,  150, 203, 174, 45,  184, 216, 42,  228, 117, 116, 160, 171, 75,  110, 172, 80,  205, 31,
    65,  87,  120, 20,  82,  168, 28,  10,  217, 167, 16,  102, 250, 35,  178, 52,  164, 122, 223,
    118, 109, 176, 200, 98,  11,  22,  141, 192, 222, 147, 58,  143, 57,  208, 29,  12,  8,   37,
    186, 4,   71,  218, 62,  195, 138, 119, 173, 67,  221, 115, 113, 233, 111, 41,  21,  48,  219,
    198, 69,  232, 81,  225, 169, 13,  251, 153, 133, 107, 125, 47,  64,  104, 78,  86,  74,  91,
    182, 142, 33,  100, 248, 18,  24,  157, 244, 5,   124, 226, 99,  246, 44,  220, 166, 188, 40,
    121, 97,  1,   227, 149, 243, 89,  131, 238, 68,  23,  123, 79,  105, 214, 212, 201, 213, 249,
    39,  247, 56,  151, 108, 2,   25,  72,  242, 215, 83,  0,   159, 95,  155, 148, 129, 161, 224,
    158, 152, 53,  229, 55,  191, 255, 162, 38,  165, 3,   254, 144, 202, 19,  30,  114, 194, 60,
    240, 34,  183, 84,  210, 252, 204, 139, 70,  206, 6,   235, 175, 17,  199, 163, 73,  132, 231,
    14,  134, 15,  51,  112, 156, 90,  135, 43,  237, 96,  236, 76,  7,   245, 50,  190, 189, 88,
    85,  63,  197, 146, 209, 126, 77,  145, 46,  36,  27,  127, 32,  170, 241, 211, 179, 180, 130,
    207, 181, 61,  239, 101, 49,  106, 234, 193, 103, 187, 253, 140, 26,  9,   92,  177, 196, 66,
    137, 54,  93,  136, 185, 128, 94,  230, 154};

// Two Pearson passes over the same bytes, told apart by their seeds, give one byte each. Taken
// modulo 512, the result keeps all of `low` but just the lowest bit of `high`: 3 and 10 make 778,
// which is bucket 266.
uint32_t HTABLE_Hash16(std::string_view bytes) {
  uint8_t low = 0xAA;
  uint8_t high = 0x55;
  for (const char c : bytes) {
    low = kPermutation[low ^ static_cast<uint8_t>(c)];
    high = kPermutation[high ^ static_cast<uint8_t>(c)];
  }
  return high * 256 + low;
}

// The dictionary stack must look this name up again.
void ForgetLookup(const PsObject& key) {
  // The dictionary stack's stamps start at 1 and only rise, so 0 matches none of them.
  if (key.IsName()) key.AsName().lookup_stamp = 0;
}

}  // namespace

// `room_` stays 0 until the first insertion. The capacity must fit in 16 bits.
PsDict::PsDict(PsVm& vm, VmState& home, size_t capacity)
    : vm_(&vm), home_(&home), capacity_(static_cast<uint16_t>(capacity)) {}

PsObject PsDict::Object() const { return PsVm::Composite(PsType::kDict, this, 0, *home_); }

// Keys that Locate takes as equal must hash alike. The type is not mixed in; Locate compares it.
uint32_t PsDict::Hash(const PsObject& key) {
  if (key.IsName()) return key.AsName().hash;
  // The two zeros are equal but differ in the sign bit, which would send them to different slots.
  if (key.IsReal() && key.AsNumber() == 0) return 0;  // of either sign
  return static_cast<uint32_t>((key.value_ * kGoldenRatio) >> 32);
}

uint32_t PsDict::ForallBucket(const PsObject& key) {
  if (key.IsName()) return HTABLE_Hash16(key.AsText()) % kForallBuckets;
  // Addresses would make the order differ from run to run.
  if (!key.IsNumber() && !key.IsBoolean()) return 0;
  const auto bytes = std::bit_cast<std::array<char, 4>>(static_cast<uint32_t>(key.value_));
  return HTABLE_Hash16({bytes.data(), bytes.size()}) % kForallBuckets;
}

template <typename Matcher>
inline PsDictEntry* PsDict::Probe(uint32_t hash, Matcher matches) const {
  // Without a table `slots_` is null and the mask below would be all ones.
  if (room_ == 0) return nullptr;
  const uint32_t mask = room_ * 2 - 1;
  // Removed entries included, at most half of the slots are taken, so the probe meets a 0 and
  // ends. With room for 4 the mask is 7, and slot 7 is followed by slot 0.
  for (uint32_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    PsDictEntry& entry = entries_[slots_[slot] - 1];
    if (matches(entry.key)) return &entry;
  }
  return nullptr;
}

// Compares addresses, not text, which relies on there being one PsName for each text.
inline PsDictEntry* PsDict::Locate(const PsName& key) const {
  return Probe(key.hash,
               [&](const PsObject& stored) { return stored.IsName() && &stored.AsName() == &key; });
}

// A string must have become a name before it gets here, or its value bits would be hashed instead
// of its text. Types must agree, so the integer 1 and the real 1.0 are separate keys. Reals are
// also compared with Equals because the bits of 0.0 and -0.0 differ.
PsDictEntry* PsDict::Locate(const PsObject& key) const {
  return Probe(Hash(key), [&](const PsObject& stored) {
    if (stored.Type() != key.Type()) return false;
    return stored.value_ == key.value_ || (key.IsReal() && stored.Equals(key));
  });
}

const PsObject* PsDict::Find(const PsName& key) const {
  const PsDictEntry* entry = Locate(key);
  return entry ? &entry->value : nullptr;
}

// Searches by text without asking the VM for a name. It works only while PsNameTable::Hash agrees
// with the hash kept in each PsName.
const PsObject* PsDict::Find(std::string_view key) const {
  const PsDictEntry* entry =
      Probe(PsNameTable::Hash(key), [&](const PsObject& stored) { return stored.IsName(key); });
  return entry ? &entry->value : nullptr;
}

const PsObject* PsDict::Find(const PsObject& key) const {
  if (key.IsName()) return Find(key.AsName());
  if (key.IsString()) return Find(key.AsText());
  const PsDictEntry* entry = Locate(key);
  return entry ? &entry->value : nullptr;
}

PsObject PsDict::Get(std::string_view key) const {
  const PsObject* value = Find(key);
  if (!value) ERR_Raise(PSE::undefined);
  return *value;
}

bool PsDict::GetBool(std::string_view key, bool fallback) const {
  const PsObject* value = Find(key);
  return value ? value->AsBool() : fallback;
}

int32_t PsDict::GetInt(std::string_view key, int32_t fallback) const {
  const PsObject* value = Find(key);
  return value ? value->AsInt() : fallback;
}

float PsDict::GetReal(std::string_view key, float fallback) const {
  const PsObject* value = Find(key);
  return value ? value->AsNumber() : fallback;
}

std::optional<std::string_view> PsDict::GetName(std::string_view key) const {
  const PsObject* value = Find(key);
  return value ? std::optional(value->AsName().text) : std::nullopt;
}

std::optional<std::span<uint8_t>> PsDict::GetString(std::string_view key) const {
  const PsObject* value = Find(key);
  return value ? std::optional(value->AsString()) : std::nullopt;
}

std::optional<std::span<const PsObject>> PsDict::GetArray(std::string_view key) const {
  const PsObject* value = Find(key);
  return value ? std::optional(value->AsArray()) : std::nullopt;
}

PsDict* PsDict::GetDict(std::string_view key) const {
  const PsObject* value = Find(key);
  return value ? &value->AsDict() : nullptr;
}

bool PsDict::GetNumbers(std::string_view key, std::span<float> out) const {
  const PsObject* value = Find(key);
  if (!value) return false;
  // Checked before anything is written, so a wrong length leaves `out` as it was.
  if (value->AsArray().size() != out.size()) ERR_Raise(PSE::rangecheck);
  value->GetNumbers(out);
  return true;
}

void PsDict::Put(std::string_view key, PsObject value) { Put(vm_->Name(key), value); }

void PsDict::Put(const PsObject& key, PsObject value) {
  if (key.IsString()) return Put(key.AsText(), value);

  if (PsDictEntry* entry = key.IsName() ? Locate(key.AsName()) : Locate(key)) {
    return Replace(key, entry->value, value);
  }

  const PsLevel level = vm_->Level();
  // A global dictionary needs a record only if the key or value is local, since `restore` must
  // then take the entry out. A local one needs it only if it is older than the current level; a
  // younger one goes away as a whole.
  const bool must_log = home_->global ? key.Level() > 0 || value.Level() > 0 : IsOlderThanLevel();
  // The record comes before the change. If Insert then fails, Undo finds no entry for the key and
  // does nothing.
  if (must_log) Log(UndoKind::kDictInsert, key, {});
  // Only the reported capacity grows here; the tables have their own size. A full dictionary of
  // capacity 10 goes to 22, and one of capacity 0 to 2.
  if (count_ >= capacity_) capacity_ = std::min<size_t>((count_ + size_t{1}) * 2, kPsMaxLength);
  Insert(PsObject(key), value.StoredAt(level));
}

// Has comes first so that an absent key does not make the VM create a name.
bool PsDict::Undef(std::string_view key) { return Has(key) && Undef(vm_->Name(key)); }

bool PsDict::Undef(const PsObject& key) {
  if (key.IsString()) return Undef(key.AsText());
  PsDictEntry* entry = Locate(key);
  if (!entry) return false;
  // Must precede Remove, which overwrites the key. Undo will insert the entry anew, so it returns
  // at the end of the insertion order.
  if (!home_->global && IsOlderThanLevel()) Log(UndoKind::kDictValue, entry->key, entry->value);
  Remove(*entry);
  return true;
}

void PsDict::CopyEntries(const PsDict& source) {
  // Put may move the entries that ForEach is walking over.
  if (&source == this) return;
  source.ForEach([&](const PsDictEntry& entry) { Put(entry.key, entry.value); });
}

std::vector<PsDictEntry> PsDict::Entries() const {
  // A counting sort by bucket, which fills each bucket from its end: newest first.
  std::vector<uint16_t> buckets;
  buckets.reserve(count_);
  std::array<uint32_t, kForallBuckets> ends{};
  ForEach([&](const PsDictEntry& entry) { ++ends[buckets.emplace_back(ForallBucket(entry.key))]; });
  // Each element now holds the position just past its bucket. Entries A, B and C in buckets 3, 5
  // and 3 give ends 2 and 3 for those buckets; the pass below puts A at 1, B at 2 and C at 0.
  std::partial_sum(ends.begin(), ends.end(), ends.begin());

  std::vector<PsDictEntry> sorted(count_);
  auto bucket = buckets.begin();
  ForEach([&](const PsDictEntry& entry) { sorted[--ends[*bucket++]] = entry; });
  return sorted;
}

Generic* PsDict::GetAttached() const { return attached_ ? attached_->object.get() : nullptr; }

void PsDict::SetAttached(Ref<Generic> object, Attachment attachment) {
  if (!attached_) attached_ = &vm_->NewCell(*home_);
  if (attachment == Attachment::kLasting) {
    // Written straight into the cell, past SetCell, so that `restore` leaves it in place.
    attached_->object = std::move(object);
  } else {
    vm_->SetCell(*attached_, std::move(object));
  }
}

bool PsDict::IsOlderThanLevel() const { return home_->level < vm_->Level(); }

void PsDict::Log(UndoKind kind, const PsObject& key, const PsObject& old_value) {
  vm_->Log({.kind = kind, .dict = this, .key = key, .old_value = old_value});
}

void PsDict::Undo(const UndoRecord& record) {
  PsDictEntry* entry = Locate(record.key);
  // In a global dictionary `restore` touches only entries that still hold something local. If the
  // program has since put a global value there, the entry stays.
  if (home_->global && (!entry || (entry->key.Level() == 0 && entry->value.Level() == 0))) return;

  if (record.kind == UndoKind::kDictInsert) {
    if (entry) Remove(*entry);
  } else if (entry) {
    entry->value = record.old_value;
    // Insert and Remove raise the serial themselves. The value changed in place, so remembered
    // pointers to it still hold.
    ++serial_;
  } else {
    Insert(record.key, record.old_value);
  }
}

// The key must be absent, or it would be held twice. Neither argument may refer into `entries_`,
// because MakeRoom can shift the entries before they are copied.
void PsDict::Insert(const PsObject& key, const PsObject& value) {
  if (used_ == room_) MakeRoom();
  new (&entries_[used_]) PsDictEntry{key, value};
  Index(used_++);
  ++count_;
  ++serial_;
}

void PsDict::Remove(PsDictEntry& entry) {
  // Has to read the key before the next line overwrites it.
  ForgetLookup(entry.key);
  entry.key = {kRemoved, 0};  // its slot stays taken, so that probes pass over it
  --count_;
  ++serial_;
}

void PsDict::Index(uint32_t position) {
  Index({entries_, room_}, {slots_, size_t{room_} * 2}, position);
}

// Works on the tables it is given, so that MoveToLargerTable can fill new ones before they are in
// use. There must be an empty slot, and the number of slots must be a power of two.
void PsDict::Index(std::span<const PsDictEntry> entries, std::span<uint32_t> slots,
                   uint32_t position) {
  const PsObject& key = entries[position].key;
  const size_t mask = slots.size() - 1;
  size_t slot = Hash(key) & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = position + 1;
  // The name may be remembered at this entry's old place, or in a dictionary lower on the stack
  // that the new entry now hides.
  ForgetLookup(key);
}

// Closes the gaps that removed entries left, in a larger table unless they are a quarter of it.
void PsDict::MakeRoom() {
  // With room for 8, six live entries lead to a table of 16, while five are packed together in
  // place and leave three places free. With no table yet this reads 0 >= 0, so the first one is
  // made here.
  if (count_ >= room_ - room_ / 4) {
    // A capacity of 0 gives room for 4, 20 gives 32 and 3000 gives 1024.
    const uint32_t first_room = std::clamp<uint32_t>(capacity_, kSmallestRoom, kLargestFirstRoom);
    return MoveToLargerTable(room_ == 0 ? std::bit_ceil(first_room) : room_ * 2);
  }
  const std::span<const PsDictEntry> old_entries(entries_, used_);
  std::fill_n(slots_, size_t{room_} * 2, 0);
  used_ = 0;
  // Entries only move towards the front, so none is overwritten before it has been read.
  for (const PsDictEntry& entry : old_entries) {
    if (entry.key.Type() == kRemoved) continue;
    entries_[used_] = entry;
    Index(used_++);
  }
}

// The entries go to the new table while the old one stays as it was, and the host hears of the
// work as it goes on: a host that asks to stop leaves the dictionary whole.
void PsDict::MoveToLargerTable(uint32_t room) {
  const std::span entries(home_->arena.Allocate<PsDictEntry>(room), room);
  const std::span slots(home_->arena.Allocate<uint32_t>(size_t{room} * 2), size_t{room} * 2);
  std::ranges::fill(slots, 0);
  uint32_t used = 0;
  for (const PsDictEntry& entry : std::span(entries_, used_)) {
    if (entry.key.Type() == kRemoved) continue;
    entries[used] = entry;
    Index(entries, slots, used++);
    if (used % DvProgress::kEntriesPerStep == 0) vm_->PassWork();
  }
  // Nothing above touched the members, so an error raised before this point loses no entry. The
  // gaps are gone, hence the new `used_`.
  entries_ = entries.data();
  slots_ = slots.data();
  room_ = room;
  used_ = used;
}

}  // namespace veltrip
