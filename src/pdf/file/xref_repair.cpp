#include "pdf/file/xref_repair.h"

#include <algorithm>

#include "pdf/file/object_stream.h"
#include "pdf/object/pdf_parser.h"
#include "stream/services.h"

namespace veltrip {
namespace {

using Kind = XRefEntry::Kind;

struct ScannedToken {
  PdfToken kind = PdfToken::kEnd;
  int32_t integer = 0;
  int64_t offset = 0;
};

// The names that the scan looks for after another; these outlive the token.
std::string_view KnownName(std::string_view name) {
  for (const std::string_view known : {"/Type", "/Filter"}) {
    if (name == known) return known;
  }
  return {};
}

bool FormHead(const ScannedToken& number, const ScannedToken& generation) {
  return number.kind == PdfToken::kInteger && generation.kind == PdfToken::kInteger &&
         number.integer > 0 && static_cast<uint32_t>(number.integer) <= kPdfMaxObjectNumber;
}

// Reads as much of `text` as comes next.
bool TakeText(FFs& file, std::string_view text) {
  for (; !text.empty() && file.PeekC() == text.front(); text.remove_prefix(1)) file.Consume(1);
  return text.empty();
}

}  // namespace

Ref<PdfDictionary> XrefRepair::Scan(int64_t header_offset) {
  if (!file_.Seek(header_offset)) ERR_RaiseMsg(Error::IOError, "Seek Failure in Recover_File");
  FindObjects();
  // The last trailer first. NOLINTNEXTLINE(modernize-loop-convert)
  for (auto place = trailers_.rbegin(); place != trailers_.rend(); ++place) {
    Ref<PdfDictionary> trailer = UnlessDamaged([&] { return ReadTrailer(*place); });
    if (trailer && trailer->GetRaw("/Root")) return trailer;
  }
  return nullptr;
}

// Looks only at tokens, never at nesting, so that damage in one object cannot hide the next.
void XrefRepair::FindObjects() {
  PdfTokenValue value;
  ScannedToken before_last;
  ScannedToken last;
  std::string_view last_name;  // of the token before, if it was a name
  Head head;                   // number 0 outside an object
  for (int64_t offset = file_.Tell();; offset = file_.Tell()) {
    const PdfToken kind = PDF_NextToken(file_, value);
    if (kind == PdfToken::kEnd) return;
    if (kind == PdfToken::kObj && FormHead(before_last, last)) {
      head = {static_cast<uint32_t>(before_last.integer), before_last.offset};
      table_.At(head.number) = XRefEntry::InFile(head.offset, static_cast<uint16_t>(last.integer));
    } else if (kind == PdfToken::kEndObj) {
      if (head.number != 0 && last.kind == PdfToken::kObj) table_.At(head.number) = XRefEntry();
      head = {};
    } else if (kind == PdfToken::kStream && head.number != 0) {
      SkipStreamData();
      head = {};
    } else if (kind == PdfToken::kKeyword && value.Text() == "trailer") {
      trailers_.push_back({file_.Tell(), false});
    } else if (kind == PdfToken::kName && head.number != 0) {
      if (value.Text() == "/XRef") trailers_.push_back({head.offset, true});
      if (value.Text() == "/ObjStm") object_streams_.push_back(head);
      if (value.Text() == "/Catalog" && last_name == "/Type") {
        catalogs_.push_back({head.offset, head.number});
      }
      if (value.Text() == "/Standard" && last_name == "/Filter") has_encryption_ = true;
    }
    last_name = kind == PdfToken::kName ? KnownName(value.Text()) : std::string_view();
    before_last = std::exchange(last, {kind, value.integer, offset});
  }
}

void XrefRepair::SkipStreamData() {
  while (FFS_SkipPast(file_, "end")) {
    if (TakeText(file_, file_.PeekC() == 'o' ? "obj" : "stream")) return;
  }
}

Ref<PdfDictionary> XrefRepair::ReadTrailer(TrailerPlace place) {
  if (!file_.Seek(place.offset)) ERR_RaiseMsg(Error::IOError, "Seek Failure in Recover15");
  PdfParser parser(&doc_, file_);
  if (place.is_stream) {
    Ref<PdfStream> stream = parser.ReadDefinition().object->AsStream();
    return stream && stream->GetName("/Type") == "/XRef" ? stream : nullptr;
  }
  PdfTokenValue value;
  if (PDF_NextToken(file_, value) != PdfToken::kBeginDictionary) return nullptr;
  Ref<PdfDictionary> trailer = PdfDictionary::New(&doc_);
  SurvivesDamage([&] { parser.ReadEntries(*trailer); });
  return trailer;
}

void XrefRepair::ListObjectStreams() {
  int64_t previous = -1;
  for (const Head head : object_streams_) {
    if (head.offset != std::exchange(previous, head.offset))
      SurvivesDamage([&] { ListMembers(head); });
  }
}

void XrefRepair::ListMembers(Head object_stream) {
  const XRefEntry& own_entry = table_.At(object_stream.number);
  if (own_entry.kind() != Kind::kInFile || own_entry.offset() != object_stream.offset) return;
  PdfItem* object = doc_.Get(object_stream.number);
  PdfStream* stream = object ? object->AsStream() : nullptr;
  if (!stream || stream->GetName("/Type") != "/ObjStm") return;
  const PdfObjStm contents(*stream);
  const bool mentions_catalog = contents.Mentions("/Catalog");
  for (int64_t index = 0; const PdfObjStm::Member& member : contents.Members()) {
    XRefEntry& entry = table_.At(member.number);
    if (entry.kind() != Kind::kInFile || entry.offset() < object_stream.offset) {
      entry = XRefEntry::InObjectStream(object_stream.number, index);
      if (mentions_catalog) catalogs_.push_back({object_stream.offset, member.number});
    }
    ++index;
  }
}

Ref<PdfDictionary> XrefRepair::TrailerOfCatalog() {
  // Only the trailer names the key's ingredients: without them, all would be drawn as garbage.
  if (has_encryption_ && !doc_.IsEncrypted()) {
    ERR_RaiseMsg(PdfException::SyntaxError, "the file is encrypted, and its trailer is lost");
  }
  std::ranges::sort(catalogs_, std::ranges::greater(), &Candidate::offset);
  for (const Candidate& candidate : catalogs_) {
    PdfItem* object = UnlessDamaged([&] { return doc_.Get(candidate.number); });
    PdfDictionary* catalog = object ? object->AsDictionary() : nullptr;
    if (!catalog || catalog->GetName("/Type") != "/Catalog" ||
        !UnlessDamaged([&] { return catalog->GetDictionary("/Pages"); })) {
      continue;
    }
    rt_Warningf("the file's trailer is lost: its catalog is object %d",
                static_cast<int>(candidate.number));
    Ref<PdfDictionary> trailer = PdfDictionary::New(&doc_);
    trailer->PutRef("/Root", *catalog);
    return trailer;
  }
  return nullptr;
}

}  // namespace veltrip
