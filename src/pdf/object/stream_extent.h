// Finds where a stream's data lies in the file, mending a /Length that is wrong or unreadable.
#pragma once

#include "pdf/object/pdf_stream.h"

namespace veltrip {

// The file stands right after the keyword "stream", and anywhere afterwards. Raises SyntaxError
// when no line end follows the keyword. Data whose length is wrong ends at the first "endstream"
// or "endobj" that stands as a token of its own after white space, or else at the end of the file.
PdfStream::DataRange PDF_FindStreamExtent(FFs& file, PdfDictionary& dictionary);

}  // namespace veltrip
