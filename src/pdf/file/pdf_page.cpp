#include "pdf/file/pdf_page.h"

#include "pdf/file/ffs_pdf_page.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

// A document this short keeps all that it has loaded.
constexpr int kMaxPagesKept = 5;

bool LiesInside(const GxRect& inner, const GxRect& outer) {
  return outer.Contains({inner.x0, inner.y0}) && outer.Contains({inner.x1, inner.y1});
}

// Where the origin of user space lands when a page with this box is turned clockwise.
GxPoint TurnedOrigin(const GxRect& box, int rotation) {
  switch (rotation) {
    case 0:
      return {-box.x0, -box.y0};
    case 90:
      return {-box.y0, box.x1};
    case 270:
      return {box.y1, -box.x0};
    default:
      return {box.x1, box.y1};
  }
}

Ref<PdfStream> NewContentStream(PdfStore* doc, PdfPage::Compression compression) {
  Ref<PdfStream> stream = PdfDeferredStream::New(doc);
  if (compression == PdfPage::Compression::kFlate) stream->PutName("/Filter", "/FlateDecode");
  return stream;
}

}  // namespace

PdfPage::PdfPage(PdfDictionary& dictionary) : dictionary_(&dictionary) {
  PdfItem* rotate = UnlessDamaged([this] { return GetInherited("/Rotate"); });
  if (rotate && rotate->AsInteger())
    rotation_ = PSI_NormalizeAngle(rotate->AsInteger()->GetValue());
}

PdfPage* PdfPage::New(PdfDictionary* dictionary) {
  return dictionary ? dictionary->GetOrMakeWrapper<PdfPage>(*dictionary) : nullptr;
}

PdfPage* PdfPage::NewBlank(PdfDoc& doc, const GxRect& media_box) {
  const Ref<PdfDictionary> page = PdfDictionary::New(&doc);
  page->MakeIndirect();
  page->PutName("/Type", "/Page");
  page->PutRect("/MediaBox", media_box);
  page->PutRef("/Resources", *PDF_ParseString(&doc, nullptr,
                                              "<</ProcSet [/PDF /Text /ImageA /ImageB /ImageI]>>"));
  return New(page.get());
}

int PdfPage::GetIndex() { return GetDoc()->FindPage(*dictionary_); }

PdfItem* PdfPage::GetInherited(std::string_view key) { return dictionary_->GetInherited(key); }

double PdfPage::GetUserUnit() {
  const double unit = dictionary_->GetNumber("/UserUnit", 1);
  return unit > 0 ? unit : 1;
}

std::optional<GxRect> PdfPage::ReadBox(PgExtType kind) {
  static constexpr std::array<std::string_view, 5> kKeys = {"/MediaBox", "/CropBox", "/BleedBox",
                                                            "/ArtBox", "/TrimBox"};
  const auto index = static_cast<size_t>(kind);
  if (index >= kKeys.size()) rt_Failure_Exit("invalid PgExtType");
  PdfItem* value =
      kind <= PgExtType::kCropBox ? GetInherited(kKeys[index]) : dictionary_->Find(kKeys[index]);
  PdfArray* array = value ? value->AsArray() : nullptr;
  if (!array) return std::nullopt;
  const double unit = GetUserUnit();
  const auto at = [&](int i) { return array->GetNumber(i) * unit; };
  const GxRect box = GxRect{at(0), at(1), at(2), at(3)}.Normalized();
  if (box.Width() >= 1 || box.Height() >= 1) return box;
  return GxRect{box.x0, box.y0, box.x0 + kPdfDefaultPageBox.x1 * unit,
                box.y0 + kPdfDefaultPageBox.y1 * unit};
}

GxRect PdfPage::GetBox(PgExtType kind) {
  if (kind != PgExtType::kMediaBox && kind != PgExtType::kCropBox) {
    const std::optional<GxRect> box = ReadBox(kind);
    return box ? *box : GetBox(PgExtType::kCropBox);
  }
  const GxRect media = ReadBox(PgExtType::kMediaBox).value_or(kPdfDefaultPageBox);
  const GxRect crop = ReadBox(PgExtType::kCropBox).value_or(media);
  return LiesInside(media, crop) == (kind == PgExtType::kMediaBox) ? crop : media;
}

void PdfPage::SetMediaBox(const GxRect& box) { dictionary_->PutRect("/MediaBox", box); }

PdfPage::DefaultSpace PdfPage::GetDefaultMatrix() {
  const GxRect box = GetBox(PgExtType::kCropBox);
  const double unit = GetUserUnit();
  GxMatrix matrix = GxMatrix::Scaling(unit, unit).WithOrigin(TurnedOrigin(box, rotation_));
  if (rotation_ != 0) matrix.Rotate(-rotation_);
  return {matrix, {0, 0, box.Width(), box.Height()}};
}

PdfDictionary* PdfPage::GetResources() {
  if (resources_) return resources_.get();
  PdfItem* value = nullptr;
  if (!SurvivesDamage([&] { value = GetInherited("/Resources"); })) {
    rt_Warning_Message("Error loading resource dictionary");
  }
  if (value && !value->AsDictionary()) ERR_Raise(PdfException::SyntaxError);
  resources_ = value ? value->AsDictionary() : nullptr;
  return resources_.get();
}

std::string PdfPage::AddResource(std::string_view category, PdfItem& object) {
  if (!GetResources()) resources_ = dictionary_->EnsureResources();
  return resources_->AddResource(category, object);
}

Ref<FFs> PdfPage::OpenContents() { return FFsPdfPage::OpenPage(*this); }

Ref<FFs> PdfPage::ReplaceContents(Compression compression) {
  if (PdfArray* replaced = dictionary_->GetArray("/Contents")) {
    for (int i = 0; i < replaced->Count(); ++i) {
      if (PdfItem* element = replaced->GetRaw(i)) element->Register();
    }
    replaced->Register();
  }
  const Ref<PdfStream> stream = NewContentStream(GetDoc(), compression);
  dictionary_->Put("/Contents", stream);
  return stream->OpenWrite();
}

PdfArray& PdfPage::EnsureContentsArray() {
  if (PdfArray* array = dictionary_->GetArray("/Contents")) return *array;
  const Ref<PdfArray> array = PdfArray::New(GetDoc());
  if (PdfStream* single = dictionary_->GetStream("/Contents")) array->Append(single);
  dictionary_->PutRef("/Contents", *array);
  return *array;
}

Ref<FFs> PdfPage::AppendContents(Compression compression) {
  const Ref<PdfStream> stream = NewContentStream(GetDoc(), compression);
  EnsureContentsArray().Append(stream);
  return stream->OpenWrite();
}

Ref<FFs> PdfPage::PrependContents(Compression compression) {
  PdfArray& contents = EnsureContentsArray();
  if (contents.Count() == 0) return AppendContents(compression);
  const Ref<PdfStream> stream = NewContentStream(GetDoc(), compression);
  contents.Insert(0, stream);
  return stream->OpenWrite();
}

void PdfPage::Unload() {
  PdfDoc& doc = *GetDoc();
  resources_ = nullptr;
  if (!doc.GetXfa() && doc.GetPageCount() > kMaxPagesKept) doc.TrimCache(dictionary_);
}

}  // namespace veltrip
