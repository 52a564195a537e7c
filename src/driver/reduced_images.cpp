/*
 * Rows pass through two stages: the first WantsToKeep for a key only records an entry without
 * rows, and a later call may answer true, after which Keep fills that entry and Find can serve it.
 * Clear must drop the entries and the byte count together, since the bound is measured from that
 * count.
 */
#include "driver/reduced_images.h"

#include <utility>

namespace veltrip {
namespace {

// Equal pointers, two nulls included, match at once; distinct tables are compared by content, and
// a null never matches a table.
bool SameTables(const std::shared_ptr<const DvTransferTables>& a,
                const std::shared_ptr<const DvTransferTables>& b) {
  return a == b || (a && b && *a == *b);
}

}  // namespace

bool ReducedImages::Key::operator==(const Key& other) const {
  return origin.get() == other.origin.get() && transform.get() == other.transform.get() &&
         layout == other.layout && decode == other.decode && ranges == other.ranges &&
         base_type == other.base_type && base_components == other.base_components &&
         revision == other.revision && SameTables(transfer, other.transfer) &&
         width == other.width && height == other.height && bits == other.bits &&
         components == other.components && model == other.model && levels == other.levels;
}

Ref<ImageSource> ReducedImages::Find(const Key& key) const {
  const Entry* entry = FindEntry(key);
  return entry && entry->rows ? ImageBufferSource::New(*entry->rows) : nullptr;
}

bool ReducedImages::WantsToKeep(const Key& key, size_t bytes) {
  if (!FindEntry(key)) {
    // The entry's key holds a reference to the origin, so the address that the map is ordered by
    // cannot pass to another object while the entry exists.
    entries_.emplace(key.origin.get(), Entry{key, nullptr});
    return false;
  }
  // The count never exceeds the bound, so this unsigned subtraction cannot wrap.
  return bytes <= kMaxBytes - bytes_;
}

void ReducedImages::Keep(const Key& key, Ref<ImageBuffer> rows) {
  Entry* entry = FindEntry(key);
  const size_t bytes = rows->DataSize();
  // Rows are dropped when the key was never asked for, when it already has rows, or when other
  // rows have used up the room since WantsToKeep answered.
  if (!entry || entry->rows || bytes > kMaxBytes - bytes_) return;
  rows->SetMask(kNoMask, nullptr);  // a mask goes apart, and is not held for the page
  entry->rows = std::move(rows);
  bytes_ += bytes;
}

void ReducedImages::Clear() {
  entries_.clear();
  bytes_ = 0;
}

ReducedImages::Entry* ReducedImages::FindEntry(const Key& key) {
  return const_cast<Entry*>(std::as_const(*this).FindEntry(key));
}

const ReducedImages::Entry* ReducedImages::FindEntry(const Key& key) const {
  const auto [first, last] = entries_.equal_range(key.origin.get());
  for (auto it = first; it != last; ++it) {
    if (it->second.key == key) return &it->second;
  }
  return nullptr;
}

}  // namespace veltrip
