// Finds where a stream's data lies in the file, mending a /Length that is wrong or unreadable.
#pragma once

#include "pdf/object/pdf_stream.h"

namespace veltrip {

// The file stands right after the keyword "stream", and anywhere afterwards. Raises SyntaxError
// when no line end follows the keyword, or when the data has no end.
PdfStream::DataRange PDF_FindStreamExtent(FFs& file, PdfDictionary& dictionary);

}  // namespace veltrip
