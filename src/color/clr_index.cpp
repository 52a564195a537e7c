/*
 * Finds colours by number in a table of base-space bytes. A single colour is looked up and set on
 * the base, while rows copy entry bytes straight to the output. Clones share the table and it is
 * never edited in place: FlattenBase builds a new one for its own object alone.
 */
#include "color/clr_index.h"

#include <algorithm>
#include <utility>

#include "color/samples.h"
#include "color/table_lookup.h"

namespace veltrip {
namespace {

// As many entries as a 16-bit sample can number, 65536.
constexpr int kMaxEntries = kMaxSample<uint16_t> + 1;

}  // namespace

Ref<ClrIndex> ClrIndex::New(Ref<Clr> base, int n_entries, std::span<const uint8_t> table) {
  return Make<ClrIndex>(ClrType::kIndexed, std::move(base), n_entries, table);
}

ClrIndex::ClrIndex(ClrType type, Ref<Clr> base, int n_entries, std::span<const uint8_t> table)
    : ClrIndirect(type, 1, std::move(base)), n_entries_(n_entries) {
  if (n_entries < 1 || n_entries > kMaxEntries) ERR_Raise(Error::RangeCheck);
  std::vector<uint8_t> entries(CheckedMul(n_entries, Base().GetNComponents()));
  // Surplus table bytes are ignored, and a short table leaves the remaining entries at zero.
  std::copy_n(table.begin(), std::min(table.size(), entries.size()), entries.begin());
  table_ = std::make_shared<const std::vector<uint8_t>>(std::move(entries));
}

Ref<Clr> ClrIndex::Clone() const { return Make<ClrIndex>(*this); }

std::span<const uint8_t> ClrIndex::GetEntry(int index) const {
  if (index < 0 || index >= n_entries_) return {};
  const size_t size = Base().GetNComponents();
  // Entries lie end to end: with 3 base components, entry 2 is bytes 6 to 8.
  return GetTable().subspan(index * size, size);
}

bool ClrIndex::FlattenBase() {
  auto* indirect = Cast<ClrIndirect>(&Base());
  if (!indirect) return false;
  // Must come before GetBase, since setting the mode can make a managed space replace its base.
  indirect->SetColorMode(GetColorMode());
  Ref<Clr> inner = indirect->GetBase();
  std::vector<uint8_t> entries(CheckedMul(n_entries_, inner->GetNComponents()));
  // The whole table is converted as one row with a pixel for each entry.
  indirect->ConvertRow8(table_->data(), entries.data(), n_entries_);
  table_ = std::make_shared<const std::vector<uint8_t>>(std::move(entries));
  // Comes last because it releases the old base, which `indirect` points to.
  SetBase(std::move(inner));
  return true;
}

void ClrIndex::Resolve() { SelectEntry(GetValues()[0]); }

void ClrIndex::SelectEntry(double index) {
  // Numbers outside the table take the nearest end, so the entry is never empty: with 4 entries, 7
  // selects entry 3 and -1 entry 0.
  const std::span<const uint8_t> entry = GetEntry(std::clamp(RoundCast(index), 0, n_entries_ - 1));
  ColorValues values;
  for (int i = 0; i < std::ssize(entry); ++i) {
    values[i] = Base().GetRange(i).At(SampleToUnit<uint8_t>(entry[i]));
  }
  Base().SetValues(std::span(values).first(entry.size()));
}

void ClrIndex::ConvertRow8(const uint8_t* in, uint8_t* out, int count) {
  if (n_entries_ <= kMaxSample<uint8_t> + 1) {
    LookUpRow(table_->data(), Base().GetNComponents(), n_entries_ - 1, in, out, count);
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Spreads 0..255 over the whole table. With 1000 entries, 255 gives 254999 / 255 = 999 and 1
    // gives 999 / 255 = 3; for 0, -1 / 255 truncates to 0.
    const int index = std::min((n_entries_ * in[i] - 1) / kMaxSample<uint8_t>, n_entries_ - 1);
    out = std::ranges::copy(GetEntry(index), out).out;
  }
}

void ClrIndex::ConvertRow16(const uint8_t* in, uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) out = WriteEntry16(LoadSample<uint16_t>(in, i), out);
}

uint8_t* ClrIndex::WriteEntry16(int index, uint8_t* out) const {
  // Writing a byte twice scales it exactly to 16 bits, as 255 becomes 65535. Only the upper end is
  // capped, since the index comes from an unsigned sample.
  for (const uint8_t byte : GetEntry(std::min(index, n_entries_ - 1)))
    out = std::fill_n(out, 2, byte);
  return out;
}

}  // namespace veltrip
