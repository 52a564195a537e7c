// Opens documents from text, and shows objects as text.
#pragma once

#include <gtest/gtest.h>

#include "pdf/file/pdf_sec.h"
#include "pdf/object/pdf_objects.h"
#include "pdf/pdf.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace veltrip {

inline Ref<PdfDoc> DocOf(std::string_view file) {
  const Ref<Pdf> pdf = Pdf::Open(StreamOf(file));
  return pdf ? pdf->GetDoc() : nullptr;
}

inline std::string Written(PdfItem* item) {
  if (!item) return "absent";
  const Ref<FFsBuf> out = FFsBuf::NewOwnedWriter();
  item->WriteBody(*out);
  return std::string(AsText(out->GetBuffer()));
}

inline std::string DataOf(PdfItem* stream) {
  return std::string(AsText(stream->AsStream()->ReadAll()));
}

inline std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.rfind(from), from.size(), to);
}

// A file of one page, encrypted with the strongest scheme of a PDF version (see
// PdfSec::NewForWriting) and the /ID [(id)]. Object 4 is the string "secret", 5 a stream of it and
// 6 the /Encrypt dictionary.
inline std::string EncryptedPdfText(int version, std::string_view owner, std::string_view user,
                                    int32_t permissions) {
  constexpr std::string_view kFileId = "/ID [(id)]";
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText("", {"(secret)"}, "", kFileId));
  doc->Get(4)->AsString()->GetBytes();  // read it while it still counts as plain
  doc->SetSecurity(PdfSec::NewForWriting(*doc, version, owner, user, permissions));
  const Ref<FFsBuf> data = FFsBuf::NewOwnedWriter();
  doc->EncryptStream({5, 0}, data)->PutString("secret");
  return PdfOnePageText("",
                        {Written(doc->Get(4)), PdfStreamText("", AsText(data->GetBuffer())),
                         Written(doc->GetTrailer()->Get("/Encrypt"))},
                        "", Format("/Encrypt 6 0 R %s", kFileId));
}

}  // namespace veltrip
