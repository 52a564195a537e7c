// The appearances generated for highlights and for the borders of links.
#pragma once

#include "pdf/interactive/pdf_annot.h"

namespace veltrip {

// Reads "PdfHighlightOver" and "PdfHighlightUnder". A value once read stays in force, for the whole
// process, while its setting is absent.
void PDF_ReadHighlightSettings();

// Each answers null for an annotation that it does not apply to.
Ref<PdfStream> PDF_MakeHighlightAppearance(PdfAnnot& annotation);
Ref<PdfStream> PDF_MakeLinkBorder(PdfAnnot& annotation);

}  // namespace veltrip
