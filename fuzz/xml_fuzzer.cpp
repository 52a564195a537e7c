// The input is parsed as XML and written out again, and then laid out and drawn as an XFA form.
#include "pdf/content/pdi_out.h"
#include "pdf/xfa/pdf_xfa.h"
#include "stream/ffs_buf.h"
#include "support.h"
#include "support/pdf_builder.h"
#include "xml/xml.h"

namespace veltrip::fuzz {
namespace {

constexpr int kPagesDrawn = 3;

void Rewrite(const Ref<Xml>& tree) {
  if (tree) tree->Write(*FFsBuf::NewOwnedWriter());
}

}  // namespace

void FuzzOne(std::string_view input) {
  Attempt([&] { Rewrite(Xml::Parse(*FFsBuf::New(input))); });
  Attempt([&] { Rewrite(Xml::ParseRaw(*FFsBuf::New(input))); });
  const Ref<PdfDoc> doc =
      OpenDocument(PdfOnePageText("", {PdfStreamText("", input)}, "/AcroForm <</XFA 4 0 R>>"));
  const Ref<PdfXfa> form = PdfXfa::New(*doc);
  for (int page = 0; form && page < kPagesDrawn; ++page) {
    form->DrawPageOn(*PDiOut::New(FFsBuf::NewOwnedWriter()), page, kPdfDefaultPageBox.y1);
  }
}

}  // namespace veltrip::fuzz
