#include "pdf/font/cid_metrics.h"

#include <algorithm>

namespace veltrip {
namespace {

constexpr int64_t kMaxCid = 0xFFFF;
// Twice the CIDs there are: an array may be named many times over.
constexpr size_t kMaxRanges = 0x20000;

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
  std::ranges::stable_sort(ranges_, {}, &Range::first);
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
  if (first > last || array.Count() - index < static_cast<int>(kValues)) return;
  Range range = {static_cast<int>(first), static_cast<int>(last)};
  for (double& value : range.values) value = array.GetNumberOr(index++, 0);
  ranges_.push_back(range);
}

template <size_t kValues>
auto CidMetrics<kValues>::Find(int cid) const -> const Values* {
  const auto after = std::ranges::upper_bound(ranges_, cid, {}, &Range::first);
  return after != ranges_.begin() && cid <= after[-1].last ? &after[-1].values : nullptr;
}

template class CidMetrics<1>;
template class CidMetrics<3>;

}  // namespace veltrip
