/*
 * Looks up the XFA entry in the catalog's form dictionary, which is either one stream with the
 * whole XML or an array of names and streams, and opens it as a single stream.
 */
#include "pdf/xfa/xfa_packets.h"

#include "pdf/file/ffs_pdf_page.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {

Ref<FFs> PdfXfa_OpenPackets(PdfDoc& doc) {
  PdfItem* packets = doc.GetCatalog() ? doc.GetCatalog()->Get("/AcroForm/XFA") : nullptr;
  if (!packets) return nullptr;
  if (PdfStream* stream = packets->AsStream()) return stream->OpenRead();
  PdfArray* list = packets->AsArray();
  if (!list) return nullptr;
  // Each packet follows its name, so only the odd places hold packets.
  const Ref<PdfArray> streams = PdfArray::New(&doc);
  for (int index = 1; index < list->Count(); index += 2) {
    // An odd place without a stream is passed over, and the rest still count.
    if (PdfStream* stream = list->GetStream(index)) streams->Append(Ref<PdfItem>(stream));
  }
  return FFsPdfPage::New(streams);
}

}  // namespace veltrip
