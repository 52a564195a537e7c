/*
 * Parses the text format in one pass, line by line, into a CodeMapBlock. Header keys fill in the
 * block's names and the declared counts; a section key then selects a row of kSections, which
 * tells ReadData how to take the lines after it. ENCODING and the counts must therefore stand
 * before the sections that rely on them. Fail ends the read by raising, and a reader serves one
 * text, since Read moves its block out.
 */
#include "font/encoding_file.h"

#include <algorithm>
#include <array>
#include <string>

#include "runtime/error.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

enum class Entries { kCodespace, kValues, kNotdefs, kByteMap };

struct SectionKind {
  std::string_view key;
  std::string_view count_key;
  Entries entries = Entries::kValues;
  size_t code_length = 0;
};

// A count key and its section key share a row, so NCIDS2 sets the limit for CIDS2, whose codes are
// two bytes long.
constexpr SectionKind kSections[] = {
    {"NOTDEFS", "nNotdefs", Entries::kNotdefs, 2}, {"RANGES1", "NRANGES1", Entries::kCodespace, 1},
    {"CIDS1", "NCIDS1", Entries::kValues, 1},      {"RANGES2", "NRANGES2", Entries::kCodespace, 2},
    {"CIDS2", "NCIDS2", Entries::kValues, 2},      {"RANGES4", "NRANGES4", Entries::kCodespace, 4},
    {"CIDS4", "NCIDS4", Entries::kValues, 4},      {"MAP8", "NMAP8", Entries::kByteMap, 1}};

const SectionKind* FindSection(std::string_view key, std::string_view SectionKind::*field) {
  const auto* found = std::ranges::find(kSections, key, field);
  return found != std::end(kSections) ? found : nullptr;
}

class EncodingFileReader {
 public:
  CodeMapBlock Read(std::string_view text) {
    while (!text.empty()) {
      std::string line(TakeLine(text));
      std::erase_if(line, IsWhite);
      ++line_number_;
      ReadLine(line);
    }
    if (!has_section_) Fail("unspecified");
    block_.unicode_codes = EqualsIgnoreCase(block_.from_unicode_name, block_.name);
    return std::move(block_);
  }

 private:
  [[noreturn]] void Fail(const char* reason) const {
    ERR_RaiseMsg(Error::SyntaxError, Format("%s in line %d", reason, line_number_));
  }

  template <typename Number>
  Number Require(std::optional<Number> number) const {
    if (!number) Fail("Number format error");
    return *number;
  }

  // The index is the row's position, so `kind` must be an element of kSections itself, not a copy.
  int& DeclaredCount(const SectionKind& kind) { return declared_counts_[&kind - kSections]; }

  // White space is already gone here. A colon makes a line a key even inside a section, and a line
  // outside a section that has none is ignored.
  void ReadLine(std::string& line) {
    if (line == "};") {
      section_ = nullptr;
    } else if (const size_t colon = line.find(':'); colon != line.npos) {
      ReadKey(line.substr(0, colon), line.substr(colon + 1));
    } else if (section_) {
      std::erase_if(line, [](char c) { return c == '{' || c == '}'; });
      ReadData(line);
    }
  }

  void ReadKey(const std::string& key, const std::string& value) {
    if (key == "ENCODING") {
      block_.name = value;
    } else if (key == "TOUNICODE") {
      block_.to_unicode_name = value;
    } else if (key == "FROMUNICODE") {
      block_.from_unicode_name = value;
    } else if (key == "WINCHARSET") {
      block_.charset = ParseInt(value).value_or(0);
    } else if (const SectionKind* kind = FindSection(key, &SectionKind::count_key)) {
      // A count that is missing or unreadable is 0, so the first entry of its section fails as too
      // much data.
      const int count = DeclaredCount(*kind) = ParseInt(value).value_or(0);
      if (kind->entries == Entries::kByteMap && count != 0 && count != kEncodingSize)
        Fail("MAP8: must be 0 or 256");
    } else {
      BeginSection(FindSection(key, &SectionKind::key));
    }
  }

  void BeginSection(const SectionKind* kind) {
    if (block_.name.empty()) Fail("missing ENCODING: name");
    if (!kind) Fail("unrecognized key");
    if (section_ && entry_count_ != DeclaredCount(*section_)) Fail("Insufficient Data");
    section_ = kind;
    entry_count_ = 0;
    has_section_ = true;
  }

  // Lines without a comma, such as a lone brace, are skipped and not counted. In a CIDS2 section,
  // {20, 7e, 1} arrives as 20,7e,1 and gives low 0x20, high 0x7e and value 1.
  void ReadData(std::string_view line) {
    if (!Contains(line, ",")) return;
    if (section_->entries == Entries::kByteMap) return ReadByteMapValues(line);
    if (entry_count_++ >= DeclaredCount(*section_)) Fail("too much data");
    const uint32_t low = Require(ParseHex(TakeUntil(line, ',')));
    const uint32_t high = Require(ParseHex(TakeUntil(line, ',')));
    if (section_->entries == Entries::kCodespace)
      return block_.AddCodespace({low, high, section_->code_length});
    const ValueRange range = {low, high, static_cast<uint16_t>(Require(ParseInt(line)))};
    if (section_->entries == Entries::kNotdefs) return block_.notdef_ranges.push_back(range);
    block_.AddRange(section_->code_length, range);
  }

  // Values may run over several lines, with entry_count_ as the next index. Each needs a comma
  // after it: "1,2,3," gives three values, and text after the last comma is not read.
  void ReadByteMapValues(std::string_view line) {
    if (DeclaredCount(*section_) == 0) Fail("too much data");
    if (!block_.single_byte_map) block_.single_byte_map.emplace();
    while (Contains(line, ",")) {
      const int value = Require(ParseInt(TakeUntil(line, ',')));
      // Checked before the write, so that the index stays below kEncodingSize.
      if (entry_count_ == kEncodingSize) Fail("Number format error");
      (*block_.single_byte_map)[entry_count_++] = value;
    }
  }

  CodeMapBlock block_;
  std::array<int, std::size(kSections)> declared_counts_{};
  const SectionKind* section_ = nullptr;
  int entry_count_ = 0;
  int line_number_ = 0;
  bool has_section_ = false;
};

}  // namespace

CodeMapBlock CodeMap_ReadEncodingFile(std::string_view text) {
  return EncodingFileReader().Read(text);
}

}  // namespace veltrip
