// The Indexed space: a colour is the number of an entry in a table of base-space colours.
// Clones share the table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "color/clr_indirect.h"

namespace veltrip {

class ClrIndex : public ClrIndirect {
  GCO_CLASS(ClrIndex, ClrIndirect);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, CLR_INDEX_INSTANCE_SLOTS};

  // The table has one byte for each base component of each entry, spanning the component's range.
  // It is copied, and filled up with zeros when short. No entries at all raise RangeCheck.
  static Ref<ClrIndex> New(Ref<Clr> base, int n_entries, std::span<const uint8_t> table);
  ClrIndex(ClrType type, Ref<Clr> base, int n_entries, std::span<const uint8_t> table);

  int GetNEntries() const { return n_entries_; }
  std::span<const uint8_t> GetTable() const { return *table_; }
  // Empty for an index outside the table.
  std::span<const uint8_t> GetEntry(int index) const;

  // When the base is itself indirect, converts the table through it in the current colour mode and
  // takes its base; answers whether it did. Images do this on a clone, until nothing is left.
  bool FlattenBase();

  Ref<Clr> Clone() const override;
  // A sample is an entry's number. With more than 256 entries, 8-bit samples span the table.
  void ConvertRow8(const uint8_t* in, uint8_t* out, int count) override;
  void ConvertRow16(const uint8_t* in, uint8_t* out, int count) override;

 protected:
  void Resolve() override;

  // Sets the base to the entry nearest to `index`.
  void SelectEntry(double index);
  // Writes an entry as 16-bit samples, and answers where they end.
  uint8_t* WriteEntry16(int index, uint8_t* out) const;

 private:
  static void FillTables(MethodTables& tables);

  int n_entries_ = 0;
  std::shared_ptr<const std::vector<uint8_t>> table_;
};

}  // namespace veltrip
