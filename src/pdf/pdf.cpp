/*
 * Opens PDF documents and answers for their pages, mostly by passing each question on to the
 * PdfDoc that it holds. Opening goes through OpenOneOrMany when several files in one stream are
 * allowed, and otherwise, or when that gives nothing, straight through PdfDoc. Pages are fetched
 * through the virtual GetPage, so the box, rotation and annotation calls also work for a class
 * that numbers its pages differently. Drawing keeps one interpreter from page to page and lends it
 * a fresh graphics target for each call.
 */
#include "pdf/pdf.h"

#include <atomic>

#include "graphics/gfx_dv.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdf_res.h"
#include "pdf/content/pdi_gfx.h"
#include "pdf/file/ffs_pdf_page.h"
#include "pdf/file/pdf_layers.h"
#include "pdf/interactive/pdf_annot.h"
#include "pdf/interactive/pdf_attachments.h"
#include "pdf/interactive/pdf_outline.h"
#include "pdf/object/pdf_objects.h"
#include "pdf/pdf_multi.h"
#include "pdf/xfa/pdf_xfa2.h"
#include "runtime/scope.h"
#include "runtime/settings.h"
#include "stream/services.h"

namespace veltrip {
namespace {

enum class MultiFile { kBySetting, kOff, kOn };

constinit std::atomic<MultiFile> multi_file = MultiFile::kBySetting;

bool IsMultiFileEnabled() {
  // Read once, so that both comparisons see the same choice even if another thread calls
  // SetMultiFile in between.
  const MultiFile choice = multi_file;
  return choice == MultiFile::kBySetting ? ini_GetBool("PdfMultiFile", false)
                                         : choice == MultiFile::kOn;
}

class DrawingServices final : public PdfServices {
 public:
  Ref<PdfXfaDriver> OpenXfa(PdfDoc& doc) const override { return PdfXfa2::Open(doc); }
  Ref<PdfXfaDriver> NewXfa(PdfDoc& doc) const override { return PdfXfa2::New(doc); }

  Ref<Fnt> FindFont(PdfDictionary& resources, std::string_view name) const override {
    const PdfRes fonts(&resources);
    // The name is looked up first, so a font that the resources do not list gives null without a
    // call to GetFont.
    return fonts.LookupDict("/Font", name) ? fonts.GetFont(name) : nullptr;
  }
};

}  // namespace

const PdfServices& Pdf::Services() {
  // Static, because documents are opened with its address and may use it long after this call.
  static constexpr DrawingServices kServices;
  return kServices;
}

Pdf::Pdf(Ref<PdfDoc> doc) : doc_(std::move(doc)) {}
Pdf::~Pdf() = default;

void Pdf::SetMultiFile(std::optional<bool> enabled) {
  multi_file = !enabled ? MultiFile::kBySetting : *enabled ? MultiFile::kOn : MultiFile::kOff;
}

// Passes a failed open through as null, so that a Pdf made here has a document; the other methods
// use doc_ without checking it.
Ref<Pdf> Pdf::NewFromDoc(Ref<PdfDoc> doc) { return doc ? Make<Pdf>(std::move(doc)) : nullptr; }

Ref<Pdf> Pdf::Open(Ref<FFs> stream, std::optional<ErrorRecord>* refusal) {
  // The stream is only lent here, since the second attempt needs it again. That attempt is also
  // the one that receives `refusal`, so the reason for a failure is reported with this feature on
  // or off.
  if (Ref<Pdf> pdf = IsMultiFileEnabled() ? OpenOneOrMany(stream) : nullptr) return pdf;
  return NewFromDoc(PdfDoc::Open(std::move(stream), {.services = &Services(), .refusal = refusal}));
}

// Files that follow each other look like one damaged file, so they are sought before a repair.
Ref<Pdf> Pdf::OpenOneOrMany(const Ref<FFs>& stream) {
  Ref<Pdf> many;
  // Asked before a damaged file is repaired. Finding separate files answers false, which turns the
  // repair down and leaves them in `many`; finding none lets the repair go on.
  const auto may_repair = [&many](FFs& file) {
    many = file.Seek(0) ? PdfMulti::Open(&file) : nullptr;
    return !many;
  };
  Ref<Pdf> one = NewFromDoc(PdfDoc::Open(stream, {&Services(), may_repair}));
  return one ? one : many;
}

Ref<Pdf> Pdf::OpenFile(const std::string& path, std::optional<ErrorRecord>* refusal) {
  return Open(FFS_Open(path), refusal);
}

bool Pdf::IsPdfFile(const std::string& path) { return PdfDoc::OpenFile(path) != nullptr; }

std::optional<GxRect> Pdf::GetFilePageBox(const std::string& path, int page, PgExtType kind) {
  // Only a file that does not open gives nullopt. For a plain Pdf, a page that does not exist
  // still gives the default box.
  const Ref<Pdf> pdf = OpenFile(path);
  return pdf ? std::optional(pdf->GetPageBox(page, kind)) : std::nullopt;
}

std::optional<std::string_view> Pdf::GetInfo(PdfInfoKey key) {
  // In the order of PdfInfoKey, whose value is the index; a new key must be added at the same
  // place in both.
  static constexpr std::array<std::string_view, 9> kKeys = {
      "/Author", "/CreationDate", "/ModDate",  "/Creator", "/Producer",
      "/Title",  "/Subject",      "/Keywords", "/Trapped"};
  // The cast turns a negative key into a huge index, so the one comparison with the size below
  // rejects values off either end.
  const auto index = static_cast<size_t>(key);
  PdfDictionary* info = doc_->GetCatalog() ? doc_->GetTrailer()->GetDictionary("/Info") : nullptr;
  if (!info || index >= kKeys.size()) return std::nullopt;
  const std::string_view name = info->GetName(kKeys[index]);
  // /Trapped is a name in PDF while the other entries are strings, so the name form is tried first
  // and the string form is the fallback.
  return name.empty() ? info->GetString(kKeys[index]) : name;
}

int Pdf::GetPageCount() { return doc_->GetPageCount(); }
PdfPage* Pdf::GetPage(int page) { return doc_->GetPage(page); }

int Pdf::GetPageRotation(int page) {
  const PdfPage* found = GetPage(page);
  return found ? found->GetRotation() : 0;
}

GxRect Pdf::GetUnrotatedPageBox(int page, PgExtType kind) {
  PdfPage* found = GetPage(page);
  return found ? found->GetBox(kind) : kPdfDefaultPageBox;
}

GxRect Pdf::GetPageBox(int page, PgExtType kind) {
  const GxRect box = GetUnrotatedPageBox(page, kind);
  const GxRect media = GetUnrotatedPageBox(page, PgExtType::kMediaBox);
  // Turns the box within the media box. With a media box of 0 0 612 792 and a box of 10 20 110
  // 220, a rotation of 90 gives 20 502 220 602: the height of 200 becomes the width, and 502 is
  // 612 - 110. A rotation of 270 gives 572 10 772 110.
  switch (GetPageRotation(page)) {
    case 90:
      return {box.y0, media.x1 - box.x1, box.y1, media.x1 - box.x0};
    case 180:
      return {media.x1 - box.x1, media.y1 - box.y1, media.x1 - box.x0, media.y1 - box.y0};
    case 270:
      return {media.y1 - box.y1, box.x0, media.y1 - box.y0, box.x1};
    default:
      return box;
  }
}

PdfAnnots* Pdf::GetAnnots(int page) {
  PdfPage* found = GetPage(page);
  return found ? PdfAnnots::New(*found) : nullptr;
}

void Pdf::SetProgressCallback(FFS_ProgressProc callback, void* user_data) {
  progress_ = callback;
  progress_data_ = user_data;
}

void Pdf::DrawPage(int page, Dv& device) {
  if (NeedsPassword()) ERR_Raise(PDE::PasswordRequired);
  PdfPage* found = GetPage(page);
  if (!found) return;
  const Ref<PDiGfx> pdi = PDiGfx::New(GfxDv::New(&device));
  if (!draw_) draw_ = PdfDraw::New(found->GetDoc());
  draw_->SetPDi(pdi.get());
  draw_->SetProgress(device.GetProgress());
  // The interpreter outlives this call but `pdi` and the device's progress need not, so both are
  // taken back even when drawing raises. Being declared after `pdi`, this runs before `pdi` is
  // released.
  const ScopeExit forget_pdi([this] {
    draw_->SetPDi(nullptr);
    draw_->SetProgress(nullptr);
  });
  Ref<FFsPdfPage> contents = FFsPdfPage::OpenPage(*found);
  // A page without contents is still drawn below, with a null stream.
  if (contents) contents->SetProgress(progress_, progress_data_);
  draw_->DrawPage(page, *found, std::move(contents));
}

void Pdf::DropInterpreter() { draw_ = nullptr; }

int32_t Pdf::SecurityQuery(PdfSecurityQuery query, std::string_view password) {
  switch (query) {
    case PdfSecurityQuery::kIsEncrypted:
      return doc_->IsEncrypted();
    case PdfSecurityQuery::kUserPassword:
      return doc_->CheckUserPassword(password);
    case PdfSecurityQuery::kOwnerPassword:
      return doc_->CheckOwnerPassword(password);
    case PdfSecurityQuery::kPermissions:
      return doc_->GetPermissions();
  }
  return 0;
}

bool Pdf::PasswordFails(PdfSecurityQuery query, std::string_view password) {
  if (query == PdfSecurityQuery::kUserPassword || query == PdfSecurityQuery::kOwnerPassword) {
    // Named with its class to bypass the virtual call: PdfMulti answers 0 to each query, which
    // would make every password look wrong.
    return doc_->IsEncrypted() && !Pdf::SecurityQuery(query, password);
  }
  return doc_->IsEncrypted() &&
         (query == PdfSecurityQuery::kIsEncrypted || query == PdfSecurityQuery::kPermissions);
}

int Pdf::GetLayerCount() { return doc_->GetLayers().GetCount(); }

Pdf::LayerName Pdf::GetLayerName(int index) {
  // An entry without a layer behind it is a label.
  const PdfLayers::Entry entry = doc_->GetLayers().GetEntry(index);
  return {entry.text, entry.layer == nullptr};
}

PdfOutline* Pdf::GetOutline() { return PdfOutline::New(*doc_); }
PdfAttachments* Pdf::GetAttachments() { return PdfAttachments::New(*doc_); }

}  // namespace veltrip
