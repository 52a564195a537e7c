#include "pdf/file/xref_loader.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "pdf/file/xref_text.h"
#include "pdf/object/pdf_parser.h"
#include "runtime/bytes.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

using Kind = XRefEntry::Kind;

constexpr std::string_view kEndMarker = "%%EOF";
constexpr std::string_view kStartXref = "startxref";
constexpr int64_t kTailSize = 4095;
constexpr int kMaxFields = 7;
constexpr int kMaxFieldWidth = 8;
// A run of this many entries is read only as its objects are needed.
constexpr int64_t kEntriesReadLater = 16384;
// What the records of streams kept for that may take.
constexpr int64_t kMostRecordsKept = int64_t{256} << 20;
constexpr int64_t kRecordsABlock = 4096;

void Require(bool condition) {
  if (!condition) ERR_Raise(PdfException::SyntaxError);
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
  const ByteView bytes = file.Available();
  int64_t read = 0;
  for (size_t at = 0; read < count && at + kEntrySize <= bytes.size(); at += kEntrySize, ++read) {
    const std::optional<TableEntry> entry = ParseEntry(bytes.data() + at);
    if (!entry) break;
    enter(*entry);
  }
  file.ReadPtr += read * kEntrySize;
  return read;
}

// Up to `count` bytes, fewer where the data ends first.
std::vector<uint8_t> ReadUpTo(FFs& data, size_t count) {
  constexpr size_t kFirstRead = size_t{1} << 16;
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    const size_t start = bytes.size();
    // A stream may claim more than it holds, so room is made as the data comes.
    bytes.resize(std::min(count, std::max(2 * start, kFirstRead)));
    const size_t asked = bytes.size() - start;
    const size_t read = data.Read(ByteSpan(bytes).subspan(start));
    bytes.resize(start + read);
    if (read < asked) break;
  }
  return bytes;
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
  for (const Deferred& entry : deferred_) {
    XRefTable::Offer(table_.AtAfter(entry.number, entry.sections), entry.entry,
                     entry.override == Override::kFreeEntries);
  }
  deferred_.clear();
  RequireObjectStreamsInFile();
  if (trailer->AsStream()) return {trailer};
  for (const uint32_t number : {1U, table_.MaxNumber(), table_.MaxNumber() / 2}) Validate(number);
  // What a section left for later says of these numbers stands for the rest of it.
  Require(!table_.HasDamage());
  return {trailer, startxref_position_ - furthest_trailer_end_};
}

// An object stream is stored in the file itself. Sections that place one inside itself or inside
// another stream cannot be believed, and the file is better repaired.
void XrefLoader::RequireObjectStreamsInFile() {
  if (!lists_object_streams_) return;
  for (uint32_t number = 1; number <= table_.MaxNumber(); ++number) {
    // Runs left for later are not read for this: an object stream that they place in another is
    // found out when it is loaded, and the objects in it are missing.
    const XRefEntry* entry = table_.FindRead(number);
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
        if (LeavesForLater(first + read, announced - read)) read = announced;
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

// False when the data ends first. A long run is left to be read as its objects are asked for, as
// long as the records kept for that stay within bounds.
bool XrefLoader::ReadRecords(FFs& data, const std::vector<int>& widths, int64_t first,
                             int64_t count, Override override) {
  const auto size = static_cast<int64_t>(RecordSize(widths));
  const bool later = count >= kEntriesReadLater && first >= 0 &&
                     first + count - 1 <= kPdfMaxObjectNumber &&
                     count * size <= kMostRecordsKept - records_kept_;
  // Records are read in blocks, or all at once when they are kept.
  const int64_t block = later ? count : std::min<int64_t>(count, kRecordsABlock);
  for (int64_t done = 0; done < count; done += block) {
    const int64_t wanted = std::min(block, count - done);
    std::vector<uint8_t> records = ReadUpTo(data, static_cast<size_t>(wanted * size));
    const int64_t whole = static_cast<int64_t>(records.size()) / size;
    if (later && whole == count) {
      records_kept_ += count * size;
      table_.AddSection({.first = static_cast<uint32_t>(first),
                         .count = static_cast<uint32_t>(count),
                         .adjustment = adjustment_,
                         .records = std::make_shared<std::vector<uint8_t>>(std::move(records)),
                         .widths = widths,
                         .over_free = override == Override::kFreeEntries},
                        file_);
      return true;
    }
    for (int64_t k = 0; k < whole; ++k) {
      const XRefEntry entry = RecordEntry(records.data() + k * size, widths, adjustment_);
      lists_object_streams_ |= entry.kind() == Kind::kInObjectStream;
      Enter(first + done + k, entry, override);
    }
    if (whole < wanted) return false;
  }
  return true;
}

// Newer sections come first, so what is listed already stays.
void XrefLoader::Enter(int64_t number, const XRefEntry& entry, Override override) {
  Require(number >= 0 && number <= kPdfMaxObjectNumber);
  const auto at = static_cast<uint32_t>(number);
  table_.Extend(at);
  if (entry.kind() == Kind::kUnlisted) return;
  if (table_.SectionCount() > 0)
    return deferred_.push_back({at, entry, override, table_.SectionCount()});
  XRefTable::Offer(table_.At(at), entry, override == Override::kFreeEntries);
}

// A long run of entries, the next of which starts here, is left to be read when its objects are
// asked for, if it has the fixed layout: its entries are then found by their numbers. Entries at
// its start, middle and end are read to see that, and the run must end where the table goes on.
bool XrefLoader::LeavesForLater(int64_t first, int64_t count) {
  if (count < kEntriesReadLater || first + count - 1 > kPdfMaxObjectNumber) return false;
  const int64_t start = file_.Tell();
  const int64_t end = start + count * static_cast<int64_t>(kEntrySize);
  const auto entry_at = [&](int64_t index) {
    const std::string text = ReadAt(start + index * static_cast<int64_t>(kEntrySize), kEntrySize);
    const auto entry = text.size() == kEntrySize ? ParseEntry(AsBytes(text).data()) : std::nullopt;
    return entry && (!entry->used || entry->offset <= file_length_);
  };
  const std::string next = end < file_length_ ? ReadAt(end, 1) : std::string();
  const bool laid_out = entry_at(0) && entry_at(count / 2) && entry_at(count - 1) &&
                        next.size() == 1 && !IsWhite(static_cast<uint8_t>(next[0]));
  SeekTo(laid_out ? end : start);
  if (laid_out) {
    table_.AddSection({.first = static_cast<uint32_t>(first),
                       .count = static_cast<uint32_t>(count),
                       .position = start,
                       .adjustment = adjustment_,
                       .file_length = file_length_},
                      file_);
  }
  return laid_out;
}

void XrefLoader::Validate(uint32_t number) {
  Require(number <= table_.MaxNumber());
  const XRefEntry* entry = table_.Find(number);
  if (number == 0 || !entry || entry->kind() != Kind::kInFile) return;
  SeekTo(entry->offset());
  Require(PdfParser(&doc_, file_).ReadHead() == PdfObjectId{number, entry->generation()});
}

}  // namespace veltrip
