// What a document's catalog leads to: pages, the XFA form, layers, names, private data, metadata.
#include "pdf/file/page_tree.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/file/pdf_layers.h"
#include "pdf/file/pdf_name_tree.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/settings.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

PdfDictionary* FindPieceInfo(PdfDictionary* owner) {
  return owner ? owner->GetDictionary("/PieceInfo") : nullptr;
}

PdfDictionary* FindPrivateData(PdfDictionary* piece_info, std::string_view key) {
  PdfItem* piece = piece_info ? piece_info->Find(key) : nullptr;
  return piece && piece->AsDictionary() ? piece->AsDictionary()->GetDictionary("/Private")
                                        : nullptr;
}

}  // namespace

PdfPageTree* PdfDoc::Pages() {
  if (!pages_ && catalog_) {
    pages_ = std::make_unique<PdfPageTree>(*catalog_->GetDictionary("/Pages"));
    SetUpXfa();
  }
  return pages_.get();
}

int PdfDoc::GetPageCount() { return Pages() ? pages_->Count() : 0; }

PdfDictionary* PdfDoc::GetPageDictionary(int index) {
  return Pages() ? pages_->Find(index) : nullptr;
}

PdfPage* PdfDoc::GetPage(int index) {
  PdfDictionary* page = GetPageDictionary(index);
  return page ? PdfPage::New(page) : nullptr;
}

int PdfDoc::FindPageByObjNum(uint32_t number) {
  if (!Pages() || number == 0) return -1;
  PdfItem* object = UnlessDamaged([&] { return Get(number); });
  return object && object->AsDictionary() ? pages_->IndexOf(*object->AsDictionary()) : -1;
}

int PdfDoc::FindPage(const PdfDictionary& page) { return Pages() ? pages_->IndexOf(page) : -1; }

void PdfDoc::SetUpXfa() {
  if (xfa_state_ != PdfXfaState::kUndecided) return;
  xfa_state_ = PdfXfaState::kNone;
  if (!services_ || !ini_GetBool("PdfXfa", true)) return;
  xfa_ = services_->OpenXfa(*this);
  if (!xfa_) return;
  xfa_state_ = xfa_->IsStatic() ? PdfXfaState::kStatic : PdfXfaState::kDynamic;
  if (xfa_->IsStatic()) return xfa_->SetRendered(true);
  pages_->Resize(xfa_->PageCount());
  xfa_->Render();
}

PdfXfaDriver* PdfDoc::NewXfa() {
  Pages();  // the document's own form comes first
  if (xfa_state_ == PdfXfaState::kNone && services_ && !std::exchange(xfa_sought_, true)) {
    xfa_ = services_->NewXfa(*this);
    if (xfa_) xfa_state_ = PdfXfaState::kOnDemand;
  }
  return xfa_.get();
}

PdfLayers& PdfDoc::GetLayers() {
  if (!layers_) layers_ = std::make_unique<PdfLayers>(*this);
  return *layers_;
}

PdfItem* PdfDoc::FindName(std::string_view tree, std::string_view key) {
  const std::optional<PdfNameTree> names = PdfNameTree::New(*this, tree);
  return names ? names->Lookup(key) : nullptr;
}

PdfDictionary* PdfDoc::GetPagePieceInfo(int page) { return FindPieceInfo(GetPageDictionary(page)); }

PdfDictionary* PdfDoc::GetDocPrivateData(std::string_view key) {
  return FindPrivateData(FindPieceInfo(catalog_), key);
}

PdfDictionary* PdfDoc::GetPagePrivateData(int page, std::string_view key) {
  return FindPrivateData(GetPagePieceInfo(page), key);
}

Ref<PdfDiterator> PdfDoc::NewDocPieceInfoIterator() {
  return PdfDiterator::New(FindPieceInfo(catalog_));
}

Ref<PdfDiterator> PdfDoc::NewPagePieceInfoIterator(int page) {
  return PdfDiterator::New(GetPagePieceInfo(page));
}

Ref<FFs> PdfDoc::OpenItemStream(PdfItem* item) {
  return item && item->AsStream() ? item->AsStream()->OpenRead() : nullptr;
}

const std::string* PdfDoc::GetMetadata() {
  PdfStream* stream = !metadata_ && catalog_ ? catalog_->GetStream("/Metadata") : nullptr;
  if (stream) metadata_ = AsText(stream->ReadAll());
  return metadata_ ? &*metadata_ : nullptr;
}

std::string_view PdfDoc::GetMetadataValue(std::string_view name) {
  if (!GetMetadata()) return {};
  const std::string_view text = *metadata_;
  const size_t tag_end = text.find('>', text.find(name));
  const size_t next_tag = text.find('<', tag_end);
  if (next_tag == std::string_view::npos) return {};
  return Trim(text.substr(tag_end + 1, next_tag - tag_end - 1));
}

std::optional<bool> PdfDoc::IsPdfMetadata() {
  const std::string_view format = GetMetadataValue("dc:format");
  if (format.empty()) return std::nullopt;
  return EqualsIgnoreCase(format, "application/pdf");
}

}  // namespace veltrip
