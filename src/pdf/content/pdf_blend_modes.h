// Finds the blend modes that graphics-state dictionaries and forms ask for.
#pragma once

#include <optional>

#include "graphics/gx_attr.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

// The /BM of a graphics-state dictionary; of an array, the first name that is known.
std::optional<BlendMode> PDF_ReadBlendMode(PdfDictionary& state);

// Whether the resources of the form, or of a form among them, hold a mode other than Normal.
bool PDF_FormBlends(PdfStream& form);

// Whether the resources, or those of a form or pattern among them, hold a mode whose result white
// paper below would change: any but Normal, Multiply and Darken.
bool PDF_BlendsWithPaper(PdfDictionary& resources);

}  // namespace veltrip
