// The written forms of PDF values, for objects and for content text alike.
// Each form ends with one space, so that values can follow each other.
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/object/pdf_store.h"
#include "stream/ffs.h"

namespace veltrip {

void PDF_WriteInteger(FFs& stream, int64_t value);
// In fixed point, without trailing zeros.
void PDF_WriteNumber(FFs& stream, double value, int decimals);
// Takes the name with or without its '/', and escapes what would end it.
void PDF_WriteName(FFs& stream, std::string_view name);
void PDF_WriteLiteralString(FFs& stream, std::string_view bytes);
void PDF_WriteHexString(FFs& stream, std::string_view bytes);

// Writes the line that opens a numbered object.
void PDF_WriteObjectHead(FFs& stream, PdfObjectId id);
// The document's file, positioned at its end. Raises AccessDenied unless it is open for writing.
FFs& PDF_OutputFile(PdfStore& doc);

}  // namespace veltrip
