/*
 * Walks /Differences arrays and loads /ToUnicode streams for the font classes.
 */
#include "pdf/font/font_entries.h"

#include "font/std_font.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/numeric.h"

namespace veltrip {

void PDF_ForEachDifference(PdfArray& differences,
                           FunctionRef<void(int code, std::string_view name)> visit) {
  int64_t code = 0;
  for (int i = 0; i < differences.Count(); ++i) {
    PdfItem* element = differences.Get(i);
    if (const PdfInteger* number = element->AsInteger()) {
      // A number sets the code for the names after it: [65 /A /B 200 /C] visits 65, 66 and 200.
      code = number->GetValue();
    } else if (const PdfName* name = element->AsName()) {
      // Saturating keeps a huge code large, so that a caller's upper bound still catches it.
      if (code >= 0) visit(SaturateCast<int>(code), WithoutSlash(name->GetText()));
      ++code;
    } else {
      ERR_Raise(PDE::invalidobject);
    }
  }
}

Ref<WideCMap> PDF_ReadToUnicode(PdfDictionary& font, bool single_byte) {
  Ref<WideCMap> map;
  // An error raised while reading ends here. The map is assigned last, so it is then still null.
  std::ignore = rt_seh_filter([&] {
    PdfStream* stream = font.GetStream("/ToUnicode");
    if (!stream) return;
    const Ref<FFs> text = stream->OpenRead();
    map = single_byte ? WideCMap::FromStreamBytes(*text) : WideCMap::FromStreamWide(*text);
  });
  return map;
}

}  // namespace veltrip
