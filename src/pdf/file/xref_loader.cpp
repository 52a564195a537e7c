#include "pdf/file/xref_loader.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "pdf/object/pdf_parser.h"
#include "runtime/bytes.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

using Kind = XRefEntry::Kind;

constexpr std::string_view kEndMarker = "%%EOF";
constexpr std::string_view kStartXref = "startxref";
constexpr int64_t kTailSize = 4095;
constexpr int64_t kLastGeneration = 65535;
constexpr int kMaxFields = 7;
constexpr int kMaxFieldWidth = 8;

void Require(bool condition) {
  if (!condition) ERR_Raise(PdfException::SyntaxError);
}

// Entries that end the list of free objects, or can never be used again, stay unlisted: that is how
// files hide the objects which another section defines.
XRefEntry FreeEntry(int64_t next_free, int64_t generation) {
  return XRefEntry(next_free == 0 || generation >= kLastGeneration ? Kind::kUnlisted : Kind::kFree);
}

XRefEntry UsedEntry(int64_t offset, int64_t adjustment, int64_t generation) {
  if (offset == 0) return {};
  return XRefEntry::InFile(offset + adjustment,
                           static_cast<uint16_t>(std::min(generation, kLastGeneration)));
}

// A table's entry as the format lays it out: ten digits of offset, a space, five of generation, a
// space, "n" or "f" and two bytes of line end; 20 bytes in all.
constexpr size_t kOffsetDigits = 10;
constexpr size_t kEntryTail = 10;  // what follows the offset

struct TableEntry {
  int64_t offset = 0;
  int64_t generation = 0;
  bool used = false;
};

[[gnu::always_inline]] inline std::optional<int64_t> Digits(ByteView bytes) {
  int64_t value = 0;
  for (const uint8_t byte : bytes) {
    if (byte < '0' || byte > '9') return std::nullopt;
    value = value * 10 + (byte - '0');
  }
  return value;
}

// The value of eight decimal digits read as one word, a pair, then a quad, then all at once;
// nothing when any byte is no digit.
[[gnu::always_inline]] inline std::optional<int64_t> EightDigits(const uint8_t* bytes) {
  constexpr uint64_t kZeros = 0x3030303030303030;
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  constexpr uint64_t kSixes = 0x0606060606060606;
  uint64_t word = LoadLittleEndian<uint64_t>(bytes);
  // Each byte lies in '0'..'9' when its high nibble is 3, and stays so with 6 added.
  if ((word & kHighNibbles) != kZeros || ((word + kSixes) & kHighNibbles) != kZeros) {
    return std::nullopt;
  }
  word -= kZeros;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
  word = (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
  return static_cast<int64_t>(word);
}

// The ten digits of an entry's offset.
[[gnu::always_inline]] inline std::optional<int64_t> OffsetDigits(const uint8_t* bytes) {
  constexpr int64_t kHundred = 100;
  const std::optional<int64_t> high = EightDigits(bytes);
  const std::optional<int64_t> low = Digits(ByteView(bytes + 8, 2));
  return high && low ? std::optional(*high * kHundred + *low) : std::nullopt;
}

// The generation and the kind from the ten bytes that follow the offset; nothing when they are
// laid out otherwise.
[[gnu::always_inline]] inline std::optional<TableEntry> ParseEntryTail(ByteView bytes,
                                                                       int64_t offset) {
  const auto ends_line = [](uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; };
  if (bytes[0] != ' ' || bytes[6] != ' ' || (bytes[7] != 'n' && bytes[7] != 'f') ||
      !ends_line(bytes[8]) || !ends_line(bytes[9])) {
    return std::nullopt;
  }
  const std::optional<int64_t> generation = Digits(bytes.subspan(1, 5));
  if (!generation) return std::nullopt;
  return TableEntry{offset, *generation, bytes[7] == 'n'};
}

// The rest of an entry whose offset has been read, when it lies in the buffer; it is then read.
std::optional<TableEntry> ReadEntryTail(FFs& file, int64_t offset) {
  const ByteView bytes = file.Available();
  if (bytes.size() < kEntryTail) return std::nullopt;
  const std::optional<TableEntry> entry = ParseEntryTail(bytes.first(kEntryTail), offset);
  if (entry) file.ReadPtr += kEntryTail;
  return entry;
}

// Hands up to `count` whole entries that lie in the buffer to `enter`, and reads them; answers how
// many there were.
template <typename Enter>
int64_t ReadEntries(FFs& file, int64_t count, Enter enter) {
  constexpr size_t kEntrySize = kOffsetDigits + kEntryTail;
  const ByteView bytes = file.Available();
  int64_t read = 0;
  for (size_t at = 0; read < count && at + kEntrySize <= bytes.size(); at += kEntrySize, ++read) {
    const std::optional<int64_t> offset = OffsetDigits(bytes.data() + at);
    const std::optional<TableEntry> entry =
        offset ? ParseEntryTail(bytes.subspan(at + kOffsetDigits, kEntryTail), *offset)
               : std::nullopt;
    if (!entry) break;
    enter(*entry);
  }
  file.ReadPtr += read * kEntrySize;
  return read;
}

// Nothing when the data ends first.
std::optional<std::array<int64_t, kMaxFields>> ReadRecord(FFs& data, std::span<const int> widths) {
  constexpr uint64_t kBeyondAnyFile = uint64_t{1} << 56;
  std::array<int64_t, kMaxFields> fields = {};
  for (size_t i = 0; i < widths.size(); ++i) {
    uint64_t value = 0;
    for (int k = 0; k < widths[i]; ++k) {
      const int byte = data.GetC();
      if (byte == kEndOfData) return std::nullopt;
      value = value << 8 | byte;
    }
    fields[i] = static_cast<int64_t>(std::min(value, kBeyondAnyFile));
  }
  return fields;
}

std::vector<int> ReadWidths(PdfStream& stream) {
  PdfArray* array = stream.GetArray("/W");
  Require(array && array->Count() <= kMaxFields);
  std::vector<int> widths(array->Count());
  array->GetInts(widths);
  for (const int width : widths) Require(width >= 0 && width <= kMaxFieldWidth);
  Require(std::accumulate(widths.begin(), widths.end(), 0) > 0);
  return widths;
}

}  // namespace

XrefLoader::Result XrefLoader::Load() {
  Ref<PdfDictionary> trailer;
  std::unordered_set<int64_t> visited;  // a damaged /Prev chain may loop
  for (int64_t offset = FindStartXref(); offset != 0 && visited.insert(offset).second;) {
    const Ref<PdfDictionary> section = ReadSection(offset + adjustment_);
    const bool only_points_back = trailer && trailer->Count() == 1 && trailer->GetRaw("/Prev");
    if (!trailer || only_points_back) trailer = section;
    offset = section->GetInt64("/Prev", 0);
  }
  RequireObjectStreamsInFile();
  if (trailer->AsStream()) return {trailer};
  for (const uint32_t number : {1U, table_.MaxNumber(), table_.MaxNumber() / 2}) Validate(number);
  return {trailer, startxref_position_ - furthest_trailer_end_};
}

// An object stream is stored in the file itself. Sections that place one inside itself or inside
// another stream cannot be believed, and the file is better repaired.
void XrefLoader::RequireObjectStreamsInFile() {
  if (!lists_object_streams_) return;
  for (uint32_t number = 1; number <= table_.MaxNumber(); ++number) {
    const XRefEntry* entry = table_.Find(number);
    if (!entry || entry->kind() != Kind::kInObjectStream) continue;
    const XRefEntry* container = table_.Find(entry->object_stream());
    if (container && container->kind() == Kind::kInObjectStream) {
      ERR_RaiseMsg(PdfException::SyntaxError, "an object stream lies in an object stream");
    }
  }
}

void XrefLoader::SeekTo(int64_t offset) {
  if (offset < 0 || !file_.Seek(offset)) ERR_RaiseMsg(Error::IOError, "Seek Failure in S_LoadXRef");
}

std::string XrefLoader::ReadAt(int64_t offset, size_t count) {
  std::string text(count, '\0');
  text.resize(file_.Seek(offset) ? file_.Read(AsWritableBytes(text)) : 0);
  return text;
}

// Whatever follows the last marker is no part of the document.
int64_t XrefLoader::FindEndMarker() {
  Require(file_.Seek(0, FFS_END));
  for (int64_t end = file_.Tell();;) {
    const int64_t start = std::max<int64_t>(end - kTailSize, 0);
    const size_t found = ReadAt(start, end - start).rfind(kEndMarker);
    if (found != std::string::npos) return start + static_cast<int64_t>(found);
    Require(start > 0);
    end = start + std::ssize(kEndMarker);
  }
}

int64_t XrefLoader::FindStartXref() {
  file_length_ = FindEndMarker() + std::ssize(kEndMarker);
  const int64_t start = std::max<int64_t>(file_length_ - kTailSize, 0);
  const std::string tail = ReadAt(start, file_length_ - start);
  const size_t keyword = tail.rfind(kStartXref);
  const size_t digits = tail.find_first_of("0123456789", keyword);
  Require(digits != std::string::npos);
  startxref_position_ = start + static_cast<int64_t>(keyword);
  const int64_t offset = ParseInt64(std::string_view(tail).substr(digits)).value_or(0);
  Require(offset > 0 && offset < file_length_);
  if (header_offset_ != 0 && !SectionStartsAt(offset) && SectionStartsAt(offset + header_offset_)) {
    adjustment_ = header_offset_;
  }
  return offset;
}

// Exactly there, since the two candidates may be only a line end apart.
bool XrefLoader::SectionStartsAt(int64_t offset) {
  const std::string text = ReadAt(offset, 4);
  if (text == "xref") return true;
  return IsDigit(text[0]) && file_.Seek(offset) && PdfParser(&doc_, file_).ReadHead();
}

Ref<PdfDictionary> XrefLoader::ReadSection(int64_t offset) {
  SeekTo(offset);
  PdfTokenValue token;
  if (PDF_NextToken(file_, token) != PdfToken::kKeyword || token.Text() != "xref") {
    return ReadStream(offset, Override::kNothing);
  }
  ReadTable();
  Ref<PdfDictionary> trailer = ReadTrailer();
  if (const int64_t hybrid = trailer->GetInt64("/XRefStm", 0); hybrid != 0) {
    // The table alone is a whole document, so it does not depend on this.
    SurvivesDamage([&] { ReadStream(hybrid + adjustment_, Override::kFreeEntries); });
  }
  return trailer;
}

// Two numbers are an entry when "n" or "f" follows, and else the head of a subsection. So a
// subsection may have more entries than it announces, but not fewer. Reads the keyword "trailer"
// too.
void XrefLoader::ReadTable() {
  PdfTokenValue token;
  PdfToken kind = PDF_NextToken(file_, token);
  const auto take_number = [&] {
    Require((kind == PdfToken::kInteger || kind == PdfToken::kReal) && token.real >= 0);
    const auto value = SaturateCast<int64_t>(token.real);
    kind = PDF_NextToken(file_, token);
    return value;
  };
  int64_t first = -1;
  int64_t announced = 0;
  int64_t read = 0;
  const auto enter = [&](const TableEntry& entry) {
    const auto [left, right, used] = entry;
    Require(first >= 0 && (!used || left <= file_length_));
    // This is the entry of object 0, though some producers number it 1.
    if (read == 0 && first == 1 && left == 0 && right == kLastGeneration) first = 0;
    Enter(first + read++, used ? UsedEntry(left, adjustment_, right) : FreeEntry(left, right),
          Override::kNothing);
  };
  while (kind != PdfToken::kKeyword || token.Text() != "trailer") {
    // Entries laid out as the format says are read straight from the buffer, a line at a time.
    if (kind == PdfToken::kInteger && token.real >= 0 && first >= 0 && read < announced) {
      if (const auto entry = ReadEntryTail(file_, SaturateCast<int64_t>(token.real))) {
        enter(*entry);
        while (read < announced && ReadEntries(file_, announced - read, enter) > 0) continue;
        kind = PDF_NextToken(file_, token);
        continue;
      }
    }
    const int64_t left = take_number();
    const int64_t right = take_number();
    if (kind != PdfToken::kKeyword || (token.Text() != "n" && token.Text() != "f")) {
      Require(read >= announced && left <= kPdfMaxObjectNumber);
      std::tie(first, announced, read) = std::tuple(left, right, 0);
      continue;
    }
    enter({left, right, token.Text() == "n"});
    kind = PDF_NextToken(file_, token);
  }
  Require(read >= announced);
}

Ref<PdfDictionary> XrefLoader::ReadTrailer() {
  const Ref<PdfItem> trailer = PdfParser(&doc_, file_).ReadObject();
  Require(trailer && trailer->AsDictionary());
  furthest_trailer_end_ = std::max(furthest_trailer_end_, file_.Tell());
  return trailer->AsDictionary();
}

Ref<PdfStream> XrefLoader::ReadStream(int64_t offset, Override override) {
  SeekTo(offset);
  Ref<PdfStream> stream = PdfParser(&doc_, file_).ReadDefinition().object->AsStream();
  Require(stream && stream->GetInt("/Size", 0) > 0);
  const std::vector<int> widths = ReadWidths(*stream);
  const Ref<FFs> data = stream->OpenRead();
  PdfArray* index = stream->GetArray("/Index");
  if (!index) ReadRecords(*data, widths, 0, stream->GetInt("/Size", 0), override);
  for (int i = 0; index && i + 1 < index->Count(); i += 2) {
    if (!ReadRecords(*data, widths, index->GetInt(i), index->GetInt(i + 1), override)) break;
  }
  return stream;
}

// False when the data ends first.
bool XrefLoader::ReadRecords(FFs& data, std::span<const int> widths, int first, int count,
                             Override override) {
  enum RecordType { kFree, kInFile, kInObjectStream };
  for (int64_t number = first; number < int64_t{first} + count; ++number) {
    const auto record = ReadRecord(data, widths);
    if (!record) return false;
    const int64_t type = widths[0] == 0 ? int64_t{kInFile} : (*record)[0];
    const int64_t second = (*record)[1];
    const int64_t third = (*record)[2];
    XRefEntry entry;
    if (type == kFree) entry = FreeEntry(second, third);
    if (type == kInFile) entry = UsedEntry(second, adjustment_, third);
    if (type == kInObjectStream && second <= kPdfMaxObjectNumber) {
      lists_object_streams_ = true;
      entry = XRefEntry::InObjectStream(static_cast<uint32_t>(second), third);
    }
    Enter(number, entry, override);
  }
  return true;
}

// Newer sections come first, so what is listed already stays.
void XrefLoader::Enter(int64_t number, const XRefEntry& entry, Override override) {
  Require(number >= 0 && number <= kPdfMaxObjectNumber);
  if (entry.kind() == Kind::kUnlisted) return table_.Extend(static_cast<uint32_t>(number));
  XRefEntry& cell = table_.At(static_cast<uint32_t>(number));
  if (cell.kind() == Kind::kUnlisted ||
      (cell.kind() == Kind::kFree && override == Override::kFreeEntries)) {
    cell = entry;
  }
}

void XrefLoader::Validate(uint32_t number) {
  Require(number <= table_.MaxNumber());
  const XRefEntry* entry = table_.Find(number);
  if (number == 0 || !entry || entry->kind() != Kind::kInFile) return;
  SeekTo(entry->offset());
  Require(PdfParser(&doc_, file_).ReadHead() == PdfObjectId{number, entry->generation()});
}

}  // namespace veltrip
