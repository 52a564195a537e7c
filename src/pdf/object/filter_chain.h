// Builds the chain of filters that a stream's /Filter and /DecodeParms describe.
#pragma once

#include "pdf/object/pdf_stream.h"

namespace veltrip {

// Stacks them on `data`, the first nearest to it. Raises SyntaxError for a filter that is unknown,
// has unusable parameters or does not work in that direction.
Ref<FFs> PDF_OpenFilters(PdfStream& stream, Ref<FFs> data, StreamMode mode);

}  // namespace veltrip
