// The input is the entries of a function's dictionary, a zero byte, and its stream data.
#include <cmath>

#include "pdf/content/pdf_func.h"
#include "runtime/text.h"
#include "support.h"
#include "support/pdf_builder.h"

void veltrip::fuzz::FuzzOne(std::string_view input) {
  const std::string_view entries = TakeUntil(input, '\0');
  const Ref<PdfDoc> doc = OpenDocument(PdfOnePageText("", {PdfStreamText(entries, input)}));
  PdfItem* object = doc ? doc->Get(4) : nullptr;
  const Ref<Function> function = PdfFunc::New(object ? object->AsDictionary() : nullptr);
  if (!function) return;
  for (const double value : {0.0, 0.3, 1.0, -1e30, 1e30, std::nan("")}) {
    const std::vector<double> in(function->NInput(), value);
    std::vector<double> out(function->NOutput());
    Attempt([&] { function->Evaluate(in, out); });
  }
}
