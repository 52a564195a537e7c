#include "pdf/file/xref_table.h"

#include <algorithm>

namespace veltrip {

void XRefTable::Extend(uint32_t number) {
  RT_ASSERT(number <= kPdfMaxObjectNumber);
  max_number_ = std::max(max_number_, number);
}

XRefEntry& XRefTable::At(uint32_t number) {
  Extend(number);
  const size_t page = number / kPageSize;
  if (page >= pages_.size()) pages_.resize(page + 1);
  if (!pages_[page]) pages_[page] = std::make_unique<Page>();
  return *Find(number);
}

}  // namespace veltrip
