// Reads matrices and boxes where an entry that is malformed counts as absent.
#pragma once

#include <array>
#include <optional>

#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

inline std::optional<GxMatrix> PDF_ReadMatrix(PdfDictionary& dictionary,
                                              std::string_view key = "/Matrix") {
  std::array<double, 6> values = {};
  if (!dictionary.TryGetNumberArray(key, values)) return std::nullopt;
  return GxMatrix::FromDoubles(values);
}

// Normalised.
inline std::optional<GxRect> PDF_ReadBox(PdfDictionary& dictionary,
                                         std::string_view key = "/BBox") {
  std::array<double, 4> values = {};
  if (!dictionary.TryGetNumberArray(key, values)) return std::nullopt;
  return GxRect{values[0], values[1], values[2], values[3]}.Normalized();
}

}  // namespace veltrip
