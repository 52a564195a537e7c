#include "font/cid_collection.h"

#include <algorithm>

#include "font/charset.h"

namespace veltrip {
namespace {

constexpr CidCollection kCollections[] = {
    {charset::kShiftJis, "Japan1", 2, "Adobe-Japan1-UCS2", "UniJIS-UCS2"},
    {charset::kHangul, "Korea1", 1, "Adobe-Korea1-UCS2", "UniKS-UCS2"},
    {charset::kBig5, "CNS1", 0, "Adobe-CNS1-UCS2", "UniCNS-UCS2"},
    {charset::kGb2312, "GB1", 2, "Adobe-GB1-UCS2", "UniGB-UCS2"},
};

template <typename Predicate>
const CidCollection* FindCollection(Predicate matches) {
  const auto* found = std::ranges::find_if(kCollections, matches);
  return found != std::end(kCollections) ? found : nullptr;
}

std::string_view WithoutLastDigit(std::string_view text) {
  if (!text.empty() && text.back() >= '1' && text.back() <= '9') text.remove_suffix(1);
  return text;
}

}  // namespace

const CidCollection* CidCollection::OfCharset(int charset) {
  return FindCollection([&](const CidCollection& row) { return row.charset == charset; });
}

const CidCollection* CidCollection::OfOrdering(std::string_view ordering) {
  return FindCollection([&](const CidCollection& row) {
    return WithoutLastDigit(row.ordering) == WithoutLastDigit(ordering);
  });
}

const CidCollection* CidCollection::OfCMap(std::string_view cmap_name) {
  return FindCollection([&](const CidCollection& row) {
    return cmap_name == row.to_unicode ||
           cmap_name.starts_with(row.from_unicode.substr(0, row.from_unicode.find('-')));
  });
}

}  // namespace veltrip
