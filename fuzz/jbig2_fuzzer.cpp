// The input is the length of the global segments in two bytes, those segments, and the page's.
#include "pdf/object/pdf_stream.h"
#include "support.h"
#include "support/pdf_builder.h"

void veltrip::fuzz::FuzzOne(std::string_view input) {
  if (input.size() < sizeof(uint16_t)) return;
  const std::string_view segments = input.substr(sizeof(uint16_t));
  const std::string_view globals =
      segments.substr(0, LoadBigEndian<uint16_t>(AsBytes(input).data()));
  const std::string page = PdfStreamText(
      "/Filter /JBIG2Decode /DecodeParms <</JBIG2Globals 5 0 R>>", segments.substr(globals.size()));
  const Ref<PdfDoc> doc = OpenDocument(PdfOnePageText("", {page, PdfStreamText("", globals)}));
  Drain(doc->Get(4)->AsStream()->OpenRead());
}
