// A PostScript dictionary, living in virtual memory. It grows on demand and records its own
// changes for `restore`. A string key stands for the name with the same text.
// Nothing here looks at access attributes: they bind only in the operators that say so.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ps/core/object.h"
#include "runtime/object.h"

namespace veltrip {

class PsVm;
struct UndoRecord;
struct VmState;
enum class UndoKind : uint8_t;

struct PsDictEntry {
  PsObject key;
  PsObject value;
};

class PsDict {
 public:
  // The dictionary as a literal object.
  PsObject Object() const;
  bool IsGlobal() const { return Object().IsGlobal(); }
  size_t Length() const { return count_; }
  size_t Capacity() const { return capacity_; }
  PsAccess Access() const { return access_; }
  void SetAccess(PsAccess access) { access_ = access; }
  // Rises with every change of an entry, also with one that `restore` undoes.
  uint32_t Serial() const { return serial_; }

  // The value, or null. The pointer is good until the dictionary next changes.
  const PsObject* Find(const PsName& key) const;
  const PsObject* Find(const PsObject& key) const;
  const PsObject* Find(std::string_view key) const;
  // The entry of a key that is not a string, or null. The key's body is not read.
  const PsDictEntry* FindEntry(const PsObject& key) const { return Locate(key); }
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  // Raises undefined for a missing key.
  PsObject Get(std::string_view key) const;

  // These raise typecheck for a value of another type.
  bool GetBool(std::string_view key, bool fallback) const;
  int32_t GetInt(std::string_view key, int32_t fallback) const;
  float GetReal(std::string_view key, float fallback) const;  // any number
  std::optional<std::string_view> GetName(std::string_view key) const;
  std::optional<std::span<uint8_t>> GetString(std::string_view key) const;
  std::optional<std::span<const PsObject>> GetArray(std::string_view key) const;
  PsDict* GetDict(std::string_view key) const;
  // False for a missing key; rangecheck unless the array has exactly `out.size()` elements.
  bool GetNumbers(std::string_view key, std::span<float> out) const;

  // Accepts a local value in a global dictionary; `restore` then takes it out again.
  void Put(const PsObject& key, PsObject value);
  void Put(std::string_view key, PsObject value);
  // Put for a key that the dictionary holds, given the value that Find answered for it. These two
  // are defined in ps/core/vm.h, which they need.
  inline void Replace(const PsObject& key, const PsObject& found, PsObject value);
  // The same, unless `restore` would need a record of the old value: then false, having done
  // nothing. It never raises an error.
  inline bool ReplaceUnrecorded(const PsObject& found, PsObject value);
  // False when the key was absent.
  bool Undef(const PsObject& key);
  bool Undef(std::string_view key);
  void CopyEntries(const PsDict& source);

  // A copy of the entries, in the order in which `forall` visits them.
  std::vector<PsDictEntry> Entries() const;
  // Calls `visit(entry)` in the order of insertion. It must not change the dictionary.
  template <typename Visitor>
  void ForEach(Visitor visit) const {
    for (const PsDictEntry& entry : std::span(entries_, used_)) {
      if (entry.key.Type() != kRemoved) visit(entry);
    }
  }

  // How long an attached object stays, unless the dictionary goes first.
  enum class Attachment {
    kUntilRestore,  // until the current level is restored: it may keep any PsObject it was given
    kLasting,       // across `restore`: it must keep no pointer into local VM
  };
  // One native object can be kept with the dictionary, such as a font's set-up.
  // A copy of the dictionary does not inherit it.
  Generic* GetAttached() const;
  void SetAttached(Ref<Generic> object, Attachment attachment = Attachment::kUntilRestore);

 private:
  friend class PsVm;

  // The key type of an entry that has been removed; no program can make such a key.
  static constexpr PsType kRemoved = PsType::kNativeCall;

  PsDict(PsVm& vm, VmState& home, size_t capacity);

  static uint32_t Hash(const PsObject& key);
  static uint32_t ForallBucket(const PsObject& key);
  template <typename Matcher>
  PsDictEntry* Probe(uint32_t hash, Matcher matches) const;
  PsDictEntry* Locate(const PsName& key) const;
  PsDictEntry* Locate(const PsObject& key) const;
  bool IsOlderThanLevel() const;
  inline bool MustRecordReplacement(const PsObject& found, const PsObject& value) const;
  void Log(UndoKind kind, const PsObject& key, const PsObject& old_value);
  void Insert(const PsObject& key, const PsObject& value);
  void Remove(PsDictEntry& entry);
  void Index(uint32_t position);
  static void Index(std::span<const PsDictEntry> entries, std::span<uint32_t> slots,
                    uint32_t position);
  void MakeRoom();
  void MoveToLargerTable(uint32_t room);
  void Undo(const UndoRecord& record);

  PsVm* vm_;
  VmState* home_;
  PsDictEntry* entries_ = nullptr;  // in the order of insertion, with gaps
  uint32_t* slots_ = nullptr;       // open addressing: 1 + a position in `entries_`, or 0
  PsNativeCell* attached_ = nullptr;
  uint32_t room_ = 0;  // size of `entries_`; `slots_` is twice that, a power of two
  uint32_t used_ = 0;
  uint32_t count_ = 0;
  uint32_t serial_ = 0;
  uint16_t capacity_;
  PsAccess access_ = PsAccess::kUnlimited;
};

}  // namespace veltrip
