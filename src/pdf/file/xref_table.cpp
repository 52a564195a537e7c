#include "pdf/file/xref_table.h"

#include <algorithm>

#include "pdf/file/xref_text.h"
#include "runtime/scope.h"

namespace veltrip {

void XRefTable::Extend(uint32_t number) {
  RT_ASSERT(number <= kPdfMaxObjectNumber);
  max_number_ = std::max(max_number_, number);
}

XRefEntry& XRefTable::AtAfter(uint32_t number, size_t sections) {
  Extend(number);
  return Read(number, sections);
}

void XRefTable::AddSection(Section section, FFs& file) {
  RT_ASSERT(section.count > 0 && section.first <= kPdfMaxObjectNumber - (section.count - 1));
  Extend(section.first + (section.count - 1));
  sections_.push_back(std::move(section));
  file_ = &file;
}

// A page that is not made yet is made when a section covers it.
XRefEntry* XRefTable::FindUnread(uint32_t number) {
  const size_t page = number / kPageSize;
  const uint64_t start = uint64_t{page} * kPageSize;
  const bool covered = std::ranges::any_of(sections_, [start](const Section& section) {
    return section.first < start + kPageSize && start < uint64_t{section.first} + section.count;
  });
  const bool made = page < pages_.size() && pages_[page];
  return made || covered ? &Read(number, sections_.size()) : nullptr;
}

XRefEntry& XRefTable::Read(uint32_t number, size_t sections) {
  const size_t page_number = number / kPageSize;
  if (page_number >= pages_.size()) pages_.resize(page_number + 1);
  std::unique_ptr<Page>& page = pages_[page_number];
  if (!page) page = std::make_unique<Page>();
  for (; page->sections_read < sections; ++page->sections_read) {
    ReadSection(sections_[page->sections_read], static_cast<uint32_t>(page_number), *page);
  }
  return page->cells[number % kPageSize];
}

// Only what the page lacks is taken, as when the sections are read one after the other at open.
void XRefTable::ReadSection(const Section& section, uint32_t page_number, Page& page) {
  const uint64_t page_start = uint64_t{page_number} * kPageSize;
  const uint64_t first = std::max<uint64_t>(section.first, page_start);
  const uint64_t end =
      std::min<uint64_t>(uint64_t{section.first} + section.count, page_start + kPageSize);
  if (first >= end) return;
  const std::span<XRefEntry> cells = std::span(page.cells).subspan(first - page_start, end - first);
  if (section.records) return ReadRecords(section, static_cast<uint32_t>(first), cells);
  ReadEntries(section, static_cast<uint32_t>(first), cells);
}

void XRefTable::ReadEntries(const Section& section, uint32_t first, std::span<XRefEntry> cells) {
  std::array<uint8_t, kPageSize * kEntrySize> bytes;
  const ByteSpan wanted = ByteSpan(bytes).first(cells.size() * kEntrySize);
  // The file may be in the middle of being read for something else.
  const int64_t before = file_->Tell();
  const ScopeExit put_back([&] { file_->Seek(before); });
  const int64_t position =
      section.position + static_cast<int64_t>((first - section.first) * kEntrySize);
  const size_t got = file_->Seek(position) ? file_->Read(wanted) : 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::optional<TableEntry> entry =
        (i + 1) * kEntrySize <= got ? ParseEntry(bytes.data() + i * kEntrySize) : std::nullopt;
    if (!entry || (entry->used && entry->offset > section.file_length)) {
      damaged_ = true;
      continue;
    }
    Offer(cells[i],
          entry->used ? UsedEntry(entry->offset, section.adjustment, entry->generation)
                      : FreeEntry(entry->offset, entry->generation),
          section.over_free);
  }
}

void XRefTable::ReadRecords(const Section& section, uint32_t first, std::span<XRefEntry> cells) {
  const size_t size = RecordSize(section.widths);
  const uint8_t* record = section.records->data() + (first - section.first) * size;
  for (XRefEntry& cell : cells) {
    Offer(cell, RecordEntry(record, section.widths, section.adjustment), section.over_free);
    record += size;
  }
}

}  // namespace veltrip
