// Where each numbered object of a file is stored, and the object itself once it is loaded.
// Cells come in pages that are made on demand and never move, so sparse numbers cost little.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/object/pdf_item.h"

namespace veltrip {

struct XRefEntry {
  enum class Kind : uint8_t { kUnlisted, kFree, kInFile, kInObjectStream };

  Ref<PdfItem> object = nullptr;
  int64_t offset = 0;  // the position in the file, or the index in the object stream
  uint32_t object_stream = 0;
  uint16_t generation = 0;
  Kind kind = Kind::kUnlisted;
  uint8_t marks = 0;  // kLoading, kWasUnloaded: one byte, so that an entry takes 24

  static constexpr uint8_t kLoading = 1;
  static constexpr uint8_t kWasUnloaded = 2;  // an object that is needed again then stays
};
static_assert(sizeof(XRefEntry) <= 24, "a file of millions of objects holds one entry for each");

class XRefTable {
 public:
  uint32_t MaxNumber() const { return max_number_; }

  // Null for a number that no section has come near.
  XRefEntry* Find(uint32_t number) const {
    const size_t page = number / kPageSize;
    return page < pages_.size() && pages_[page] ? &(*pages_[page])[number % kPageSize] : nullptr;
  }
  // For these two the number must not exceed kPdfMaxObjectNumber. Extend makes no cell.
  void Extend(uint32_t number);
  XRefEntry& At(uint32_t number);

 private:
  static constexpr size_t kPageSize = 256;
  using Page = std::array<XRefEntry, kPageSize>;

  std::vector<std::unique_ptr<Page>> pages_;
  uint32_t max_number_ = 0;
};

}  // namespace veltrip
