#include "pdf/file/object_stream.h"

#include <algorithm>

#include "pdf/object/pdf_parser.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

constexpr size_t kMaxStreamSize = 64 << 20;
constexpr size_t kCacheSize = 8 << 20;

uint32_t ReadCardinal(FFs& stream) {
  PdfTokenValue value;
  if (PDF_NextToken(stream, value) != PdfToken::kInteger || value.integer < 0) {
    ERR_Raise(PdfException::SyntaxError);
  }
  return value.integer;
}

}  // namespace

PdfObjStm::PdfObjStm(PdfStream& stream) : doc_(stream.GetStore()) {
  const int first = stream.GetInt("/First", -1);
  const int count = stream.GetInt("/N", -1);
  if (first < 0 || count < 0) ERR_Raise(PdfException::SyntaxError);
  data_ = stream.ReadAll(kMaxStreamSize);
  const Ref<FFs> list = FFsBuf::New(data_);
  for (int i = 0; i < count; ++i) {
    const uint32_t number = ReadCardinal(*list);
    if (number > kPdfMaxObjectNumber) ERR_Raise(PdfException::SyntaxError);
    members_.push_back({number, std::min(size_t{ReadCardinal(*list)} + first, data_.size())});
  }
}

bool PdfObjStm::Mentions(std::string_view text) const {
  return AsText(ByteView(data_)).find(text) != std::string_view::npos;
}

Ref<PdfItem> PdfObjStm::GetObject(uint32_t number, int64_t index) const {
  const bool as_hinted = index < std::ssize(members_) && members_[index].number == number;
  const auto member =
      as_hinted ? members_.begin() + index : std::ranges::find(members_, number, &Member::number);
  if (member == members_.end()) return nullptr;
  const Ref<FFs> text = FFsBuf::New(ByteView(data_).subspan(member->offset));
  PdfParser parser(doc_, *text, PdfParser::Source::kObjectStream);
  parser.ReadHead();  // members should have none
  return parser.ReadBody({.number = number});
}

const PdfObjStm& PdfObjStmCache::Get(PdfStream& stream) {
  if (const auto known = streams_.find(stream.GetObjNum()); known != streams_.end()) {
    return known->second;
  }
  PdfObjStm decoded(stream);  // may load other object streams
  if (total_size_ > kCacheSize) Clear();
  total_size_ += decoded.Size();
  return streams_.insert_or_assign(stream.GetObjNum(), std::move(decoded)).first->second;
}

void PdfObjStmCache::Clear() {
  streams_.clear();
  total_size_ = 0;
}

}  // namespace veltrip
