// Finds the blend modes that graphics-state dictionaries and forms ask for.
#pragma once

#include <optional>
#include <span>

#include "graphics/gx_attr.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

// The /BM of a graphics-state dictionary; of an array, the first name that is known.
std::optional<BlendMode> PDF_ReadBlendMode(PdfDictionary& state);

// Whether the resources of the form, or of a form among them, hold a mode other than Normal.
bool PDF_FormBlends(PdfStream& form);

// What the graphics states and images of some resources, and those of the forms, patterns and
// Type 3 fonts among them, ask for.
struct TransparencyUse {
  // A mode whose result white paper below would change: any but Normal, Multiply and Darken.
  bool changes_paper = false;
  // Anything that mixes an object with what lies beneath it: a mode other than Normal, an alpha
  // below 1, a soft mask.
  bool mixes = false;
};
TransparencyUse PDF_FindTransparency(std::span<PdfDictionary* const> resources);

}  // namespace veltrip
