/*
 * Turns a /W or /W2 array into ranges sorted by first CID, then answers lookups by CID. The
 * constructor walks the array's two forms, a list of values for consecutive CIDs or one set of
 * values for a whole span, and passes both through Add, which clamps and stores. Sorting must come
 * before IndexRanges, since the index and the binary search in Find both rely on that order.
 */
#include "pdf/font/cid_metrics.h"

#include <algorithm>

namespace veltrip {
namespace {

constexpr int64_t kMaxCid = 0xFFFF;
// Twice the CIDs there are: an array may be named many times over.
constexpr size_t kMaxRanges = 0x20000;
// The most CIDs that are indexed, in 128 kB.
constexpr int64_t kMaxIndexedCids = 0x8000;

}  // namespace

template <size_t kValues>
CidMetrics<kValues>::CidMetrics(PdfArray* entries) {
  const int count = entries ? entries->Count() : 0;
  for (int i = 0; i + 1 < count && entries->Get(i)->ToNumber() && ranges_.size() < kMaxRanges;) {
    const int first = entries->GetInt(i);
    if (PdfArray* list = entries->GetArray(i + 1)) {
      AddList(first, *list);
      i += 2;
    } else {
      Add(first, entries->GetIntOr(i + 1, -1), *entries, i + 2);
      i += 2 + kValues;
    }
  }
  // Stable, so of ranges with the same first CID the one later in the array ends up last, and both
  // ways of lookup pick it.
  std::ranges::stable_sort(ranges_, {}, &Range::first);
  IndexRanges();
}

// A CID finds the last of the ranges that start at or before it, if that reaches it.
template <size_t kValues>
void CidMetrics<kValues>::IndexRanges() {
  if (ranges_.empty()) return;
  const int lowest = ranges_.front().first;
  const int highest = std::ranges::max(ranges_, {}, &Range::last).last;
  const int64_t count = int64_t{highest} - lowest + 1;
  if (count > kMaxIndexedCids) return;
  indexed_from_ = lowest;
  index_.resize(static_cast<size_t>(count));
  size_t range = 0;
  for (int cid = lowest; cid <= highest; ++cid) {
    while (range + 1 < ranges_.size() && ranges_[range + 1].first <= cid) ++range;
    // Ranges 1 to 3 and 10 to 12 give 1, 1, 1, six zeros, then 2, 2, 2. A CID past the end of the
    // nearest range stays 0 even if an earlier, longer one covers it, as in Find's search.
    if (cid <= ranges_[range].last) index_[cid - lowest] = static_cast<uint32_t>(range + 1);
  }
}

template <size_t kValues>
void CidMetrics<kValues>::AddList(int first, PdfArray& array) {
  int64_t cid = first;
  for (int i = 0; i < array.Count() && cid <= kMaxCid; i += kValues, ++cid) Add(cid, cid, array, i);
}

template <size_t kValues>
void CidMetrics<kValues>::Add(int64_t first, int64_t last, PdfArray& array, int index) {
  first = std::max<int64_t>(first, 0);
  last = std::min(last, kMaxCid);
  // A span whose end was no number arrives with a last of -1 and is dropped here, as is a group
  // cut short by the array's end.
  if (first > last || array.Count() - index < static_cast<int>(kValues)) return;
  Range range = {static_cast<int>(first), static_cast<int>(last)};
  for (double& value : range.values) value = array.GetNumberOr(index++, 0);
  ranges_.push_back(range);
}

template <size_t kValues>
auto CidMetrics<kValues>::Find(int cid) const -> const Values* {
  if (!index_.empty()) {
    const int64_t at = int64_t{cid} - indexed_from_;
    if (at < 0 || at >= static_cast<int64_t>(index_.size())) return nullptr;
    const uint32_t range = index_[static_cast<size_t>(at)];
    return range != 0 ? &ranges_[range - 1].values : nullptr;
  }
  const auto after = std::ranges::upper_bound(ranges_, cid, {}, &Range::first);
  return after != ranges_.begin() && cid <= after[-1].last ? &after[-1].values : nullptr;
}

template class CidMetrics<1>;
template class CidMetrics<3>;

}  // namespace veltrip
