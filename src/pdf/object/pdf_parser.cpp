#include "pdf/object/pdf_parser.h"

#include <algorithm>

#include "pdf/object/stream_extent.h"
#include "runtime/scope.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

// Far beyond any real container, but a compressed one could otherwise fill all memory.
constexpr size_t kMaxElements = 1 << 22;

void CheckRoom(size_t count) {
  if (count >= kMaxElements) ERR_Raise(PDE::LimitCheck);
}

}  // namespace

PdfParser::PdfParser(PdfStore* doc, FFs& stream)
    : PdfParser(doc, stream, doc && doc->GetStream() == &stream ? Source::kFile : Source::kText) {}

const PdfParser::Token& PdfParser::Peek(size_t ahead) {
  for (; scanned_ <= taken_ + ahead; ++scanned_) {
    Token& token = tokens_[scanned_ % tokens_.size()];
    token.kind = PDF_NextToken(stream_, token.value);
  }
  return tokens_[(taken_ + ahead) % tokens_.size()];
}

const PdfParser::Token& PdfParser::Take() {
  const Token& token = Peek();
  ++taken_;
  return token;
}

// Looks no further than the first token that does not fit, so never past the start of a string.
std::optional<PdfObjectId> PdfParser::ReadId(PdfToken keyword) {
  const bool numeric = Peek().kind == PdfToken::kInteger || Peek().kind == PdfToken::kReal;
  if (!numeric || Peek(1).kind != PdfToken::kInteger || Peek(2).kind != keyword)
    return std::nullopt;
  const double number = Take().value.real;
  const auto generation = static_cast<uint16_t>(Take().value.integer);
  Take();
  // A number that no file can define must not stand for a direct object or one made in memory.
  const bool possible = number >= 1 && number <= kPdfMaxObjectNumber;
  return PdfObjectId{possible ? static_cast<uint32_t>(number) : kPdfMaxObjectNumber + 1,
                     generation};
}

std::optional<PdfObjectId> PdfParser::ReadHead() { return ReadId(PdfToken::kObj); }

Ref<PdfItem> PdfParser::ReadObject() {
  if (source_ != Source::kText) {
    if (const std::optional<PdfObjectId> id = ReadId(PdfToken::kR)) {
      // Content has no objects to refer to.
      if (source_ == Source::kInline) return PdfNull::New(doc_);
      return PdfIndirect::New(doc_, *id);
    }
  }
  if (EndsObject()) return nullptr;
  const Token& token = Take();
  switch (token.kind) {
    case PdfToken::kNull:
      return PdfNull::New(doc_);
    case PdfToken::kTrue:
    case PdfToken::kFalse:
      return PdfBoolean::New(doc_, token.kind == PdfToken::kTrue);
    case PdfToken::kInteger:
      return PdfInteger::New(doc_, token.value.integer);
    case PdfToken::kReal:
      return PdfDecimal::New(doc_, token.value.real);
    case PdfToken::kName:
      return PdfName::New(doc_, token.value.Text());
    case PdfToken::kString:
      return ReadString();
    case PdfToken::kHexString:
      return ReadHexString();
    case PdfToken::kBeginArray:
      return ReadArray();
    case PdfToken::kBeginDictionary:
      return ReadDictionary();
    case PdfToken::kEndArray:
    case PdfToken::kEndDictionary:
      return nullptr;
    case PdfToken::kEnd:
      ERR_Raise(PdfException::EOFError);
    default:
      ERR_Raise(token.IsKeyword("Tc") ? PdfException::FOPWorkaround : PdfException::SyntaxError);
  }
}

// In a file, a container that is not closed ends with its object, where "endobj" or "stream" is
// left for the object to take.
bool PdfParser::EndsObject() {
  if (source_ != Source::kFile) return false;
  const PdfToken kind = Peek().kind;
  return kind == PdfToken::kEndObj || kind == PdfToken::kStream;
}

Ref<PdfItem> PdfParser::ReadBody(PdfObjectId id) {
  owner_ = id;
  Ref<PdfItem> object = ReadObject();
  if (!object) ERR_Raise(PdfException::SyntaxError);
  if (source_ == Source::kFile && object->AsDictionary() && Take().kind == PdfToken::kStream) {
    object = ReadStream(*object->AsDictionary());
  }
  if (!object->AsIndirect()) object->SetId(id);
  return object;
}

PdfParser::Definition PdfParser::ReadDefinition() {
  const std::optional<PdfObjectId> id = ReadHead();
  if (!id) ERR_Raise(PdfException::SyntaxError);
  return {*id, ReadBody(*id)};
}

Ref<PdfString> PdfParser::ReadString() {
  std::string bytes;
  if (!PDF_ReadLiteralString(stream_, bytes)) return nullptr;
  return Make<PdfString>(doc_, bytes, owner_, source_ == Source::kFile);
}

Ref<PdfHexString> PdfParser::ReadHexString() {
  std::string bytes;
  PDF_ReadHexString(stream_, bytes);
  return Make<PdfHexString>(doc_, bytes, owner_, source_ == Source::kFile);
}

Ref<PdfArray> PdfParser::ReadArray() {
  const NestingGuard guard(Depth(), kMaxDepth, PdfException::SyntaxError);
  Ref<PdfArray> array = PdfArray::New(doc_);
  std::vector<Ref<PdfItem>>& elements = array->elements_;
  while (true) {
    // One producer leaves a character spacing operator, with its operand, inside text arrays.
    for (; Peek().IsKeyword("Tc"); Take()) {
      if (!elements.empty()) elements.pop_back();
    }
    Ref<PdfItem> element = ReadObject();
    if (!element) return array;
    CheckRoom(elements.size());
    elements.push_back(WithParent(std::move(element), array.get()));
  }
}

Ref<PdfDictionary> PdfParser::ReadDictionary() {
  Ref<PdfDictionary> dictionary = PdfDictionary::New(doc_);
  ReadEntries(*dictionary);
  return dictionary;
}

void PdfParser::ReadEntries(PdfDictionary& dictionary) {
  const NestingGuard guard(Depth(), kMaxDepth, PdfException::SyntaxError);
  const ScopeExit sort([&dictionary] { dictionary.SortEntries(); });
  while (true) {
    if (EndsObject()) return;
    const Token& token = Take();
    if (token.kind == PdfToken::kEndDictionary || token.IsKeyword("ID")) return;
    if (token.kind != PdfToken::kName) ERR_Raise(PdfException::SyntaxError);
    std::string key(token.value.Text());
    Ref<PdfItem> value = ReadObject();
    if (!value) return;
    if (value->IsNull()) continue;
    CheckRoom(dictionary.entries_.size());
    dictionary.entries_.push_back({std::move(key), WithParent(std::move(value), &dictionary)});
  }
}

Ref<PdfStream> PdfParser::ReadStream(PdfDictionary& dictionary) {
  Ref<PdfStream> stream = Make<PdfStream>(doc_, &stream_, &dictionary);
  stream->range_ = PDF_FindStreamExtent(stream_, *stream);
  return stream;
}

Ref<PdfStream> PdfParser::ReadInlineImage(PdfStore* doc, FFs& content, Ref<FFs> data) {
  Ref<PdfStream> image = Make<PdfStream>(doc, data ? std::move(data) : Ref<FFs>(&content));
  image->inline_ = true;
  PdfParser(doc, content, Source::kInline).ReadEntries(*image);
  content.GetC();
  return image;
}

Ref<PdfItem> PdfItem::Parse(PdfStore* doc, PdfItem* parent, FFs& stream) {
  PdfParser parser(doc, stream);
  if (!doc || doc->GetStream() != &stream)
    return PdfParser::WithParent(parser.ReadObject(), parent);
  const int64_t start = stream.Tell();
  if (const std::optional<PdfObjectId> id = parser.ReadHead()) return parser.ReadBody(*id);
  Ref<PdfItem> object = parser.ReadObject();
  if (object && object->ToNumber()) {  // give back what was looked at in search of an "R"
    PdfTokenValue number;
    stream.Seek(start);
    PDF_NextToken(stream, number);
  }
  return PdfParser::WithParent(object, parent);
}

Ref<PdfString> PdfString::Parse(PdfStore* doc, PdfItem* parent, FFs& stream) {
  return PdfParser::WithParent(PdfParser(doc, stream).ReadString(), parent);
}

Ref<PdfHexString> PdfHexString::Parse(PdfStore* doc, PdfItem* parent, FFs& stream) {
  return PdfParser::WithParent(PdfParser(doc, stream).ReadHexString(), parent);
}

Ref<PdfHexString> PdfHexString::FromHex(PdfStore* doc, std::string_view digits) {
  const std::string closed = std::string(digits.substr(digits.starts_with('<') ? 1 : 0)) + '>';
  return Parse(doc, nullptr, *FFsBuf::New(closed));
}

Ref<PdfArray> PdfArray::Parse(PdfStore* doc, PdfItem* parent, FFs& stream) {
  return PdfParser::WithParent(PdfParser(doc, stream).ReadArray(), parent);
}

Ref<PdfDictionary> PdfDictionary::Parse(PdfStore* doc, PdfItem* parent, FFs& stream) {
  return PdfParser::WithParent(PdfParser(doc, stream).ReadDictionary(), parent);
}

Ref<PdfStream> PdfStream::ParseInline(PdfStore* doc, FFs& content, Ref<FFs> data) {
  return PdfParser::ReadInlineImage(doc, content, std::move(data));
}

Ref<PdfItem> PDF_ParseString(PdfStore* doc, PdfItem* parent, std::string_view text) {
  return PdfItem::Parse(doc, parent, *FFsBuf::New(text));
}

}  // namespace veltrip
