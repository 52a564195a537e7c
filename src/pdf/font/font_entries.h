// Reads the entries that font dictionaries of several kinds have in common.
#pragma once

#include <string_view>

#include "font/wide_cmap.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

// Visits the names of a /Differences array, without their slash. Codes may exceed 255; negative
// ones are left out. An element that is neither a code nor a name raises "invalidobject".
void PDF_ForEachDifference(PdfArray& differences,
                           FunctionRef<void(int code, std::string_view name)> visit);

// The CMap stream under /ToUnicode; null when there is none, or it is broken.
Ref<WideCMap> PDF_ReadToUnicode(PdfDictionary& font, bool single_byte);

}  // namespace veltrip
