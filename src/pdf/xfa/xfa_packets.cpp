#include "pdf/xfa/xfa_packets.h"

#include "pdf/file/ffs_pdf_page.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {

Ref<FFs> PdfXfa_OpenPackets(PdfDoc& doc) {
  PdfItem* packets = doc.GetCatalog() ? doc.GetCatalog()->Get("/AcroForm/XFA") : nullptr;
  if (!packets) return nullptr;
  if (PdfStream* stream = packets->AsStream()) return stream->OpenRead();
  // The reader of page contents passes over the names between the streams.
  if (packets->AsArray()) return FFsPdfPage::New(packets);
  return nullptr;
}

}  // namespace veltrip
