// Opens documents from text, and shows objects as text.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace veltrip
