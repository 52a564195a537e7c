// The appearances generated for form fields and free text: background, border and value.
// Each is null where the annotation lacks what it takes, such as a font for its text.
#pragma once

#include "pdf/interactive/pdf_annot.h"

namespace veltrip {

// For a text, choice or button field. A button keeps a stored appearance that draws anything.
Ref<PdfStream> PDF_MakeFieldAppearance(PdfAnnot& annotation);
Ref<PdfStream> PDF_MakeFreeTextAppearance(PdfAnnot& annotation);
// Leaves the content to the XFA driver: a field of a static form, or rich text.
Ref<PdfStream> PDF_MakeAppearanceWithoutText(PdfAnnot& annotation);

}  // namespace veltrip
