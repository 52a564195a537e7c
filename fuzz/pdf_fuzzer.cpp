// The whole PDF road: a file is drawn, and then everything else in it is looked at.
#include "pdf/interactive/pdf_attachments.h"
#include "pdf/interactive/pdf_collection.h"
#include "pdf/interactive/pdf_link.h"
#include "pdf/interactive/pdf_outline.h"
#include "pdf/pdf_multi.h"
#include "stream/ffs_buf.h"
#include "support.h"

namespace veltrip::fuzz {
namespace {

constexpr uint32_t kObjectsWritten = 200;

// Finishes one item's children before moving to its next sibling; a null parent stands for the top
// level. `levels` bounds the recursion: the 8 passed below reaches nine levels.
void WalkOutline(PdfOutline& outline, PdfDictionary* parent, int levels) {
  for (PdfDictionary* item = outline.GetFirst(parent); item; item = outline.GetNext(*item)) {
    PdfOutline::GetDestination(*item);
    if (levels > 0) WalkOutline(outline, item, levels - 1);
  }
}

void WalkAnnotations(PdfAnnots* annotations) {
  for (int i = 0; annotations && i < annotations->Count(); ++i) {
    PdfAnnot* annotation = annotations->Get(i);
    if (annotation) annotation->GetPageRect();
    if (annotation && annotation->AsLink()) annotation->AsLink()->GetDestination();
  }
}

void WalkDocument(Pdf& pdf) {
  PdfDoc& doc = *pdf.GetDoc();
  Attempt([&] { WalkAnnotations(pdf.GetAnnots(0)); });
  Attempt([&] { pdf.GetLayerName(pdf.GetLayerCount() - 1); });
  Attempt([&] { doc.IsPdfMetadata(); });
  // These three steps run outside Attempt, so an error from one ends the walk before the numbered
  // objects.
  pdf.GetAttachments();
  PdfCollection::New(doc);
  if (PdfOutline* outline = pdf.GetOutline()) WalkOutline(*outline, nullptr, 8);
  // Each object has its own Attempt, so one that fails does not keep later ones from being
  // written. Numbering starts at 1 because PDF reserves object 0 for the free list.
  for (uint32_t number = 1; number <= kObjectsWritten; ++number) {
    Attempt([&] {
      const Ref<PdfItem> object = doc.Get(number);
      if (object) object->WriteBody(*FFsBuf::NewOwnedWriter());
      if (object) object->Purge();
    });
  }
}

}  // namespace

void FuzzOne(std::string_view input) {
  // The length decides, so the same input takes the same road each time: 32 bytes go through
  // PdfMulti too, 33 do not.
  if (input.size() % 16 == 0) PdfMulti::Open(FFsBuf::New(input));
  const Ref<Pdf> pdf = Pdf::Open(FFsBuf::New(input));
  if (!pdf) return;  // it would be drawn as PostScript
  DrawPages(input);
  WalkDocument(*pdf);
}

}  // namespace veltrip::fuzz
