// Where each numbered object of a file is stored, and the object itself once it is loaded.
// Cells come in pages that are made on demand and never move, so sparse numbers cost little.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pdf/object/pdf_item.h"
#include "stream/ffs.h"

namespace veltrip {

// 16 bytes, for a file may hold millions of objects: the object, and its place packed in one word.
class XRefEntry {
 public:
  enum class Kind : uint8_t { kUnlisted, kFree, kInFile, kInObjectStream };
  // What the packed word spans: 128 GB of file, or as many objects in one object stream.
  static constexpr int64_t kMaxOffset = (int64_t{1} << 37) - 1;

  static constexpr uint8_t kLoading = 1;
  static constexpr uint8_t kWasUnloaded = 2;  // an object that is needed again then stays

  XRefEntry() = default;
  explicit XRefEntry(Kind kind) : bits_(static_cast<uint64_t>(kind)) {}
  // Unlisted when the offset lies beyond what an entry holds.
  static XRefEntry InFile(int64_t offset, uint16_t generation) {
    return Place(Kind::kInFile, generation, offset);
  }
  static XRefEntry InObjectStream(uint32_t object_stream, int64_t index) {
    return Place(Kind::kInObjectStream, object_stream, index);
  }

  Kind kind() const { return static_cast<Kind>(bits_ & kKindMask); }
  // The position in the file, or the index in the object stream.
  int64_t offset() const { return static_cast<int64_t>(bits_ >> kOffsetShift); }
  uint32_t object_stream() const { return kind() == Kind::kInObjectStream ? Second() : 0; }
  uint16_t generation() const {
    return kind() == Kind::kInFile ? static_cast<uint16_t>(Second()) : 0;
  }
  bool Has(uint8_t mark) const { return (bits_ >> kMarkShift) & mark; }
  void Mark(uint8_t mark, bool on) {
    const uint64_t bit = uint64_t{mark} << kMarkShift;
    bits_ = on ? bits_ | bit : bits_ & ~bit;
  }

  Ref<PdfItem> object = nullptr;

 private:
  static constexpr uint64_t kKindMask = 3;
  static constexpr int kMarkShift = 2;
  static constexpr int kSecondShift = 4;
  static constexpr int kSecondBits = 23;  // an object number, or a generation
  static constexpr int kOffsetShift = kSecondShift + kSecondBits;

  static XRefEntry Place(Kind kind, uint32_t second, int64_t offset) {
    XRefEntry entry;
    if (offset < 0 || offset > kMaxOffset || second >= (uint32_t{1} << kSecondBits)) return entry;
    entry.bits_ = static_cast<uint64_t>(kind) | uint64_t{second} << kSecondShift |
                  static_cast<uint64_t>(offset) << kOffsetShift;
    return entry;
  }
  uint32_t Second() const {
    return static_cast<uint32_t>(bits_ >> kSecondShift) & ((uint32_t{1} << kSecondBits) - 1);
  }

  uint64_t bits_ = 0;
};
static_assert(sizeof(XRefEntry) == 16);

// A long section is not entered when the file opens: its entries are read a page of cells at a
// time, the first time a number of that page is looked up. Each page knows how many of the sections
// it has taken, so older sections only fill what newer ones left, as at open.
class XRefTable {
 public:
  // The entries of `count` numbers from `first`: a table's, of the fixed layout, from `position`
  // in the file, or, with `records`, the decoded records of a stream, with the widths of their
  // fields. Offsets are moved by `adjustment`, and in a table one beyond `file_length` is damage.
  struct Section {
    uint32_t first = 0;
    uint32_t count = 0;
    int64_t position = 0;
    int64_t adjustment = 0;
    int64_t file_length = 0;
    std::shared_ptr<const std::vector<uint8_t>> records;
    std::vector<int> widths;
    bool over_free = false;  // its entries take the place of free ones, as a hybrid file's stream
  };

  // What an entry of a section makes of a cell, which newer sections have filled.
  static void Offer(XRefEntry& cell, const XRefEntry& entry, bool over_free) {
    if (entry.kind() == XRefEntry::Kind::kUnlisted) return;
    if (cell.kind() == XRefEntry::Kind::kUnlisted ||
        (cell.kind() == XRefEntry::Kind::kFree && over_free)) {
      cell = entry;
    }
  }

  uint32_t MaxNumber() const { return max_number_; }

  // Null for a number that no section has come near. Reads what the sections not read yet say of
  // the number's page, from the file.
  XRefEntry* Find(uint32_t number) {
    const size_t page = number / kPageSize;
    if (page < pages_.size() && pages_[page] && pages_[page]->sections_read == sections_.size()) {
      return &pages_[page]->cells[number % kPageSize];
    }
    return FindUnread(number);
  }
  // The cell as it stands, without reading: enough to find an object that is loaded, since that is
  // only ever done through Find.
  XRefEntry* FindRead(uint32_t number) const {
    const size_t page = number / kPageSize;
    return page < pages_.size() && pages_[page] ? &pages_[page]->cells[number % kPageSize]
                                                : nullptr;
  }
  // For these three the number must not exceed kPdfMaxObjectNumber. Extend makes no cell.
  void Extend(uint32_t number);
  XRefEntry& At(uint32_t number) { return AtAfter(number, sections_.size()); }
  // As At, having taken only the first `sections` sections, for an entry of a section that comes
  // after them.
  XRefEntry& AtAfter(uint32_t number, size_t sections);

  // `file` stays open as long as the table lists the section.
  void AddSection(Section section, FFs& file);
  size_t SectionCount() const { return sections_.size(); }
  // Whether an entry of a section read later was damaged; it is then left unlisted.
  bool HasDamage() const { return damaged_; }

 private:
  static constexpr size_t kPageSize = 256;
  struct Page {
    std::array<XRefEntry, kPageSize> cells;
    uint32_t sections_read = 0;
  };

  XRefEntry* FindUnread(uint32_t number);
  XRefEntry& Read(uint32_t number, size_t sections);
  void ReadSection(const Section& section, uint32_t page_number, Page& page);
  void ReadEntries(const Section& section, uint32_t first, std::span<XRefEntry> cells);
  static void ReadRecords(const Section& section, uint32_t first, std::span<XRefEntry> cells);

  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<Section> sections_;
  Ref<FFs> file_;
  uint32_t max_number_ = 0;
  bool damaged_ = false;
};

}  // namespace veltrip
